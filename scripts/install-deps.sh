#!/usr/bin/env bash
# Installs everything the build, the tests and the editor need on Debian 12.
# Idempotent: asks dpkg what is missing and installs only that; quiet when nothing is.
set -euo pipefail

packages=(
  # toolchain
  build-essential g++ cmake ninja-build pkg-config ccache mold clang
  # clang 16 compiles the fuzz build, and in CI the sources where compilers differ
  clang-16
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # benchmark baselines only (never linked into the editor)
  libpixman-1-dev
  # window, GPU and shaders
  libsdl2-dev libx11-dev libvulkan-dev mesa-vulkan-drivers glslc glslang-tools spirv-tools
  vulkan-validationlayers vulkan-tools
  # 2-D raster, text, fonts
  libcairo2-dev libharfbuzz-dev libfreetype-dev libfontconfig-dev libicu-dev
  fonts-dejavu-core fonts-liberation2 fonts-noto-color-emoji
  # geometry and codecs
  libpolyclipping-dev libpng-dev libturbojpeg0-dev libwebp-dev libtiff-dev libgif-dev
  libstb-dev libqoi-dev zlib1g-dev
  # interchange and formats
  libpugixml-dev librsvg2-bin libxml2-utils python3 python3-pil python3-psd-tools nlohmann-json3-dev
  libtomlplusplus-dev
  librust-blake3-dev b3sum libsodium-dev uuid-dev libfmt-dev libtree-sitter-dev
  # accessibility
  libatk1.0-dev libatk-bridge2.0-dev libatspi2.0-dev at-spi2-core dbus
  # screen and GUI tests
  xvfb xauth imagemagick x11-apps xdotool xclip
  # npm packages (fonts, grammars); the nodejs package carries npm
  nodejs
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == *"ok installed"* ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  if ! "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
fi

# Pinned npm packages, installed from the committed lock file into a git-ignored folder.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
npm_dir="$root/third_party/npm"
stamp="$npm_dir/node_modules/.installed-lock"
if [[ -f "$npm_dir/package-lock.json" ]] && ! cmp -s "$npm_dir/package-lock.json" "$stamp" 2>/dev/null; then
  echo "install-deps: installing npm packages"
  (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$npm_dir/package-lock.json" "$stamp"
fi
