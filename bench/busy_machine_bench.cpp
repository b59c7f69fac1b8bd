// summed_area_stack's workers on a machine that others use too, the work
// as built ("threads": a plane in tiles, a worker per plane of a stack)
// against the same work on the calling thread alone, in-process into warm
// outputs, so that what differs is how the threads are run:
//
//   busy_machine_bench latency [--shapes HxW[xC],...] [--busy N] [--pinned outside|everywhere]
//                              [--against-quiet] [--settle S] [--calls N] [--repeat N]
//     each stack (default one 1080x1920 plane), N calls each way, in
//     blocks after a third of a second of calls, beside N busy threads
//     (which share the program's CPUs, so `taskset` narrows both) and with
//     --pinned a busy thread pinned on each CPU outside the program's mask,
//     or on every CPU; all started S seconds before, so that they all run
//     when the calls begin: milliseconds at the median, the 99th percentile
//     and the most, per repetition and their medians, and the threads that
//     the calls as built started on average. --against-quiet runs the same
//     without any busy thread first and gives the ratio of the medians as
//     built, busy over quiet, in the same run;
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

#include <sched.h>
#include <unistd.h>

#include "bench/busy_threads.hpp"
#include "bench/random_values.hpp"
#include "frame/fanout.hpp"
#include "summed_area_stack/workers.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using frame::fanout_seam::Path;

constexpr int kH = 1080, kW = 1920;

struct Shape {
  int h, w, planes;
};

struct Options {
  std::string table;
  std::vector<Shape> shapes{{kH, kW, 1}};
  std::string pinned;  // "", "outside" or "everywhere"
  bool against_quiet = false;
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

// "4000x6000,1080x1920x3": a plane's rows and columns, and its planes.
std::vector<Shape> parse_shapes(const std::string& s) {
  std::vector<Shape> v;
  std::stringstream in(s);
  for (std::string item; std::getline(in, item, ',');) {
    Shape shape{0, 0, 1};
    if (std::sscanf(item.c_str(), "%dx%dx%d", &shape.h, &shape.w, &shape.planes) < 2 || shape.h <= 0 ||
        shape.w <= 0 || shape.planes <= 0)
      return {};
    v.push_back(shape);
  }
  return v;
}

bool parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.table = argv[1];
  for (int i = 2; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--against-quiet") {
      o.against_quiet = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[i + 1];
    if (flag == "--busy") o.busy = std::atoi(value.c_str());
    else if (flag == "--shapes") o.shapes = parse_shapes(value);
    else if (flag == "--pinned") o.pinned = value;
    else if (flag == "--calls") o.calls = std::atoi(value.c_str());
    else if (flag == "--repeat") o.repeat = std::atoi(value.c_str());
    else if (flag == "--seconds") o.seconds = std::atof(value.c_str());
    else if (flag == "--settle") o.settle = std::atof(value.c_str());
    else if (flag == "--callers") o.callers = parse_list(value);
    else return false;
  }
  if (!o.pinned.empty() && o.pinned != "outside" && o.pinned != "everywhere") return false;
  return !o.shapes.empty() && (o.table == "latency" || o.table == "throughput");
}

// A stack of `planes` planes with its warm output.
struct Stack {
  int h, w, planes;
  std::vector<double> in, out;
  explicit Stack(int p) : Stack(Shape{kH, kW, p}) {}
  explicit Stack(Shape s)
      : h(s.h),
        w(s.w),
        planes(s.planes),
        in(random_values(static_cast<std::size_t>(s.planes) * s.h * s.w, 1)),
        out(static_cast<std::size_t>(s.planes) * (s.h + 1) * (s.w + 1), 1.0) {}
  void call() { summed_area_stack::run(summed_area_stack::make_job(in.data(), h, w, planes, out.data())); }
};

// Each CPU outside the program's affinity mask, or every CPU: where other
// jobs work on the rest of the machine, or on the program's CPUs too.
std::vector<int> cpus_to_pin(const std::string& where) {
  std::vector<int> cpus;
  cpu_set_t mine;
  if (where.empty() || sched_getaffinity(0, sizeof mine, &mine) != 0) return cpus;
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  for (int cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu)
    if (where == "everywhere" || !CPU_ISSET(cpu, &mine)) cpus.push_back(cpu);
  return cpus;
}

// Thread starts asked for by the calls as built, through the fan-out's seam.
std::atomic<long> starts{0};
bool count_start(std::int32_t) { return starts.fetch_add(1, std::memory_order_relaxed), false; }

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

struct Figures {
  double p50[2], p99[2], most[2];
  double starts_per_call;
};

// One shape's calls each way, beside what is busy now.
Figures time_calls(Stack& stack, const Options& o) {
  const Path paths[] = {Path::by_size, Path::calling_thread};
  std::vector<double> p50[2], p99[2], most[2];
  long calls_as_built = 0, counted_starts = 0;
  frame::fanout_seam::refuse_start = count_start;
  for (int r = 0; r < o.repeat; ++r) {
    // Each way's calls in one block, the blocks' order turned from one
    // repetition to the next: a call that sleeps while its threads finish
    // leaves its thread first in line for the CPU, which would favour the
    // call after it. A third of a second of calls first, as a process that
    // keeps calling runs them: the load on the mask's CPUs is known from
    // 100 ms on.
    std::vector<double> times[2];
    for (int b = 0; b < 2; ++b) {
      const int way = (b + r) % 2;
      frame::fanout_seam::path = paths[way];
      for (const auto warm = Clock::now() + std::chrono::milliseconds(330); Clock::now() < warm;) stack.call();
      const long starts_before = starts.load();
      for (int i = 0; i < o.calls; ++i) {
        const auto start = Clock::now();
        stack.call();
        times[way].push_back(milliseconds(Clock::now() - start));
      }
      if (way == 0) calls_as_built += o.calls, counted_starts += starts.load() - starts_before;
    }
    frame::fanout_seam::path = Path::by_size;
    std::printf("    run %d:", r + 1);
    for (int way = 0; way < 2; ++way) {
      p50[way].push_back(at_rank(times[way], 0.5));
      p99[way].push_back(at_rank(times[way], 0.99));
      most[way].push_back(*std::max_element(times[way].begin(), times[way].end()));
      std::printf("  %s %.2f / %.2f / %.2f ms", name(paths[way]), p50[way].back(), p99[way].back(),
                  most[way].back());
    }
    std::printf("\n");
  }
  frame::fanout_seam::refuse_start = nullptr;
  Figures f{};
  for (int way = 0; way < 2; ++way) {
    f.p50[way] = median(p50[way]);
    f.p99[way] = median(p99[way]);
    f.most[way] = median(most[way]);
  }
  f.starts_per_call = static_cast<double>(counted_starts) / static_cast<double>(calls_as_built);
  return f;
}

void print(const char* condition, const Figures& f) {
  std::printf("  %s median:", condition);
  for (int way = 0; way < 2; ++way)
    std::printf("  %s %.2f / %.2f / %.2f ms", name(way == 0 ? Path::by_size : Path::calling_thread), f.p50[way],
                f.p99[way], f.most[way]);
  std::printf("  (p50 ratio %.2f; %.2f threads started a call)\n", f.p50[0] / f.p50[1], f.starts_per_call);
  std::fflush(stdout);
}

void latency(const Options& o) {
  for (const Shape& shape : o.shapes) {
    Stack stack(shape);
    std::printf("latency: %dx%dx%d, warm output, %d calls each way, %d CPUs, load %s\n", shape.planes, shape.h,
                shape.w, o.calls, frame::usable_cpus(), load_average().c_str());
    Figures quiet{};
    if (o.against_quiet) {
      quiet = time_calls(stack, o);
      print("quiet", quiet);
    }
    const BusyThreads busy(static_cast<unsigned>(o.busy));
    const std::vector<int> pinned_on = cpus_to_pin(o.pinned);
    const BusyThreads pinned(pinned_on);
    std::this_thread::sleep_for(std::chrono::duration<double>(o.settle));
    char condition[128];
    std::snprintf(condition, sizeof condition, "%d busy threads, %d pinned (%s), load %s", o.busy, static_cast<int>(pinned_on.size()),
                  o.pinned.empty() ? "none" : o.pinned.c_str(), load_average().c_str());
    const Figures f = time_calls(stack, o);
    print(condition, f);
    if (o.against_quiet) std::printf("  busy over quiet, threads at the median: %.2f\n", f.p50[0] / quiet.p50[0]);
  }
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
                 "usage: %s latency [--shapes HxW[xC],...] [--busy N] [--pinned outside|everywhere]\n"
                 "                  [--against-quiet] [--settle S] [--calls N] [--repeat N]\n"
                 "       %s throughput [--callers 1,2,...] [--seconds S] [--settle S] [--repeat N]\n",
                 argv[0], argv[0]);
    return 2;
  }
  if (o.table == "latency") latency(o);
  else throughput(o);
  return 0;
}
