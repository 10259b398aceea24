#!/usr/bin/env bash
# Installs what is missing, builds Pelorin (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
extra=()
[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && extra=(xvfb xauth)
pelorin_install_missing "${extra[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORIN_TESTS=OFF -DPELORIN_BENCH=OFF >/dev/null
cmake --build build --target pelorin pelorin-cli

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting Pelorin under Xvfb (see README)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" ./build/pelorin "$@"
fi
exec ./build/pelorin "$@"
