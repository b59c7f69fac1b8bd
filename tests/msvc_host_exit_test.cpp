// The plug-ins under the stand-in host built by Microsoft's rules
// (standin/msvc), whose error call and refused creation throw C++ exceptions of
// Microsoft's kind, as the real Windows host's do: those pass the plug-ins'
// GCC frames without running a destructor or entering a catch. Every
// message must arrive unchanged all the same, and thousands of exits must
// leave the process's heaps where they were.
//
// The host's client is tests/msvc_client.hpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/exit_cases.hpp"
#include "tests/heap.hpp"
#include "tests/msvc_client.hpp"
#include "tests/plugin_list.hpp"

namespace exit_cases {
void PrintTo(const Case& c, std::ostream* os) { *os << c.plugin << ", " << c.kind; }
}  // namespace exit_cases

namespace {

using testing_support::heap_in_use;

using exit_cases::Case;
using exit_cases::Input;
using exit_cases::kExits;
using namespace msvc_client;

// A lost exit leaks a plug-in's few dimensions; the measure must see that.
TEST(MsvcHostHeap, SeesBlocksOfTheSizeAnExitWouldLose) {
  std::vector<void*> blocks(kExits, nullptr);
  const std::int64_t before = heap_in_use();
  for (void*& b : blocks) b = std::malloc(32);
  const std::int64_t grown = heap_in_use() - before;
  for (void* b : blocks) std::free(b);
  EXPECT_GE(grown, std::int64_t{kExits} * 32);
  EXPECT_LE(heap_in_use() - before, exit_cases::kHeapSlack);
}

struct Valid {
  const char* plugin;
  std::vector<Input> inputs;
  std::vector<int> dims;
  const char* printed;
};

// The host does what a host does: the plug-ins' outputs and prints reach it.
TEST(MsvcHost, CarriesValidCalls) {
  const Valid calls[] = {
      {"sympack", {{exit_cases::kDouble, {3, 3}}}, {6, 1}, ""},
      {"symunpack", {{exit_cases::kDouble, {6, 1}}, {exit_cases::kDouble, {1, 1}, 3.0}}, {3, 3}, ""},
      {"symunpack", {{exit_cases::kDouble, {7, 1}}, {exit_cases::kDouble, {1, 1}, 3.0}}, {3, 3}, messages::kWarning},
      {"summed_area_stack", {{exit_cases::kDouble, {2, 3, 1, 1}}}, {3, 4}, ""},
      {"channel_products", {{exit_cases::kDouble, {2, 2, 2}}}, {2, 2, 3}, ""},
  };
  for (const Valid& v : calls) {
    SCOPED_TRACE(v.plugin);
    const Entry entry = plugin(v.plugin);
    ASSERT_NE(entry, nullptr) << v.plugin << " is not built";
    const Outcome o = run(entry, 1, make_inputs(v.inputs));
    EXPECT_EQ(o.message, "");
    EXPECT_EQ(o.dims, v.dims);
    EXPECT_EQ(o.printed, v.printed);
    EXPECT_EQ(o.created, 1);
  }
}

class MsvcHostExits : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { host().set_memory_limit(0); }
};

TEST_P(MsvcHostExits, ReachTheUserUnchangedAndLeaveTheHeapFlat) {
  const Case& c = GetParam();
  const Entry entry = plugin(c.plugin);
  ASSERT_NE(entry, nullptr) << c.plugin << " is not built";
  const std::vector<Owned> in = make_inputs(c.inputs);
  host().set_memory_limit(c.host_memory);

  exit_cases::expect_flat_heap_over_exits([&] {
    const Outcome o = run(entry, c.nlhs, in);
    if (o.message != c.message || o.created != 0 || !o.printed.empty()) {
      ADD_FAILURE() << "got \"" << o.message << "\", " << o.created << " arrays created";
      return false;
    }
    return true;
  });
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.plugin) + "_" + info.param.kind;
}

INSTANTIATE_TEST_SUITE_P(Table, MsvcHostExits, ::testing::ValuesIn(exit_cases::cases()), case_name);

}  // namespace
