#!/usr/bin/env bash
# Renders the program icons from web/public/icon.svg into a folder (default icons/): PNG sizes, a
# multi-size ICO and an ICNS. The build renders them into its own folder; icons/ keeps a copy.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
svg=$root/web/public/icon.svg
out=$(realpath -m "${1:-$root/icons}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 32 48 64 128 256 512 1024; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$work/$size.png"
done
cp "$work/32.png" "$out/32x32.png"
cp "$work/128.png" "$out/128x128.png"
cp "$work/256.png" "$out/128x128@2x.png"
cp "$work/512.png" "$out/icon.png"
/usr/bin/convert "$work/16.png" "$work/32.png" "$work/48.png" "$work/64.png" "$work/128.png" "$work/256.png" "$out/icon.ico"
png2icns "$out/icon.icns" "$work/16.png" "$work/32.png" "$work/128.png" "$work/256.png" "$work/512.png" "$work/1024.png" >/dev/null
