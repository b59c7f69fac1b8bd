// A host unloads a plug-in when asked to (`clear mex`, or a newer file on
// its path) and loads it again later. What the plug-in allocates when it is
// loaded, the pool its own C++ runtime keeps for exceptions included, must
// go when it is unloaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <malloc.h>
#endif

#include "tests/support.hpp"

namespace {

using namespace testing_support;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UNLOAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define UNLOAD_SANITIZED 1
#endif
#endif
#if defined(UNLOAD_SANITIZED)
// Sanitizer allocators keep freed blocks back; LeakSanitizer reports what an
// unload loses instead.
constexpr bool kMeasureHeap = false;
constexpr int kCycles = 20;
#else
constexpr bool kMeasureHeap = true;
constexpr int kCycles = 50;
#endif

std::int64_t heap_in_use() {
#if defined(_WIN32)
  HANDLE heaps[64];
  const DWORD n = GetProcessHeaps(64, heaps);
  std::int64_t total = 0;
  for (DWORD i = 0; i < n && i < 64; ++i) {
    PROCESS_HEAP_ENTRY e{};
    HeapLock(heaps[i]);
    while (HeapWalk(heaps[i], &e))
      if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += static_cast<std::int64_t>(e.cbData);
    HeapUnlock(heaps[i]);
  }
  return total;
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
  const struct mallinfo2 m = mallinfo2();
  return static_cast<std::int64_t>(m.uordblks + m.hblkhd);
#else
  const struct mallinfo m = mallinfo();
  return static_cast<std::int64_t>(m.uordblks) + m.hblkhd;
#endif
}

bool still_loaded(const std::string& path) {
#if defined(_WIN32)
  return GetModuleHandleA(path.c_str()) != nullptr;
#else
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (lib != nullptr) dlclose(lib);
  return lib != nullptr;
#endif
}

struct Case {
  const char* plugin;
  int inputs;  // scalar inputs of a valid call
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.plugin; }

class Unload : public ::testing::TestWithParam<Case> {};

// Each load makes one valid call and one that the host's error ends, so
// that the plug-in's runtime has thrown and caught before it goes.
void load_call_unload(const Case& c) {
  standin::Plugin p(plugin_path(c.plugin));
  std::vector<standin::Array> held;
  std::vector<const mxArray_tag*> in;
  for (int i = 0; i < c.inputs; ++i) {
    held.push_back(standin::scalar(1.0));
    in.push_back(held.back().get());
  }
  const standin::CallResult ok = p.call(1, in);
  ASSERT_FALSE(ok.error) << *ok.error;
  const standin::CallResult refused = p.call(1, {});
  ASSERT_TRUE(refused.error);
}

TEST_P(Unload, LoadingAgainAndAgainLeavesTheHeapAsItWas) {
#if defined(_WIN32)
  // A host keeps its libraries loaded; a test program takes libmex.dll in
  // only with a plug-in, and would count its unloads too.
  static const HMODULE host_mex = LoadLibraryA("libmex.dll");
  ASSERT_NE(host_mex, nullptr);
#endif
  const Case c = GetParam();
  const std::string path = plugin_path(c.plugin);
  {
    standin::Plugin p(path);
    ASSERT_TRUE(still_loaded(path));
  }
  load_call_unload(c);
  // A plug-in that cannot be unloaded would pass trivially, and could not be
  // replaced in a running host either.
  EXPECT_FALSE(still_loaded(path)) << c.plugin << " stays loaded after its last close";

  const std::int64_t heap = heap_in_use();
  for (int i = 0; i < kCycles && !HasFatalFailure(); ++i) load_call_unload(c);
  if (kMeasureHeap) {
    EXPECT_LE(heap_in_use() - heap, 64 << 10) << "heap in use grew";
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, Unload,
                         ::testing::Values(Case{"sympack", 1}, Case{"symunpack", 2},
                                           Case{"summed_area_stack", 1}, Case{"channel_products", 1}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.plugin); });

}  // namespace
