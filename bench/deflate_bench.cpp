// Inflating the same raw DEFLATE stream (8 MB of mixed text and binary, deflated by zlib at level
// 6) with pack_inflate and with zlib's inflate, in one run; prints both throughputs and their
// ratio.
#include "bench/rate_reporter.h"
#include "pack/deflate.h"
#include "tools/writers/bench_inputs.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Compresses in a single call: deflateBound gives a size that is enough for the whole output, so
// one deflate with Z_FINISH completes the stream.
Bytes zlib_raw_deflate(const Bytes& input) {
  z_stream z = {};
  // Negative window bits ask for raw DEFLATE, with no zlib header or checksum, over a 32 KB
  // window. The inflating side must pass -15 as well.
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, input.size()));
  Bytes in = input;
  z.next_in = in.data();
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The member order matters: stream and output are initialised from input, which must therefore be
// declared first.
struct Fixture {
  Bytes input = bench_inputs::mixed_input(bench_inputs::MIXED_SIZE);
  Bytes stream = zlib_raw_deflate(input);
  Bytes output = Bytes(input.size());
};

// Built on the first call and shared by both benchmarks. main calls it before running them, so the
// compression is never timed.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Runs after the timing loop, so it checks the last iteration's output only, and the comparison
// costs no measured time.
void check_output(benchmark::State& state, size_t written) {
  Fixture& f = fixture();
  if (written != f.input.size() || f.output != f.input)
    state.SkipWithError("inflated bytes differ");
}

void BM_pack_inflate(benchmark::State& state) {
  Fixture& f = fixture();
  uint32_t written = 0;
  for (auto _ : state) {
    // These globals are set again in every iteration, so that each call starts from the same
    // values.
    pack_inflate_size = static_cast<uint32_t>(f.output.size());
    pack_node_count = 0;
    written = pack_inflate(f.stream.data(), f.stream.size(), f.output.data());
    pack_node_count = 0;
    benchmark::DoNotOptimize(f.output.data());
  }
  check_output(state, written);
  // Counts inflated bytes, not compressed ones, on both sides. The library turns this into the
  // bytes_per_second counter that main reads.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.input.size()));
}

void BM_zlib_inflate(benchmark::State& state) {
  Fixture& f = fixture();
  size_t written = 0;
  for (auto _ : state) {
    z_stream z = {};
    // Set-up and inflateEnd are inside the loop, so zlib's time includes preparing and freeing its
    // state for each stream.
    inflateInit2(&z, -15);
    z.next_in = f.stream.data();
    z.avail_in = static_cast<uInt>(f.stream.size());
    z.next_out = f.output.data();
    z.avail_out = static_cast<uInt>(f.output.size());
    inflate(&z, Z_FINISH);
    written = z.total_out;
    inflateEnd(&z);
    benchmark::DoNotOptimize(f.output.data());
  }
  check_output(state, written);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.input.size()));
}

BENCHMARK(BM_pack_inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zlib_inflate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Fixture& f = fixture();
  std::printf("input %zu bytes, zlib level 6 raw stream %zu bytes\n", f.input.size(),
              f.stream.size());
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.counter("BM_pack_inflate", "bytes_per_second");
  const double theirs = reporter.counter("BM_zlib_inflate", "bytes_per_second");
  // These are throughputs, so a ratio above 1 means that pack_inflate is the faster one.
  const bool measured =
      bench_print_ratio(ours > 0 && theirs > 0, "inflating a raw DEFLATE stream",
                        bench_text("pack_inflate %.1f MB/s", ours / 1e6),
                        bench_text("zlib inflate %.1f MB/s", theirs / 1e6), ours / theirs);
  benchmark::Shutdown();
  return measured ? 0 : 1;
}
