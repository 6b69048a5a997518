// Inflating the same raw DEFLATE stream (8 MB of mixed text and binary, deflated by zlib at level
// 6) with pack_inflate and with zlib's inflate, in one run; prints both throughputs and their
// ratio.
#include "imaging/deflate.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t next_random(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Alternating stretches of text (words of a 400-word vocabulary, numbers, CR LF lines),
// little-endian tables of slowly changing values, RGBA pixels with gradients and noise, and
// incompressible bytes.
Bytes mixed_input(size_t size) {
  uint32_t seed = 2024;
  std::vector<std::string> vocabulary;
  for (int w = 0; w < 400; ++w) {
    std::string word;
    for (uint32_t n = 2 + next_random(seed) % 9; n > 0; --n)
      word += static_cast<char>('a' + next_random(seed) % 26);
    vocabulary.push_back(word);
  }
  Bytes out;
  out.reserve(size + 70000);
  while (out.size() < size) {
    const uint32_t kind = next_random(seed) % 8;
    const size_t end = out.size() + 4096 + next_random(seed) % 65536;
    if (kind < 4) {
      while (out.size() < end) {
        std::string piece = vocabulary[next_random(seed) % vocabulary.size()];
        const uint32_t r = next_random(seed) % 16;
        if (r == 0) piece = std::to_string(next_random(seed) % 100000);
        piece += r == 1 ? ";\r\n" : r == 2 ? " = " : " ";
        out.insert(out.end(), piece.begin(), piece.end());
      }
    } else if (kind < 6) {
      int32_t value = 0;
      while (out.size() < end) {
        value += static_cast<int32_t>(next_random(seed) % 65) - 32;
        for (int b = 0; b < 4; ++b)
          out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * b)));
      }
    } else if (kind == 6) {
      for (size_t i = 0; out.size() < end; ++i) {
        const uint32_t noise = next_random(seed) % 8;
        out.push_back(static_cast<uint8_t>(i / 7 + noise));
        out.push_back(static_cast<uint8_t>(i / 13 + noise));
        out.push_back(static_cast<uint8_t>(200 - i / 29 + noise));
        out.push_back(255);
      }
    } else {
      for (size_t i = 0; i < 4096; ++i) out.push_back(static_cast<uint8_t>(next_random(seed)));
    }
  }
  out.resize(size);
  return out;
}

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
  Bytes input = mixed_input(8 << 20);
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

// Keeps each benchmark's throughput for the closing comparison.
class ThroughputReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> bytes_per_second;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto counter = run.counters.find("bytes_per_second");
      if (counter != run.counters.end() && !run.error_occurred)
        bytes_per_second[run.benchmark_name()] = counter->second.value;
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
