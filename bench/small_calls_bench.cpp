// Both threaded plug-ins from a single pixel to full HD, where the cost of a
// call is anything but the work:
//  - call/*: the whole call through the stand-in host, output fresh;
//  - threads/*, inline/*: the same job in-process through the workers'
//    run(), forced onto four threads or onto the calling thread, into
//    a fresh calloc'd output with the gateway's huge-page advice, so the
//    crossover shows; beside the size table, a few shapes around it;
//  - sympack 16x16 through the stand-in host, the floor of any call.
// Every iteration times one call alone (the output's release is not part of
// it) and the best repetition counts, since other load only slows a run.
// Ends with a table of the best times and the ratios that set
// frame::kInlineCells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "bench/best_times.hpp"
#include "bench/flags.hpp"
#include "channel_products/workers.hpp"
#include "frame/fanout.hpp"
#include "frame/memory.hpp"
#include "standin/standin.hpp"
#include "summed_area_stack/workers.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Shape {
  int h, w, c;
  std::string name() const { return std::to_string(h) + "x" + std::to_string(w) + "x" + std::to_string(c); }
  std::int64_t elements() const { return std::int64_t{h} * w * c; }
};

const Shape kTable[] = {{1, 1, 1},       {8, 8, 1},       {16, 16, 3},     {64, 64, 3},      {128, 128, 3},
                        {256, 256, 3},   {512, 512, 3},   {480, 640, 3},   {1080, 1920, 3}};
// Only forced both ways, to place the crossover between the table's sizes.
const Shape kAround[] = {{96, 96, 3},  {160, 160, 3}, {192, 192, 3}, {224, 224, 3},
                         {320, 320, 3}, {384, 384, 3}, {448, 448, 3}, {640, 640, 3}};

enum class Plugin { summed_area_stack, channel_products };
const char* name_of(Plugin p) { return p == Plugin::summed_area_stack ? "summed_area_stack" : "channel_products"; }
const Plugin kPlugins[] = {Plugin::summed_area_stack, Plugin::channel_products};

const standin::Plugin& loaded(const std::string& name) {
  static std::map<std::string, standin::Plugin> plugins;
  auto it = plugins.find(name);
  if (it == plugins.end())
    it = plugins.try_emplace(name, std::string(MEXPLUGINS_PLUGIN_DIR) + "/" + name + MEXPLUGINS_PLUGIN_SUFFIX).first;
  return it->second;
}

// Values in [0.5, 2): no product is subnormal. A single plane is passed as
// a host passes it, without a trailing singleton.
const standin::Array& input(const Shape& s) {
  static std::map<std::string, standin::Array> inputs;
  auto it = inputs.find(s.name());
  if (it != inputs.end()) return it->second;
  std::vector<int> dims = {s.h, s.w};
  if (s.c > 1) dims.push_back(s.c);
  standin::Array a = standin::make_array(standin::kDouble, dims);
  auto* x = static_cast<double*>(standin::real_data(a.get()));
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> u(0.5, 2.0);
  for (std::int64_t k = 0; k < s.elements(); ++k) x[k] = u(gen);
  return inputs.emplace(s.name(), std::move(a)).first->second;
}

// The plug-in's job for this input, without an output yet.
summed_area_stack::Job planes_job(const Shape& s) { return summed_area_stack::make_job(nullptr, s.h, s.w, s.c); }
channel_products::Job stack_job(const Shape& s) { return channel_products::make_job(nullptr, s.h, s.w, s.c, 1); }

std::int64_t output_elements(Plugin p, const Shape& s) {
  return p == Plugin::summed_area_stack ? planes_job(s).out_cells : stack_job(s).out_count;
}

// What the fan-out is given, as the job counts it.
std::int64_t cells(Plugin p, const Shape& s) {
  return p == Plugin::summed_area_stack ? planes_job(s).cells : stack_job(s).cells;
}

void host_call(benchmark::State& state, std::string name, Shape s) {
  const std::vector<const mxArray_tag*> in = {input(s).get()};
  const standin::Plugin& plugin = loaded(name);
  for (auto _ : state) {
    const auto start = Clock::now();
    standin::CallResult r = plugin.call(1, in, /*check_inputs=*/false);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (r.error) state.SkipWithError(r.error->c_str());
  }
}

void forced(benchmark::State& state, Plugin p, Shape s, frame::fanout_seam::Path path) {
  const auto* x = static_cast<const double*>(standin::real_data(input(s).get()));
  const auto n = static_cast<std::size_t>(output_elements(p, s));
  frame::fanout_seam::path = path;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto* out = static_cast<double*>(std::calloc(n, sizeof(double)));
    frame::advise_huge_pages(out, n * sizeof(double));
    if (p == Plugin::summed_area_stack)
      summed_area_stack::run(summed_area_stack::make_job(x, s.h, s.w, s.c, out));
    else
      channel_products::run(channel_products::make_job(x, s.h, s.w, s.c, 1, out));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  frame::fanout_seam::path = frame::fanout_seam::Path::by_size;
}

std::string key(const char* what, Plugin p, const Shape& s) {
  return std::string(what) + "/" + name_of(p) + "/" + s.name();
}
const std::string kFloor = "call/sympack/16x16";


void register_all() {
  using frame::fanout_seam::Path;
  std::vector<benchmark::internal::Benchmark*> all;
  all.push_back(benchmark::RegisterBenchmark(kFloor.c_str(), host_call, std::string("sympack"), Shape{16, 16, 1}));
  for (Plugin p : kPlugins) {
    for (const Shape& s : kTable) {
      all.push_back(benchmark::RegisterBenchmark(key("call", p, s).c_str(), host_call, std::string(name_of(p)), s));
      all.push_back(benchmark::RegisterBenchmark(key("threads", p, s).c_str(), forced, p, s, Path::threads));
      all.push_back(benchmark::RegisterBenchmark(key("inline", p, s).c_str(), forced, p, s, Path::calling_thread));
    }
    for (const Shape& s : kAround) {
      all.push_back(benchmark::RegisterBenchmark(key("threads", p, s).c_str(), forced, p, s, Path::threads));
      all.push_back(benchmark::RegisterBenchmark(key("inline", p, s).c_str(), forced, p, s, Path::calling_thread));
    }
  }
  for (auto* b : all) BestTimes::keep_least(b)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

// The cores this process may run on (taskset narrows them), where known.
unsigned usable_cores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

void summary(const BestTimes& rec) {
  const double floor = rec.best(kFloor);
  std::printf("\nsmall calls, %u cores, best run of each in us; sympack 16x16 call: %.2f us\n", usable_cores(),
              floor);
  std::printf("kInlineCells = %lld; call: through the stand-in host; threads / inline: forced, in-process\n\n",
              static_cast<long long>(frame::kInlineCells));
  std::printf("%-18s %-12s %10s %10s %10s %10s %13s\n", "plug-in", "input", "cells", "call", "threads", "inline",
              "call/sympack");
  for (Plugin p : kPlugins)
    for (const Shape& s : kTable) {
      const double call = rec.best(key("call", p, s));
      std::printf("%-18s %-12s %10lld %10.2f %10.2f %10.2f %13.1f\n", name_of(p), s.name().c_str(),
                  static_cast<long long>(cells(p, s)), call, rec.best(key("threads", p, s)),
                  rec.best(key("inline", p, s)), floor > 0 ? call / floor : 0.0);
    }

  std::printf("\ncrossover: forced threads over forced inline (below 1: threads win)\n");
  std::printf("%-18s %-12s %10s %10s\n", "plug-in", "input", "cells", "ratio");
  for (Plugin p : kPlugins) {
    std::vector<Shape> shapes(std::begin(kTable), std::end(kTable));
    shapes.insert(shapes.end(), std::begin(kAround), std::end(kAround));
    std::sort(shapes.begin(), shapes.end(), [&](const Shape& a, const Shape& b) { return cells(p, a) < cells(p, b); });
    for (const Shape& s : shapes) {
      const double t = rec.best(key("threads", p, s)), i = rec.best(key("inline", p, s));
      if (t <= 0 || i <= 0 || cells(p, s) < 20000) continue;  // filtered out, or far from any crossover
      std::printf("%-18s %-12s %10lld %10.2f%s\n", name_of(p), s.name().c_str(), static_cast<long long>(cells(p, s)),
                  t / i, cells(p, s) < frame::kInlineCells ? "   (inline by size)" : "");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  loaded("sympack");  // loading is no part of a call
  for (Plugin p : kPlugins) loaded(name_of(p));
  for (const Shape& s : kTable) input(s);
  for (const Shape& s : kAround) input(s);
  input(Shape{16, 16, 1});
  register_all();
  if (!initialize_benchmarks(argc, argv, {"--benchmark_min_time=0.05"})) return 1;
  BestTimes rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  benchmark::Shutdown();
  summary(rec);
  return 0;
}
