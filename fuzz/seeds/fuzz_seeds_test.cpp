// The fuzzers' shipped seeds (fuzz/corpus/<plug-in>/), decoded and checked as
// the fuzzers do it: every seed's call ends as the plug-in's oracle says, and
// the seeds of each threaded plug-in include a call whose work reaches the
// fan-out's thread path, which a bounded fuzzing run may never find.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/fanout.hpp"
#include "fuzz/calls.hpp"
#include "fuzz/oracles.hpp"
#include "tests/plugin_list.hpp"
#include "tests/support.hpp"

namespace {

struct Seed {
  std::string file;
  std::vector<std::uint8_t> bytes;
};

std::vector<Seed> seeds(const std::string& plugin) {
  const std::filesystem::path dir = std::filesystem::path(MEXPLUGINS_FUZZ_CORPUS) / plugin;
  std::vector<Seed> out;
  if (!std::filesystem::is_directory(dir)) return out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    out.push_back({entry.path().filename().string(),
                   std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})});
  }
  std::sort(out.begin(), out.end(), [](const Seed& a, const Seed& b) { return a.file < b.file; });
  return out;
}

// A seed's call, decoded and prepared as the fuzzer prepares it.
struct Decoded {
  fuzz::Call call;
  fuzz::Expected want;
};

Decoded decoded(const fuzz::Oracle& oracle, const Seed& s) {
  Decoded d{fuzz::decode(s.bytes.data(), s.bytes.size()), {}};
  if (oracle.one_nan) fuzz::give_one_nan(d.call);
  d.want = oracle.expect(d.call.nlhs, d.call.inputs, fuzz::kHostMemory);
  return d;
}

class FuzzSeeds : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    oracle_ = fuzz::oracle_for(GetParam());
    ASSERT_NE(oracle_, nullptr) << "no oracle for " << GetParam() << ": add one to fuzz/oracles.cpp";
    seeds_ = seeds(GetParam());
    ASSERT_FALSE(seeds_.empty()) << "no seeds for " << GetParam() << ": add some to fuzz/corpus/" << GetParam() << "/";
  }

  const fuzz::Oracle* oracle_ = nullptr;
  std::vector<Seed> seeds_;
};

TEST_P(FuzzSeeds, EachEndsAsItsOracleSays) {
  standin::set_memory_limit(fuzz::kHostMemory);
  for (const Seed& s : seeds_) {
    SCOPED_TRACE(s.file);
    const Decoded d = decoded(*oracle_, s);
    const standin::CallResult got = testing_support::call(GetParam(), d.call.inputs, d.call.nlhs);
    EXPECT_EQ(fuzz::departure(d.want, d.call.nlhs, got).value_or(""), "") << fuzz::describe(d.call);
  }
  standin::set_memory_limit(0);
}

INSTANTIATE_TEST_SUITE_P(Plugins, FuzzSeeds, ::testing::ValuesIn(testing_support::listed_plugins()),
                         [](const auto& param_info) { return param_info.param; });

class ThreadedFuzzSeeds : public FuzzSeeds {};

// The fan-out's work is the elements a call reads plus those it writes.
TEST_P(ThreadedFuzzSeeds, OneReachesTheThreadPath) {
  std::int64_t most = 0;
  for (const Seed& s : seeds_) {
    const Decoded d = decoded(*oracle_, s);
    if (d.want.error) continue;
    // A served output has elements below 2^31 once none of its dimensions is 0.
    const std::vector<int>& out = d.want.dims;
    std::int64_t cells = std::find(out.begin(), out.end(), 0) == out.end() ? 1 : 0;
    for (int n : out) cells *= n;
    for (const mxArray_tag* in : d.call.inputs) cells += standin::numel(in);
    most = std::max(most, cells);
  }
  EXPECT_GE(most, frame::kInlineCells) << "no seed in fuzz/corpus/" << GetParam() << "/ is large enough for threads";
}

INSTANTIATE_TEST_SUITE_P(Plugins, ThreadedFuzzSeeds, ::testing::ValuesIn(testing_support::threaded_plugins()),
                         [](const auto& param_info) { return param_info.param; });

}  // namespace
