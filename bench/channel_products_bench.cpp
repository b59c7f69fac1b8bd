// channel_products on large stacks: the whole call through the stand-in host
// (fresh, unmapped output included), against
//  - the interleaved-row split (worker k takes rows k-1, k+3, ...) that the
//    contiguous ranges replaced, kept here only as the reference: with the
//    full clear of the output on the calling thread it ran with, and without;
//  - the memory limit: four threads reading the same input bytes and writing
//    the same output bytes with plain loops into a fresh block, with and
//    without huge-page advice.
// Prints the speed-up over the row split and the time over each limit. Best
// runs count: other work on the machine only ever slows a run down.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/best_times.hpp"
#include "bench/flags.hpp"
#include "channel_products/pair_products.hpp"
#include "channel_products/workers.hpp"
#include "frame/fanout.hpp"
#include "frame/memory.hpp"
#include "standin/standin.hpp"

namespace {

struct Shape {
  int h, w, c;
  std::int64_t pixels() const { return std::int64_t{h} * w; }
  int pairs() const { return c * (c + 1) / 2; }
  std::string name() const { return std::to_string(h) + "x" + std::to_string(w) + "x" + std::to_string(c); }
};

const Shape kShapes[] = {{1024, 1024, 5}, {2000, 2000, 3}};

const standin::Plugin& plugin() {
  static const standin::Plugin p(std::string(MEXPLUGINS_PLUGIN_DIR) + "/channel_products" +
                                 MEXPLUGINS_PLUGIN_SUFFIX);
  return p;
}

// Values in [0.5, 2), so that no product is subnormal.
const standin::Array& input(const Shape& s) {
  static std::map<std::string, standin::Array> inputs;
  auto it = inputs.find(s.name());
  if (it != inputs.end()) return it->second;
  standin::Array a = standin::make_array(standin::kDouble, {s.h, s.w, s.c});
  auto* x = static_cast<double*>(standin::real_data(a.get()));
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(0.5, 2.0);
  for (std::int64_t k = 0; k < s.pixels() * s.c; ++k) x[k] = u(gen);
  return inputs.emplace(s.name(), std::move(a)).first->second;
}

// Created as the host creates a plug-in's output: fresh and unmapped.
standin::Array fresh_output(const Shape& s) {
  return standin::make_array(standin::kDouble, {s.h, s.w, s.pairs()});
}

// Row i of the stack: every column and pair plane of that row, nothing else:
// the row split's kernel, which only this comparison uses.
void pair_products_row(const double* in, double* out, std::int32_t h, std::int32_t w,
                              std::int32_t channels, std::int32_t i) {
  const std::int64_t plane = std::int64_t{h} * w;
  for (std::int32_t j = 0; j < w; ++j) {
    const std::int64_t pixel = i + std::int64_t{h} * j;
    std::int64_t p = 0;
    for (std::int32_t a = 0; a < channels; ++a) {
      for (std::int32_t b = a; b < channels; ++b) {
        out[pixel + plane * p] = in[pixel + plane * b] * in[pixel + plane * a];
        ++p;
      }
    }
  }
}

// The interleaved-row split: worker k takes rows k-1, k+3, ...
void interleaved_rows(std::int32_t k, const channel_products::Job& job) {
  frame::for_each_in_share(k, job.h,
                           [&](std::int32_t i) { pair_products_row(job.in, job.out, job.h, job.w, job.channels, i); });
}

// The memory limit: worker k reads its quarter of the input's bytes and
// writes its quarter of the output's, sums into its own slot of `sink`.
void stream_limit(std::int32_t k, const channel_products::Job& job, std::uint64_t* sink) {
  const frame::IndexRange in = frame::contiguous_share(k, job.pixels * job.channels, 8);
  const frame::IndexRange out = frame::contiguous_share(k, job.out_count, 8);
  std::uint64_t sum = 0;
  const auto* words = reinterpret_cast<const std::uint64_t*>(job.in);
  for (std::int64_t q = in.begin; q < in.end; ++q) sum += words[q];
  for (std::int64_t q = out.begin; q < out.end; ++q) job.out[q] = 1.0;
  sink[k - 1] = sum;
}

channel_products::Job job_for(const Shape& s, const mxArray_tag* in, mxArray_tag* out) {
  return channel_products::make_job(static_cast<const double*>(standin::real_data(in)), s.h, s.w, s.c, 1,
                                    static_cast<double*>(standin::real_data(out)));
}

void plugin_call(benchmark::State& state, Shape s) {
  const std::vector<const mxArray_tag*> in = {input(s).get()};
  for (auto _ : state) {
    standin::CallResult r = plugin().call(1, in, /*check_inputs=*/false);
    state.PauseTiming();
    if (r.error) state.SkipWithError(r.error->c_str());
    r.outputs.clear();  // the host's to free, not the call's
    state.ResumeTiming();
  }
}

// `clear`: the output is cleared on the calling thread first, as the split
// was first run; without it, the workers' writes are the first touch and the
// output gets the same huge-page advice as the plug-in's, so only the split
// differs.
void row_split(benchmark::State& state, Shape s, bool clear) {
  for (auto _ : state) {
    standin::Array out = fresh_output(s);
    const channel_products::Job job = job_for(s, input(s).get(), out.get());
    const std::size_t bytes = static_cast<std::size_t>(job.out_count) * sizeof(double);
    if (clear) {
      std::memset(job.out, 0, bytes);
    } else {
      frame::advise_huge_pages(job.out, bytes);
    }
    frame::run_shares(interleaved_rows, job, frame::kInlineCells);
    state.PauseTiming();
    out.reset();
    state.ResumeTiming();
  }
}

void limit(benchmark::State& state, Shape s, bool huge_pages) {
  for (auto _ : state) {
    standin::Array out = fresh_output(s);
    const channel_products::Job job = job_for(s, input(s).get(), out.get());
    if (huge_pages) frame::advise_huge_pages(job.out, static_cast<std::size_t>(job.out_count) * sizeof(double));
    std::uint64_t sink[frame::kWorkers] = {};
    frame::run_shares([&sink](std::int32_t k, const channel_products::Job& j) { stream_limit(k, j, sink); }, job,
                      frame::kInlineCells);
    benchmark::DoNotOptimize(sink);
    state.PauseTiming();
    out.reset();
    state.ResumeTiming();
  }
}


}  // namespace

int main(int argc, char** argv) {
  plugin();  // loading is no part of a call
  for (const Shape& s : kShapes) {
    input(s);
    const auto named = [&](const char* what) { return std::string(what) + "/" + s.name(); };
    // The work runs on other threads: only wall time tells.
    for (auto* b : {benchmark::RegisterBenchmark(named("plugin").c_str(), plugin_call, s),
                    benchmark::RegisterBenchmark(named("row_split").c_str(), row_split, s, true),
                    benchmark::RegisterBenchmark(named("row_split_no_clear").c_str(), row_split, s, false),
                    benchmark::RegisterBenchmark(named("limit").c_str(), limit, s, false),
                    benchmark::RegisterBenchmark(named("limit_huge_pages").c_str(), limit, s, true)})
      BestTimes::keep_least(b)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  if (!initialize_benchmarks(argc, argv, {"--benchmark_min_time=0.2"})) return 1;
  BestTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nchannel_products, four workers, %u hardware threads; best run of each, ms:\n",
              std::thread::hardware_concurrency());
  const char* columns[] = {"plugin", "row_split", "row_split_no_clear", "limit", "limit_huge_pages"};
  std::printf("%-12s", "shape");
  for (const char* c : columns) std::printf(" %18s", c);
  std::printf("\n");
  for (const Shape& s : kShapes) {
    double t[5];
    std::printf("%-12s", s.name().c_str());
    for (int k = 0; k < 5; ++k) std::printf(" %18.2f", t[k] = reporter.best(columns[k] + ("/" + s.name())));
    std::printf("\n");
    if (t[0] <= 0 || t[1] <= 0 || t[2] <= 0 || t[3] <= 0 || t[4] <= 0) continue;  // filtered out
    std::printf("%-12s speed-up over the row split %.2fx (%.2fx without its clear); "
                "time over the limit %.2fx (%.2fx over the limit with huge pages)\n",
                "", t[1] / t[0], t[2] / t[0], t[0] / t[3], t[0] / t[4]);
  }
  return 0;
}
