#!/usr/bin/env bash
# Times loopline-cli on 100,000-row spreadsheet cue lists (.xlsx and .csv): read, map, convert,
# load and number (inspect), and the same with a JSON backup written (backup).
# usage: bench/spreadsheet_cli.sh [BUILD_DIR] [ROWS]
set -euo pipefail
build=${1:-build}
rows=${2:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli="$build/src/loopline-cli"
columns=CHARACTER,ACTOR,TAG,IN-TC,OUT-TC,TEXT,NOTES,CUE,PRIORITY,ADD,TBW,FLAG,REASONS,SCENE
for ext in xlsx csv; do
  "$build/bench/make_cuelist" "$rows" "$work/cues.$ext"
  echo "== $rows rows .$ext ($(du -k "$work/cues.$ext" | cut -f1) KB)"
  for cmd in inspect backup; do
    extra=()
    [ "$cmd" = backup ] && extra=(--out "$work/backup.json")
    best=0
    for run in 1 2 3; do
      start=$(date +%s%N)
      "$cli" "$cmd" "$work/cues.$ext" --quiet --columns "$columns" --frame-rate 25 "${extra[@]}" >/dev/null
      ms=$((($(date +%s%N) - start) / 1000000))
      if [ "$best" = 0 ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    printf '%-8s best of 3: %d ms\n' "$cmd" "$best"
  done
done
