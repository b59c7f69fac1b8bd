// Four-way worker fan-out of the threaded plug-ins.
//
// The caller fills one call's work (a plain struct of the plug-in's), then
// runWorkers starts four workers with the identifiers 1 to 4, hands each its
// identifier and the work's address, and returns once all of them have
// ended. Nothing is shared between calls, so calls may overlap. Workers make
// no host calls.
#pragma once

#include <cstdint>

namespace frame {

inline constexpr std::int32_t kWorkers = 4;

#if defined(_WIN32)
#define FRAME_WORKER_CALL __stdcall
using WorkerResult = unsigned;
inline constexpr WorkerResult kWorkerDone = 0;
#else
#define FRAME_WORKER_CALL
using WorkerResult = void*;
inline constexpr WorkerResult kWorkerDone = nullptr;
#endif

using WorkerEntry = WorkerResult(FRAME_WORKER_CALL*)(void*);

// What a worker's argument points at: its identifier first, so the
// argument is also the identifier's address, then the call's work.
struct WorkerArg {
  std::int32_t id;
  const void* work;
};

// Calls whose work, the cells they write plus the cells they read, is below
// this run the four shares in turn on the calling thread. Starting and
// joining four threads costs 150 to 230 us in a plain program on this
// 15-core virtual machine (90 to 180 us on 2 of its cores, 600 us and more
// under load) and 0.3 to 3 ms inside Octave, while a share costs about a
// nanosecond a cell. Into fresh outputs, four threads overtook the calling
// thread (bench/small_calls_bench) at 1.2 to 1.6 million cells on 15 cores,
// 1.3 to 2.4 million on 2 and 2 to 3 million under load; inside Octave at
// about 1.3 million on 2 cores and not below 3.7 million on 15. 2^21 leaves
// the threads where they win in most of these; just below it, on a quiet
// machine with 15 cores, the calling thread takes up to 1.7 times as long
// as four threads would. Shares are disjoint, so the results are the same
// bits.
inline constexpr std::int64_t kInlineCells = std::int64_t{1} << 21;

// Runs `entry` once for each worker 1 to 4, each given the address of its
// WorkerArg: on four threads when `cells` is kInlineCells or more, else in
// turn on the calling thread. A worker whose thread cannot be started is
// run on the calling thread once the others are started, so every share is
// still done exactly once.
void runWorkers(WorkerEntry entry, const void* work, std::int64_t cells);

// The identifier and the work behind a worker's argument.
inline std::int32_t worker_id(void* arg) { return static_cast<const WorkerArg*>(arg)->id; }
template <class Work>
const Work& worker_work(void* arg) {
  return *static_cast<const Work*>(static_cast<const WorkerArg*>(arg)->work);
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
struct Share {
  std::int64_t begin;
  std::int64_t end;
};

inline Share contiguous_share(std::int32_t k, std::int64_t count, std::int64_t align) {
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

namespace fanout_seam {
// Tests set this to refuse the start of chosen workers' threads; it is asked
// once for each thread about to be started.
extern bool (*refuse_start)(std::int32_t id);
// Benchmarks force either path to find where one overtakes the other.
enum class Path { by_size, threads, calling_thread };
extern Path path;
}  // namespace fanout_seam

}  // namespace frame
