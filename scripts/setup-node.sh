#!/usr/bin/env bash
# Makes the `node` found on PATH one that package.json's "engines" accepts. When the machine's
# is older (Debian 12 ships 18) or absent, installs Node's official build as the npm registry
# publishes it (node-linux-<arch>), and the npm made for it, under /usr/local. Debian's own npm
# does that first install. Called by setup.sh, after the apt packages.
set -euo pipefail
cd "$(dirname "$0")/.."

# The Node line installed when one is needed (an LTS line that "engines" accepts).
NODE_MAJOR=24
NPM_MAJOR=11

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

range=$(python3 -c 'import json; print(json.load(open("package.json"))["engines"]["node"])')

# at_least A B: version A is B or later (sort -V orders 20.9 before 20.19).
at_least() { printf '%s\n%s\n' "$2" "$1" | sort -V -C; }

# satisfies VERSION RANGE, for the forms "engines" uses here: alternatives joined by "||", each
# "^X.Y.Z" (same major, not older) or ">=X.Y.Z".
satisfies() {
  local version=${1#v} alt want
  local -a alts
  IFS='|' read -ra alts <<< "${2//||/|}"
  for alt in "${alts[@]}"; do
    alt=${alt// /}
    case "$alt" in
      '') ;;
      '^'*) want=${alt#^}
            if [ "${version%%.*}" = "${want%%.*}" ] && at_least "$version" "$want"; then return 0; fi ;;
      '>='*) want=${alt#>=}
             if at_least "$version" "$want"; then return 0; fi ;;
      *) echo "setup-node: unsupported form in engines.node: $alt" >&2; exit 2 ;;
    esac
  done
  return 1
}

current=$(node --version 2>/dev/null || true)
if [ -n "$current" ] && satisfies "$current" "$range"; then exit 0; fi

case "$(dpkg --print-architecture)" in
  amd64) arch=x64 ;;
  arm64) arch=arm64 ;;
  ppc64el) arch=ppc64le ;;
  s390x) arch=s390x ;;
  *) echo "setup-node: no Node build on the npm registry for $(dpkg --print-architecture)" >&2; exit 1 ;;
esac
echo "Node ${current:-(none)} does not satisfy \"$range\": installing Node $NODE_MAJOR under /usr/local." >&2
$SUDO npm install --global --prefix /usr/local --no-audit --no-fund "node-linux-$arch@$NODE_MAJOR"
hash -r
$SUDO npm install --global --prefix /usr/local --no-audit --no-fund "npm@$NPM_MAJOR"
hash -r
# npm keeps the built-in settings of the npm that installed it; Debian's include one that later
# npm releases no longer know and warn about at every command.
builtin=/usr/local/lib/node_modules/npm/npmrc
if [ -f "$builtin" ]; then $SUDO sed -i '/^globalignorefile=/d' "$builtin"; fi

current=$(node --version)
if ! satisfies "$current" "$range" || [ "$(command -v npm)" != /usr/local/bin/npm ]; then
  echo "setup-node: PATH still finds Node $current at $(command -v node) and npm at $(command -v npm);" \
       "put /usr/local/bin before /usr/bin in PATH." >&2
  exit 1
fi
echo "Node $current, npm $(npm --version)." >&2
