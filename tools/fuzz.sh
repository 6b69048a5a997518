#!/usr/bin/env bash
# tools/fuzz.sh [-s seconds] [-p parallel] [harness...]: builds the fuzz harnesses (build-fuzz,
# clang) and fuzzes each for a time (600 seconds unless told), a few at once (3 unless told), on
# the corpus grown in build-fuzz/fuzz/corpus. Without names, every harness. Prints each one's runs
# and runs a second; findings stay in build-fuzz/fuzz/findings/<harness>/, the reports in
# build-fuzz/fuzz/logs/. Extra libFuzzer options go in VELLORAN_FUZZ_OPTIONS.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=600 parallel=3
while getopts "s:p:" option; do
  case $option in
    s) seconds=$OPTARG ;;
    p) parallel=$OPTARG ;;
    *) echo "usage: $0 [-s seconds] [-p parallel] [harness...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

export CCACHE_DIR="${CCACHE_DIR:-/var/cache/velloran-ccache}"
build=$PWD/build-fuzz  # absolute: a harness may change its working folder
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLORAN_FUZZ=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "${VELLORAN_JOBS:-3}" --target velloran_fuzz_all

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for binary in "$build"/fuzz/*_fuzz; do harnesses+=("$(basename "$binary")"); done
fi
dictionary_of() {  # the dictionary CMake gave the harness, if any: the rest of its line, blanks and all
  awk -v name="$1" '$1 == name { sub(/^[^ ]+ /, ""); print }' "$build/fuzz/dictionaries.txt"
}

options_of() {  # the libFuzzer options CMake gave the harness, if any
  awk -v name="$1" '$1 == name { for (i = 2; i <= NF; i++) print $i }' "$build/fuzz/options.txt"
}

failed=0
running=0
for name in "${harnesses[@]}"; do
  mapfile -t extra < <(options_of "$name")
  read -r -a given <<< "${VELLORAN_FUZZ_OPTIONS:-}"
  extra+=("${given[@]}")
  fuzz/run_harness.sh "$build/fuzz/$name" "$build/fuzz" "$seconds" "$(dictionary_of "$name")" \
    "${extra[@]}" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
