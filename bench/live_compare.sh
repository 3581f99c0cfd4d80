#!/usr/bin/env bash
# Two builds' live_bench in turns, one round each time, so that both see the same machine:
# prints each build's ratios (window / ffmpeg) and processor time per picture, median [range].
#   live_compare.sh BEFORE_LIVE_BENCH AFTER_LIVE_BENCH [tavo|brenlo|zelpo] [seconds] [rounds]
set -euo pipefail
before=$1 after=$2 program=${3:-tavo} seconds=${4:-10} rounds=${5:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The value after a label in the given reports.
column() {
  local label=$1
  shift
  grep -h "$label" "$@" | sed -E "s|.*$label *([0-9.]+).*|\1|"
}

for ((round = 1; round <= rounds; round++)); do
  for build in before after; do
    bench=$before
    [ "$build" = after ] && bench=$after
    "$bench" "$program" "$seconds" 1 2>/dev/null >"$out/$build.$round"
    grep -h '^machine' "$out/$build.$round" >>"$out/machines"
    printf 'round %d %-6s %s; window %s ms, ffmpeg %s ms per picture\n' "$round" "$build" \
      "$(column 'ratio window / ffmpeg:' "$out/$build.$round")" "$(column '  window:' "$out/$build.$round")" \
      "$(column '  ffmpeg:' "$out/$build.$round")"
  done
done

summary() {
  sort -n | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f [%.3f-%.3f]", m, v[1], v[NR] }'
}
echo "$program, $rounds rounds of $seconds s, builds in turns; loads seen:"
sed -E 's/.*load 1\/5\/15 min: //' "$out/machines" | tr '\n' ';' && echo
head -1 "$out/machines" | sed -E 's/, load.*//'
for build in before after; do
  printf '%-6s ratio window / ffmpeg %s, window %s ms per picture shown, ffmpeg %s ms per picture\n' "$build" \
    "$(column 'ratio window / ffmpeg:' "$out/$build".* | summary)" \
    "$(column '  window:' "$out/$build".* | summary)" \
    "$(column '  ffmpeg:' "$out/$build".* | summary)"
done
