#!/usr/bin/env bash
# Builds the programs and drivers, then starts the program on the simulated measuring
# system in the folder the command is run from (the program keeps merkon.ini there).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# The program, marvane-tool and the drivers: what the README and the guide send a user to.
cmake --build "$here/build-release" --target marvane_programs
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display here. Start the program under Xvfb, for example:"
  echo "  xvfb-run -a -s '-screen 0 1280x900x24' $here/build-release/gui/marvane"
  echo "or set DISPLAY to a running X server and run $here/build-release/gui/marvane"
  exit 1
fi
exec "$here/build-release/gui/marvane"
