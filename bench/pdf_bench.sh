#!/usr/bin/env bash
# Times the PDF steps of an export on synthetic sessions: every PDF switch on, every other
# writer off. Prints wall and CPU time, pages written and peak memory per size (wall time
# means little on a machine shared with other work; the CPU times show the cost).
#   bench/pdf_bench.sh [BUILD_DIR] [CLIPS_PER_TRACK...]   (default: build, 100 and 1000 = 10,000 and 100,000 clips)
set -euo pipefail
build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 1000)
tracks=100
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

prefs=()
for key in "Export Music Excel File" "Export Sorted Music Excel File" "Export ADR Excel File" \
  "Export Individual ADR Excel Files" "Export ADR Text Files" "Export Music Text Files" "Export MIDI Files" \
  "Export JSON File" "Export track EDL file" "Zip Session"; do
  prefs+=(--pref "$key=false")
done
for key in "Export Master PDF" "Export Actor PDF" "Export Detailed PDF" "Export Engineer PDF"; do
  prefs+=(--pref "$key=true")
done

for per in "${sizes[@]}"; do
  session="$work/synthetic_${per}.txt"
  "$build/bench/make_synthetic" "$tracks" "$per" "$session"
  out="$work/out_${per}"
  /usr/bin/time -v "$build/src/loopline-cli" export "$session" --out "$out" --settings "$work/prefs.ini" "${prefs[@]}" --quiet \
    2>"$work/time_${per}.txt"
  wall=$(grep 'Elapsed (wall clock)' "$work/time_${per}.txt" | awk '{print $NF}')
  rss=$(grep 'Maximum resident set size' "$work/time_${per}.txt" | awk '{print $NF}')
  user=$(grep 'User time' "$work/time_${per}.txt" | awk '{print $NF}')
  sys=$(grep 'System time' "$work/time_${per}.txt" | awk '{print $NF}')
  files=0 pages=0
  while IFS= read -r -d '' f; do
    files=$((files + 1))
    pages=$((pages + $(pdfinfo "$f" | awk '/^Pages:/ {print $2}')))
  done < <(find "$out" -name '*.pdf' -print0)
  echo "$((tracks * per)) clips: wall $wall (CPU user ${user} s, system ${sys} s), peak RSS $((rss / 1024)) MB, $files PDF files, $pages pages"
  rm -rf "$out"
done
