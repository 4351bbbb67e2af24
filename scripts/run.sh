#!/usr/bin/env bash
# Sets up, builds (release) and starts QEL Vaza with the journal window open.
# Without a display (a headless machine) it starts a virtual one with Xvfb, with a session bus
# of its own (accessibility and the single-instance check use it) that ends with the app.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
npm run build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF
cmake --build build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the application on a virtual display (Xvfb)." >&2
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" build/src/qel-vaza --journal "$@"
fi
exec build/src/qel-vaza --journal "$@"
