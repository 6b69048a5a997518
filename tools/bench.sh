#!/usr/bin/env bash
# tools/bench.sh [bench...]: builds the optimised build (build/, as ./test makes it) when needed and
# runs every benchmark of bench/, or those named, one after another for its normal length; then
# prints one table of what each compared: the work, our figure, the reference library's (or the
# game's budget) and the ratio. Each bench's whole output stays in build/bench/logs/<bench>.txt.
# A bench that fails or misses a figure is named, and the command then exits with 1.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh

export CCACHE_DIR="${CCACHE_DIR:-/var/cache/velloran-ccache}"
export MESA_SHADER_CACHE_DISABLE=true
build=$PWD/build
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
      -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLORAN_WERROR=ON \
      -DVELLORAN_BENCH=ON > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "${VELLORAN_JOBS:-3}"

benches=("$@")
if [ ${#benches[@]} -eq 0 ]; then
  for binary in "$build"/bench/*_bench; do benches+=("$(basename "$binary")"); done
fi
logs=$build/bench/logs
mkdir -p "$logs"
failed=()
rows=()
for bench in "${benches[@]}"; do
  echo "bench: $bench" >&2
  # Not the smoke run of the tests, whatever the environment says; plain text in the logs.
  if ! env -u VELLORAN_BENCH_SMOKE -u BENCHMARK_MIN_TIME BENCHMARK_COLOR=false \
      "$build/bench/$bench" > "$logs/$bench.txt" 2>&1; then
    failed+=("$bench")
  fi
  while IFS= read -r line; do rows+=("$bench | ${line#ratio: }"); done \
    < <(grep -ao 'ratio: .*' "$logs/$bench.txt" || true)
done

printf '%s\n' "bench | work | ours | reference | ratio" "${rows[@]}" | awk -F' [|] ' '
  { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) }
    if (NF > columns) columns = NF }
  END { for (r = 1; r <= NR; r++) { line = ""
          for (i = 1; i <= columns; i++) line = line sprintf("%-" (width[i] + 2) "s", cell[r, i])
          sub(/ +$/, "", line); print line } }'
if [ ${#failed[@]} -gt 0 ]; then
  echo "bench: failed or missing a figure: ${failed[*]} (see $logs)" >&2
  exit 1
fi
