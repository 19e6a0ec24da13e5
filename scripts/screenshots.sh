#!/usr/bin/env bash
# Takes the operator's guide's pictures of the real program under Xvfb, so that they stay
# true when the program changes:
#   bash scripts/screenshots.sh [PATH-TO-marvane]      (default: build/gui/marvane)
# The program starts in an empty temporary working folder (default settings) and is
# driven with xdotool; import writes resources/help/images/*.png:
#   main-window.png    the main window at the first start
#   sample-run.png     the main window with resources/samples/sample-run.wvd opened
#   graph-setup.png    the graph setup dialog (Setup > Graph setup)
#   valve-program.png  the valve program editor (Work > Valves, key L)
#   report.png         the peak report of the sample run (File > Report)
#   calibration-window.png  the calibration window with resources/samples/river's
#                      calibration (Work > Calibration...)
# and sequence-window.png, the sequence window after seven rows on the simulated tray,
# which the sequence window's Qt test saves when MARVANE_GUIDE_PICTURES names a folder, as
# the results window's Qt test saves results-window.png, control-chart.png and
# electrode.png (Work > Results... over a month of a lab's results).
# The dialogs are taken before the sample is opened, so they show the default method.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/gui/marvane}")
out="$here/resources/help/images"
sample="$here/resources/samples/sample-run.wvd"

if [ ! -x "$program" ]; then
  echo "No program at $program: build it first (see README.md) or name it." >&2
  exit 1
fi
for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: bash scripts/deps.sh --screenshots installs it." >&2
    exit 1
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: the first free number from 90 on.
number=90
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$number"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# Waits up to 10 s for a window whose title is exactly $1 and prints its id.
window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "No window '$1' appeared." >&2
  return 1
}
# There is no window manager: a window gets the keys only once it has the focus.
keys() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id"
  xdotool key --clearmodifiers "$@"
}
shot() {
  # Settled: a dialog draws its preview on a 500 ms timer.
  sleep 1.2
  import -window "$1" -strip -define png:exclude-chunks=date,time "$work/$2.png"
  echo "  $2.png"
}

mkdir -p "$out"
cd "$work"
QT_QPA_PLATFORM=xcb "$program" >"$work/marvane.log" 2>&1 &
pids+=($!)
main=$(window "Marvane")
echo "Screenshots of $program:"
shot "$main" main-window

# Setup > Graph setup, through the menu bar's keys.
keys "$main" alt+s
sleep 0.3
xdotool key g
setup=$(window "Graph setup")
shot "$setup" graph-setup
keys "$setup" Escape

# Work > Valves: key L.
sleep 0.3
keys "$main" l
valves=$(window "Valve program")
shot "$valves" valve-program
keys "$valves" Escape

# File > Open (F2): Qt's file dialog takes the typed path.
keys "$main" F2
dialog=$(xdotool search --sync --onlyvisible --name "Open|open" | tail -n 1)
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool type --delay 20 "$sample"
xdotool key Return
window "Marvane - \\[.*sample-run.wvd\\]" >/dev/null
shot "$main" sample-run

# File > Report over the sample run, closed again with Esc.
keys "$main" alt+f
sleep 0.3
xdotool key r
report=$(window "Report")
shot "$report" report
keys "$report" Escape

# Work > Calibration... with the sample day's calibration (resources/samples/river: seven
# rows measured on the simulated tray), its samples' tab and then its quality tab.
keys "$main" alt+w
sleep 0.3
xdotool key l
calibration=$(window "Calibration")
keys "$calibration" alt+o
dialog=$(window "Open")
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool type --delay 20 "$here/resources/samples/river/calibration.cal"
xdotool key Return
window "Calibration - .*calibration.cal.*" >/dev/null
shot "$calibration" calibration-window
keys "$calibration" Escape

cp "$work"/*.png "$out/"
sequence_test="$(dirname "$program")/../tests/gui/qt_sequence_window_test"
if [ -x "$sequence_test" ]; then
  MARVANE_GUIDE_PICTURES="$out" QT_QPA_PLATFORM=offscreen "$sequence_test" >"$work/sequence.log" 2>&1
  echo "  sequence-window.png"
fi
results_test="$(dirname "$program")/../tests/gui/qt_results_window_test"
if [ -x "$results_test" ]; then
  MARVANE_GUIDE_PICTURES="$out" QT_QPA_PLATFORM=offscreen "$results_test" >"$work/results.log" 2>&1
  echo "  results-window.png control-chart.png electrode.png"
fi
echo "Written to $out"
