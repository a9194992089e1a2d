#!/usr/bin/env bash
# Times the four spreadsheet steps of an export on synthetic sessions of 10,000 and 100,000
# clips: loopline-cli export with only those switches on, against the same export with every
# switch off (load, numbering and export lists only), and with a branding image (whose workbooks
# keep their rows in memory until closed). Wall and CPU time and peak memory come
# from /usr/bin/time; the machine's load average is printed beside them.
#   bench/excel_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
cli=$build/src/loopline-cli
synth=$build/bench/make_synthetic
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

others=(--pref "Export ADR Text Files=0" --pref "Export Music Text Files=0" --pref "Export MIDI Files=0"
  --pref "Export JSON File=0" --pref "Export track EDL file=0" --pref "Zip Session=0"
  --pref "Export Master PDF=0" --pref "Export Actor PDF=0" --pref "Export Detailed PDF=0" --pref "Export Engineer PDF=0")
logo=(--pref "Branding Image=$(cd "$(dirname "$0")/.." && pwd)/tests/data/branding.png")
excel_off=(--pref "Export Music Excel File=0" --pref "Export Sorted Music Excel File=0"
  --pref "Export ADR Excel File=0" --pref "Export Individual ADR Excel Files=0")

printf '%-8s %-10s %4s %9s %9s %9s %9s %6s\n' clips run n wall_s user_s sys_s peak_MB load1
for size in 100 1000; do
  session=$work/s$size.txt
  "$synth" 100 "$size" "$session"
  for mode in load-only excel excel+logo; do
    extra=()
    [ "$mode" = load-only ] && extra=("${excel_off[@]}")
    [ "$mode" = excel+logo ] && extra=("${logo[@]}")
    for ((n = 1; n <= runs; n++)); do
      rm -rf "$work/out"
      /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$cli" export "$session" --out "$work/out" \
        --settings "$work/p.ini" --quiet "${others[@]}" "${extra[@]}"
      read -r wall user sys kb <"$work/time"
      printf '%-8s %-10s %4d %9s %9s %9s %9d %6s\n' $((size * 100)) "$mode" "$n" "$wall" "$user" "$sys" \
        $((kb / 1024)) "$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo -)"
    done
  done
done
