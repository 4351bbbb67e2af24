#!/usr/bin/env bash
# Runs the README's two commands as a newcomer would on a fresh Debian 12: a minimal debootstrap
# bookworm root (nothing else installed), this tree copied into it, then, as root inside it,
# ./scripts/run.sh until the journal window is on screen (a screenshot of the virtual display)
# and ./scripts/test.sh. Prints how long each took. Not part of test.sh.
#
#   scripts/check-fresh-debian.sh WORKDIR      (a folder outside the tree, e.g. /var/tmp/qel-fresh)
#
# The tests that read genuine MetaTrader reports find them in shared/fixtures beside the tree, as
# on CI; QEL_SHARED_DIR names that shared/ folder when it is elsewhere (a copy goes into the root).
#
# WORKDIR keeps the debootstrap result (base.tar), the root of the last run (root/), its logs and
# the screenshot. The root runs in its own mount and process namespaces, so nothing it starts
# outlives it; everything after the set-up also runs without network in its own network
# namespace, so its X displays and loopback ports never meet those of other runs on this
# machine. Set-up needs the network (Debian's archive, the npm registry): run.sh's set-up step
# runs first on its own for that, and is timed apart.
set -euo pipefail
# One block, read whole before it runs: a checkout or an edit during the run cannot change it.
{
tree=$(cd "$(dirname "$0")/.." && pwd)
work=${1:?usage: $0 WORKDIR}
case "$(realpath -m "$work")/" in
  "$tree"/*) echo "WORKDIR must be outside the tree" >&2; exit 1 ;;
esac
if [ "$(id -u)" -ne 0 ]; then echo "run as root (debootstrap, chroot, namespaces)" >&2; exit 1; fi
mkdir -p "$work"
work=$(realpath "$work")
root=$work/root
log=$work/logs
export DEBIAN_FRONTEND=noninteractive

if [ ! -f "$work/base.tar" ]; then
  command -v debootstrap >/dev/null || { apt-get update && apt-get install -y debootstrap; }
  rm -rf "$work/base"
  debootstrap --variant=minbase bookworm "$work/base" http://deb.debian.org/debian
  tar -C "$work/base" -cf "$work/base.tar.partial" . && mv "$work/base.tar.partial" "$work/base.tar"
  rm -rf "$work/base"
fi

rm -rf "$root" "$log"
mkdir -p "$root" "$log"
tar -C "$root" -xf "$work/base.tar"
# What any installed Debian has and debootstrap leaves out: a hosts file and the resolver.
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' > "$root/etc/hosts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Where this machine reaches the registries through a proxy with its own certificate authority,
# the root trusts it too: update-ca-certificates (run when setup installs ca-certificates) takes
# these, and Node's official build, which carries its own list, is told by NODE_EXTRA_CA_CERTS.
node_ca=()
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  node_ca=(NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt)
fi
mkdir -p "$root/root/qel-vaza"
(cd "$tree" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) |
  tar -C "$root/root/qel-vaza" -xf -
shared=${QEL_SHARED_DIR:-$tree/../shared}
if [ -d "$shared/fixtures" ]; then
  mkdir -p "$root/root/shared"
  cp -r "$shared/fixtures" "$root/root/shared/"
  chmod -R a-w "$root/root/shared"
else
  echo "no $shared/fixtures: the tests that read genuine reports will fail (set QEL_SHARED_DIR)" >&2
fi

# in_root [--offline] COMMAND: runs COMMAND with bash in the root as a fresh root login would,
# at low priority, in new namespaces (with --offline, also a network namespace with loopback only).
# It becomes the namespaces' holder (exec): killing it ends everything inside.
in_root() {
  local net=()
  if [ "$1" = --offline ]; then net=(--net); shift; fi
  exec unshare --mount --pid --fork --kill-child "${net[@]}" bash -c '
    set -e
    root=$1; shift
    ip link set lo up 2>/dev/null || true
    # The root a mount point of its own, as on a real machine: WebKit'"'"'s sandbox (bubblewrap)
    # makes / a slave mount, which fails on a plain folder.
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    command=$1; shift
    exec nice -n 15 ionice -c 2 -n 7 chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" \
      /bin/bash -c "cd /root/qel-vaza && $command"' in_root "$root" "$1" "${node_ca[@]}"
}

# timed NAME COMMAND...: runs and times one step; its output goes to logs/NAME.log.
declare -A took
step=
trap '[ -n "$step" ] && kill -KILL $step 2>/dev/null; exit 130' INT TERM
timed() {
  local name=$1; shift
  local start=$SECONDS status=0
  echo "::: $name ($(date -u +%H:%M:%S) UTC)"
  ("$@") > "$log/$name.log" 2>&1 &
  step=$!
  wait $step || status=$?
  step=
  took[$name]=$((SECONDS - start))
  echo "::: $name: exit $status after ${took[$name]} s"
  return $status
}

# The window on screen: run.sh starts the app on its own virtual display (xvfb-run), where a
# screenshot is taken once the journal window has been drawn; then the app is stopped.
run_until_window() {
  in_root --offline '
    ./scripts/run.sh > /tmp/run.log 2>&1 &
    run=$!
    for _ in $(seq 1800); do
      auth=$(ls /tmp/xvfb-run.*/Xauthority 2>/dev/null | head -n 1)
      display=$(ls /tmp/.X11-unix 2>/dev/null | sed -n "s/^X/:/p" | head -n 1)
      # Only the app draws on this display: two windows shown are its main and journal windows.
      if [ -n "$auth" ] && [ -n "$display" ] && [ "$(DISPLAY=$display XAUTHORITY=$auth \
           xdotool search --onlyvisible --name . 2>/dev/null | wc -l)" -ge 2 ]; then
        sleep 8
        DISPLAY=$display XAUTHORITY=$auth import -window root /root/run-window.png
        for id in $(DISPLAY=$display XAUTHORITY=$auth xdotool search --onlyvisible --name .); do
          DISPLAY=$display XAUTHORITY=$auth xprop -id "$id" WM_CLASS _NET_WM_NAME
        done
        kill $run; wait $run || true
        cat /tmp/run.log
        exit 0
      fi
      kill -0 $run 2>/dev/null || { cat /tmp/run.log; echo "run.sh ended before a window showed"; exit 1; }
      sleep 1
    done
    cat /tmp/run.log; echo "no window after 30 minutes"; exit 1'
}

status=0
timed setup in_root ./scripts/setup.sh || status=1
if [ $status -eq 0 ]; then
  timed run run_until_window || status=1
  cp "$root/root/run-window.png" "$work/run-window.png" 2>/dev/null || true
  timed test in_root --offline ./scripts/test.sh || status=1
  grep -E '^::: .* (ok|FAILED)$|^All test steps passed|^Failed steps' "$log/test.log" || true
fi
for name in setup run test; do
  [ -n "${took[$name]:-}" ] && printf '%-6s %5d s (%d min %02d s)\n' "$name" "${took[$name]}" \
    $((took[$name] / 60)) $((took[$name] % 60))
done
echo "logs in $log; screenshot $work/run-window.png"
exit $status
}
