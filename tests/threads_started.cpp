// How many threads a large call starts, seen from outside the plug-in: runs
// summed_area_stack through the stand-in host on an H-by-W-by-C stack of
// random doubles, CALLS times, 150 ms apart, and prints the worker threads
// each call started, counted at pthread_create, which this program defines
// for the plug-in it loads in place of the system's:
//   threads_started [H W [C [CALLS]]]    (default 4000 6000 1 3)
// Run it as the job to be looked at would run, e.g. `taskset -c 0-3
// build/tests/threads_started`. A process's first large call goes by the
// machine's running threads alone; from the second on, 100 ms later, a
// call also knows the load on its own CPUs.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "standin/standin.hpp"
#include "tests/host_calls.hpp"

namespace {
std::atomic<int> started{0};
}  // namespace

extern "C" int pthread_create(pthread_t* __restrict thread, const pthread_attr_t* __restrict attributes,
                              void* (*entry)(void*), void* __restrict argument) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto system_create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  started.fetch_add(1);
  return system_create(thread, attributes, entry, argument);
}

int main(int argc, char** argv) {
  const int h = argc > 2 ? std::atoi(argv[1]) : 4000, w = argc > 2 ? std::atoi(argv[2]) : 6000;
  const int planes = argc > 3 ? std::atoi(argv[3]) : 1, calls = argc > 4 ? std::atoi(argv[4]) : 3;
  if (argc == 2 || h <= 0 || w <= 0 || planes <= 0 || calls <= 0) {
    std::fprintf(stderr, "usage: %s [H W [C [CALLS]]]\n", argv[0]);
    return 2;
  }
  std::vector<double> values(static_cast<std::size_t>(h) * w * planes);
  std::mt19937_64 gen(1);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (double& x : values) x = u(gen);
  const standin::Array in = standin::make<double>({h, w, planes}, values);
  const standin::Plugin plugin(testing_support::plugin_path("summed_area_stack"));
  for (int call = 1; call <= calls; ++call) {
    if (call > 1) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    started = 0;
    const standin::CallResult r = plugin.call(1, {in.get()}, false);
    if (r.error) {
      std::fprintf(stderr, "summed_area_stack: %s\n", r.error->c_str());
      return 1;
    }
    std::printf("summed_area_stack %dx%dx%d, call %d: %d worker threads started\n", h, w, planes, call,
                started.load());
  }
  return 0;
}
