// Console reporter that also keeps each run's items per second by benchmark name, so a bench can
// print its ratio against the reference library once both have run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RateReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> frames_per_second;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto counter = run.counters.find("items_per_second");
      if (counter != run.counters.end() && !run.error_occurred)
        frames_per_second[run.benchmark_name()] = counter->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
