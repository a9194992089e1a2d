#!/usr/bin/env bash
# Times the PDF writers of two loopline-cli builds side by side with farm-bench --vs (A and B run
# in turn, so their ratio holds on a busy machine): one detailed sheet of a 2,000-cue character,
# then every PDF switch on a 100,000-clip session (100 tracks of 1,000 clips). Every other writer
# is off. Quote the medians of the cpu rows and the A/B ratios; the load is printed before and after.
#   bench/pdf_vs.sh CLI_A CLI_B [RUNS]   (e.g. build/src/loopline-cli and an older build's)
set -euo pipefail
a=$(realpath "${1:?usage: bench/pdf_vs.sh CLI_A CLI_B [RUNS]}")
b=$(realpath "${2:?usage: bench/pdf_vs.sh CLI_A CLI_B [RUNS]}")
runs=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
synthetic=$(dirname "$a")/../bench/make_synthetic

# only.sh CLI SESSION OUT SWITCHES: an export with only the switches (comma-separated) on.
cat >"$work/only.sh" <<'EOF'
cli=$1 session=$2 out=$3 on=$4
rm -rf "$out"
set -- "Export Music Excel File" "Export Sorted Music Excel File" "Export ADR Excel File" \
  "Export Individual ADR Excel Files" "Export ADR Text Files" "Export Music Text Files" "Export MIDI Files" \
  "Export JSON File" "Export Master PDF" "Export Actor PDF" "Export Detailed PDF" "Export Engineer PDF" \
  "Export track EDL file" "Zip Session"
for key in "$@"; do
  case ",$on," in *",$key,"*) value=true ;; *) value=false ;; esac
  set -- "$@" --pref "$key=$value"
  shift
done
SOURCE_DATE_EPOCH=1700000000 QT_QPA_PLATFORM=offscreen exec "$cli" export "$session" --out "$out" \
  --settings "$out.ini" --quiet "$@"
EOF

"$synthetic" 1 2000 "$work/sheet.txt"
"$synthetic" 100 1000 "$work/run.txt"
uptime
echo "== one detailed sheet of 2,000 cues (A: $a, B: $b)"
farm-bench -n $((runs * 3)) --timeout 600 --vs "sh $work/only.sh $b $work/sheet.txt $work/b 'Export Detailed PDF'" -- \
  sh "$work/only.sh" "$a" "$work/sheet.txt" "$work/a" "Export Detailed PDF"
echo "== every PDF of 100,000 clips"
pdfs="Export Master PDF,Export Actor PDF,Export Detailed PDF,Export Engineer PDF"
farm-bench -n "$runs" --timeout 3600 --vs "sh $work/only.sh $b $work/run.txt $work/b '$pdfs'" -- \
  sh "$work/only.sh" "$a" "$work/run.txt" "$work/a" "$pdfs"
uptime
