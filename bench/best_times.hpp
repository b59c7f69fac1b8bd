// The benchmarks' reporter: prints as usual and keeps the least time of
// every benchmark over its repetitions, since other work on the machine
// only ever slows a run down.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class BestTimes : public benchmark::ConsoleReporter {
 public:
  BestTimes() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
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
  std::map<std::string, double> best_;
};
