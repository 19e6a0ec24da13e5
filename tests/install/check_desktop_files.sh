#!/usr/bin/env bash
# Validates the installed desktop entry and AppStream metainfo with the freedesktop tools:
#   check_desktop_files.sh BUILD-FOLDER VERSION
# Exits 77 (skipped) when a validator is not installed.
set -euo pipefail
build=$1 version=$2
id=org.marvane.Marvane

for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "SKIPPED: ${tool%%:*} is not installed (Debian package ${tool#*:}; scripts/deps.sh installs it)"
    exit 77
  fi
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

desktop="$prefix/share/applications/$id.desktop"
# Errors and warnings fail; hints are advice.
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
if grep -qE ': (error|warning): ' <<<"$out"; then fail "desktop-file-validate: $out"; fi
grep -qx 'Exec=marvane --working-folder Marvane' "$desktop" || fail "the desktop entry does not start in ~/Marvane"

metainfo="$prefix/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
# The tree: the metainfo's launchable names the installed desktop entry.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"
# The screenshot list as the build writes it where the pictures are published.
appstreamcli validate --no-net "$build/resources/desktop/with-screenshots/$id.metainfo.xml" ||
  fail "appstreamcli validate of the metainfo with screenshots"

# The newest release named is this version, with its notes.
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | sed 's/.*="//; s/"$//')
[ "$newest" = "$version" ] || fail "the newest release in the metainfo is '$newest', the build is $version"

if [ "$failures" -ne 0 ]; then
  echo "$failures problems in the desktop files"
  exit 1
fi
echo "The desktop entry and the metainfo are valid."
