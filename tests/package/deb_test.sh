#!/usr/bin/env bash
# Builds the .deb from the existing build (CPack compiles nothing), checks it with lintian and its
# file list, and runs the programs unpacked from it.
# usage: deb_test.sh BUILD_DIR SOURCE_DIR PROJECT_VERSION
set -euo pipefail
build=$1 source=$2 version=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack"; }
deb="$out/loopline_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb; cpack wrote: $(ls "$out")"
echo "== $(basename "$deb"): $(du -h "$deb" | cut -f1)"

# The version agrees with the project's; the dependencies come from the binaries.
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libzip4 libxlsxwriter libpugixml1v5 libicu; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib"
done

# Exactly these files (directories aside).
expected="./usr/bin/loopline
./usr/bin/loopline-cli
./usr/share/applications/loopline.desktop
./usr/share/doc/loopline/changelog.gz
./usr/share/doc/loopline/copyright
./usr/share/icons/hicolor/scalable/apps/loopline.svg
./usr/share/man/man1/loopline-cli.1.gz
./usr/share/man/man1/loopline.1.gz
./usr/share/mime/packages/loopline.xml"
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
[ "$actual" = "$expected" ] || fail "file list differs:
$(diff <(echo "$expected") <(echo "$actual"))"
root="$out/root"
dpkg-deb -x "$deb" "$root"
doc="$root/usr/share/doc/loopline"
# The copyright file names the licence of the fonts built into the programs.
grep -q '^License: OFL-1.1$' "$doc/copyright" || fail "copyright file without the fonts' licence"
# A new version needs its changelog entry.
[[ "$(gunzip -c "$doc/changelog.gz")" == "loopline ($version) "* ]] || fail "the changelog's newest entry is not $version"

# apt can install it here: every dependency resolves.
apt-get install --simulate "$deb" >"$out/apt.log" 2>&1 || { cat "$out/apt.log"; fail "apt cannot install it"; }

# lintian: no error; its warnings are listed.
lintian_out=$(lintian --fail-on error "$deb" 2>&1) || { echo "$lintian_out"; fail "lintian reports an error"; }
echo "== lintian:"
echo "${lintian_out:-(nothing)}"

# The programs run from the unpacked package.
cli="$root/usr/bin/loopline-cli"
[ "$("$cli" --version)" = "loopline-cli $version" ] || fail "loopline-cli --version: $("$cli" --version)"
app_version=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/loopline" --version 2>/dev/null)
[ "$app_version" = "Loopline $version" ] || fail "loopline --version: $app_version"
demo="$source/examples/ShortFilm_SessionInfo.txt"
"$cli" inspect "$demo" --quiet >"$out/inspect.txt" || fail "inspect exited with $?"
"$build/src/loopline-cli" inspect "$demo" --quiet >"$out/inspect-built.txt"
cmp -s "$out/inspect.txt" "$out/inspect-built.txt" || fail "inspect from the package differs from the build's"
grep -q '^Tracks: ' "$out/inspect.txt" || fail "inspect printed no tracks: $(head -5 "$out/inspect.txt")"
# An export draws the PDFs with the fonts built in and Qt's off-screen platform from the system.
"$cli" export "$demo" --out "$out/export" --quiet || fail "export exited with $?"
[ -n "$(find "$out/export" -name '*.pdf')" ] || fail "export wrote no PDF"
echo "== the package's programs ran: version $version, inspect and export of $(basename "$demo")"
