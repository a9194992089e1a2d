#!/usr/bin/env bash
# What a clip costs, each figure beside its floor measured in the same run:
#  - bytes per clip: peak RSS of `inspect` on 1,000,000 clips minus that of the program on a
#    small session, over the clips;
#  - `inspect` (1,000,000 clips) and `inspect --json` (100,000 clips) against an iconv decode of
#    the same file, run in turn A B A B ..., CPU seconds (user + system), median of RUNS pairs;
#  - peak RSS against the file's size (100,000 and 1,000,000 clips);
#  - the .ptx of 1,000,000 events over 100 tracks taken from 20,000 clip rows: time and peak;
#  - a keystroke on a 110,000-clip track while the recovery file is written (recovery_bench,
#    when it is built).
# With BASELINE_CLI (another build's loopline-cli) every loopline-cli figure is given for both.
#   bench/clip_record.sh BUILD_DIR [BASELINE_CLI]
set -euo pipefail
build=$(realpath "${1:?usage: bench/clip_record.sh BUILD_DIR [BASELINE_CLI]}")
clis=("$build/src/loopline-cli")
[ $# -ge 2 ] && clis+=("$(realpath "$2")")
runs=${RUNS:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LOOPLINE_SETTINGS="$work/prefs.ini"

# measure COMMAND...: prints "cpu_seconds peak_kb wall_seconds" of one run, output thrown away.
measure() {
    /usr/bin/time -f '%U %S %M %e' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
        echo "failed: $*" >&2
        cat "$work/stderr" >&2
        exit 1
    }
    read -r user sys kb wall <"$work/time"
    echo "$(echo "$user + $sys" | bc -l) $kb $wall"
}

# ratio NAME A_COMMAND -- B_COMMAND: median CPU of A and B over paired runs, and the median ratio.
ratio() {
    local name=$1 a=() b=() as=() bs=() rs=()
    shift
    while [ "$1" != -- ]; do a+=("$1"); shift; done
    shift
    b=("$@")
    measure "${a[@]}" >/dev/null # warm-up
    for ((r = 0; r < runs; ++r)); do
        read -r ta _ _ < <(measure "${a[@]}")
        read -r tb _ _ < <(measure "${b[@]}")
        as+=("$ta") bs+=("$tb") rs+=("$(echo "$ta / $tb" | bc -l)")
    done
    median() { printf '%s\n' "$@" | sort -g | sed -n "$(((${#} + 1) / 2))p"; }
    printf '%-44s %8.3f s %8.3f s %7.1fx\n' "$name" "$(median "${as[@]}")" "$(median "${bs[@]}")" "$(median "${rs[@]}")"
}

"$build/bench/make_synthetic" 100 1000 "$work/s100k.txt"
"$build/bench/make_synthetic" 100 10000 "$work/s1m.txt"
"$build/bench/make_ptx" 100 10000 "$work/p1m.ptx" plain
clips_of() { "${clis[0]}" inspect "$1" --json --quiet | grep -c '"DurationTC"'; }
clips100k=$(clips_of "$work/s100k.txt")
clips1m=$(clips_of "$work/s1m.txt")
size100k=$(stat -c %s "$work/s100k.txt")
size1m=$(stat -c %s "$work/s1m.txt")
echo "sessions: $clips100k clips ($size100k bytes), $clips1m clips ($size1m bytes)"

echo
echo "== memory (peak RSS of inspect --quiet)"
printf '%-30s %12s %10s %12s %12s\n' cli empty_kb bytes/clip "peak/100k" "peak/1M"
for cli in "${clis[@]}"; do
    read -r _ empty _ < <(measure "$cli" inspect "$repo/examples/ShortFilm_SessionInfo.txt" --quiet)
    read -r _ p100k _ < <(measure "$cli" inspect "$work/s100k.txt" --quiet)
    read -r _ p1m _ < <(measure "$cli" inspect "$work/s1m.txt" --quiet)
    printf '%-30s %12s %10.0f %11.1fx %11.1fx\n' "$(basename "$(dirname "$(dirname "$cli")")")" "$empty" \
        "$(echo "($p1m - $empty) * 1024 / $clips1m" | bc -l)" \
        "$(echo "$p100k * 1024 / $size100k" | bc -l)" "$(echo "$p1m * 1024 / $size1m" | bc -l)"
done

echo
echo "== time against the floor (CPU, median of $runs pairs)"
printf '%-44s %10s %10s %8s\n' "A vs iconv -f MACINTOSH -t UTF-8" A B A/B
for cli in "${clis[@]}"; do
    tag=$(basename "$(dirname "$(dirname "$cli")")")
    ratio "$tag: inspect, 1M clips" "$cli" inspect "$work/s1m.txt" --quiet -- \
        iconv -f MACINTOSH -t UTF-8 "$work/s1m.txt"
    ratio "$tag: inspect --json, 100k clips" "$cli" inspect "$work/s100k.txt" --json --quiet -- \
        iconv -f MACINTOSH -t UTF-8 "$work/s100k.txt"
done

echo
echo "== .ptx, 1,000,000 events from 20,000 clip rows ($(stat -c %s "$work/p1m.ptx") bytes)"
for cli in "${clis[@]}"; do
    read -r cpu kb wall < <(measure "$cli" inspect "$work/p1m.ptx" --quiet)
    printf '%-30s %8.2f s wall %8.2f s cpu %8.0f MB peak\n' "$(basename "$(dirname "$(dirname "$cli")")")" \
        "$wall" "$cpu" "$(echo "$kb / 1024" | bc -l)"
done

if [ -x "$build/bench/recovery_bench" ]; then
    echo
    echo "== a keystroke on a 110,000-clip track while the recovery file is written"
    "$build/bench/recovery_bench" --benchmark_filter='(FirstEditDuringAWrite|EditWhileRecoveryWrites|EditWithoutRecovery)' \
        2>&1 | grep -E '^(Benchmark|Edit|First)'
fi
