#!/usr/bin/env bash
# The kill trials of a sequence, longer than CI runs them: marvane-tool sequence killed
# at random moments of a 7-row sequence, each kill followed by --resume to the end, and
# the window's logic killed at random moments, each taken up from the next start's offer.
# Every trial must end with every row measured once, no file torn, the points of a row
# that was cut short kept, and results byte-identical to an unbroken pass over the same
# runs, the results document's audit trail apart, which records each pass's own entries
# (the checks of sequence_tool_test and sequence_window_kill_test).
#
#   scripts/sequence_kill_trial.sh [BUILD_DIR]    (default build)
#
# TOOL_KILLS (default 30) kills of the tool, spread over JOBS (default 3) copies of the
# test at once, each about 25 s a kill on the real clock; WINDOW_KILLS (default 10) kills
# of the window's logic on a fake clock; SEED (default the time) seeds the moments.
set -euo pipefail
build=${1:-build}
tool_kills=${TOOL_KILLS:-30}
window_kills=${WINDOW_KILLS:-10}
jobs=${JOBS:-3}
seed=${SEED:-$(date +%s)}
for program in sequence_tool_test sequence_window_kill_test; do
  if [ ! -x "$build/tests/$program" ]; then
    echo "$build/tests/$program is not built" >&2
    exit 1
  fi
done
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
echo "seed $seed; logs in $logs while it runs"

pids=()
per_job=$(( (tool_kills + jobs - 1) / jobs ))
left=$tool_kills
for job in $(seq 1 "$jobs"); do
  n=$(( left < per_job ? left : per_job ))
  [ "$n" -le 0 ] && break
  left=$(( left - n ))
  MARVANE_TOOL_KILLS=$n MARVANE_KILL_SEED=$(( seed + job )) \
    "$build/tests/sequence_tool_test" --gtest_filter='SequenceTool.KilledAtRandomMomentsEachGoesOnToTheEnd' \
    >"$logs/tool-$job.log" 2>&1 &
  pids+=($!)
done
MARVANE_WINDOW_KILLS=$window_kills MARVANE_KILL_SEED=$seed \
  "$build/tests/sequence_window_kill_test" --gtest_filter='SequenceWindowKillAtRandom.*' >"$logs/window.log" 2>&1 &
pids+=($!)

failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
for log in "$logs"/tool-*.log "$logs"/window.log; do
  grep -h "^trial .*went on to the end" "$log" || true
  if ! grep -q "^\[  PASSED  \] 1 test" "$log"; then
    echo "FAILED: $(basename "$log")" >&2
    cat "$log" >&2
    failed=1
  fi
done
went_on=$(cat "$logs"/tool-*.log | grep -c "went on to the end" || true)
window_on=$(grep -c "went on to the end" "$logs/window.log" || true)
echo "tool: $went_on of $tool_kills kills went on to the end with every check held (a kill before the sequence's folder was made has nothing to go on with)"
echo "window: $window_on of $window_kills kills went on to the end with every check held"
exit $failed
