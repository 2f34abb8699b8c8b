#!/usr/bin/env bash
# Installs, builds and starts the editor: scripts/run.sh [picture]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/build.sh" varnel
editor="$root/build/release/varnel/varnel-app-brisole/varnel"
if [[ ! -x "$editor" ]]; then
  echo "run: everything is built, but the editor application does not exist yet"
  exit 0
fi
exec "$editor" "$@"
