#!/usr/bin/env bash
# Builds the release executable and the Debian package (build-package/package/qel-vaza_*.deb).
# Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's hardening flags (fortified functions, stack protection, full RELRO with immediate
# binding), as a Debian package of the same sources would be built.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-package
rm -f build-package/package/qel-vaza_*.deb
(cd build-package && cpack -G DEB >&2)
ls build-package/package/qel-vaza_*.deb
