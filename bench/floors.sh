#!/usr/bin/env bash
# Times loopline-cli on synthetic sessions beside two floors measured in the same run: an iconv
# decode of the export (what reading the text costs at least) and zip -1 of the export's own
# output folder (what writing that much costs at least). Prints wall and CPU (user + system)
# seconds, peak RSS and output size per step, the best of RUNS runs (default 3; 1 from
# 1,000,000 clips on). On a busy machine compare the CPU column.
#   bench/floors.sh BUILD_DIR [CLIPS_PER_TRACK...]   (100 tracks each; default 100 1000 10000)
set -euo pipefail
build=${1:?usage: bench/floors.sh BUILD_DIR [CLIPS_PER_TRACK...]}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 1000 10000)
cli="$build/src/loopline-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LOOPLINE_SETTINGS="$work/prefs.ini"

# run NAME OUTPUT COMMAND...: one line of the table; OUTPUT is a file or folder whose size is shown
# and which is removed before each run.
run() {
    local name=$1 output=$2 best="" line
    shift 2
    for ((r = 0; r < runs; ++r)); do
        rm -rf "$output"
        /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >"$work/stdout" 2>"$work/stderr" || {
            echo "$name failed:" >&2
            cat "$work/stderr" >&2
            return 1
        }
        read -r secs user sys kb <"$work/time"
        if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc -l)" = 1 ]; then
            best=$secs
            line=$(printf '%-9s %-16s %8.2f s %8.2f s %8.0f MB %10.1f MB' "$clips" "$name" "$secs" \
                "$(echo "$user + $sys" | bc -l)" "$((kb / 1024))" \
                "$(echo "$(du -sb "$output" | cut -f1) / 1048576" | bc -l)")
        fi
    done
    echo "$line"
}

printf '%-9s %-16s %10s %10s %11s %13s\n' clips step wall cpu peak output
for n in "${sizes[@]}"; do
    clips=$((n * 100))
    runs=${RUNS:-$([ "$clips" -ge 1000000 ] && echo 1 || echo 3)}
    "$build/bench/make_synthetic" 100 "$n" "$work/s.txt"
    run "iconv (floor)" "$work/stdout" iconv -f MACINTOSH -t UTF-8 "$work/s.txt"
    run "inspect --json" "$work/stdout" "$cli" inspect "$work/s.txt" --json --quiet
    run "inspect" "$work/stdout" "$cli" inspect "$work/s.txt" --quiet
    run "export" "$work/out" "$cli" export "$work/s.txt" --out "$work/out" --quiet
    (cd "$work/out" && run "zip -1 (floor)" "$work/floor.zip" zip -1 -r -q "$work/floor.zip" .)
    rm -rf "$work/out" "$work/floor.zip"
done
