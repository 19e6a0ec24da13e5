#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that every file is in its place:
#   check_install.sh BUILD-FOLDER VERSION LIBDIR [BENCH-DRIVER: ON or OFF]
set -euo pipefail
build=$1 version=$2 libdir=$3 bench=${4:-OFF}
id=org.marvane.Marvane
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for f in bin/marvane bin/marvane-tool; do
  [ -x "$prefix/$f" ] || fail "$f is missing or not executable"
done
for f in "$libdir/marvane/marvane-simulated-device.so" share/marvane/rtqdev.ini share/marvane/samples/sample-run.wvd \
         share/marvane/samples/river/calibration.cal \
         "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$id.svg" share/man/man1/marvane.1.gz \
         share/man/man1/marvane-tool.1.gz share/doc/marvane/index.html share/doc/marvane/copyright; do
  [ -s "$prefix/$f" ] || fail "$f is missing or empty"
done

drivers=("$prefix/$libdir/marvane/marvane-simulated-device.so")
# The bench driver, where libsigrok and libmodbus were found for the build.
if [ "$bench" = ON ]; then
  drivers+=("$prefix/$libdir/marvane/marvane-bench-device.so")
  [ -s "${drivers[1]}" ] || fail "$libdir/marvane/marvane-bench-device.so is missing or empty"
fi
# Each driver shows its entry point, and nothing of the program's core.
for driver in "${drivers[@]}"; do
  if [ -f "$driver" ]; then
    exported=$(nm -D --defined-only "$driver" | awk '$2 ~ /^[TDRB]$/ {print $3}')
    [ "$exported" = marvane_driver_entry ] || fail "$(basename "$driver") exports: $exported"
  fi
done

# The default device settings: every section of the simulated line, as the simulation writes them.
for section in sample line electrode meter modules; do
  grep -qx "\[$section\]" "$prefix/share/marvane/rtqdev.ini" || fail "rtqdev.ini has no [$section]"
done

# Each PNG icon is a PNG of its folder's size.
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  if [ ! -f "$png" ]; then fail "no ${size}x${size} icon"; continue; fi
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w $h" = "$size $size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
done

# Every picture the guide shows is installed beside it.
doc="$prefix/share/doc/marvane"
while read -r image; do
  [ -s "$doc/$image" ] || fail "the guide shows $image, which is not installed"
done < <(grep -o 'src="[^"]*"' "$doc/index.html" | sed 's/^src="//; s/"$//')

# The programs answer as installed.
first=$("$prefix/bin/marvane" --version | head -n 1)
[ "$first" = "marvane (Marvane) $version" ] || fail "marvane --version says '$first'"
"$prefix/bin/marvane-tool" --help | grep -q '^Usage: marvane-tool' || fail "marvane-tool --help"

# The man pages render without a warning from groff.
if command -v man >/dev/null; then
  for page in marvane marvane-tool; do
    warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures problems in the install tree"
  exit 1
fi
echo "The install tree is complete."
