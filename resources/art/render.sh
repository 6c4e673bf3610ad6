#!/bin/sh
# Renders the icon and bitmaps from render_art.cpp into resources/ (or the folder
# given), and PNG previews into a temporary folder when ImageMagick is present.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/..}
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -std=c++17 -O2 -Wall -Wextra -Werror "$here/render_art.cpp" -o "$work/render_art"
"$work/render_art" "$out"
echo "wrote $out/tessivar.ico $out/toolbar.bmp $out/band.bmp"

command -v convert >/dev/null 2>&1 || exit 0

previews=$(mktemp -d /tmp/tessivar-art.XXXXXX)
convert "$out/toolbar.bmp" "$previews/toolbar.png"
convert "$out/toolbar.bmp" -scale 400% "$previews/toolbar-4x.png"
convert "$out/band.bmp" -scale 800% "$previews/band-8x.png"
for i in 0 1 2; do
  convert "$out/tessivar.ico[$i]" "$previews/icon-$i.png"
  convert "$out/tessivar.ico[$i]" -scale 800% "$previews/icon-$i-8x.png"
done
# The toolbar as the program shows it: the band stretched to 76 rows behind the images.
convert "$out/band.bmp" -filter point -resize '384x76!' "$previews/band-76.png"
convert "$previews/band-76.png" "$out/toolbar.bmp" -geometry +0+6 -composite "$previews/toolbar-on-band.png"
convert "$previews/toolbar-on-band.png" -scale 300% "$previews/toolbar-on-band-3x.png"
# The icon over light and dark backgrounds, at 1x and enlarged.
for bg in white '#551E1C'; do
  name=$(echo "$bg" | tr -d '#')
  convert -size 112x52 "xc:$bg" \
    "$previews/icon-0.png" -geometry +2+2 -composite \
    "$previews/icon-1.png" -geometry +56+10 -composite \
    "$previews/icon-2.png" -geometry +94+18 -composite \
    -scale 400% "$previews/icons-on-$name.png"
done
echo "previews in $previews"
