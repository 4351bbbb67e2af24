#!/usr/bin/env bash
# Installs everything the project needs on Debian 12 (run as root, or with sudo available):
# the host's build dependencies, the accessibility bus (at-spi2-core), the packaging tools
# (dpkg-shlibdeps, desktop-file-validate, appstreamcli, lintian), the test tools (Xvfb, xdotool,
# xclip and a GTK 4 drag source in the system Python for the real-input tests,
# Chromium, ImageMagick), a Node that the locked build tools accept (package.json "engines")
# and the npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libwebkitgtk-6.0-dev libgtk-4-dev
  libcurl4-openssl-dev nlohmann-json3-dev libbrotli-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev
  xvfb xauth dbus-x11 at-spi2-core chromium imagemagick fonts-dejavu-core fonts-noto-color-emoji
  procps python3
  dpkg-dev file desktop-file-utils appstream lintian xdotool xclip x11-utils python3-gi gir1.2-gtk-4.0
  clang libclang-rt-14-dev
)
# Debian's npm is only the bootstrap for a newer Node when the machine's is too old or absent.
if ! command -v node >/dev/null 2>&1; then PACKAGES+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then PACKAGES+=(npm); fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

./scripts/setup-node.sh

# npm ci keeps node_modules exactly as the lock file says; skip it when already in step. Native
# bindings are chosen for one Node, so a change of Node installs again.
lock_sum="$(sha256sum package-lock.json | cut -d' ' -f1) node $(node --version)"
if [ "$(cat node_modules/.qel-lock-sum 2>/dev/null)" != "$lock_sum" ]; then
  npm ci --no-audit --no-fund
  echo "$lock_sum" > node_modules/.qel-lock-sum
fi
