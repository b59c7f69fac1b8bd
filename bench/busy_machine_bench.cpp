// summed_area_stack's workers on a machine that others use too, the work
// as built ("threads": a plane in tiles, a worker per plane of a stack)
// against the same work on the calling thread alone, in-process into warm
// outputs, so that what differs is how the threads are run:
//
//   busy_machine_bench latency [--busy N] [--settle S] [--calls N] [--repeat N]
//     one 1080x1920 plane, N calls each way, in blocks, beside N busy
//     threads (which share the program's CPUs, so `taskset` narrows both),
//     started S seconds before, so that they all run when the calls begin:
//     milliseconds at the median, the 99th percentile and the most, per
//     repetition and their medians;
//   busy_machine_bench throughput [--callers 1,2,...] [--seconds S] [--settle S] [--repeat N]
//     N callers at once, each a thread of its own calling without pause for
//     S seconds (after --settle seconds uncounted), on 1080x1920 planes and
//     3-plane 1080x1920 stacks: calls per second in all, each way (callers 1
//     to the CPUs by default).
//
// bench/busy_machine.sh runs the table of bench/README.md with it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/busy_threads.hpp"
#include "bench/random_values.hpp"
#include "frame/fanout.hpp"
#include "summed_area_stack/workers.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using frame::fanout_seam::Path;

constexpr int kH = 1080, kW = 1920;

struct Options {
  std::string table;
  int busy = 0;
  int calls = 200;
  int repeat = 1;
  double seconds = 1.0;
  double settle = 0.0;
  std::vector<int> callers;
};

std::vector<int> parse_list(const std::string& s) {
  std::vector<int> v;
  std::stringstream in(s);
  for (std::string item; std::getline(in, item, ',');) v.push_back(std::atoi(item.c_str()));
  return v;
}

bool parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.table = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--busy") o.busy = std::atoi(value.c_str());
    else if (flag == "--calls") o.calls = std::atoi(value.c_str());
    else if (flag == "--repeat") o.repeat = std::atoi(value.c_str());
    else if (flag == "--seconds") o.seconds = std::atof(value.c_str());
    else if (flag == "--settle") o.settle = std::atof(value.c_str());
    else if (flag == "--callers") o.callers = parse_list(value);
    else return false;
  }
  if ((argc - 2) % 2 != 0) return false;
  return o.table == "latency" || o.table == "throughput";
}

// A stack of `planes` planes with its warm output.
struct Stack {
  int planes;
  std::vector<double> in, out;
  explicit Stack(int p)
      : planes(p),
        in(random_values(static_cast<std::size_t>(p) * kH * kW, 1)),
        out(static_cast<std::size_t>(p) * (kH + 1) * (kW + 1), 1.0) {}
  void call() { summed_area_stack::run(summed_area_stack::make_job(in.data(), kH, kW, planes, out.data())); }
};

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double at_rank(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())));
  return v[i];
}
double median(const std::vector<double>& v) { return at_rank(v, 0.5); }

std::string load_average() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a.empty() ? "unknown" : a + " " + b + " " + c;
}

const char* name(Path p) { return p == Path::by_size ? "threads" : "calling thread"; }

void latency(const Options& o) {
  Stack plane(1);
  const BusyThreads busy(static_cast<unsigned>(o.busy));
  std::this_thread::sleep_for(std::chrono::duration<double>(o.settle));
  std::printf("latency: 1x%dx%d, warm output, %d calls each way, %d busy threads, %d CPUs, load %s\n", kH, kW,
              o.calls, o.busy, frame::usable_cpus(), load_average().c_str());
  const Path paths[] = {Path::by_size, Path::calling_thread};
  std::vector<double> p50[2], p99[2], most[2];
  for (int r = 0; r < o.repeat; ++r) {
    // Each way's calls in one block, the blocks' order turned from one
    // repetition to the next: a call that sleeps while its threads finish
    // leaves its thread first in line for the CPU, which would favour the
    // call after it.
    std::vector<double> times[2];
    for (int b = 0; b < 2; ++b) {
      const int way = (b + r) % 2;
      frame::fanout_seam::path = paths[way];
      for (int i = -1; i < o.calls; ++i) {  // a warm-up call first
        const auto start = Clock::now();
        plane.call();
        const double t = milliseconds(Clock::now() - start);
        if (i >= 0) times[way].push_back(t);
      }
    }
    frame::fanout_seam::path = Path::by_size;
    std::printf("  run %d:", r + 1);
    for (int way = 0; way < 2; ++way) {
      p50[way].push_back(at_rank(times[way], 0.5));
      p99[way].push_back(at_rank(times[way], 0.99));
      most[way].push_back(*std::max_element(times[way].begin(), times[way].end()));
      std::printf("  %s %.2f / %.2f / %.2f ms", name(paths[way]), p50[way].back(), p99[way].back(),
                  most[way].back());
    }
    std::printf("\n");
  }
  std::printf("  median:");
  for (int way = 0; way < 2; ++way)
    std::printf("  %s %.2f / %.2f / %.2f ms", name(paths[way]), median(p50[way]), median(p99[way]),
                median(most[way]));
  std::printf("  (p50 ratio %.2f)\n", median(p50[0]) / median(p50[1]));
}

// Calls per second of `callers` threads calling at once for `seconds`.
double calls_per_second(int callers, int planes, double seconds, double settle, Path path) {
  std::vector<std::unique_ptr<Stack>> stacks;
  for (int i = 0; i < callers; ++i) stacks.push_back(std::make_unique<Stack>(planes));
  frame::fanout_seam::path = path;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<double> rates(static_cast<std::size_t>(callers));
  std::vector<std::thread> threads;
  for (int i = 0; i < callers; ++i)
    threads.emplace_back([&, i] {
      stacks[static_cast<std::size_t>(i)]->call();  // warm
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      for (const auto warm = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(settle));
           Clock::now() < warm;)
        stacks[static_cast<std::size_t>(i)]->call();
      const auto start = Clock::now();
      const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
      int n = 0;
      auto now = start;
      for (; now < end; now = Clock::now(), ++n) stacks[static_cast<std::size_t>(i)]->call();
      rates[static_cast<std::size_t>(i)] = n / std::chrono::duration<double>(now - start).count();
    });
  while (ready.load() < callers) std::this_thread::yield();
  go = true;
  for (std::thread& t : threads) t.join();
  frame::fanout_seam::path = Path::by_size;
  double total = 0;
  for (double r : rates) total += r;
  return total;
}

void throughput(const Options& o) {
  std::vector<int> callers = o.callers;
  if (callers.empty())
    for (int n = 1; n <= frame::usable_cpus(); ++n) callers.push_back(n);
  std::printf("throughput: %.1f s per figure, %d CPUs, load %s\n", o.seconds, frame::usable_cpus(),
              load_average().c_str());
  for (const int planes : {1, 3}) {
    for (const int n : callers) {
      std::vector<double> threaded, alone, ratio;
      for (int r = 0; r < o.repeat; ++r) {
        // Which way goes first turns from one repetition to the next: the
        // first after a change of callers runs on freshly freed memory.
        for (int b = 0; b < 2; ++b) {
          if ((b + r) % 2 == 0) threaded.push_back(calls_per_second(n, planes, o.seconds, o.settle, Path::by_size));
          else alone.push_back(calls_per_second(n, planes, o.seconds, o.settle, Path::calling_thread));
        }
        ratio.push_back(threaded.back() / alone.back());
      }
      std::printf("  %dx%dx%d, %2d callers: threads %7.1f calls/s, calling thread %7.1f calls/s, ratio %.2f",
                  planes, kH, kW, n, median(threaded), median(alone), median(ratio));
      if (o.repeat > 1) {
        std::printf(" (ratios");
        for (double q : ratio) std::printf(" %.2f", q);
        std::printf(")");
      }
      std::printf("  load %s\n", load_average().c_str());
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s latency [--busy N] [--settle S] [--calls N] [--repeat N]\n"
                 "       %s throughput [--callers 1,2,...] [--seconds S] [--settle S] [--repeat N]\n",
                 argv[0], argv[0]);
    return 2;
  }
  if (o.table == "latency") latency(o);
  else throughput(o);
  return 0;
}
