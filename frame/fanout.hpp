// Four-way fan-out of the threaded plug-ins.
//
// A plug-in describes one call as a job, a plain struct of its own that
// holds the pointers and every size its workers need, and does worker k's
// part in a share function share(k, job). run_shares runs the share of each
// worker 1 to 4 exactly once and returns when all are done. The job lives in
// the caller's frame, so calls may overlap. Shares make no host calls.
//
// Shares may also take parts of the work from a common pool and wait for
// parts that another share has taken and not yet finished (Signal).
#pragma once

#include <atomic>
#include <cstdint>

namespace frame {

inline constexpr std::int32_t kWorkers = 4;

// Jobs that read and write fewer cells than this run the four shares in turn
// on the calling thread: below it, starting and joining four threads costs
// about as much as they save (bench/small_calls_bench; the figures are in
// bench/README.md). Both paths give the same bits:
// a cell is computed by the same operations whichever share computes it.
inline constexpr std::int64_t kInlineCells = std::int64_t{1} << 21;

// A job of fewer parts (planes) than workers leaves workers idle unless its
// parts are cut finer, into tiles that wait for each other's results. Tiles
// pay on one part from kInlineCells on, when they cut it at least two by
// two; on two parts they gained a third at best and lost as much on smaller
// parts, on three the parts' own workers are near the memory's limit
// (bench/summed_area_stack_bench; the figures are in bench/README.md).
inline constexpr std::int32_t kMostTiledParts = 1;

inline bool tiles_pay(std::int64_t cells, std::int32_t parts, std::int32_t rows_of_tiles,
                      std::int32_t columns_of_tiles) {
  return cells >= kInlineCells && parts <= kMostTiledParts && rows_of_tiles >= 2 && columns_of_tiles >= 2;
}

// How long, in looks, a waiting share spins before it sleeps: a few
// microseconds, about what a share's smallest part of a call takes.
inline constexpr std::int32_t kSpinsBeforeSleep = 2000;

// A count that shares raise when they finish a part of the work, and that a
// share waits on for a part another share has taken and not finished. A
// share never waits for a part that no share has taken yet: the shares may
// run in turn on one thread.
struct Signal {
  mutable std::atomic<std::int32_t> count{0};
  mutable std::atomic<std::int32_t> sleepers{0};
};

// Raises the count (a release) and wakes the shares that sleep on it.
void raise(const Signal& signal);

// Returns once the count differs from `seen` (an acquire). Spins briefly,
// then sleeps until the count is raised, so that waiting for a share whose
// thread was preempted costs no more than the time until it runs again, and
// a sleeper is woken at once. Where the system offers no such sleep, it
// yields the processor between looks instead.
void wait_past(const Signal& signal, std::int32_t seen);

namespace detail {

// A share with its job, behind one untyped pointer that only the template
// below turns back into its type.
using ErasedShare = void (*)(const void* bound, std::int32_t worker);

template <class ShareFn, class Job>
struct BoundShare {
  ShareFn share;
  const Job* job;
};

template <class Bound>
void call_bound(const void* bound, std::int32_t worker) {
  const Bound& b = *static_cast<const Bound*>(bound);
  b.share(worker, *b.job);
}

void run_erased(ErasedShare share, const void* bound, std::int64_t cells, std::int32_t busy, bool caller_works);

}  // namespace detail

// Calls share(k, job) once for each worker k from 1 to 4 and returns when all
// have returned: on four threads when `cells` (what the job reads plus what
// it writes) is kInlineCells or more, else in turn on the calling thread. A
// share whose thread cannot be started runs on the calling thread once the
// others are started. `share` is a function or a function object taking
// (std::int32_t, const Job&).
//
// Only shares 1 to `busy` have work: no thread is started for the others,
// which run on the calling thread, and none at all when just one share has
// work, which then runs there too. With `caller_works`, share 1 runs on the
// calling thread once the others' threads are started, as it would
// otherwise wait for them idle.
template <class Job, class ShareFn>
void run_shares(ShareFn share, const Job& job, std::int64_t cells, std::int32_t busy = kWorkers,
                bool caller_works = false) {
  using Bound = detail::BoundShare<ShareFn, Job>;
  const Bound bound{share, &job};
  detail::run_erased(&detail::call_bound<Bound>, &bound, cells, busy, caller_works);
}

// Worker k's share of the indices below `bound`: k-1, k+3, k+7, ...
template <class F>
void for_each_in_share(std::int32_t k, std::int32_t bound, F&& f) {
  for (std::int64_t i = k - 1; i < bound; i += kWorkers) f(static_cast<std::int32_t>(i));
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
// Refuses the start of chosen workers' threads; asked once for each thread
// about to be started.
extern bool (*refuse_start)(std::int32_t id);
// Forces either path, to find where one overtakes the other.
enum class Path { by_size, threads, calling_thread };
extern Path path;
}  // namespace fanout_seam

}  // namespace frame
