// The platform's thread calls of the fan-out and its one thread entry, in the
// platform's calling convention, the caller's floating-point state carried
// into the threads, the CPUs a call may use, and the sleep of waiting
// shares; nothing else in the plug-ins knows which platform it runs on.
#include "frame/fanout.hpp"

#include <algorithm>
#include <cfenv>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <ctime>
#endif

#if defined(__linux__)
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/syscall.h>

#include <climits>
#endif

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#define FRAME_FANOUT_X86 1
#endif

namespace frame {

namespace fanout_seam {
bool (*refuse_start)(std::int32_t id) = nullptr;
Path path = Path::by_size;
double (*load)() = nullptr;
}  // namespace fanout_seam

namespace {

// The floating-point control state of the calling thread. A new thread
// starts in the system's default state on Windows and in its creator's on
// POSIX systems; each worker sets this one instead before it computes, so
// that neither matters. On x86 the SSE unit's own register (MXCSR: rounding,
// flush-to-zero, denormals-are-zero) is set besides the C environment, which
// not every C runtime carries it in whole.
struct FloatState {
  std::fenv_t env;
#if defined(FRAME_FANOUT_X86)
  unsigned csr;
#endif
};

FloatState callers_state() {
  FloatState s;
  std::fegetenv(&s.env);
#if defined(FRAME_FANOUT_X86)
  s.csr = _mm_getcsr();
#endif
  return s;
}

void adopt(const FloatState& s) {
  std::fesetenv(&s.env);
#if defined(FRAME_FANOUT_X86)
  constexpr unsigned kRaisedFlags = 0x3f;  // the exceptions the caller had raised: not a setting
  _mm_setcsr(s.csr & ~kRaisedFlags);
#endif
}

// One call's threads: what each needs to find work.
struct Crew {
  detail::ErasedShare share;
  const void* bound;
  detail::ErasedPartsLeft parts_left;  // null: shares 1 to `busy` are the work
  std::int32_t busy;
  FloatState state;
  std::atomic<std::int32_t> next_share{1};
};

// Whether a thread started now would find work.
bool work_left(const Crew& crew) {
  const std::int32_t next = crew.next_share.load(std::memory_order_relaxed);
  if (crew.parts_left == nullptr) return next <= crew.busy;
  return next <= kWorkers && crew.parts_left(crew.bound);
}

// Begins shares that no thread has begun until none are left.
void work(Crew& crew) {
  for (std::int32_t k = crew.next_share.fetch_add(1, std::memory_order_relaxed); k <= kWorkers;
       k = crew.next_share.fetch_add(1, std::memory_order_relaxed))
    crew.share(crew.bound, k);
}

#if defined(_WIN32)
using ThreadRecord = HANDLE;

unsigned __stdcall thread_main(void* crew) {
  Crew& c = *static_cast<Crew*>(crew);
  adopt(c.state);
  work(c);
  return 0;
}

bool start(ThreadRecord& t, Crew& crew) {
  unsigned thread_number = 0;  // nothing reads it
  t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, thread_main, &crew, 0, &thread_number));
  return t != nullptr;
}

// A failed wait must not let the gateway return under a running worker.
void await(ThreadRecord t) {
  while (WaitForSingleObject(t, INFINITE) == WAIT_FAILED) SwitchToThread();
  CloseHandle(t);
}
#else
using ThreadRecord = pthread_t;

void* thread_main(void* crew) {
  Crew& c = *static_cast<Crew*>(crew);
  adopt(c.state);
  work(c);
  return nullptr;
}

bool start(ThreadRecord& t, Crew& crew) { return pthread_create(&t, nullptr, thread_main, &crew) == 0; }

void await(ThreadRecord t) { pthread_join(t, nullptr); }
#endif

#if defined(__linux__)
// Threads running or ready to run on the whole system at this moment, the
// caller among them: the count before the slash in /proc/loadavg. An
// average over time would lag behind the load by a minute, and would count
// this process's own threads of earlier calls, so that a loop of calls
// would take its own threads for other load. 0 where it cannot be read.
double runnable_now() {
  const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  // "0.52 0.58 0.59 3/1066 12345": the fourth field
  const char* p = text;
  for (int spaces = 0; spaces < 3; ++p) {
    if (*p == '\0') return 0;
    if (*p == ' ') ++spaces;
  }
  double running = 0;
  const char* digits = p;
  for (; *p >= '0' && *p <= '9'; ++p) running = running * 10 + (*p - '0');
  return p > digits && *p == '/' ? running : 0;
}
#endif

// The threads that the system's load (threads running or ready to run)
// leaves room for among `cpus` CPUs, the calling thread's own counted back
// in: where every CPU has its thread already, a thread that is started gets
// to run milliseconds late, and the call would wait for it idle. All where
// the system tells no load.
std::int32_t room_for(std::int32_t cpus) {
  double load = 0;
  if (fanout_seam::load != nullptr) {
    load = fanout_seam::load();
  } else {
#if defined(__linux__)
    load = runnable_now();
#endif
  }
  const double room = static_cast<double>(cpus) - load + 1;
  return room >= cpus ? cpus : room < 1 ? 1 : static_cast<std::int32_t>(room);
}

}  // namespace

std::int32_t usable_cpus() {
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  std::int32_t n = 0;
  for (; process != 0; process &= process - 1) ++n;
  return n > 0 ? n : 1;
#elif defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  // More CPUs than a set holds: all that are online, as the set would
  // have to be allocated for them.
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<std::int32_t>(n) : 1;
#else
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<std::int32_t>(n) : 1;
#endif
}

namespace detail {

void run_erased(ErasedShare share, const void* bound, std::int64_t cells, std::int32_t busy,
                ErasedPartsLeft parts_left) {
  using fanout_seam::Path;
  const bool inline_path =
      fanout_seam::path == Path::by_size ? cells < kInlineCells || busy <= 1 : fanout_seam::path == Path::calling_thread;
  std::int32_t workers = 1;
  if (!inline_path) {
    // A forced thread path counts all four shares as work, and leaves the
    // load aside so that tests know the threads they get.
    const bool forced = fanout_seam::path == Path::threads;
    const std::int32_t cpus = usable_cpus();
    workers = forced ? std::min(kWorkers, cpus) : std::min(busy, room_for(cpus));
  }
  if (workers <= 1) {
    for (std::int32_t k = 1; k <= kWorkers; ++k) share(bound, k);
    return;
  }
  Crew crew{share, bound, parts_left, fanout_seam::path == Path::threads ? kWorkers : busy, callers_state()};
  // The calling thread takes share 1, starts the threads one after the
  // other while work is left for them, then works beside them. Started
  // side by side they begin about together (a thread that a thread started
  // would begin one start later, 10 % of a full-HD plane's call).
  const std::int32_t first = crew.next_share.fetch_add(1, std::memory_order_relaxed);
  ThreadRecord threads[kWorkers - 1];
  std::int32_t started = 0;
  for (std::int32_t id = 2; id <= workers && work_left(crew); ++id) {
    const bool refused = fanout_seam::refuse_start != nullptr && fanout_seam::refuse_start(id);
    if (!refused && start(threads[started], crew)) ++started;
  }
  share(bound, first);
  work(crew);
  for (std::int32_t i = 0; i < started; ++i) await(threads[i]);
}

}  // namespace detail

namespace {

void relax() {
#if defined(FRAME_FANOUT_X86)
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

// How long a waiting share spins before it sleeps: about what the smallest
// part of a call takes (a tile of a full-HD plane, 5 to 10 us), on the
// clock rather than in looks, whose length differs tenfold between
// processors.
constexpr std::int64_t kSpinNanoseconds = 10000;

// The end of a spin of kSpinNanoseconds from now, on a monotonic clock in
// the clock's own ticks, and whether it has passed.
#if defined(_WIN32)
std::int64_t spin_end() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return now.QuadPart + frequency.QuadPart * kSpinNanoseconds / 1000000000;
}
bool passed(std::int64_t end) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart >= end;
}
#else
std::int64_t nanoseconds_now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}
std::int64_t spin_end() { return nanoseconds_now() + kSpinNanoseconds; }
bool passed(std::int64_t end) { return nanoseconds_now() >= end; }
#endif

}  // namespace

// A sleeper announces itself before its last look at the count, and the
// raiser raises before it looks for sleepers, both in one total order: one
// of the two sees the other.
void raise(const Signal& signal) {
  signal.count.fetch_add(1, std::memory_order_seq_cst);
  if (signal.sleepers.load(std::memory_order_seq_cst) > 0) wake_all(signal.count);
}

void wait_past(const Signal& signal, std::int32_t seen) {
  // The clock is read every few looks only: a read costs tens of looks'
  // time on some systems.
  constexpr std::int32_t kLooksPerClockRead = 16;
  const std::int64_t end = spin_end();
  for (std::int32_t i = 1;; ++i) {
    if (signal.count.load(std::memory_order_acquire) != seen) return;
    relax();
    if (i % kLooksPerClockRead == 0 && passed(end)) break;
  }
  while (signal.count.load(std::memory_order_acquire) == seen) {
    signal.sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (signal.count.load(std::memory_order_seq_cst) == seen) sleep_while(signal.count, seen);
    signal.sleepers.fetch_sub(1, std::memory_order_relaxed);
  }
}

}  // namespace frame
