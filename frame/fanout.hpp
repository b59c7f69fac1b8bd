// Four-way fan-out of the threaded plug-ins.
//
// A plug-in describes one call as a job, a plain struct of its own that
// holds the pointers and every size its workers need, and does worker k's
// part in a share function share(k, job). run_shares runs the share of each
// worker 1 to 4 exactly once and returns when all are done. The job lives in
// the caller's frame, so calls may overlap. Shares make no host calls.
//
// Shares may also take parts of the work from a common pool and wait for
// parts that another share has taken and not yet finished (DoneCount).
#pragma once

#include <atomic>
#include <cstdint>

namespace frame {

inline constexpr std::int32_t kWorkers = 4;

// Jobs that read and write fewer cells than this run the four shares in turn
// on the calling thread: below it, starting and joining the threads costs
// about as much as they save (bench/small_calls_bench; the figures are in
// bench/README.md). Both paths give the same bits:
// a cell is computed by the same operations whichever share computes it.
inline constexpr std::int64_t kInlineCells = std::int64_t{1} << 21;

// The parts of the work that shares have finished: a share bumps it as it
// finishes one, and waits on it for a part another share has taken and not
// finished. A share never waits for a part that no share has taken yet: the
// shares may run in turn on one thread.
struct DoneCount {
  mutable std::atomic<std::int32_t> count{0};
  mutable std::atomic<std::int32_t> sleepers{0};
};

// Adds one to the count (a release) and wakes the shares that sleep on it.
void bump(const DoneCount& done);

// Returns once the count differs from `seen` (an acquire). Spins for about
// what the smallest part of a call takes (10 us, on the clock), then sleeps
// until the count is bumped, so that waiting for a share whose thread was
// preempted costs no more than the time until it runs again, and a sleeper
// is woken at once. Where the system offers no such sleep, it yields the
// processor between looks instead.
void wait_past(const DoneCount& done, std::int32_t seen);

// The CPUs that this thread, and so every thread it starts, may run on: the
// affinity mask that taskset, cgroup cpusets and job schedulers set (on
// Windows, the process's), and no more than a CPU quota lets its process
// keep busy (Linux: the cgroup's cpu.max or cpu.cfs_quota_us over its
// period, what docker --cpus sets; Windows: a job object's hard cap of the
// CPU rate), rounded up. At least 1.
std::int32_t usable_cpus();

namespace detail {

// A share with its job (a closure), behind one untyped pointer that only
// the templates below turn back into its type.
using ErasedShare = void (*)(const void* closure, std::int32_t worker);
using ErasedPartsLeft = bool (*)(const void* closure);

template <class ShareFn, class Job>
struct ShareClosure {
  ShareFn share;
  const Job* job;
  bool (*parts_left)(const Job&);
};

template <class Closure>
void call_closure(const void* closure, std::int32_t worker) {
  const Closure& c = *static_cast<const Closure*>(closure);
  c.share(worker, *c.job);
}

template <class Closure>
bool call_parts_left(const void* closure) {
  const Closure& c = *static_cast<const Closure*>(closure);
  return c.parts_left(*c.job);
}

void run_erased(ErasedShare share, const void* closure, std::int64_t cells, std::int32_t busy,
                ErasedPartsLeft parts_left);

}  // namespace detail

// Calls share(k, job) once for each worker k from 1 to 4 and returns when all
// have returned; `share` is a function or a function object taking
// (std::int32_t, const Job&). Work of fewer than kInlineCells cells (what
// the job reads plus what it writes) runs the shares in turn on the calling
// thread. Larger work goes to threads as well: the calling thread takes
// share 1, starts threads one after the other while work is left for them,
// and works beside them; every thread begins the shares that no thread has
// begun, until none are left, and computes in the caller's floating-point
// state (rounding, FTZ, DAZ), taken when the call starts; the exception
// flags the threads raise are added to the caller's when all are done.
//
// How many threads, the calling thread among them (this is the one
// statement of the rule for maintainers; users read doc/functions.md's
// Threads): at most kWorkers, no more than usable_cpus() (none with one
// CPU), and on Linux no more than the load on the caller's CPUs leaves room
// for, the calling thread's own counted back in, as a started thread would
// otherwise run late and the call wait for it. The load is first the
// threads running or ready to run on the machine as the call starts (the
// count before the slash in /proc/loadavg); where that leaves too little
// room and the mask is not the whole machine, each mask CPU's busy share of
// /proc/stat's counters between two samples, less the CPU time of the
// process's own large calls, a busy CPU counted whole from three quarters
// on. The quota and the samples are kept per plug-in library and read again
// at most every 100 ms, by one call at a time (one that finds another at it
// goes by the last quota and /proc/loadavg); a process's large calls before
// its second sample go by /proc/loadavg alone. Every system file is opened
// and read without blocking, and none is read where it cannot change the
// count (one CPU in the mask or the quota, one share with work, a forced
// path). Windows reads no load (GetSystemTimes and the per-processor
// times would need samples kept as well). A thread that cannot be started
// leaves its shares to the others.
//
// Only shares 1 to `busy` have work: threads start only while one of them
// has not begun, and none when just one has work.
template <class Job, class ShareFn>
void run_shares(ShareFn share, const Job& job, std::int64_t cells, std::int32_t busy = kWorkers) {
  using Closure = detail::ShareClosure<ShareFn, Job>;
  const Closure closure{share, &job, nullptr};
  detail::run_erased(&detail::call_closure<Closure>, &closure, cells, busy, nullptr);
}

// The same for shares that take their parts from a common pool until it is
// empty: threads start only while parts_left(job) says that the pool holds
// parts no share has taken, and a share is not yet begun.
template <class Job, class ShareFn>
void run_pool_shares(ShareFn share, const Job& job, std::int64_t cells, bool (*parts_left)(const Job&)) {
  using Closure = detail::ShareClosure<ShareFn, Job>;
  const Closure closure{share, &job, parts_left};
  detail::run_erased(&detail::call_closure<Closure>, &closure, cells, kWorkers, &detail::call_parts_left<Closure>);
}

// Worker k's share of the indices 0 to count-1: k-1, k+3, k+7, ...
template <class F>
void for_each_in_share(std::int32_t k, std::int32_t count, F&& f) {
  for (std::int64_t i = k - 1; i < count; i += kWorkers) f(static_cast<std::int32_t>(i));
}

// Worker k's part [begin, end) of the indices 0 to count-1, cut into four
// contiguous ranges of near-equal length. Inner cuts fall on multiples of
// `align` (1 or more; a cache line's worth of elements), so that two workers
// streaming through neighbouring ranges of a line-aligned array do not
// write into the same line (elsewhere, at most the one line at each cut).
struct IndexRange {
  std::int64_t begin;
  std::int64_t end;
};

inline IndexRange contiguous_share(std::int32_t k, std::int64_t count, std::int64_t align) {
  const auto cut = [&](std::int64_t j) -> std::int64_t {
    if (j <= 0) return 0;
    if (j >= kWorkers) return count;
    // floor(count * j / kWorkers) without forming the product
    const std::int64_t at = count / kWorkers * j + count % kWorkers * j / kWorkers;
    return at / align * align;
  };
  if (k < 1 || k > kWorkers || count <= 0) return {0, 0};
  return {cut(k - 1), cut(k)};
}

// The fan-out's only module state, for tests and benchmarks: they set it
// while no call runs, and calls only read it.
namespace fanout_seam {
// Refuses chosen thread starts: asked once for each thread about to be
// started, with its number in the call, 2 for the first (the calling thread
// is worker 1) up to kWorkers, on the calling thread. A refused number is
// gone; the next one is asked for while the CPUs allow and work is left.
extern bool (*refuse_start)(std::int32_t id);
// Forces either path, to find where one overtakes the other. The forced
// thread path counts all four shares as work; the CPUs still limit its
// threads.
enum class Path { by_size, threads, calling_thread };
extern Path path;
// The system's load that the thread path goes by (threads running or ready
// to run, the caller among them), in place of the system's own; null: the
// system's.
extern double (*load)();
// The folder that the system's files are read under, in place of the root
// (/proc/loadavg, /proc/stat, /proc/self/cgroup, the cgroup's quota under
// /sys/fs/cgroup), where tests lay out fixtures; "": the root.
extern const char* root;
}  // namespace fanout_seam

}  // namespace frame
