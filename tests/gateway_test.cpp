// What every plug-in's gateway shares: counts, classes, the output slot and
// the version export.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support.hpp"

namespace {

using namespace testing_support;

struct GatewayCase {
  const char* name;
  int inputs;
  const char* input_message;
  int max_outputs;
  std::vector<int> accepted;
  // Valid inputs whose first one has class `cls`.
  std::function<std::vector<standin::Array>(int cls)> valid_inputs;
};

void PrintTo(const GatewayCase& g, std::ostream* os) { *os << g.name; }

std::vector<standin::Array> one(standin::Array a) {
  std::vector<standin::Array> v;
  v.push_back(std::move(a));
  return v;
}

std::vector<GatewayCase> gateway_cases() {
  const std::vector<int> matrix = {6, 7, 10, 11, 12, 13, 14, 15};
  std::vector<GatewayCase> cases;
  cases.push_back({"sympack", 1, "Exactly one input arguments required.", 1, matrix,
                   [](int cls) { return one(standin::make_array(cls, {2, 2})); }});
  cases.push_back({"symunpack", 2, "Exactly two input arguments required.", 2, matrix, [](int cls) {
                     std::vector<standin::Array> v;
                     v.push_back(standin::make_array(cls, {3, 1}));
                     v.push_back(standin::scalar(2.0));
                     return v;
                   }});
  cases.push_back({"summed_area_stack", 1, "Exactly one input arguments required.", 1, {6},
                   [](int cls) { return one(standin::make_array(cls, {2, 3, 2})); }});
  cases.push_back({"channel_products", 1, "Exactly one input arguments required.", 1, {6},
                   [](int cls) { return one(standin::make_array(cls, {2, 3, 2})); }});
  return cases;
}

std::vector<const mxArray_tag*> raw(const std::vector<standin::Array>& v) {
  std::vector<const mxArray_tag*> r;
  for (const auto& a : v) r.push_back(a.get());
  return r;
}

class Gateway : public ::testing::TestWithParam<GatewayCase> {};

TEST_P(Gateway, InputCountIsTestedFirst) {
  const GatewayCase& g = GetParam();
  std::vector<standin::Array> valid = g.valid_inputs(6);
  std::vector<const mxArray_tag*> in = raw(valid);
  std::vector<const mxArray_tag*> more = in;
  more.push_back(in[0]);
  std::vector<const mxArray_tag*> fewer(in.begin(), in.end() - 1);
  for (const auto& args : {std::vector<const mxArray_tag*>{}, fewer, more}) {
    if (static_cast<int>(args.size()) == g.inputs) continue;
    for (int nlhs : {1, g.max_outputs + 1}) {  // a wrong output count too: input message wins
      standin::CallResult r = plugin(g.name).call(nlhs, args);
      EXPECT_EQ(error_of(r), g.input_message) << args.size() << " inputs";
      EXPECT_EQ(r.arrays_created, 0);
    }
  }
}

TEST_P(Gateway, OutputLimitAndNoOutputRequested) {
  const GatewayCase& g = GetParam();
  std::vector<standin::Array> valid = g.valid_inputs(6);
  standin::CallResult over = plugin(g.name).call(g.max_outputs + 1, raw(valid));
  EXPECT_EQ(error_of(over), "Too many output arguments.");
  EXPECT_EQ(over.arrays_created, 0);
  for (int nlhs = 0; nlhs <= g.max_outputs; ++nlhs) {
    standin::CallResult r = plugin(g.name).call(nlhs, raw(valid));
    EXPECT_FALSE(r.error) << *r.error;
    ASSERT_NE(r.out(), nullptr) << "nlhs " << nlhs;
    for (std::size_t slot = 1; slot < r.outputs.size(); ++slot) EXPECT_EQ(r.outputs[slot], nullptr);
  }
}

TEST_P(Gateway, RefusesEveryOtherClass) {
  const GatewayCase& g = GetParam();
  for (int cls : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 99, -1}) {
    std::vector<standin::Array> in = g.valid_inputs(cls);
    standin::CallResult r = plugin(g.name).call(1, raw(in));
    const bool accepted = std::find(g.accepted.begin(), g.accepted.end(), cls) != g.accepted.end();
    if (accepted) {
      EXPECT_FALSE(r.error) << "class " << cls << ": " << *r.error;
      ASSERT_NE(r.out(), nullptr);
      EXPECT_EQ(standin::class_of(r.out()), cls);
    } else {
      EXPECT_EQ(error_of(r), "sorry class not supported!") << "class " << cls;
      EXPECT_EQ(r.arrays_created, 0);
    }
  }
}

TEST_P(Gateway, RefusesSparseArrays) {
  // Their data block holds only the nonzeros: read as dense it would be
  // read past its end.
  std::vector<standin::Array> in = GetParam().valid_inputs(6);
  standin::mark_sparse(in[0].get());
  standin::CallResult r = plugin(GetParam().name).call(1, raw(in));
  EXPECT_EQ(error_of(r), "sorry class not supported!");
  EXPECT_EQ(r.arrays_created, 0);
}

TEST_P(Gateway, ReportsTheHostReleaseItIsBuiltFor) {
  const auto [release, api] = plugin(GetParam().name).api_version();
#if defined(_WIN32)
  EXPECT_EQ(release, 131482u);
#else
  EXPECT_EQ(release, 131467u);
#endif
  EXPECT_EQ(api, 0x07000000u);
}

INSTANTIATE_TEST_SUITE_P(Plugins, Gateway, ::testing::ValuesIn(gateway_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
