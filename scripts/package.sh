#!/usr/bin/env bash
# Builds the release executable and the Debian package (build-package/package/qel-vaza_*.deb).
# Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF >/dev/null
cmake --build build-package
rm -f build-package/package/qel-vaza_*.deb
(cd build-package && cpack -G DEB >&2)
ls build-package/package/qel-vaza_*.deb
