// Windows: repeated fan-outs, straight or through the threaded plug-ins,
// leave no thread handles open.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/fanout.hpp"
#include "tests/plugin_list.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;

constexpr int kCalls = 200;
// Even one handle left per call would add kCalls; a few may come and go
// with the runtime's own bookkeeping.
constexpr std::int64_t kSlack = 8;

// Handles this process holds: every handle value the system answers for.
// Wine answers GetProcessHandleCount with 0, and walking the system's
// handle table can crash its server, so the process's own values are
// probed. Values are multiples of 4 and kept dense, so the probe stops
// after a long run of free ones.
std::int64_t open_handles() {
  std::int64_t n = 0;
  int free_run = 0;
  for (std::uintptr_t value = 4; free_run < 4096; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++n;
      free_run = 0;
    } else {
      ++free_run;
    }
  }
  return n;
}

TEST(ThreadHandles, TheCountSeesEveryNewHandle) {
  const std::int64_t before = open_handles();
  std::vector<HANDLE> events;
  for (int i = 0; i < 16; ++i) events.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  EXPECT_EQ(open_handles(), before + 16);
  for (HANDLE e : events) CloseHandle(e);
  EXPECT_EQ(open_handles(), before);
}

struct NoJob {};
void idle(std::int32_t, const NoJob&) {}

// Runs `call` once to settle whatever a first call sets up, then kCalls
// times, and returns how far the handle count grew.
template <class F>
std::int64_t growth_over_calls(F&& call) {
  call();
  const std::int64_t before = open_handles();
  for (int i = 0; i < kCalls; ++i) call();
  return open_handles() - before;
}

TEST(ThreadHandles, RunSharesClosesEveryThreadItStarts) {
  EXPECT_LT(growth_over_calls([] { frame::run_shares(idle, NoJob{}, frame::kInlineCells); }), kSlack);
}

TEST(ThreadHandles, RefusedStartsLeaveNoHandlesEither) {
  RefusedStarts refused([](std::int32_t id) { return id % 2 == 0; });
  EXPECT_LT(growth_over_calls([] { frame::run_shares(idle, NoJob{}, frame::kInlineCells); }), kSlack);
}

class ThreadedPluginHandles : public ::testing::TestWithParam<std::string> {};

TEST_P(ThreadedPluginHandles, RepeatedCallsLeaveNoHandles) {
  const std::vector<double> x = random_doubles(7 * 5 * 6, 5);
  standin::Array in = standin::make<double>({7, 5, 6}, x);
  const std::int64_t growth = growth_over_calls([&] {
    standin::CallResult r = call(GetParam(), {in.get()});
    ASSERT_FALSE(r.error) << *r.error;
  });
  EXPECT_LT(growth, kSlack);
}

INSTANTIATE_TEST_SUITE_P(Plugins, ThreadedPluginHandles, ::testing::ValuesIn(threaded_plugins()),
                         [](const auto& param_info) { return param_info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ThreadedPluginHandles);

}  // namespace
