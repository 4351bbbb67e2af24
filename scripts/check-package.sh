#!/usr/bin/env bash
# Checks a built Debian package as a user would meet it: its metadata (desktop entry, AppStream),
# then installs it with apt (which pulls the computed Depends), runs the installed
# /usr/bin/qel-vaza --version and removes the package again. Run as root or with sudo.
set -euo pipefail
deb=$(realpath "$1")
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

dpkg-deb --info "$deb"
depends=$(dpkg-deb --field "$deb" Depends)
case "$depends" in
  *libwebkitgtk-6.0-4*) ;;
  *) echo "Depends lacks libwebkitgtk-6.0-4: $depends" >&2; exit 1 ;;
esac

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb --extract "$deb" "$tree"
desktop-file-validate "$tree/usr/share/applications/com.kestramovila.vaza.desktop"
# --no-net: the screenshots' public addresses are not fetched from CI.
appstreamcli validate --no-net "$tree/usr/share/metainfo/com.kestramovila.vaza.metainfo.xml"
for size in 32x32 128x128 256x256; do
  test -f "$tree/usr/share/icons/hicolor/$size/apps/com.kestramovila.vaza.png"
done

if dpkg-query -W -f='${Status}' qel-vaza 2>/dev/null | grep -q "install ok installed"; then
  echo "qel-vaza is already installed on this machine; not touching it." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y --no-install-recommends "$deb"
status=0
version=$(/usr/bin/qel-vaza --version) || status=$?
$SUDO apt-get remove -y qel-vaza
if [ "$status" -ne 0 ] || [ "$version" != "QEL Vaza $(dpkg-deb --field "$deb" Version)" ]; then
  echo "installed qel-vaza --version failed: status $status, output '$version'" >&2
  exit 1
fi
echo "installed and removed: $version"
