// The host's exits from every plug-in, as each kind of host takes them: by
// its own C++ exception, and by a jump that skips the plug-in's frames
// without running any of their cleanups. Thousands of exits of each kind
// must reach the user unchanged and leave the heap where it was, which holds
// only if no plug-in frame owns anything at a host call that can end it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "tests/messages.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;
using standin::ExitMode;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define EXIT_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define EXIT_TEST_SANITIZED 1
#endif
#endif
#if defined(EXIT_TEST_SANITIZED)
// Sanitizer allocators hold freed blocks back, so the heap says nothing
// there; LeakSanitizer finds what a lost exit leaks instead.
constexpr int kExits = 100;
#else
constexpr int kExits = 3000;
#endif
constexpr int kWarmUp = 50;

// Bytes in use on the heap, or -1 where this C library cannot tell.
std::int64_t heap_in_use() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33) && !defined(EXIT_TEST_SANITIZED)
  const struct mallinfo2 m = mallinfo2();
  return static_cast<std::int64_t>(m.uordblks + m.hblkhd);
#else
  return -1;
#endif
}

using Inputs = std::vector<standin::Array>;

struct Exit {
  const char* plugin;
  const char* kind;
  int nlhs;
  std::function<Inputs()> inputs;
  std::size_t host_memory;  // 0: the host has room for any output
  const char* message;
};

Inputs args(standin::Array a) {
  Inputs in;
  in.push_back(std::move(a));
  return in;
}

Inputs args(standin::Array a, standin::Array b) {
  Inputs in = args(std::move(a));
  in.push_back(std::move(b));
  return in;
}

standin::Array doubles(std::vector<int> dims) {
  return standin::make_array(standin::kDouble, dims);
}

// A host with 16 bytes to spare refuses every output these inputs make.
constexpr std::size_t kTight = 16;

std::vector<Exit> exits() {
  using namespace messages;
  return {
      {"sympack", "count", 1, [] { return Inputs{}; }, 0, kOneInput},
      {"sympack", "class", 1, [] { return args(standin::make_array(standin::kInt8, {3, 3})); }, 0, kClass},
      {"sympack", "creation", 1, [] { return args(doubles({4, 4})); }, kTight, kHostOutOfMemory},
      {"symunpack", "count", 1, [] { return args(doubles({6, 1})); }, 0, kTwoInputs},
      {"symunpack", "order", 1, [] { return args(doubles({6, 1}), standin::scalar(-1.0)); }, 0, kOrderNegative},
      {"symunpack", "creation", 1, [] { return args(doubles({6, 1}), standin::scalar(3.0)); }, kTight,
       kHostOutOfMemory},
      {"summed_area_stack", "count", 2, [] { return args(doubles({4, 4, 2})); }, 0, kTooMany},
      {"summed_area_stack", "class", 1, [] { return args(standin::make_array(standin::kSingle, {4, 4, 2})); }, 0,
       kClass},
      {"summed_area_stack", "creation", 1, [] { return args(doubles({4, 4, 2})); }, kTight, kHostOutOfMemory},
      {"channel_products", "count", 1, [] { return Inputs{}; }, 0, kOneInput},
      {"channel_products", "dimensions", 1, [] { return args(doubles({5})); }, 0, kDimensions},
      {"channel_products", "creation", 1, [] { return args(doubles({4, 4, 2})); }, kTight, kHostOutOfMemory},
  };
}

struct Case {
  Exit exit;
  ExitMode mode;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.exit.plugin << ", " << c.exit.kind << (c.mode == ExitMode::kJump ? ", jump" : ", throw");
}

std::vector<Case> cases() {
  std::vector<Case> c;
  for (const Exit& e : exits()) {
    c.push_back({e, ExitMode::kThrow});
    if (standin::kJumpExits) c.push_back({e, ExitMode::kJump});
  }
  return c;
}

class HostExits : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    standin::set_memory_limit(0);
    standin::set_exit_mode(ExitMode::kThrow);
  }
};

TEST_P(HostExits, ReachTheUserUnchangedAndLeaveTheHeapFlat) {
  const Exit& e = GetParam().exit;
  if (!std::filesystem::exists(plugin_path(e.plugin))) GTEST_SKIP() << e.plugin << " is not built";
  const Inputs in = e.inputs();
  std::vector<const mxArray_tag*> raw;
  for (const standin::Array& a : in) raw.push_back(a.get());
  const standin::Plugin& p = plugin(e.plugin);
  standin::set_exit_mode(GetParam().mode);
  standin::set_memory_limit(e.host_memory);

  auto exit_once = [&] {
    const standin::CallResult r = p.call(e.nlhs, raw);
    if (r.error != e.message || r.out() != nullptr || !r.printed.empty()) {
      ADD_FAILURE() << "got " << error_of(r) << (r.out() != nullptr ? ", with an output" : "");
      return false;
    }
    return true;
  };
  for (int i = 0; i < kWarmUp; ++i) {
    if (!exit_once()) return;
  }
  const std::int64_t before = heap_in_use();
  for (int i = 0; i < kExits; ++i) {
    if (!exit_once()) return;
  }
  // Any block lost per exit shows thousands of times over.
  if (before >= 0) {
    EXPECT_LE(heap_in_use() - before, 1024) << "heap in use grew over " << kExits << " exits";
  }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  const Exit& e = info.param.exit;
  return std::string(e.plugin) + "_" + e.kind + (info.param.mode == ExitMode::kJump ? "_jump" : "_throw");
}

INSTANTIATE_TEST_SUITE_P(Table, HostExits, ::testing::ValuesIn(cases()), case_name);

}  // namespace
