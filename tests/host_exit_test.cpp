// The host's exits from every plug-in, as each kind of host takes them: by
// its own C++ exception, and by a jump that skips the plug-in's frames
// without running any of their cleanups. Thousands of exits of each kind
// must reach the user unchanged and leave the heap where it was, which holds
// only if no plug-in frame owns anything at a host call that can end it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/exit_cases.hpp"
#include "tests/plugin_list.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;
using standin::ExitMode;

using exit_cases::Case;

std::vector<standin::Array> make_inputs(const Case& c) {
  return exit_cases::make_inputs(
      c.inputs, [](int cls, const std::vector<int>& dims) { return standin::make_array(cls, dims); },
      [](const standin::Array& a) { return static_cast<double*>(standin::real_data(a.get())); });
}

struct Exit {
  Case c;
  ExitMode mode;
};

void PrintTo(const Exit& e, std::ostream* os) {
  *os << e.c.plugin << ", " << e.c.kind << (e.mode == ExitMode::kJump ? ", jump" : ", throw");
}

std::vector<Exit> exits() {
  std::vector<Exit> e;
  for (const Case& c : exit_cases::cases()) {
    e.push_back({c, ExitMode::kThrow});
    if (standin::kJumpExits) e.push_back({c, ExitMode::kJump});
  }
  return e;
}

class HostExits : public ::testing::TestWithParam<Exit> {
 protected:
  void TearDown() override {
    standin::set_memory_limit(0);
    standin::set_exit_mode(ExitMode::kThrow);
  }
};

TEST_P(HostExits, ReachTheUserUnchangedAndLeaveTheHeapFlat) {
  const Case& c = GetParam().c;
  ASSERT_TRUE(std::filesystem::exists(plugin_path(c.plugin))) << plugin_path(c.plugin) << " is not built";
  const std::vector<standin::Array> in = make_inputs(c);
  const std::vector<const mxArray_tag*> raw = pointers(in);
  const standin::Plugin& p = plugin(c.plugin);
  standin::set_exit_mode(GetParam().mode);
  standin::set_memory_limit(c.host_memory);

  exit_cases::expect_flat_heap_over_exits([&] {
    const standin::CallResult r = p.call(c.nlhs, raw);
    if (r.error != c.message || r.out() != nullptr || !r.printed.empty()) {
      ADD_FAILURE() << "got " << error_of(r) << (r.out() != nullptr ? ", with an output" : "");
      return false;
    }
    return true;
  });
}

std::string exit_name(const ::testing::TestParamInfo<Exit>& info) {
  const Case& c = info.param.c;
  return std::string(c.plugin) + "_" + c.kind + (info.param.mode == ExitMode::kJump ? "_jump" : "_throw");
}

INSTANTIATE_TEST_SUITE_P(Table, HostExits, ::testing::ValuesIn(exits()), exit_name);

TEST(HostExitTable, HasCasesForEveryListedPlugin) {
  expect_rows_for_every_plugin(exit_cases::cases(), [](const Case& c) { return c.plugin; }, "tests/exit_cases.hpp");
}

}  // namespace
