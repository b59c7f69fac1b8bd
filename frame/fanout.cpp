// The platform's thread calls of the fan-out and its one thread entry, in the
// platform's calling convention, the caller's floating-point state carried
// into the threads, the CPUs a call may use, and the sleep of waiting
// shares; nothing else in the plug-ins knows which platform it runs on.
#include "frame/fanout.hpp"

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstring>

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
const char* root = "";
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

#if defined(FRAME_FANOUT_X86)
constexpr unsigned kRaisedFlags = 0x3f;  // MXCSR's exception flags, in FE_* order
#endif

// A worker starts with no exception raised: what it raises is its own
// share's, which the caller adds to its own after the call (add_raised).
void adopt(const FloatState& s) {
  std::fesetenv(&s.env);
#if defined(FRAME_FANOUT_X86)
  _mm_setcsr(s.csr & ~kRaisedFlags);
#else
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

// The exception flags this thread has raised: on x86 the SSE unit's, where
// the kernels compute, elsewhere the C environment's.
unsigned raised_here() {
#if defined(FRAME_FANOUT_X86)
  return _mm_getcsr() & kRaisedFlags;
#else
  return static_cast<unsigned>(std::fetestexcept(FE_ALL_EXCEPT));
#endif
}

// Sets the flags on this thread as well, so that the caller's flags after
// a call are what one thread would leave.
void add_raised(unsigned flags) {
  if (flags == 0) return;
#if defined(FRAME_FANOUT_X86)
  _mm_setcsr(_mm_getcsr() | flags);
#else
  std::feraiseexcept(static_cast<int>(flags));
#endif
}

#if defined(__linux__)
// The CPU time of the calling thread, in nanoseconds.
std::int64_t thread_cpu_nanoseconds() {
  timespec t;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// The CPU time that the fan-out's large calls have taken, on their calling
// threads and the threads they started: the process's own share of the
// busy time of its CPUs, which is not other load (sample_cpus).
std::atomic<std::int64_t> own_nanoseconds{0};
#endif

// One call's threads: what each needs to find work.
struct Crew {
  detail::ErasedShare share;
  const void* closure;
  detail::ErasedPartsLeft parts_left;  // null: shares 1 to `busy` are the work
  std::int32_t busy;
  FloatState state;
  std::atomic<std::int32_t> next_share{1};
  std::atomic<unsigned> raised{0};  // the exception flags the threads raised
};

// Whether a thread started now would find work.
bool work_left(const Crew& crew) {
  const std::int32_t next = crew.next_share.load(std::memory_order_relaxed);
  if (crew.parts_left == nullptr) return next <= crew.busy;
  return next <= kWorkers && crew.parts_left(crew.closure);
}

// Begins shares that no thread has begun until none are left.
void work(Crew& crew) {
  for (std::int32_t k = crew.next_share.fetch_add(1, std::memory_order_relaxed); k <= kWorkers;
       k = crew.next_share.fetch_add(1, std::memory_order_relaxed))
    crew.share(crew.closure, k);
}

#if defined(_WIN32)
using ThreadRecord = HANDLE;

unsigned __stdcall thread_main(void* crew) {
  Crew& c = *static_cast<Crew*>(crew);
  adopt(c.state);
  work(c);
  c.raised.fetch_or(raised_here(), std::memory_order_relaxed);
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
  c.raised.fetch_or(raised_here(), std::memory_order_relaxed);
#if defined(__linux__)
  own_nanoseconds.fetch_add(thread_cpu_nanoseconds(), std::memory_order_relaxed);
#endif
  return nullptr;
}

bool start(ThreadRecord& t, Crew& crew) { return pthread_create(&t, nullptr, thread_main, &crew) == 0; }

void await(ThreadRecord t) { pthread_join(t, nullptr); }
#endif

#if !defined(_WIN32)
std::int64_t nanoseconds_now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}
#endif

#if defined(__linux__)
// Reads a system file whole, up to size - 1 bytes, into text, ended by a
// NUL: its length, 0 where it cannot be read. It never waits: the file is
// opened and read without blocking, so that a FIFO bound over it gives
// what it holds at once, or nothing.
std::size_t read_system_file(const char* path, char* text, std::size_t size) {
  text[0] = '\0';
  char full[4096];
  const int length = std::snprintf(full, sizeof full, "%s%s", fanout_seam::root, path);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof full) return 0;
  const int fd = open(full, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return 0;
  std::size_t n = 0;
  for (ssize_t got; n + 1 < size && (got = read(fd, text + n, size - 1 - n)) > 0;) n += static_cast<std::size_t>(got);
  close(fd);
  text[n] = '\0';
  return n;
}

// The decimal number at p, which is moved past it; -1 where there is none.
std::int64_t number_at(const char*& p) {
  const char* digits = p;
  std::int64_t n = 0;
  for (; *p >= '0' && *p <= '9' && n < (std::int64_t{1} << 58); ++p) n = n * 10 + (*p - '0');
  return p > digits ? n : -1;
}

// Threads running or ready to run on the whole system at this moment, the
// caller among them: the count before the slash in /proc/loadavg. An
// average over time would lag behind the load by a minute, and would count
// this process's own threads of earlier calls, so that a loop of calls
// would take its own threads for other load. 0 where it cannot be read.
double runnable_now() {
  char text[128];
  if (read_system_file("/proc/loadavg", text, sizeof text) == 0) return 0;
  // "0.52 0.58 0.59 3/1066 12345": the fourth field
  const char* p = text;
  for (int spaces = 0; spaces < 3; ++p) {
    if (*p == '\0') return 0;
    if (*p == ' ') ++spaces;
  }
  const std::int64_t running = number_at(p);
  return running > 0 && *p == '/' ? static_cast<double>(running) : 0;
}

// The quota of a cgroup folder `dir` in CPUs, rounded up, at least 1: v2's
// cpu.max ("150000 100000", "max 100000"), v1's cpu.cfs_quota_us (-1 for
// none) over cpu.cfs_period_us. 0 where it sets none.
std::int32_t quota_in(char* dir, std::size_t length, bool v1) {
  char text[64];
  std::int64_t quota = -1, period = -1;
  std::snprintf(dir + length, 64, v1 ? "/cpu.cfs_quota_us" : "/cpu.max");
  if (read_system_file(dir, text, sizeof text) > 0) {
    const char* p = text;
    quota = number_at(p);
    if (v1) {
      std::snprintf(dir + length, 64, "/cpu.cfs_period_us");
      if (quota > 0 && read_system_file(dir, text, sizeof text) > 0) p = text, period = number_at(p);
    } else if (*p == ' ') {
      ++p;
      period = number_at(p);
    }
  }
  dir[length] = '\0';
  if (quota <= 0 || period <= 0) return 0;
  const std::int64_t cpus = (quota + period - 1) / period;
  return cpus < 1 ? 1 : cpus > (1 << 20) ? (1 << 20) : static_cast<std::int32_t>(cpus);
}

// The CPUs that the CPU quota of the process's cgroup lets its threads keep
// busy: the least along the cgroup and the ones above it, as a quota holds
// for everything under its folder. A quota is CPU time per period for all
// of the cgroup's threads together, however many CPUs they run on: a call
// that started more threads would have them stopped for the rest of each
// period once they had used it up. 0 where none is set or none can be read.
std::int32_t quota_cpus() {
  char groups[4096];
  if (read_system_file("/proc/self/cgroup", groups, sizeof groups) == 0) return 0;
  // Lines "0::/path" (v2) and "4:cpu,cpuacct:/path" (v1); v1's cpu
  // controller wins where both are there.
  char dir[2048];
  std::size_t mount = 0, length = 0;
  bool v1 = false;
  for (const char* line = groups; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) end = line + std::strlen(line);
    const char* first = static_cast<const char*>(std::memchr(line, ':', static_cast<std::size_t>(end - line)));
    const char* second =
        first == nullptr ? nullptr
                         : static_cast<const char*>(std::memchr(first + 1, ':', static_cast<std::size_t>(end - first - 1)));
    if (second != nullptr && second + 1 < end && second[1] == '/') {
      const std::size_t names = static_cast<std::size_t>(second - first - 1);
      bool cpu = false;
      for (const char* n = first + 1; n < second;) {
        const char* comma = static_cast<const char*>(std::memchr(n, ',', static_cast<std::size_t>(second - n)));
        const char* name_end = comma == nullptr ? second : comma;
        cpu = cpu || (name_end - n == 3 && std::memcmp(n, "cpu", 3) == 0);
        n = name_end + 1;
      }
      const std::size_t path = static_cast<std::size_t>(end - second - 1);
      if ((cpu || (names == 0 && !v1)) && 16 + names + path < sizeof dir - 64) {
        v1 = cpu;
        std::memcpy(dir, "/sys/fs/cgroup/", 15);
        std::memcpy(dir + 15, first + 1, names);
        mount = 15 + names;
        std::memcpy(dir + mount, second + 1, path);
        length = mount + path;
        dir[length] = '\0';
      }
    }
    line = *end == '\0' ? end : end + 1;
  }
  std::int32_t least = 0;
  for (int level = 0; mount > 0 && level < 32; ++level) {
    while (length > mount && dir[length - 1] == '/') dir[--length] = '\0';
    const std::int32_t here = quota_in(dir, length, v1);
    if (here > 0 && (least == 0 || here < least)) least = here;
    if (length <= mount) break;
    while (length > mount && dir[length - 1] != '/') --length;
    dir[length] = '\0';
  }
  return least;
}

// The CPUs of the calling thread's affinity mask; `set` is filled where the
// mask fits one.
std::int32_t affinity(cpu_set_t& set, bool& in_set) {
  in_set = sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0;
  if (in_set) return CPU_COUNT(&set);
  // More CPUs than a set holds: all that are online, as the set would
  // have to be allocated for them.
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<std::int32_t>(n) : 1;
}

// What the calls of this process read from the system and keep, for as
// long as the plug-in stays loaded (one copy in each plug-in's library);
// none of it changes a result. The quota, read again at most every
// kReadEvery; and /proc/stat's counters of busy and of all time for every
// CPU, sampled at most that often, with the busy share of each CPU between
// the last two samples, less the fan-out's own share: so that a call can
// count the load on its own CPUs, which no file gives at one moment. One
// call at a time updates them; a call that finds another one at it goes by
// the last quota and by the machine's load alone.
constexpr std::int64_t kReadEvery = 100000000;  // 100 ms: 10 ticks of the counters
constexpr std::int32_t kMostCpus = CPU_SETSIZE;

struct Readings {
  char root[256] = {};  // the seam's folder when they were read
  std::int64_t quota_at = 0;
  std::int64_t sampled_at = 0;  // 0: no sample yet
  std::int64_t own_at_sample = 0;
  std::int32_t cpus = 0;  // in the sample
  std::int64_t busy[kMostCpus];
  std::int64_t all[kMostCpus];
  bool shares_known = false;
  std::int32_t busy_thousandths[kMostCpus];  // between the last two samples
  std::int64_t own_thousandths = 0;          // CPUs' worth
};
Readings readings;
std::atomic_flag reading = ATOMIC_FLAG_INIT;
std::atomic<std::int32_t> last_quota{0};

// Takes a sample of /proc/stat's "cpuN user nice system idle iowait irq
// softirq steal ..." lines (idle and iowait are the free time) and, with
// the one before, each CPU's busy share. Holds `reading`.
void sample_cpus(std::int64_t now) {
  static char text[64 * 1024];
  if (read_system_file("/proc/stat", text, sizeof text) == 0) return;
  Readings& r = readings;
  const std::int64_t own = own_nanoseconds.load(std::memory_order_relaxed);
  const bool earlier = r.sampled_at != 0;
  std::int32_t cpus = 0;
  for (const char* line = text; std::strncmp(line, "cpu", 3) == 0;) {
    const char* p = line + 3;
    const std::int64_t cpu = number_at(p);
    if (cpu >= 0 && cpu < kMostCpus) {
      std::int64_t field[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      for (std::int64_t& f : field) {
        while (*p == ' ') ++p;
        f = std::max<std::int64_t>(0, number_at(p));
      }
      const std::int64_t busy = field[0] + field[1] + field[2] + field[5] + field[6] + field[7];
      const std::int64_t all = busy + field[3] + field[4];
      const auto i = static_cast<std::int32_t>(cpu);
      const std::int64_t d_all = all - r.all[i], d_busy = busy - r.busy[i];
      r.busy_thousandths[i] =
          earlier && i < r.cpus && d_all > 0 && d_busy >= 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(
                                                                  1000, d_busy * 1000 / d_all))
                                                            : 0;
      r.busy[i] = busy;
      r.all[i] = all;
      cpus = std::max(cpus, i + 1);
    }
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) break;
    line = end + 1;
  }
  if (cpus == 0) return;
  r.shares_known = earlier;
  if (earlier) {
    const std::int64_t elapsed = std::max<std::int64_t>(1, now - r.sampled_at);
    r.own_thousandths = (own - r.own_at_sample) / std::max<std::int64_t>(1, elapsed / 1000);
  }
  r.cpus = cpus;
  r.sampled_at = now;
  r.own_at_sample = own;
}

// The CPUs of `set` that other work than this process's calls kept busy
// between the last two samples, in thousandths of a CPU; -1 where that is
// not known.
std::int64_t others_on(const cpu_set_t& set) {
  const Readings& r = readings;
  if (!r.shares_known) return -1;
  std::int64_t busy = 0;
  for (std::int32_t i = 0; i < r.cpus; ++i)
    if (CPU_ISSET(i, &set)) busy += r.busy_thousandths[i];
  return std::max<std::int64_t>(0, busy - r.own_thousandths);
}
#endif

// The CPUs that the load leaves room for among the `cpus` of the calling
// thread's mask, which has room for `wanted` or fewer threads (its quota
// counted), the calling thread's own counted back in: where every CPU has
// its thread already, a thread that is started gets to run milliseconds
// late, and the call would wait for it idle. On Linux the threads running
// or ready to run on the whole machine as the call starts tell first; where
// they leave too little room and the mask does not hold every CPU, the
// CPUs of the mask that others kept busy over the last 100 ms or so do.
// All where the system tells no load.
#if defined(__linux__)
std::int32_t room_for(std::int32_t cpus, std::int32_t wanted, const cpu_set_t& set, bool in_set) {
#else
std::int32_t room_for(std::int32_t cpus, std::int32_t wanted) {
  (void)wanted;
#endif
  double load = 0;
  if (fanout_seam::load != nullptr) {
    load = fanout_seam::load();
  } else {
#if defined(__linux__)
    load = runnable_now();
#endif
  }
  const double room = static_cast<double>(cpus) - load + 1;
  std::int32_t threads = room >= cpus ? cpus : room < 1 ? 1 : static_cast<std::int32_t>(room);
#if defined(__linux__)
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (threads >= wanted || fanout_seam::load != nullptr || !in_set || cpus >= online) return threads;
  // Busy CPUs count whole from three quarters of one: a busy loop reads
  // 0.9 to 1 over a sample's ten ticks, this process's own work outside
  // the calls up to half of one.
  std::int64_t others = -1;
  if (!reading.test_and_set(std::memory_order_acquire)) {
    const std::int64_t now = nanoseconds_now();
    if (readings.sampled_at == 0 || now - readings.sampled_at >= kReadEvery) sample_cpus(now);
    others = others_on(set);
    reading.clear(std::memory_order_release);
  }
  if (others >= 0) threads = std::max(threads, cpus - static_cast<std::int32_t>((others + 250) / 1000));
#endif
  return threads;
}

#if defined(__linux__)
// The quota's CPUs, read again at most every kReadEvery (at once when the
// seam's folder changes).
std::int32_t quota_now() {
  if (reading.test_and_set(std::memory_order_acquire)) return last_quota.load(std::memory_order_relaxed);
  const std::int64_t now = nanoseconds_now();
  const bool moved = std::strncmp(readings.root, fanout_seam::root, sizeof readings.root) != 0;
  if (moved || readings.quota_at == 0 || now - readings.quota_at >= kReadEvery) {
    if (moved) readings.sampled_at = 0, readings.shares_known = false;
    std::snprintf(readings.root, sizeof readings.root, "%s", fanout_seam::root);
    readings.quota_at = now;
    last_quota.store(quota_cpus(), std::memory_order_relaxed);
  }
  const std::int32_t quota = last_quota.load(std::memory_order_relaxed);
  reading.clear(std::memory_order_release);
  return quota;
}

// Of `cpus` in the mask, those the quota leaves; with one, the quota is
// not read.
std::int32_t within_quota(std::int32_t cpus) {
  if (cpus <= 1) return 1;
  const std::int32_t quota = quota_now();
  return quota > 0 && quota < cpus ? quota : cpus;
}
#elif defined(_WIN32)
// The CPU rate that a job object the process is in caps it to (what
// containers and job schedulers set), as CPUs, rounded up: 0 where none.
std::int32_t job_cap_cpus(std::int32_t system_cpus) {
  JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};
  if (!QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate, nullptr)) return 0;
  const DWORD on = JOB_OBJECT_CPU_RATE_CONTROL_ENABLE | JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP;
  if ((rate.ControlFlags & on) != on || rate.CpuRate == 0) return 0;
  // CpuRate: hundredths of a percent of all the system's CPUs
  const std::int64_t cpus = (std::int64_t{rate.CpuRate} * system_cpus + 9999) / 10000;
  return cpus < 1 ? 1 : static_cast<std::int32_t>(cpus);
}
#endif

}  // namespace

std::int32_t usable_cpus() {
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  std::int32_t n = 0, all = 0;
  for (; process != 0; process &= process - 1) ++n;
  for (; system != 0; system &= system - 1) ++all;
  if (n <= 1) return 1;
  const std::int32_t cap = job_cap_cpus(all);
  return cap > 0 && cap < n ? cap : n;
#elif defined(__linux__)
  cpu_set_t set;
  bool in_set = false;
  return within_quota(affinity(set, in_set));
#else
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<std::int32_t>(n) : 1;
#endif
}

namespace detail {

namespace {

// The threads a call of `busy` shares with work gets, the calling thread
// among them: as the mask, the quota and the load allow. Nothing is read
// where it cannot change the count.
std::int32_t threads_for(std::int32_t busy, bool forced) {
#if defined(__linux__)
  cpu_set_t set;
  bool in_set = false;
  const std::int32_t cpus = affinity(set, in_set);
  const std::int32_t allowed = within_quota(cpus);
#else
  const std::int32_t cpus = usable_cpus(), allowed = cpus;
#endif
  if (forced) return std::min(kWorkers, allowed);
  const std::int32_t wanted = std::min(busy, allowed);
  if (wanted <= 1) return 1;
#if defined(__linux__)
  return std::min(wanted, room_for(cpus, wanted, set, in_set));
#else
  return std::min(wanted, room_for(cpus, wanted));
#endif
}

void run_on_threads(ErasedShare share, const void* closure, std::int32_t busy, ErasedPartsLeft parts_left,
                    std::int32_t workers) {
  Crew crew{share, closure, parts_left, fanout_seam::path == fanout_seam::Path::threads ? kWorkers : busy,
            callers_state()};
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
  share(closure, first);
  work(crew);
  for (std::int32_t i = 0; i < started; ++i) await(threads[i]);
  add_raised(crew.raised.load(std::memory_order_relaxed));
}

}  // namespace

void run_erased(ErasedShare share, const void* closure, std::int64_t cells, std::int32_t busy,
                ErasedPartsLeft parts_left) {
  using fanout_seam::Path;
  const bool inline_path =
      fanout_seam::path == Path::by_size ? cells < kInlineCells || busy <= 1 : fanout_seam::path == Path::calling_thread;
  // A forced thread path counts all four shares as work, and leaves the
  // load aside so that tests know the threads they get.
  const std::int32_t workers = inline_path ? 1 : threads_for(busy, fanout_seam::path == Path::threads);
#if defined(__linux__)
  // The calling thread's time in a large call is the process's own, as
  // its threads' is.
  const std::int64_t began = cells >= kInlineCells ? thread_cpu_nanoseconds() : -1;
#endif
  if (workers <= 1) {
    for (std::int32_t k = 1; k <= kWorkers; ++k) share(closure, k);
  } else {
    run_on_threads(share, closure, busy, parts_left, workers);
  }
#if defined(__linux__)
  if (began >= 0) own_nanoseconds.fetch_add(thread_cpu_nanoseconds() - began, std::memory_order_relaxed);
#endif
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
std::int64_t spin_end() { return nanoseconds_now() + kSpinNanoseconds; }
bool passed(std::int64_t end) { return nanoseconds_now() >= end; }
#endif

}  // namespace

// A sleeper announces itself before its last look at the count, and a
// share that bumps it bumps before it looks for sleepers, both in one total
// order: one of the two sees the other.
void bump(const DoneCount& done) {
  done.count.fetch_add(1, std::memory_order_seq_cst);
  if (done.sleepers.load(std::memory_order_seq_cst) > 0) wake_all(done.count);
}

void wait_past(const DoneCount& done, std::int32_t seen) {
  // The clock is read every few looks only: a read costs tens of looks'
  // time on some systems.
  constexpr std::int32_t kLooksPerClockRead = 16;
  const std::int64_t end = spin_end();
  for (std::int32_t i = 1;; ++i) {
    if (done.count.load(std::memory_order_acquire) != seen) return;
    relax();
    if (i % kLooksPerClockRead == 0 && passed(end)) break;
  }
  while (done.count.load(std::memory_order_acquire) == seen) {
    done.sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (done.count.load(std::memory_order_seq_cst) == seen) sleep_while(done.count, seen);
    done.sleepers.fetch_sub(1, std::memory_order_relaxed);
  }
}

}  // namespace frame
