// summed_area_stack against its plane-per-worker form before planes were
// cut into tiles, against OpenCV's cv::integral and against the memory's
// limit, with a summary of the ratios at the end.
//
//  - plane/*: one 2000-by-3000 plane on one thread, into a warm output: the
//    kernel, the literal row order, cv::integral, a copy of the same bytes;
//  - <case>/fresh/*: the whole call through the stand-in host, its output
//    freshly allocated by the host (calloc'd) with the gateway's huge-page
//    advice; the others into an output the host allocates likewise, advised
//    likewise;
//  - <case>/warm/*: the same into an output reused from call to call;
//  - loaded/<case>/*: all of that again beside one busy thread per core.
// The sides of a case: call (the plug-in), before (the plane-per-worker
// code as it was, kept below), cv (cv::integral, one thread, plane by
// plane) and limit (four threads copying the input into the output and
// filling the rest: the same bytes read and written, no arithmetic);
// scalar (the workers on the scalar kernel with plain stores), peer and
// peer1 (the expert's two-pass pipeline, bench/summed_area_peer.hpp, on
// four threads and on one), halide (the expert's Halide pipeline on four
// threads, bench/summed_area_halide.cpp, where Halide is installed), call1
// (the workers' shares in turn on the calling thread), limit1 (the copy on
// one thread) and plain_stores (the call without streaming stores).
// First: it includes the intrinsics' headers in its own way.
#include "bench/summed_area_peer.hpp"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/best_times.hpp"
#include "bench/busy_threads.hpp"
#include "bench/flags.hpp"
#include "bench/random_values.hpp"
#ifdef MEXPLUGINS_HALIDE_PEER
#include "bench/summed_area_halide.hpp"
#endif
#include "frame/fanout.hpp"
#include "frame/memory.hpp"
#include "standin/standin.hpp"
#include "summed_area_stack/plane_table.hpp"
#include "summed_area_stack/vector_tables.hpp"
#include "summed_area_stack/workers.hpp"
#include "tests/summed_area_reference.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using summed_area_stack::Job;

// The plane-per-worker code before tiles, as the baseline: worker k takes
// planes k-1, k+3, ..., clears their borders and computes them in strips,
// four threads from kInlineCells on whatever the planes.
void before_share(std::int32_t k, const Job& job) {
  frame::for_each_in_share(k, job.planes, [&](std::int32_t p) {
    double* table = job.out + p * job.out_plane;
    summed_area_stack::clear_border(table, job.h, job.w);
    summed_area_stack::detail::plane_strips(job.in + p * job.in_plane, job.h, job.w, table);
  });
}
void run_before(const Job& job) { frame::run_shares(before_share, job, job.cells); }

struct Case {
  const char* name;
  int planes, h, w;
  std::int64_t in_cells() const { return std::int64_t{planes} * h * w; }
  std::int64_t out_cells() const { return std::int64_t{planes} * (h + 1) * (w + 1); }
};

const Case kCases[] = {
    {"1x4000x6000", 1, 4000, 6000}, {"1x1080x1920", 1, 1080, 1920}, {"3x1080x1920", 3, 1080, 1920},
    {"4x2000x3000", 4, 2000, 3000}, {"16x512x512", 16, 512, 512},   {"1x512x512", 1, 512, 512},
    {"1x500x500", 1, 500, 500},     {"3x480x640", 3, 480, 640},
};
#ifdef MEXPLUGINS_HALIDE_PEER
constexpr bool kHalide = true;
#else
constexpr bool kHalide = false;
#endif
const char* const kSides[] = {"call",  "before", "cv",     "limit",        "scalar", "peer",
                              "peer1", "call1",  "limit1", "plain_stores", "halide"};

void halide_peer_run(const double* in, const Case& c, double* out) {
#ifdef MEXPLUGINS_HALIDE_PEER
  halide_peer::summed_area(in, c.h, c.w, c.planes, out);
#else
  (void)in, (void)c, (void)out;
#endif
}

// How the Halide peer's values compare with ours, per case.
struct Agreement {
  double largest_difference, largest_value;
  std::int64_t same_bits, cells;
};
std::map<std::string, Agreement>& agreements() {
  static std::map<std::string, Agreement> all;
  return all;
}
void compare_halide_peer(const Case& c, const double* in) {
  if (agreements().count(c.name) != 0) return;
  const std::size_t n = static_cast<std::size_t>(c.out_cells());
  std::vector<double> ours(n, 1.0), theirs(n, 2.0);
  summed_area_stack::run(summed_area_stack::make_job(in, c.h, c.w, c.planes, ours.data()));
  halide_peer_run(in, c, theirs.data());
  Agreement a{0, 0, 0, static_cast<std::int64_t>(n)};
  for (std::size_t k = 0; k < n; ++k) {
    a.largest_difference = std::max(a.largest_difference, std::abs(ours[k] - theirs[k]));
    a.largest_value = std::max(a.largest_value, std::abs(ours[k]));
    a.same_bits += std::memcmp(&ours[k], &theirs[k], sizeof(double)) == 0;
  }
  agreements()[c.name] = a;
}

peer::Pool& peer_pool(int threads) {
  static peer::Pool four(4);
  static peer::Pool one(1);
  return threads == 1 ? one : four;
}

// The case's input as a host array, a single plane without a trailing
// singleton, made once.
const standin::Array& input(const Case& c) {
  static std::map<std::string, standin::Array> made;
  auto it = made.find(c.name);
  if (it != made.end()) return it->second;
  std::vector<int> dims = {c.h, c.w};
  if (c.planes > 1) dims.push_back(c.planes);
  standin::Array a = standin::make<double>(dims, random_values(static_cast<std::size_t>(c.in_cells()), 1));
  return made.emplace(c.name, std::move(a)).first->second;
}
const double* input_values(const Case& c) { return static_cast<const double*>(standin::real_data(input(c).get())); }

const standin::Plugin& plugin() {
  static const standin::Plugin p(std::string(MEXPLUGINS_PLUGIN_DIR) + "/summed_area_stack" +
                                 MEXPLUGINS_PLUGIN_SUFFIX);
  return p;
}

// An output allocated by the stand-in host, as for a call, and advised as
// the gateway advises it.
standin::Array fresh_output(const Case& c) {
  std::vector<int> dims = {c.h + 1, c.w + 1};
  if (c.planes > 1) dims.push_back(c.planes);
  standin::Array out = standin::make_array(standin::kDouble, dims);
  frame::advise_huge_pages(standin::real_data(out.get()), static_cast<std::size_t>(c.out_cells()) * sizeof(double));
  return out;
}

// cv::integral on each plane, into the given tables. Each plane is taken
// as an h-by-w row-major matrix: the same work as on its transpose.
void cv_planes(const Case& c, const double* in, double* out) {
  for (int p = 0; p < c.planes; ++p) {
    const cv::Mat src(c.h, c.w, CV_64F, const_cast<double*>(in + std::int64_t{p} * c.h * c.w));
    cv::Mat dst(c.h + 1, c.w + 1, CV_64F, out + std::int64_t{p} * (c.h + 1) * (c.w + 1));
    cv::integral(src, dst, CV_64F);
  }
}

// Four threads: worker k copies its quarter of the input into its quarter
// of the output and fills the rest of that quarter.
struct Copy {
  const double* in;
  double* out;
  std::int64_t in_cells, out_cells;
};
void copy_share(std::int32_t k, const Copy& c) {
  const frame::IndexRange from = frame::contiguous_share(k, c.in_cells, 8);
  const frame::IndexRange to = frame::contiguous_share(k, c.out_cells, 8);
  const std::int64_t n = std::min(from.end - from.begin, to.end - to.begin);
  std::memcpy(c.out + to.begin, c.in + from.begin, static_cast<std::size_t>(n) * sizeof(double));
  std::fill(c.out + to.begin + n, c.out + to.end, 0.0);
}
void copy_limit(const Case& c, const double* in, double* out, bool one_thread = false) {
  frame::fanout_seam::path = one_thread ? frame::fanout_seam::Path::calling_thread : frame::fanout_seam::Path::threads;
  frame::run_shares(copy_share, Copy{in, out, c.in_cells(), c.out_cells()}, c.in_cells() + c.out_cells());
  frame::fanout_seam::path = frame::fanout_seam::Path::by_size;
}

void side(benchmark::State& state, Case c, std::string which, bool fresh, bool loaded) {
  const double* in = input_values(c);
  std::unique_ptr<double[]> warm;
  if (!fresh) warm.reset(new double[static_cast<std::size_t>(c.out_cells())]());
  const std::vector<const mxArray_tag*> args = {input(c).get()};
  if (which == "halide") compare_halide_peer(c, in);  // compiles it, too
  // One busy thread per core.
  std::unique_ptr<BusyThreads> load;
  if (loaded) load = std::make_unique<BusyThreads>(std::max(1u, std::thread::hardware_concurrency()));
  for (auto _ : state) {
    const auto start = Clock::now();
    if (which == "call" && fresh) {
      standin::CallResult r = plugin().call(1, args, /*check_inputs=*/false);
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
      if (r.error) state.SkipWithError(r.error->c_str());
      continue;  // released outside the timed part
    }
    standin::Array array = fresh ? fresh_output(c) : standin::Array();
    double* out = fresh ? static_cast<double*>(standin::real_data(array.get())) : warm.get();
    Job job = summed_area_stack::make_job(in, c.h, c.w, c.planes, out);
    if (which == "call") summed_area_stack::run(job);
    if (which == "before") run_before(job);
    if (which == "cv") cv_planes(c, in, out);
    if (which == "limit") copy_limit(c, in, out);
    if (which == "limit1") copy_limit(c, in, out, true);
    if (which == "peer") peer::summed_area(peer_pool(4), in, c.h, c.w, c.planes, out);
    if (which == "peer1") peer::summed_area(peer_pool(1), in, c.h, c.w, c.planes, out);
    if (which == "halide") halide_peer_run(in, c, out);
    if (which == "plain_stores") {
      job.stream = false;
      summed_area_stack::run(job);
    }
    if (which == "scalar") {
      const frame::vector_seam::Force scalar(frame::VectorPath::plain);
      Job plain = summed_area_stack::make_job(in, c.h, c.w, c.planes, out);
      plain.stream = false;
      summed_area_stack::run(plain);
    }
    if (which == "call1") {
      frame::fanout_seam::path = frame::fanout_seam::Path::calling_thread;
      summed_area_stack::run(job);
      frame::fanout_seam::path = frame::fanout_seam::Path::by_size;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    benchmark::DoNotOptimize(out);
  }
}

std::string key(bool loaded, const Case& c, bool fresh, const std::string& which) {
  return std::string(loaded ? "loaded/" : "") + c.name + (fresh ? "/fresh/" : "/warm/") + which;
}

// One plane on one thread, warm: the kernel against its references.
constexpr int kH = 2000, kW = 3000;
const std::vector<double>& plane_input() {
  static const std::vector<double> in = random_values(std::size_t{kH} * kW, 1);
  return in;
}
void plane_kernel(benchmark::State& state) {
  std::vector<double> out(std::size_t{kH + 1} * (kW + 1));
  for (auto _ : state) {
    summed_area_stack::clear_border(out.data(), kH, kW);
    summed_area_stack::plane_table(plane_input().data(), kH, kW, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
// The same on each vector path that runs here.
void plane_kernel_on(benchmark::State& state, frame::VectorPath path) {
  std::vector<double> out(std::size_t{kH + 1} * (kW + 1));
  for (auto _ : state) {
    summed_area_stack::clear_border(out.data(), kH, kW);
    summed_area_stack::plane_table_on(path, plane_input().data(), kH, kW, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
void plane_row_order(benchmark::State& state) {
  std::vector<double> out(std::size_t{kH + 1} * (kW + 1), 0.0);
  for (auto _ : state) {
    testing_support::plane_table_reference(plane_input().data(), kH, kW, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
void plane_cv_integral(benchmark::State& state) {
  const cv::Mat src(kH, kW, CV_64F, const_cast<double*>(plane_input().data()));
  cv::Mat dst(kH + 1, kW + 1, CV_64F);
  for (auto _ : state) {
    cv::integral(src, dst, CV_64F);
    benchmark::DoNotOptimize(dst.data);
  }
}
void plane_copy(benchmark::State& state) {
  std::vector<double> out(std::size_t{kH + 1} * (kW + 1));
  for (auto _ : state) {
    std::memcpy(out.data(), plane_input().data(), std::size_t{kH} * kW * sizeof(double));
    benchmark::DoNotOptimize(out.data());
  }
}


void register_all() {
  std::vector<benchmark::internal::Benchmark*> all;
  const std::pair<const char*, void (*)(benchmark::State&)> plain[] = {
      {"plane/kernel", plane_kernel},
      {"plane/row_order_reference", plane_row_order},
      {"plane/cv_integral", plane_cv_integral},
      {"plane/copy", plane_copy},
  };
  for (const auto& [name, fn] : plain) all.push_back(benchmark::RegisterBenchmark(name, fn)->UseRealTime());
  for (const frame::VectorPath path : frame::kVectorPaths)
    if (frame::vector_path_runs_here(path))
      all.push_back(benchmark::RegisterBenchmark((std::string("plane/kernel/") + frame::vector_path_name(path)).c_str(),
                                                 plane_kernel_on, path)
                        ->UseRealTime());
  for (const bool loaded : {false, true})
    for (const Case& c : kCases)
      for (const bool fresh : {true, false})
        for (const std::string which : kSides) {
          if (which == "halide" && !kHalide) continue;
          all.push_back(benchmark::RegisterBenchmark(key(loaded, c, fresh, which).c_str(), side, c,
                                                     which, fresh, loaded)
                            ->UseManualTime());
        }
  for (auto* b : all) BestTimes::keep_least(b)->Unit(benchmark::kMillisecond);
}

std::string cpu_model() {
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

std::string load_average() {
  std::ifstream avg("/proc/loadavg");
  std::string one, five;
  if (!(avg >> one >> five)) return "unknown";
  return one + " (1 min), " + five + " (5 min)";
}

void summary(const std::map<std::string, double>& ms) {
  const auto at = [&](const std::string& k) { return ms.count(k) != 0 ? ms.at(k) : 0.0; };
  const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
  std::printf("\nsummed_area_stack; %u cores, %s; load average %s\n", std::max(1u, std::thread::hardware_concurrency()),
              cpu_model().c_str(), load_average().c_str());
  std::printf("least time over the repetitions in ms, ratios of those; before: the plane-per-worker code\n");
  for (const bool loaded : {false, true}) {
    std::printf("\n%s\n  %-12s %-5s %8s %8s %8s %8s %10s %10s %10s\n",
                loaded ? "beside one busy thread per core" : "quiet", "case", "out", "call", "before", "cv",
                "limit", "before/call", "cv/call", "call/limit");
    for (const Case& c : kCases)
      for (const bool fresh : {true, false}) {
        const double call = at(key(loaded, c, fresh, "call")), before = at(key(loaded, c, fresh, "before"));
        const double cv = at(key(loaded, c, fresh, "cv")), limit = at(key(loaded, c, fresh, "limit"));
        if (call == 0) continue;
        std::printf("  %-12s %-5s %8.3f %8.3f %8.3f %8.3f %10.2f %10.2f %10.2f\n", c.name, fresh ? "fresh" : "warm",
                    call, before, cv, limit, ratio(before, call), ratio(cv, call), ratio(call, limit));
      }
  }

  std::printf("\nagainst the expert's peers and the copy limit (least ms; ratios)%s\n"
              "  %-12s %-5s %8s %8s %8s %8s %8s %8s %8s %8s %10s %10s %10s %10s",
              kHalide ? "" : "; no Halide peer in this build", "case", "out", "call", "scalar", "peer", "peer1",
              "call1", "limit", "limit1", "peer/call", "peer1/call1", "call/limit", "call1/lim1", "scalar/call");
  if (kHalide) std::printf(" %8s %12s", "halide", "halide/call");
  std::printf("\n");
  for (const Case& c : kCases)
    for (const bool fresh : {true, false}) {
      const auto t = [&](const char* side) { return at(key(false, c, fresh, side)); };
      if (t("call") == 0) continue;
      std::printf("  %-12s %-5s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %10.2f %10.2f %10.2f %10.2f %10.2f", c.name,
                  fresh ? "fresh" : "warm", t("call"), t("scalar"), t("peer"), t("peer1"), t("call1"), t("limit"),
                  t("limit1"), ratio(t("peer"), t("call")), ratio(t("peer1"), t("call1")), ratio(t("call"), t("limit")),
                  ratio(t("call1"), t("limit1")), ratio(t("scalar"), t("call")));
      if (kHalide) std::printf(" %8.3f %12.2f", t("halide"), ratio(t("halide"), t("call")));
      std::printf("\n");
    }
  if (!agreements().empty()) std::printf("\nthe Halide peer's values against ours (its sums are grouped otherwise)\n");
  for (const auto& [name, a] : agreements())
    std::printf("  %-12s largest difference %.3g (%.3g of the largest value), same bits in %.1f%% of the cells\n",
                name.c_str(), a.largest_difference, a.largest_value > 0 ? a.largest_difference / a.largest_value : 0.0,
                100.0 * static_cast<double>(a.same_bits) / static_cast<double>(a.cells));

  std::printf("\n  %-58s %8s %14s\n", "goal", "measured", "");
  auto goal = [](const std::string& what, double measured, bool at_least, double bound) {
    if (measured == 0) return;
    const bool met = at_least ? measured >= bound : measured <= bound;
    std::printf("  %-58s %8.2f %5s %-5.2f %s\n", what.c_str(), measured, at_least ? ">=" : "<=", bound,
                met ? "met" : "MISSED");
  };
  goal("1x4000x6000 fresh: before / call", ratio(at("1x4000x6000/fresh/before"), at("1x4000x6000/fresh/call")),
       true, 1.4);
  for (const char* out : {"fresh", "warm"})
    goal(std::string("1x1080x1920 ") + out + ": cv::integral / call",
         ratio(at(std::string("1x1080x1920/") + out + "/cv"), at(std::string("1x1080x1920/") + out + "/call")), true,
         1.3);
  for (const char* out : {"fresh", "warm"})
    goal(std::string("512x512 over 500x500 per cell, ") + out,
         ratio(at(std::string("1x512x512/") + out + "/call") / (512.0 * 512.0),
               at(std::string("1x500x500/") + out + "/call") / (500.0 * 500.0)),
         false, 1.15);
  for (const bool loaded : {false, true})
    for (const Case& c : kCases)
      for (const bool fresh : {true, false})
        goal(std::string(loaded ? "loaded " : "") + c.name + (fresh ? " fresh" : " warm") + ": before / call",
             ratio(at(key(loaded, c, fresh, "before")), at(key(loaded, c, fresh, "call"))), true,
             loaded ? 0.90 : 0.95);
  const double used = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
  goal("plane, one thread: kernel / cv::integral", ratio(at("plane/kernel"), at("plane/cv_integral")), false, 0.75);
  goal("plane, one thread: kernel / copy of the same bytes", ratio(at("plane/kernel"), at("plane/copy")), false, 1.6);
  goal("4x2000x3000 warm: cv::integral / call", ratio(at("4x2000x3000/warm/cv"), at("4x2000x3000/warm/call")), true,
       0.75 * used);
  for (const char* name : {"1x1080x1920", "3x480x640", "4x2000x3000", "1x4000x6000", "3x1080x1920"})
    for (const char* out : {"fresh", "warm"})
      goal(std::string(name) + " " + out + ": expert's peer / call",
           ratio(at(std::string(name) + "/" + out + "/peer"), at(std::string(name) + "/" + out + "/call")), true, 1.0);
  for (const char* name : {"1x1080x1920", "3x480x640", "4x2000x3000", "1x4000x6000", "3x1080x1920"})
    for (const char* out : {"fresh", "warm"})
      goal(std::string(name) + " " + out + ": Halide peer / call",
           ratio(at(std::string(name) + "/" + out + "/halide"), at(std::string(name) + "/" + out + "/call")), true,
           1.0);
  for (const char* name : {"1x4000x6000", "4x2000x3000", "3x1080x1920"})
    goal(std::string(name) + " fresh: call / 4-thread copy", ratio(at(std::string(name) + "/fresh/call"),
                                                                    at(std::string(name) + "/fresh/limit")),
         false, 1.3);
  goal("1x4000x6000 warm, one thread: call1 / one-thread copy",
       ratio(at("1x4000x6000/warm/call1"), at("1x4000x6000/warm/limit1")), false, 1.25);
  for (const Case& c : kCases)
    for (const bool fresh : {true, false})
      goal(std::string(c.name) + (fresh ? " fresh" : " warm") + ": scalar kernel / call",
           ratio(at(key(false, c, fresh, "scalar")), at(key(false, c, fresh, "call"))), true, 0.95);
  if (at("plane/row_order_reference") > 0 && at("plane/kernel") > 0)
    std::printf("  %-58s %8.2f   (reference, no goal)\n", "plane: literal row order / kernel",
                at("plane/row_order_reference") / at("plane/kernel"));
}

}  // namespace

int main(int argc, char** argv) {
  // Shuffled repetitions keep a burst of other load off every repetition of
  // one side of a ratio.
  if (!initialize_benchmarks(argc, argv, {"--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.1"}))
    return 1;
  cv::setNumThreads(1);  // every cv::integral call on one thread
  plugin();              // loading is no part of a call
  plane_input();
  register_all();
  BestTimes recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  summary(recorder.all());
  benchmark::Shutdown();
  return 0;
}
