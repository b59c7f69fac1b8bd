// Repeated use in one host process, as a user's session calls a plug-in all
// day: thousands of mixed valid and invalid calls must leave memory, threads
// and open files where they were, and give the same bits every time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif
#include "tests/heap.hpp"
#include "tests/plugin_list.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;

// Under sanitizers the resident size says as little as the heap.
constexpr int kRounds = kSanitized ? 60 : 600;
constexpr int kWarmUp = 20;

#if defined(__linux__)
struct Call {
  std::string plugin;
  int nlhs;
  std::vector<standin::Array> inputs;
};

void add(std::vector<Call>& calls, const std::string& plugin, int nlhs, standin::Array a,
         std::optional<standin::Array> b = std::nullopt) {
  Call c{plugin, nlhs, {}};
  c.inputs.push_back(std::move(a));
  if (b) c.inputs.push_back(std::move(*b));
  calls.push_back(std::move(c));
}

// Valid calls of every kind of result, and one of each kind of refusal.
std::vector<Call> mixed_calls() {
  std::vector<Call> c;
  add(c, "sympack", 1, random_array<double>({40, 40}, 1));
  add(c, "sympack", 0, random_array<std::int32_t>({7, 9}, 2));
  add(c, "sympack", 1, random_array<float>({1, 1}, 3));
  add(c, "sympack", 1, random_array<double>({0, 5}, 4));
  add(c, "sympack", 1, random_array<std::int8_t>({2, 2}, 5));
  add(c, "sympack", 1, random_array<double>({3, 2}, 6));
  add(c, "sympack", 2, random_array<double>({2, 2}, 7));
  add(c, "symunpack", 1, random_array<double>({820, 1}, 8), standin::scalar(40.0));
  add(c, "symunpack", 2, random_array<std::uint64_t>({1, 7}, 9), standin::scalar<std::int8_t>(3));  // warns
  add(c, "symunpack", 1, random_array<std::int16_t>({6, 1}, 10), standin::scalar(3.0));  // n = 0, warns
  add(c, "symunpack", 1, random_array<double>({6, 1}, 11), standin::scalar(-1.0));
  add(c, "symunpack", 1, random_array<double>({6, 1}, 12), standin::scalar(4.0));
  add(c, "symunpack", 1, random_array<double>({6, 1}, 13), standin::make_array(standin::kDouble, {0, 0}));
  add(c, "symunpack", 3, random_array<double>({6, 1}, 14), standin::scalar(3.0));
  // Every class the matrix plug-ins take, packed and unpacked.
  std::uint32_t seed = 30;
  for_each_matrix_class([&](auto tag) {
    using T = typename decltype(tag)::type;
    add(c, "sympack", 1, random_array<T>({6, 6}, seed++));
    add(c, "symunpack", 1, random_array<T>({21, 1}, seed++), standin::scalar<T>(6));
  });
  for (const char* p : {"summed_area_stack", "channel_products"}) {
    add(c, p, 1, random_array<double>({30, 20, 5}, 15));
    add(c, p, 0, random_array<double>({17, 1}, 16));
    add(c, p, 1, random_array<double>({0, 3, 2}, 17));
    add(c, p, 1, random_array<double>({3, 4, 2, 2}, 18));
    add(c, p, 1, random_array<float>({4, 4}, 19));
    add(c, p, 1, random_array<double>({5}, 20));
    add(c, p, 2, random_array<double>({4, 4}, 21));
  }
  return c;
}

struct Outcome {
  std::optional<std::string> error;
  std::string printed;
  int cls = 0;
  std::vector<int> dims;
  std::vector<unsigned char> bytes;

  bool operator==(const Outcome& o) const {
    return error == o.error && printed == o.printed && cls == o.cls && dims == o.dims && bytes == o.bytes;
  }
};

Outcome run(const Call& c) {
  const standin::CallResult r = plugin(c.plugin).call(c.nlhs, pointers(c.inputs));
  Outcome o;
  o.error = r.error;
  o.printed = r.printed;
  if (const mxArray_tag* out = r.out()) {
    o.cls = standin::class_of(out);
    o.dims = standin::dims_of(out);
    o.bytes.resize(static_cast<std::size_t>(standin::numel(out)) * standin::element_width(o.cls));
    if (!o.bytes.empty()) std::memcpy(o.bytes.data(), standin::real_data(out), o.bytes.size());
  }
  return o;
}

std::size_t entries(const char* dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

std::int64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// A joined thread leaves the task list a moment after it has ended.
std::size_t settled_thread_count(std::size_t expected) {
  std::size_t n = entries("/proc/self/task");
  for (int i = 0; i < 200 && n > expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    n = entries("/proc/self/task");
  }
  return n;
}

TEST(Soak, HasCallsOfEveryListedPlugin) {
  expect_rows_for_every_plugin(mixed_calls(), [](const Call& c) { return c.plugin; }, "tests/soak_test.cpp");
}

TEST(Soak, ThousandsOfMixedCallsLeaveNothingBehindAndRepeatTheirBits) {
  const std::vector<Call> calls = mixed_calls();
  for (const std::string& p : listed_plugins())
    ASSERT_TRUE(std::filesystem::exists(plugin_path(p))) << plugin_path(p) << " is not built";

  std::vector<Outcome> first;
  for (const Call& c : calls) first.push_back(run(c));
  for (int round = 1; round < kWarmUp; ++round)
    for (const Call& c : calls) run(c);

  // Workers of the last call may still be leaving the task list.
  const std::size_t threads = settled_thread_count(1);
  const std::size_t files = entries("/proc/self/fd");
  const std::int64_t resident = resident_bytes();
  const std::int64_t heap = heap_in_use();

  for (int round = kWarmUp; round < kRounds; ++round) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (!(run(calls[i]) == first[i])) {
        ADD_FAILURE() << calls[i].plugin << " call " << i << " changed in round " << round;
        return;
      }
    }
  }

  EXPECT_LE(settled_thread_count(threads), threads);
  EXPECT_EQ(entries("/proc/self/fd"), files);
  if (!kSanitized) {
    EXPECT_LE(heap_in_use() - heap, 64 << 10) << "heap in use grew";
    EXPECT_LE(resident_bytes() - resident, 4 << 20) << "resident size grew";
  }
  RecordProperty("calls", static_cast<int>(calls.size()) * kRounds);
}
#else
TEST(Soak, ThousandsOfMixedCallsLeaveNothingBehindAndRepeatTheirBits) {
  GTEST_SKIP() << "reads the process's resources from /proc";
}
#endif

}  // namespace
