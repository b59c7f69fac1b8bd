// The platform's thread calls of the fan-out and its one thread entry, in the
// platform's calling convention, and the sleep of waiting shares; nothing
// else in the plug-ins knows which platform it runs on.
#include "frame/fanout.hpp"

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#endif

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#endif

namespace frame {

namespace fanout_seam {
bool (*refuse_start)(std::int32_t id) = nullptr;
Path path = Path::by_size;
}  // namespace fanout_seam

namespace {

// What one worker's thread is handed: its share, bound to the job, and its
// identifier.
struct Hand {
  detail::ErasedShare share;
  const void* bound;
  std::int32_t worker;
};

void run_hand(const Hand& hand) { hand.share(hand.bound, hand.worker); }

#if defined(_WIN32)
using ThreadRecord = HANDLE;

unsigned __stdcall thread_main(void* hand) {
  run_hand(*static_cast<const Hand*>(hand));
  return 0;
}

bool start(ThreadRecord& t, Hand* hand) {
  unsigned thread_number = 0;  // nothing reads it
  t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, thread_main, hand, 0, &thread_number));
  return t != nullptr;
}

void await_all(ThreadRecord* threads, const bool* started) {
  HANDLE handles[kWorkers];
  DWORD count = 0;
  for (std::int32_t k = 0; k < kWorkers; ++k)
    if (started[k]) handles[count++] = threads[k];
  // A failed wait must not let the gateway return under running workers.
  if (count > 0 && WaitForMultipleObjects(count, handles, TRUE, INFINITE) == WAIT_FAILED)
    for (DWORD i = 0; i < count; ++i) WaitForSingleObject(handles[i], INFINITE);
  for (DWORD i = 0; i < count; ++i) CloseHandle(handles[i]);
}
#else
using ThreadRecord = pthread_t;

void* thread_main(void* hand) {
  run_hand(*static_cast<const Hand*>(hand));
  return nullptr;
}

bool start(ThreadRecord& t, Hand* hand) { return pthread_create(&t, nullptr, thread_main, hand) == 0; }

void await_all(ThreadRecord* threads, const bool* started) {
  for (std::int32_t k = 0; k < kWorkers; ++k)
    if (started[k]) pthread_join(threads[k], nullptr);
}
#endif

}  // namespace

namespace detail {

void run_erased(ErasedShare share, const void* bound, std::int64_t cells, std::int32_t busy, bool caller_works) {
  Hand hands[kWorkers] = {{share, bound, 1}, {share, bound, 2}, {share, bound, 3}, {share, bound, 4}};
  const bool inline_path = fanout_seam::path == fanout_seam::Path::by_size
                               ? cells < kInlineCells || busy <= 1
                               : fanout_seam::path == fanout_seam::Path::calling_thread;
  if (inline_path) {
    for (const Hand& hand : hands) run_hand(hand);
    return;
  }
  // A forced thread path starts all four.
  const std::int32_t threaded = fanout_seam::path == fanout_seam::Path::threads ? kWorkers : busy;
  ThreadRecord threads[kWorkers] = {};
  bool started[kWorkers] = {};
  for (std::int32_t k = caller_works ? 1 : 0; k < threaded && k < kWorkers; ++k) {
    const bool refused = fanout_seam::refuse_start != nullptr && fanout_seam::refuse_start(hands[k].worker);
    started[k] = !refused && start(threads[k], &hands[k]);
  }
  for (std::int32_t k = 0; k < kWorkers; ++k)
    if (!started[k]) run_hand(hands[k]);
  await_all(threads, started);
}

}  // namespace detail

namespace {

void relax() {
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
  _mm_pause();
#endif
}

#if defined(__linux__)
// The count's own word is what the system sleeps on.
int* word(const std::atomic<std::int32_t>& count) {
  static_assert(sizeof(std::atomic<std::int32_t>) == sizeof(int) && std::atomic<std::int32_t>::is_always_lock_free);
  return reinterpret_cast<int*>(const_cast<std::atomic<std::int32_t>*>(&count));
}
#endif

// Sleeps while the count is `seen`, or a millisecond at most, in case a
// wake-up were ever missed.
void sleep_while(const std::atomic<std::int32_t>& count, std::int32_t seen) {
#if defined(__linux__)
  timespec limit{0, 1000000};
  syscall(SYS_futex, word(count), FUTEX_WAIT_PRIVATE, seen, &limit, nullptr, 0);
#elif defined(_WIN32)
  (void)count, (void)seen;
  SwitchToThread();
#else
  (void)count, (void)seen;
  sched_yield();
#endif
}

void wake_all(const std::atomic<std::int32_t>& count) {
#if defined(__linux__)
  syscall(SYS_futex, word(count), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
  (void)count;
#endif
}

}  // namespace

// A sleeper announces itself before its last look at the count, and the
// raiser raises before it looks for sleepers, both in one total order: one
// of the two sees the other.
void raise(const Signal& signal) {
  signal.count.fetch_add(1, std::memory_order_seq_cst);
  if (signal.sleepers.load(std::memory_order_seq_cst) > 0) wake_all(signal.count);
}

void wait_past(const Signal& signal, std::int32_t seen) {
  for (std::int32_t i = 0; i < kSpinsBeforeSleep; ++i) {
    if (signal.count.load(std::memory_order_acquire) != seen) return;
    relax();
  }
  while (signal.count.load(std::memory_order_acquire) == seen) {
    signal.sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (signal.count.load(std::memory_order_seq_cst) == seen) sleep_while(signal.count, seen);
    signal.sleepers.fetch_sub(1, std::memory_order_relaxed);
  }
}

}  // namespace frame
