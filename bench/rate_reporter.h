// What the benchmarks share: a console reporter that keeps each run's figures by benchmark name,
// so a bench can print its ratio against the reference once both have run; the one form of that
// ratio line, which tools/bench.sh gathers into its table; and the smoke run the tests make of
// every bench (VELLORAN_BENCH_SMOKE=1), a moment long, whose figures mean nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

inline bool bench_smoke() {
  const char* value = std::getenv("VELLORAN_BENCH_SMOKE");
  return value && value[0] == '1';
}

// A benchmark's least time in seconds and its repetitions; a moment and one in the smoke run.
inline double bench_min_time(double seconds) { return bench_smoke() ? 0.01 : seconds; }
inline int bench_repetitions(int count) { return bench_smoke() ? 1 : count; }

class RateReporter : public benchmark::ConsoleReporter {
 public:
  // A counter ("items_per_second" ...) or the real time per iteration, in the benchmark's unit, of
  // the benchmark `name` ("BM_x", or "BM_x/arg" for one with an argument); 0 when it did not run.
  // With repetitions (interleaved at random, on a busy machine), their median.
  double counter(const std::string& name, const char* counter) const {
    auto figures = figures_.find(name);
    if (figures == figures_.end()) return 0.0;
    auto value = figures->second.counters.find(counter);
    return value == figures->second.counters.end() ? 0.0 : value->second;
  }
  double time(const std::string& name) const {
    auto figures = figures_.find(name);
    return figures == figures_.end() ? 0.0 : figures->second.time;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool other_aggregate =
          run.run_type == Run::RT_Aggregate && run.aggregate_name != "median";
      if (run.error_occurred || run.iterations == 0 || other_aggregate) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      Figures& figures = figures_[name];
      figures.time = run.GetAdjustedRealTime();
      for (const auto& [key, value] : run.counters) figures.counters[key] = value.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  struct Figures {
    double time = 0.0;
    std::map<std::string, double> counters;
  };
  std::map<std::string, Figures> figures_;
};

inline std::string bench_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string bench_text(const char* format, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// Prints one comparison as
//   ratio: <work> | <our figure> | <the reference's figure> | <ratio>
// or, when its benchmarks did not both run (`measured` false), "ratio: <work> | not measured";
// returns `measured`, so that a bench missing a figure ends with a failure.
inline bool bench_print_ratio(bool measured, const std::string& work, const std::string& ours,
                              const std::string& theirs, double ratio) {
  if (!measured) {
    std::printf("ratio: %s | not measured\n", work.c_str());
    return false;
  }
  std::printf("ratio: %s | %s | %s | %.4g\n", work.c_str(), ours.c_str(), theirs.c_str(), ratio);
  return true;
}
