#!/usr/bin/env bash
# Draws the sample game's item icons (committed under game/update/icons/art/icons/, delivered by
# the hot update): a round gem in the item's colour with its character on it. ImageMagick.
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")/../.." && pwd)/game/update/icons/art/icons}
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
mkdir -p "$out"
icon() {  # name colour character
    /usr/bin/convert -size 64x64 xc:none \
        -fill "#00000080" -draw "circle 33,34 33,3" \
        -fill "radial-gradient:" \
        \( -size 58x58 radial-gradient:"white-$2" \) -geometry +3+2 -compose over -composite \
        -fill none -stroke "#fff4c0" -strokewidth 2 -draw "circle 32,31 32,3" \
        -stroke none -fill "#2a1a08" -font "$font" -pointsize 30 -gravity center \
        -annotate +1+1 "$3" -fill white -annotate +0+0 "$3" \
        \( -size 64x64 xc:none -fill white -draw "circle 32,31 32,2" \) -compose dst_in -composite \
        "$out/$1.png"
}
icon sword  "#d08a20" 剑
icon potion "#c83040" 药
icon ring   "#6a8ce0" 戒
icon amulet "#3aa060" 符
icon gem    "#e05020" 石
icon robe   "#8050c0" 袍
icon boots  "#4090a0" 靴
icon scale  "#2070c0" 鳞
icon scroll "#b09060" 卷
icon gourd  "#c0a020" 葫
icon arrow  "#708090" 箭
icon gold   "#e0b030" 金
