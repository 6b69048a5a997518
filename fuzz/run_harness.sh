#!/usr/bin/env bash
# run_harness.sh <harness> <fuzz folder> <seconds> [dictionary] [libFuzzer options...]
# Fuzzes one harness for a time on its grown corpus and its seeds. A finding fails the run and is
# kept as <fuzz folder>/findings/<harness>/crash-... (or leak-, timeout-, oom-), with the report
# beside it as <fuzz folder>/logs/<harness>.log.
set -uo pipefail
harness=$1 folder=$2 seconds=$3 dictionary=${4:-}
shift $(( $# < 4 ? $# : 4 ))
name=$(basename "$harness")
corpus=$folder/corpus/$name seeds=$folder/seeds/$name findings=$folder/findings/$name
mkdir -p "$corpus" "$seeds" "$findings" "$folder/logs"
log=$folder/logs/$name.log
options=(-max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2560
         -artifact_prefix="$findings/")
[ -n "$dictionary" ] && options+=(-dict="$dictionary")
# Sanitizer reports stop the run at once; leaks count as findings too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}:abort_on_error=0
# Quoted inside the options, which the sanitizers split at blanks and colons.
export LSAN_OPTIONS="suppressions='$(dirname "$0")/lsan.supp'${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1
"$harness" "${options[@]}" "$@" "$corpus" "$seeds" > "$log" 2>&1
status=$?
runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
rate=$(grep -o 'exec/s: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
echo "$name: ${runs:-0} runs, ${rate:-0} a second, corpus $(ls "$corpus" | wc -l) inputs"
if [ $status -ne 0 ]; then
  tail -60 "$log"
  echo "$name: finding kept in $findings/ (report: $log)" >&2
fi
exit $status
