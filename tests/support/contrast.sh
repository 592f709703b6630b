# How readable a text is on the screen, worked out from a screenshot as WCAG 2.1 reckons it.
# Source it, then:
#
#   ink_contrast IMAGE AREA       prints "RATIO GROUND": the ground is the colour most pixels of
#                                 AREA (WxH+X+Y) have; the ratio is the contrast against it
#                                 that the glyphs' cores reach, the 12th strongest pixel, so
#                                 that a stray dot cannot pass for a caption
#   colour_luminance R G B        the relative luminance of an sRGB colour, 0 to 1

_contrast_awk='
function linear(v) { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ^ 2.4 }
function luminance(r, g, b) { return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b) }
'

# The pixels of AREA as lines "R G B".
_contrast_pixels() {
    convert "$1" -alpha off -crop "$2" +repage -depth 8 txt:- |
        sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

ink_contrast() {
    local image=$1 area=$2 ground ratio
    ground=$(_contrast_pixels "$image" "$area" | sort | uniq -c | sort -rn | head -1 |
        awk '{print $2, $3, $4}')
    [[ -n $ground ]] || return 1
    ratio=$(_contrast_pixels "$image" "$area" | awk -v ground="$ground" "$_contrast_awk"'
        BEGIN { split(ground, g, " "); lg = luminance(g[1], g[2], g[3]) }
        { l = luminance($1, $2, $3); hi = l > lg ? l : lg; lo = l > lg ? lg : l
          printf "%.4f\n", (hi + 0.05) / (lo + 0.05) }' | sort -rg | sed -n 12p)
    printf '%s #%02x%02x%02x\n' "${ratio:-1}" $ground
}

colour_luminance() {
    awk -v r="$1" -v g="$2" -v b="$3" "$_contrast_awk"'BEGIN { printf "%.4f\n", luminance(r, g, b) }'
}
