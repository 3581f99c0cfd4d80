#!/usr/bin/env bash
# Makes the simulated DVR's spoken sound: raw G.711 A-law, 8000 samples a second, mono.
#   make-speech.sh OUT
set -euo pipefail
out=$1
wav="$out.wav"
espeak-ng -s 150 -w "$wav" "This is the simulated DVR. Channel one, live sound. One, two, three, four."
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$wav" -ar 8000 -ac 1 -c:a pcm_alaw -f alaw "$out.tmp"
rm -f "$wav"
mv "$out.tmp" "$out"
