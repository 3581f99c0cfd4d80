#!/usr/bin/env bash
# Makes one looping MPEG-2 clip of the simulated DVR's cameras with ffmpeg.
#   make-clip.sh OUT CAMERA WIDTH HEIGHT [FONT]
# CAMERA is 0-3 for one camera, or "quad" for the four cameras in the quarters of one
# picture. Each camera is a coloured field (its colour tells the cameras apart in tests)
# with a test pattern moving across it, its name and the clip time drawn in. Closed GOPs of
# 10 pictures with B pictures, so that the clip can restart at any GOP.
set -euo pipefail
out=$1 camera=$2 width=$3 height=$4 font=${5:-}
fps=10
seconds=4

colours=(0xC03020 0x20A030 0x2040C0 0xC0B020)
names=("CH1 Entrance" "CH2 Office" "CH3 Garage" "CH4 Yard")

# A filter chain that draws camera $1 at $2 x $3 into the label [cam$1].
camera_chain() {
  local c=$1 w=$2 h=$3
  local pw=$(( (w / 4) & ~1 )) ph=$(( (h / 4) & ~1 ))
  local chain="color=c=${colours[$c]}:s=${w}x${h}:r=${fps}:d=${seconds},format=yuv420p[bg$c];"
  chain+="testsrc2=s=${pw}x${ph}:r=${fps}:d=${seconds}[pat$c];"
  chain+="[bg$c][pat$c]overlay=x='mod(t*${w}/${seconds},W-w)':y='(H-h)/2':shortest=1"
  if [ -n "$font" ]; then
    local size=$(( h / 8 ))
    chain+=",drawtext=fontfile=${font}:text='${names[$c]}':fontsize=${size}:fontcolor=white:x=${size}/3:y=${size}/3"
    chain+=",drawtext=fontfile=${font}:text='%{pts\\:hms}':fontsize=${size}:fontcolor=white:x=${size}/3:y=h-${size}*4/3"
  fi
  printf '%s[cam%s]' "$chain" "$c"
}

if [ "$camera" = quad ]; then
  qw=$(( width / 2 )) qh=$(( height / 2 ))
  graph=""
  for c in 0 1 2 3; do graph+="$(camera_chain "$c" "$qw" "$qh");"; done
  graph+="[cam0][cam1][cam2][cam3]xstack=inputs=4:layout=0_0|w0_0|0_h0|w0_h0[out0]"
else
  graph="$(camera_chain "$camera" "$width" "$height")"
  graph="${graph%\[cam$camera\]}[out0]"
fi

tmp="$out.tmp"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "$graph" \
  -c:v mpeg2video -g 10 -bf 2 -flags +cgop -sc_threshold 1000000000 -q:v 4 \
  -f mpeg2video "$tmp"
mv "$tmp" "$out"
