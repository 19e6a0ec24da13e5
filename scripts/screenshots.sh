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
#   sequence-run.png   the sample day's sequence (resources/samples/river/sequence.csv)
#                      running, its window beside the main window's live curve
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
# Work > the item of the key given; prints the id of the window titled $2 it opens.
work_item() {
  keys "$main" alt+w
  sleep 0.3
  xdotool key "$1"
  window "$2"
}
# Open... of the window $1 (Alt+O) with the file $2 typed into the file dialog.
open_file() {
  keys "$1" alt+o
  local dialog
  dialog=$(window "Open")
  xdotool windowfocus --sync "$dialog"
  sleep 0.5
  xdotool type --delay 20 "$2"
  xdotool key Return
}
shot() {
  # Settled: a dialog draws its preview on a 500 ms timer.
  sleep 1.2
  import -window "$1" -strip -define png:exclude-chunks=date,time "$work/$2.png"
  echo "  $2.png"
}

mkdir -p "$out"
cd "$work"
# Folders of its own for what the program keeps per user (the claim, the run journals,
# the note of a running sequence, the audit trail's queue and the results store), so that
# the pictures' runs and sequence reach none of the user's.
for name in runtime state cache data config; do mkdir -m 700 "$work/.$name"; done
export XDG_RUNTIME_DIR="$work/.runtime" XDG_STATE_HOME="$work/.state" XDG_CACHE_HOME="$work/.cache" \
  XDG_DATA_HOME="$work/.data" XDG_CONFIG_HOME="$work/.config"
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
calibration=$(work_item l "Calibration")
open_file "$calibration" "$here/resources/samples/river/calibration.cal"
window "Calibration - .*calibration.cal.*" >/dev/null
shot "$calibration" calibration-window
keys "$calibration" Escape

# Work > Sequence... with the sample day's sequence, run for a while: the simulated line
# has no tray here, so the program asks for the first solution (Enter is OK); then Abort.
cp "$here/resources/samples/river/sequence.csv" "$work/river.csv"
sequence=$(work_item q "Sequence - Untitled")
open_file "$sequence" "$work/river.csv"
sequence=$(window "Sequence - river.csv")
keys "$sequence" alt+q
prompt=$(window "Sequence")
keys "$prompt" Return
sleep 12
# Both windows, as the screen shows them: the part of it they cover.
eval "$(xdotool getwindowgeometry --shell "$main")"
right=$((X + WIDTH)) bottom=$((Y + HEIGHT)) left=$X top=$Y
eval "$(xdotool getwindowgeometry --shell "$sequence")"
right=$((X + WIDTH > right ? X + WIDTH : right)) bottom=$((Y + HEIGHT > bottom ? Y + HEIGHT : bottom))
left=$((X < left ? X : left)) top=$((Y < top ? Y : top))
import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage -strip \
  -define png:exclude-chunks=date,time "$work/sequence-run.png"
echo "  sequence-run.png"
keys "$sequence" alt+b
prompt=$(window "Sequence")
keys "$prompt" Return

cp "$work"/*.png "$out/"
sequence_test="$(dirname "$program")/../tests/gui/qt_sequence_window_test"
if [ -x "$sequence_test" ]; then
  MARVANE_GUIDE_PICTURES="$out" QT_QPA_PLATFORM="offscreen:configfile=$here/tests/gui/offscreen_screen.json" \
    "$sequence_test" aSequenceOnTheSimulatedTrayShowsItsResults >"$work/sequence.log" 2>&1
  echo "  sequence-window.png"
fi
results_test="$(dirname "$program")/../tests/gui/qt_results_window_test"
if [ -x "$results_test" ]; then
  MARVANE_GUIDE_PICTURES="$out" QT_QPA_PLATFORM=offscreen "$results_test" >"$work/results.log" 2>&1
  echo "  results-window.png control-chart.png electrode.png"
fi
echo "Written to $out"
