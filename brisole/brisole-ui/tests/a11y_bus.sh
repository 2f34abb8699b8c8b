#!/bin/bash
# The demo's tree on the desktop's accessibility bus: inside a private session bus, a client finds
# the application's root "Brisole", finds a node with a click action and invokes it; the click
# must reach the demo's update. Needs an X server ($DISPLAY), dbus-run-session and gdbus.
# Usage: a11y_bus.sh DEMO; exit 77 skips.
set -u
demo=$1
if [[ -z "${DISPLAY:-}" ]] || ! command -v dbus-run-session >/dev/null || ! command -v gdbus >/dev/null; then
  echo "skipped: needs an X server, dbus-run-session and gdbus"
  exit 77
fi
if [[ -z "${A11Y_BUS_INNER:-}" ]]; then
  # A runtime folder of its own: the accessibility bus puts its socket there under a name made from
  # the display, which every run on the same X server would otherwise share.
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  XDG_RUNTIME_DIR=$runtime A11Y_BUS_INNER=1 dbus-run-session -- "$0" "$@" 2>&1
  rc=$?
  rm -rf "$runtime"
  exit $rc
fi

work=$(mktemp -d)
pid=""
trap '[[ -n "$pid" ]] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; echo "--- demo stderr"; cat "$work/err" 2>/dev/null; exit 1; }
objects() { grep -o "'/org/a11y/atspi/accessible/[^']*'" | tr -d "'"; }

# The private session bus's accessibility bus, started on demand; the demo is given its address, so
# that nothing an earlier run left on the X server (a root-window property naming a bus that is
# gone) can lead it elsewhere.
addr=""
deadline=$((SECONDS + 60))
while [[ -z "$addr" ]] && ((SECONDS < deadline)); do
  raw=$(gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress 2>/dev/null) &&
    addr=$(sed "s/^('\(.*\)',)$/\1/" <<<"$raw")
  [[ -n "$addr" ]] || sleep 0.2
done
[[ -n "$addr" ]] || fail "no accessibility bus on the private session bus"

AT_SPI_BUS_ADDRESS=$addr BRISOLE_GPU_SOFTWARE=1 LSAN_OPTIONS=detect_leaks=0 "$demo" >"$work/out" 2>"$work/err" &
pid=$!

app=""
deadline=$((SECONDS + 60))
while [[ -z "$app" ]] && ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null; do
  app=$(gdbus call --address "$addr" -d org.a11y.atspi.Registry -o /org/a11y/atspi/accessible/root \
          -m org.a11y.atspi.Accessible.GetChildren 2>/dev/null | grep -o "':[0-9.]*'" | tr -d "'" | head -1)
  [[ -n "$app" ]] || sleep 0.2
done
if [[ -z "$app" ]] && grep -q "no pude arrancar" "$work/err"; then
  # The demo never opened its window (an X server refusing it is not what this test is about).
  echo "skipped: the demo could not start: $(head -1 "$work/err")"
  exit 77
fi
[[ -n "$app" ]] || fail "no application on the accessibility bus"
call() { gdbus call --address "$addr" -d "$app" -o "$1" -m "${@:2}"; }

name=$(call /org/a11y/atspi/accessible/root org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name)
[[ "$name" == "(<'Brisole'>,)" ]] || fail "root name $name"

# Breadth-first over the tree for the first node whose actions include "click"; the tree follows
# the first frame, so look again until it is there.
target=""
deadline=$((SECONDS + 60))
while [[ -z "$target" ]] && ((SECONDS < deadline)); do
  queue=(/org/a11y/atspi/accessible/root)
  while ((${#queue[@]})) && [[ -z "$target" ]]; do
    node=${queue[0]}; queue=("${queue[@]:1}")
    if call "$node" org.a11y.atspi.Action.GetActions 2>/dev/null | grep -q "('click'"; then target=$node; fi
    mapfile -t kids < <(call "$node" org.a11y.atspi.Accessible.GetChildren 2>/dev/null | objects)
    queue+=("${kids[@]}")
  done
  [[ -n "$target" ]] || sleep 0.2
done
[[ -n "$target" ]] || fail "no node with a click action"

[[ "$(call "$target" org.a11y.atspi.Action.DoAction 0)" == "(true,)" ]] || fail "DoAction refused"
deadline=$((SECONDS + 60))
while ((SECONDS < deadline)); do
  grep -q "^update 0 1" "$work/out" && { echo "ok: click on $target reached update"; exit 0; }
  sleep 0.2
done
fail "the click did not reach update"
