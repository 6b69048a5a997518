// Inflating the same raw DEFLATE stream (8 MB of mixed text and binary, deflated by zlib at level
// 6) with pack_inflate and with zlib's inflate, in one run; prints both throughputs and their
// ratio.
#include "pack/deflate.h"
#include "tools/writers/bench_inputs.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes zlib_raw_deflate(const Bytes& input) {
  z_stream z = {};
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

struct Fixture {
  Bytes input = bench_inputs::mixed_input(bench_inputs::MIXED_SIZE);
  Bytes stream = zlib_raw_deflate(input);
  Bytes output = Bytes(input.size());
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void check_output(benchmark::State& state, size_t written) {
  Fixture& f = fixture();
  if (written != f.input.size() || f.output != f.input)
    state.SkipWithError("inflated bytes differ");
}

void BM_pack_inflate(benchmark::State& state) {
  Fixture& f = fixture();
  uint32_t written = 0;
  for (auto _ : state) {
    pack_inflate_size = static_cast<uint32_t>(f.output.size());
    pack_node_count = 0;
    written = pack_inflate(f.stream.data(), f.stream.size(), f.output.data());
    pack_node_count = 0;
    benchmark::DoNotOptimize(f.output.data());
  }
  check_output(state, written);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.input.size()));
}

void BM_zlib_inflate(benchmark::State& state) {
  Fixture& f = fixture();
  size_t written = 0;
  for (auto _ : state) {
    z_stream z = {};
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

// Keeps each benchmark's throughput for the closing comparison; with repetitions (interleaved at
// random, on a busy machine), their median.
class ThroughputReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> bytes_per_second;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto counter = run.counters.find("bytes_per_second");
      const bool other_aggregate =
          run.run_type == Run::RT_Aggregate && run.aggregate_name != "median";
      if (counter != run.counters.end() && !run.error_occurred && !other_aggregate)
        bytes_per_second[run.run_name.function_name] = counter->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Fixture& f = fixture();
  std::printf("input %zu bytes, zlib level 6 raw stream %zu bytes\n", f.input.size(),
              f.stream.size());
  ThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.bytes_per_second["BM_pack_inflate"];
  const double theirs = reporter.bytes_per_second["BM_zlib_inflate"];
  if (ours > 0 && theirs > 0)
    std::printf("pack_inflate %.1f MB/s, zlib inflate %.1f MB/s, ratio %.2f\n", ours / 1e6,
                theirs / 1e6, ours / theirs);
  benchmark::Shutdown();
  return 0;
}
