#!/usr/bin/env bash
# Makes the hicolor icon sizes that icons/ lacks from its largest picture, the 512 px one kept in
# icons/icon.icns: icons/512x512.png, then 16, 24, 48 and 64 px scaled down from it (ImageMagick).
# The results are committed; run this again only when the icon changes.
set -euo pipefail
cd "$(dirname "$0")/../icons"
python3 - <<'PY'
import struct

# An .icns file is a header then (type, length, data) entries; ic09 is the 512 px PNG.
data = open("icon.icns", "rb").read()
offset = 8
while offset < len(data):
    kind, length = struct.unpack(">4sI", data[offset:offset + 8])
    if kind == b"ic09":
        open("512x512.png", "wb").write(data[offset + 8:offset + length])
        break
    offset += length
else:
    raise SystemExit("icon.icns holds no 512 px picture (ic09)")
PY
for size in 16 24 48 64; do
  convert 512x512.png -resize "${size}x${size}" -strip "${size}x${size}.png"
done
