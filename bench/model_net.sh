#!/usr/bin/env bash
# Writes what loopline-cli makes of every session file in the repository into OUT_DIR, so two
# builds can be compared byte for byte (diff -r): `inspect --json` and `backup` of every session
# text, .ptx and backup and of generated spreadsheet cue lists, the export of a few sessions
# (zip members by name, size and CRC, not by time), and sha256 sums of the same for a 1,000,000-clip synthetic session and a 1,000,000-event .ptx.
#   bench/model_net.sh CLI TOOLS_BUILD_DIR OUT_DIR
# CLI is the loopline-cli under test; TOOLS_BUILD_DIR holds bench/make_synthetic, make_ptx and
# make_cuelist (the same generators for both builds).
set -uo pipefail
cli=$(realpath "${1:?usage: bench/model_net.sh CLI TOOLS_BUILD_DIR OUT_DIR}")
tools=$(realpath "${2:?}")/bench
out=${3:?}
repo=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LOOPLINE_SETTINGS="$work/prefs.ini" SOURCE_DATE_EPOCH=1700000000

# one NAME FILE [OPTION...]: inspect --json and backup of FILE, with exit status and messages.
one() {
    local name=$1 file=$2
    shift 2
    "$cli" inspect "$file" --json --quiet "$@" >"$out/$name.inspect.json" 2>"$out/$name.inspect.err"
    echo "exit $?" >>"$out/$name.inspect.err"
    "$cli" backup "$file" --out "$out/$name.backup.json" --quiet "$@" >/dev/null 2>"$out/$name.backup.err"
    echo "exit $?" >>"$out/$name.backup.err"
}

cd "$repo"
while IFS= read -r f; do
    one "$(echo "$f" | tr / _)" "$f"
done < <(find examples tests/data fuzz/seeds/json -type f \( -name '*.txt' -o -name '*.ptx' -o -name '*.json' \) \
    ! -name 'README*' ! -name '*diff.json' | sort)
# Spreadsheets: generated cue lists with every column type.
for kind in csv xlsx; do
    "$tools/make_cuelist" 2000 "$work/cuelist.$kind"
    one "cuelist_$kind" "$work/cuelist.$kind" --frame-rate 25 \
        --columns CHARACTER,ACTOR,TAG,IN-TC,OUT-TC,TEXT,NOTES,CUE,PRIORITY,ADD,TBW,FLAG,REASONS,SCENE
done

# Exports: every file but the zip byte for byte; the zip by its members.
for f in examples/ShortFilm_SessionInfo.txt tests/data/reopen/EveryMarkup_2997DF_SessionInfo.txt \
    tests/data/third_party/ptx/RegionTest.ptx tests/data/third_party/sessioninfo/SessionText_FPPFinal_23-976fps_DefaultExportOptions_PT2020.3.txt; do
    name=export_$(basename "$f" | cut -d. -f1)
    rm -rf "$work/export"
    "$cli" export "$f" --out "$work/export" --quiet >/dev/null 2>"$out/$name.err"
    echo "exit $?" >>"$out/$name.err"
    (cd "$work/export" && find . -type f ! -name '*.zip' -print0 | sort -z | xargs -0 sha256sum) >"$out/$name.sums"
    find "$work/export" -name '*.zip' -exec unzip -v {} \; | awk '$1 ~ /^[0-9]+$/ && NF >= 8 {$2 = $3 = $4 = $5 = $6 = ""; print}' \
        | sort -k7 >"$out/$name.zip"
done

# Large sessions: sums only.
"$tools/make_synthetic" 100 10000 "$work/s.txt"
"$tools/make_ptx" 100 10000 "$work/p.ptx" plain
for f in s.txt p.ptx; do
    "$cli" inspect "$work/$f" --json --quiet | sed "s#$work#WORK#g" | sha256sum >"$out/large_$f.inspect.sum"
    "$cli" backup "$work/$f" --out "$work/b.json" --quiet >/dev/null
    sed "s#$work#WORK#g" "$work/b.json" | sha256sum >"$out/large_$f.backup.sum"
    "$cli" inspect "$work/$f" --quiet | sed "s#$work#WORK#g" | sha256sum >"$out/large_$f.table.sum"
    rm -f "$work/b.json"
done
# The temporary folder's name differs from run to run.
find "$out" -type f -exec sed -i "s#$work#WORK#g" {} +
echo "written: $(ls "$out" | wc -l) files in $out"
