#!/usr/bin/env bash
# Builds the Debian package (build-package/marvane_VERSION_ARCH.deb): a Release build
# installed under /usr, with the run-time dependencies that dpkg-shlibdeps finds.
# Install it with: sudo apt-get install ./build-package/marvane_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh"
out="$here/build-package"
cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DMARVANE_BENCH=OFF >/dev/null
cmake --build "$out" -j "$(nproc)"
rm -f "$out"/marvane_*.deb
(cd "$out" && cpack -G DEB)
ls "$out"/marvane_*.deb
