#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds doviravevu.ico: a speech bubble with three sound waves, drawn once at
# 512 px and scaled down to every size of the icon file.
# Needs ImageMagick 6; /usr/bin/convert is called by its full path because
# another "convert" may come first on PATH.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ImageMagick 6 closes stroked arcs with a chord, so a wave is a ring cut to a
# 90 degree wedge with a round cap at each end. The waves are centred on the dot
# at (170,216), radii 80, 145 and 210, stroke 34 px.
/usr/bin/convert -size 512x512 xc:none \
    -fill none -stroke white -strokewidth 34 \
    -draw 'circle 170,216 250,216' \
    -draw 'circle 170,216 315,216' \
    -draw 'circle 170,216 380,216' \
    "$work/rings.png"
/usr/bin/convert -size 512x512 xc:none -fill white \
    -draw 'polygon 170,216 594,-208 594,640' \
    "$work/wedge.png"
/usr/bin/convert "$work/rings.png" "$work/wedge.png" -compose DstIn -composite \
    -fill white -stroke none \
    -draw 'circle 226.6,159.4 226.6,176.4' -draw 'circle 226.6,272.6 226.6,289.6' \
    -draw 'circle 272.5,113.5 272.5,130.5' -draw 'circle 272.5,318.5 272.5,335.5' \
    -draw 'circle 318.5,67.5 318.5,84.5'   -draw 'circle 318.5,364.5 318.5,381.5' \
    "$work/waves.png"

/usr/bin/convert -size 512x512 xc:none \
    -fill '#1d5c8a' -stroke none \
    -draw 'roundrectangle 24,40 488,392 88,88' \
    -draw 'polygon 104,360 88,488 232,372' \
    -fill white -draw 'circle 170,216 170,244' \
    "$work/waves.png" -compose Over -composite \
    "$work/master.png"

for size in 16 24 32 48 64 256; do
    /usr/bin/convert "$work/master.png" -filter Lanczos -resize "${size}x${size}" \
        -strip "PNG32:$work/icon_$size.png"
done

/usr/bin/convert "$work/icon_16.png" "$work/icon_24.png" "$work/icon_32.png" \
    "$work/icon_48.png" "$work/icon_64.png" "$work/icon_256.png" \
    "$here/doviravevu.ico"

# The theme icons of the installed desktop entry: the same images as PNG files.
cp "$work/icon_48.png" "$here/../packaging/icons/korax-48.png"
cp "$work/icon_256.png" "$here/../packaging/icons/korax-256.png"
