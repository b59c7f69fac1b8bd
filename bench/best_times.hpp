// The benchmarks' reporter: prints as usual and keeps the least time of
// every benchmark over its repetitions, since other work on the machine
// only ever slows a run down. Where only aggregates are reported
// (--benchmark_report_aggregates_only=true), no single repetition reaches
// it: the least then comes from the statistic that keep_least adds.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class BestTimes : public benchmark::ConsoleReporter {
 public:
  BestTimes() : ConsoleReporter(OO_None) {}

  // Adds the least over the repetitions to a benchmark's aggregates.
  static benchmark::internal::Benchmark* keep_least(benchmark::internal::Benchmark* b) {
    return b->ComputeStatistics(kLeast,
                                [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const bool single = r.run_type == Run::RT_Iteration;
      const bool least = r.run_type == Run::RT_Aggregate && r.aggregate_name == kLeast;
      if (!(single || least) || r.error_occurred) continue;
      const std::string& name = r.run_name.function_name;
      const double t = r.GetAdjustedRealTime();
      if (best_.count(name) == 0 || t < best_[name]) best_[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // In the benchmark's own unit; 0 when it did not run.
  double best(const std::string& name) const {
    auto it = best_.find(name);
    return it == best_.end() ? 0.0 : it->second;
  }
  const std::map<std::string, double>& all() const { return best_; }

 private:
  static constexpr const char* kLeast = "min";
  std::map<std::string, double> best_;
};
