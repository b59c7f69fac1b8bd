// Busy threads, one spinning loop each, while the object lives: the other
// load of a machine that benchmarks run beside, free to run anywhere or
// each pinned on a CPU of its own.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

class BusyThreads {
 public:
  explicit BusyThreads(unsigned n) {
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { spin(); });
  }
  // One on each of `cpus` (Linux; elsewhere free to run anywhere).
  explicit BusyThreads(const std::vector<int>& cpus) {
    for (const int cpu : cpus)
      threads_.emplace_back([this, cpu] {
#if defined(__linux__)
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
#else
        (void)cpu;
#endif
        spin();
      });
  }
  BusyThreads(const BusyThreads&) = delete;
  BusyThreads& operator=(const BusyThreads&) = delete;
  ~BusyThreads() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  void spin() {
    volatile double x = 1.0;
    while (!stop_.load(std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9;
  }
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};
