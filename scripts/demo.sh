#!/usr/bin/env bash
# Installs what is missing, builds the client and runs it. Without a display
# it runs under a virtual one and saves a picture of the main window.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh

BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DHALVETORN_TESTS=OFF -DHALVETORN_BENCH=OFF >/dev/null
cmake --build "$BUILD"

CLIENT="$BUILD/app/halvetorn"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$CLIENT" "$@"
fi

SHOT="$PWD/build/demo-main-window.png"
echo "demo: no display; running the client on a virtual one"
HALVETORN_TEST_SCREENSHOT="$SHOT" xvfb-run -a "$CLIENT" "$@"
echo "demo: the main window is pictured in $SHOT"
