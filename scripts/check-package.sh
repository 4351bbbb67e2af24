#!/usr/bin/env bash
# Checks a built Debian package as a user would meet it: lintian (no error), its metadata (desktop
# entry, AppStream, icons, changelog), then installs it with apt (which pulls the computed
# Depends), runs the installed /usr/bin/qel-vaza --version, checks that its windows carry the
# WM_CLASS the desktop entry announces, and removes the package again. Run as root or with sudo.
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

# Errors fail; warnings and notes are printed for the reader (see README.md for those left).
lintian_root=()
if [ "$(id -u)" -eq 0 ]; then lintian_root=(--allow-root); fi
lintian "${lintian_root[@]}" --fail-on error --display-info "$deb"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb --extract "$deb" "$tree"
desktop=$tree/usr/share/applications/com.kestramovila.vaza.desktop
desktop-file-validate "$desktop"
# --no-net: the screenshots' public addresses are not fetched from CI.
appstreamcli validate --no-net "$tree/usr/share/metainfo/com.kestramovila.vaza.metainfo.xml"
for size in 16 24 32 48 64 128 256 512; do
  icon=$tree/usr/share/icons/hicolor/${size}x${size}/apps/com.kestramovila.vaza.png
  case "$(file -b "$icon")" in
    "PNG image data, $size x $size,"*) ;;
    *) echo "icon ${size}x${size}: $(file -b "$icon")" >&2; exit 1 ;;
  esac
done
gzip -dc "$tree/usr/share/doc/qel-vaza/changelog.gz" > "$tree/changelog"
logged=$(dpkg-parsechangelog -l "$tree/changelog" -S Version)
if [ "$logged" != "$(dpkg-deb --field "$deb" Version)" ]; then
  echo "changelog's latest entry is $logged, the package is $(dpkg-deb --field "$deb" Version)" >&2
  exit 1
fi

if dpkg-query -W -f='${Status}' qel-vaza 2>/dev/null | grep -q "install ok installed"; then
  echo "qel-vaza is already installed on this machine; not touching it." >&2
  exit 1
fi
# window_classes: starts the installed application with its journal on a private display, data
# folder and session bus, and prints the WM_CLASS of each of its windows once both are shown.
window_classes() {
  local home
  home=$(mktemp -d)
  XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home GTK_A11Y=none \
    timeout 120 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
      /usr/bin/qel-vaza --journal & app=$!
      for _ in $(seq 600); do
        ids=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null) || true
        [ "$(wc -w <<< "$ids")" -ge 2 ] && break
        sleep 0.1
      done
      for id in $ids; do xprop -id "$id" WM_CLASS; done
      kill $app; wait $app 2>/dev/null || true'
  local status=$?
  rm -rf "$home"
  return $status
}

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y --no-install-recommends "$deb"
status=0
version=$(/usr/bin/qel-vaza --version) || status=$?
classes=$(window_classes) || status=$?
# Only xprop's lines: the accessibility registry that the web processes start writes there too.
classes=$(grep "^WM_CLASS" <<< "$classes" || true)
$SUDO apt-get remove -y qel-vaza
if [ "$status" -ne 0 ] || [ "$version" != "QEL Vaza $(dpkg-deb --field "$deb" Version)" ]; then
  echo "installed qel-vaza --version failed: status $status, output '$version'" >&2
  exit 1
fi
# Taskbars find a window's desktop entry (and icon) by its WM_CLASS, which the application sets to
# its id (the desktop entry's name) for both of its fields.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
expected="WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\""
if [ -z "$classes" ] || [ -n "$(grep -vxF "$expected" <<< "$classes")" ]; then
  echo "windows' WM_CLASS differ from StartupWMClass=$wm_class:" >&2
  echo "${classes:-(no window)}" >&2
  exit 1
fi
echo "installed and removed: $version; $(wc -l <<< "$classes") windows of class $wm_class"
