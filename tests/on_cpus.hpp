// Narrows the CPUs the tests' calls may run on, for programs that link the
// fan-out in-process.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace testing_support {

// Runs the calling thread, and so the threads it starts, on its first
// `count` CPUs for as long as it lives (on Windows the whole process).
class OnCpus {
 public:
  explicit OnCpus(int count) {
#if defined(_WIN32)
    DWORD_PTR system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &before_, &system);
    DWORD_PTR mask = 0;
    for (DWORD_PTR left = before_; left != 0 && count > 0; left &= left - 1, --count) mask |= left & (~left + 1);
    ok_ = SetProcessAffinityMask(GetCurrentProcess(), mask) != 0;
#elif defined(__linux__)
    ok_ = sched_getaffinity(0, sizeof before_, &before_) == 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu)
      if (CPU_ISSET(cpu, &before_)) CPU_SET(cpu, &set), --count;
    ok_ = ok_ && sched_setaffinity(0, sizeof set, &set) == 0;
#else
    (void)count;
#endif
  }
  ~OnCpus() {
#if defined(_WIN32)
    SetProcessAffinityMask(GetCurrentProcess(), before_);
#elif defined(__linux__)
    sched_setaffinity(0, sizeof before_, &before_);
#endif
  }
  bool ok() const { return ok_; }
  OnCpus(const OnCpus&) = delete;
  OnCpus& operator=(const OnCpus&) = delete;

 private:
  bool ok_ = false;
#if defined(_WIN32)
  DWORD_PTR before_ = 0;
#elif defined(__linux__)
  cpu_set_t before_;
#endif
};

}  // namespace testing_support
