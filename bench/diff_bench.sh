#!/usr/bin/env bash
# Times loopline-cli diff of two versions of a synthetic session that differ in 1% of the cues
# (re-worded, moved, removed and inserted lines), beside inspect of the older one, each run in
# turn. Prints wall and CPU time and peak memory of each run; the goal is a diff costing at most
# 2.5 times the two loads it makes.
#   bench/diff_bench.sh [BUILD_DIR] [CLIPS_PER_TRACK] [RUNS]   (default: build, 1000 = 100,000 clips, 3)
set -euo pipefail
build=${1:-build}
per=${2:-1000}
runs=${3:-3}
tracks=100
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_synthetic" "$tracks" "$per" "$work/v1.txt"
"$build/bench/make_synthetic" "$tracks" "$per" "$work/v2.txt" 100
measure() {
  local name=$1
  shift
  /usr/bin/time -v "$@" --settings "$work/prefs.ini" --quiet >/dev/null 2>"$work/time.txt" || true
  local wall user sys rss
  wall=$(grep 'Elapsed (wall clock)' "$work/time.txt" | awk '{print $NF}')
  user=$(grep 'User time' "$work/time.txt" | awk '{print $NF}')
  sys=$(grep 'System time' "$work/time.txt" | awk '{print $NF}')
  rss=$(grep 'Maximum resident set size' "$work/time.txt" | awk '{print $NF}')
  echo "$name: wall $wall, CPU user $user s, system $sys s, peak RSS $((rss / 1024)) MB"
}
echo "$((tracks * per)) clips per version; $(uptime)"
for ((i = 0; i < runs; i++)); do
  measure "inspect v1  " "$build/src/loopline-cli" inspect "$work/v1.txt"
  measure "diff v1 v2  " "$build/src/loopline-cli" diff "$work/v1.txt" "$work/v2.txt"
done
