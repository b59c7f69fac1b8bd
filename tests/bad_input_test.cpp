// Every input the plug-ins refuse or warn about, one row per case, grouped as
// the table of bad inputs in doc/errors.md: each row checks the exact
// message through the stand-in host and that no output was created before
// it. A few rows are the served inputs right beside a refusal (the classes
// each plug-in takes, the largest sizes that still fit). Every plug-in
// plugins.txt lists must have rows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/messages.hpp"
#include "tests/plugin_list.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;
using Inputs = std::vector<standin::Array>;

using namespace messages;

struct Row {
  std::string plugin;
  std::string group;  // the row of doc/errors.md it belongs to
  std::vector<int> nlhs;  // one call with each output count
  std::function<Inputs()> inputs;
  const char* error;    // null: the call is served
  const char* printed;  // what it prints
  std::size_t host_memory = 0;  // a host short of memory, for this call only
  // What a served call's output must be, where the row says.
  std::optional<int> out_class = std::nullopt;
  std::optional<std::vector<int>> out_dims = std::nullopt;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.plugin << " " << r.group; }

Inputs args() { return {}; }
template <class... A>
Inputs args(standin::Array first, A... rest) {
  Inputs v;
  v.push_back(std::move(first));
  (v.push_back(std::move(rest)), ...);
  return v;
}

standin::Array zeros(int cls, std::vector<int> dims) { return standin::make_array(cls, dims); }
standin::Array dbl(std::vector<int> dims) { return zeros(standin::kDouble, std::move(dims)); }
standin::Array single(std::vector<int> dims) { return zeros(standin::kSingle, std::move(dims)); }
template <class T>
standin::Array scalar(T v) {
  return standin::scalar<T>(v);
}

// Sparse arrays' data blocks hold only the nonzeros: read as dense they
// would be read past their end.
standin::Array sparse(standin::Array a) {
  standin::mark_sparse(a.get());
  return a;
}

// Inputs the plug-in serves, the first of class `cls`.
Inputs served_inputs(const std::string& plugin, int cls) {
  if (plugin == "sympack") return args(zeros(cls, {2, 2}));
  if (plugin == "symunpack") return args(zeros(cls, {3, 1}), scalar(2.0));
  return args(zeros(cls, {2, 3, 2}));
}

// Every class identifier the host has, and two it has not.
const std::vector<int> kEveryClass = {
    standin::kUnknown, standin::kCell,   standin::kStruct, standin::kLogical,  standin::kChar,
    standin::kVoid,    standin::kDouble, standin::kSingle, standin::kInt8,     standin::kUint8,
    standin::kInt16,   standin::kUint16, standin::kInt32,  standin::kUint32,   standin::kInt64,
    standin::kUint64,  standin::kFunction, standin::kOpaque, 99, -1};
const std::vector<int> kMatrixClasses = {standin::kDouble, standin::kSingle, standin::kInt16, standin::kUint16,
                                         standin::kInt32,  standin::kUint32, standin::kInt64, standin::kUint64};

constexpr int kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<Row> rows() {
  std::vector<Row> t;
  auto error = [&](const char* plugin, const char* group, std::vector<int> nlhs, std::function<Inputs()> in,
                   const char* m) { t.push_back({plugin, group, std::move(nlhs), std::move(in), m, ""}); };
  auto served = [&](const char* plugin, const char* group, std::function<Inputs()> in, std::optional<int> cls,
                    std::optional<std::vector<int>> dims) {
    t.push_back({plugin, group, {1}, std::move(in), nullptr, "", 0, cls, std::move(dims)});
  };
  const char* const one_input[] = {"sympack", "summed_area_stack", "channel_products"};
  const char* const threaded[] = {"summed_area_stack", "channel_products"};

  // Counts: the input count is checked first, whatever the output count.
  for (const char* p : one_input) {
    error(p, "input_count", {1, 2, 3}, [] { return args(); }, kOneInput);
    error(p, "input_count", {1, 2}, [] { return args(dbl({2, 2}), dbl({2, 2})); }, kOneInput);
    error(p, "output_count", {2, 3}, [] { return args(dbl({2, 2})); }, kTooMany);
  }
  error("symunpack", "input_count", {1, 3}, [] { return args(); }, kTwoInputs);
  error("symunpack", "input_count", {1, 3}, [] { return args(dbl({3, 1})); }, kTwoInputs);
  error("symunpack", "input_count", {1, 3}, [] { return args(dbl({3, 1}), scalar(2.0), scalar(2.0)); }, kTwoInputs);
  error("symunpack", "output_count", {3, 4}, [] { return args(dbl({3, 1}), scalar(2.0)); }, kTooMany);

  // Classes: every identifier, on inputs the plug-in serves otherwise.
  for (const char* p : {"sympack", "symunpack", "summed_area_stack", "channel_products"}) {
    const bool matrix = std::string(p) == "sympack" || std::string(p) == "symunpack";
    for (int cls : kEveryClass) {
      const bool takes = matrix ? std::find(kMatrixClasses.begin(), kMatrixClasses.end(), cls) != kMatrixClasses.end()
                                : cls == standin::kDouble;
      auto in = [p = std::string(p), cls] { return served_inputs(p, cls); };
      if (takes)
        served(p, "class_taken", in, cls, std::nullopt);
      else
        error(p, "class", {1}, in, kClass);
    }
    error(p, "class", {1}, [p = std::string(p)] {
      Inputs in = served_inputs(p, standin::kDouble);
      in[0] = sparse(std::move(in[0]));
      return in;
    }, kClass);
  }

  // The threaded plug-ins' checks in their order: counts, class, dimensions.
  for (const char* p : threaded) {
    error(p, "input_count", {1, 2}, [] { return args(single({4}), single({4})); }, kOneInput);
    error(p, "output_count", {2}, [] { return args(single({4})); }, kTooMany);
    error(p, "output_count", {2}, [] { return args(dbl({4})); }, kTooMany);
    error(p, "class", {1}, [] { return args(single({4})); }, kClass);
    error(p, "class", {0}, [] { return args(single({2, 2, 2})); }, kClass);
    error(p, "dimensions", {0, 1}, [] { return args(dbl({})); }, kDimensions);
    error(p, "dimensions", {1}, [] { return args(dbl({4})); }, kDimensions);
    error(p, "dimensions", {1}, [] { return args(dbl({0})); }, kDimensions);
  }

  // sympack's shapes.
  error("sympack", "more_rows", {1}, [] { return args(dbl({3, 2})); }, kMoreRows);
  error("sympack", "more_rows", {1}, [] { return args(dbl({2, 1})); }, kMoreRows);
  error("sympack", "more_rows", {1}, [] { return args(zeros(standin::kUint64, {5, 4})); }, kMoreRows);
  error("sympack", "too_large", {1}, [] { return args(dbl({1, 50000})); }, kTooLarge);
  error("sympack", "too_large", {1}, [] { return args(dbl({0, 46341})); }, kTooLarge);  // 46341 * 46342 > 2^31 - 1
  error("sympack", "too_large", {1}, [] { return args(dbl({0, kIntMax})); }, kTooLarge);
  error("sympack", "too_large", {1}, [] { return args(dbl({0, 65536, 65536})); }, kTooLarge);  // N past 32 bits

  // symunpack's order and vector.
  auto six = [] { return dbl({6, 1}); };
  auto order = [&](const char* group, std::function<standin::Array()> n, const char* m) {
    error("symunpack", group, {1}, [=] { return args(six(), n()); }, m);
  };
  order("order_not_scalar", [] { return dbl({0, 0}); }, kOrderNotScalar);
  order("order_not_scalar", [] { return zeros(standin::kInt8, {1, 0}); }, kOrderNotScalar);
  for (int cls : {standin::kLogical, standin::kChar, standin::kCell, standin::kUnknown, standin::kFunction})
    order("order_not_scalar", [=] { return zeros(cls, {1, 1}); }, kOrderNotScalar);
  order("order_not_scalar", [] { return sparse(scalar(3.0)); }, kOrderNotScalar);
  order("order_negative", [] { return scalar(-1.0); }, kOrderNegative);
  order("order_negative", [] { return scalar(kNaN); }, kOrderNegative);
  order("order_negative", [] { return scalar(kInf); }, kOrderNegative);
  order("order_negative", [] { return scalar(-std::numeric_limits<float>::infinity()); }, kOrderNegative);
  order("order_negative", [] { return scalar(3e10); }, kOrderNegative);
  order("order_negative", [] { return scalar<std::int8_t>(-3); }, kOrderNegative);
  order("order_negative", [] { return scalar<std::uint32_t>(2147483648u); }, kOrderNegative);
  order("order_negative", [] { return scalar<std::int64_t>(0xFFFFFFFF); }, kOrderNegative);
  order("order_too_large", [] { return scalar(46341.0); }, kTooLarge);
  order("order_too_large", [] { return scalar<std::uint16_t>(65535); }, kTooLarge);
  order("order_too_large", [] { return scalar<std::int32_t>(kIntMax); }, kTooLarge);
  order("too_short", [] { return scalar(4.0); }, kTooShort);
  error("symunpack", "too_short", {1}, [] { return args(dbl({0, 0}), scalar(1.0)); }, kTooShort);
  error("symunpack", "too_short", {1}, [] { return args(dbl({2, 0, 3}), scalar(1.0)); }, kTooShort);
  error("symunpack", "too_short", {1}, [] { return args(zeros(standin::kInt16, {1, 2}), scalar<std::int16_t>(2)); },
        kTooShort);
  auto warn = [&](std::vector<int> dims, double n) {
    t.push_back({"symunpack", "length_warning", {1}, [=] { return args(dbl(dims), scalar(n)); }, nullptr, kWarning});
  };
  warn({7, 1}, 3);
  warn({1, 7}, 3);
  warn({1, 1}, 0);
  warn({4, 1}, 2.5);

  // Outputs beyond 32 bits; none of these inputs holds an element.
  auto too_large = [&](const char* plugin, std::vector<int> dims) {
    error(plugin, "too_large", {1}, [=] { return args(dbl(dims)); }, kTooLarge);
  };
  too_large("summed_area_stack", {65535, 0, 32769});  // 65536 * 1 * 32769 elements
  too_large("summed_area_stack", {0, 46340, 46341});  // 1 * 46341 * 46341
  too_large("summed_area_stack", {kIntMax, 0});       // a first dimension of 2^31
  too_large("summed_area_stack", {0, kIntMax});       // a second one
  too_large("summed_area_stack", {0, kIntMax, 0});    // even with no planes
  too_large("summed_area_stack", {0, 65535, 1, 32769});
  too_large("summed_area_stack", {0, 0, 65536, 65536});  // 2^32 planes, zero if counted in 32 bits
  too_large("summed_area_stack", {1, 0, 2, 65536, 16384});
  // No planes, so no elements, whatever the size of each table.
  served("summed_area_stack", "too_large", [] { return args(dbl({65535, 65535, 0})); }, standin::kDouble,
         std::vector<int>{65536, 65536, 0});
  too_large("channel_products", {1, 1, 65536});
  too_large("channel_products", {0, 0, 65536});
  too_large("channel_products", {0, 1, 46341});  // 46341 * 46342 > 2^31 - 1, even with no pixels
  too_large("channel_products", {3, 1, 46340});
  too_large("channel_products", {1, 1, 46340, 3});
  too_large("channel_products", {11, 1, 20000});     // 11 * 200010000 output elements
  too_large("channel_products", {1, 1, 2000, 1100});  // 2001000 * 1100
  // 46340 * 46341 fits; the output is empty.
  served("channel_products", "too_large", [] { return args(dbl({0, 1, 46340})); }, standin::kDouble,
         std::vector<int>{0, 1, 1073720970});

  // The output's dimensions go to the host in a fixed-size plan: 64 at most.
  for (const auto& [p, out] : {std::pair{"summed_area_stack", std::vector<int>{2, 2}},
                                std::pair{"channel_products", std::vector<int>{1, 1}}}) {
    too_large(p, std::vector<int>(65, 1));
    served(p, "too_large", [] { return args(dbl(std::vector<int>(64, 1))); }, standin::kDouble, out);
  }

  // A host that cannot hold the output ends the call with its own message.
  auto no_memory = [&](const char* plugin, std::function<Inputs()> in) {
    t.push_back({plugin, "host_out_of_memory", {1}, std::move(in), kHostOutOfMemory, "", std::size_t{1} << 20});
  };
  no_memory("sympack", [] { return args(dbl({0, 46340})); });
  no_memory("symunpack", [] { return args(dbl({80200, 1}), scalar(400.0)); });
  no_memory("summed_area_stack", [] { return args(dbl({0, 1000, 1000})); });
  no_memory("channel_products", [] { return args(dbl({400, 400})); });
  return t;
}

class BadInput : public ::testing::TestWithParam<Row> {};

TEST_P(BadInput, EndsAsDocumented) {
  const Row& row = GetParam();
  ASSERT_TRUE(std::filesystem::exists(plugin_path(row.plugin))) << plugin_path(row.plugin) << " is not built";
  const Inputs in = row.inputs();
  const std::vector<const mxArray_tag*> raw = pointers(in);
  for (int nlhs : row.nlhs) {
    SCOPED_TRACE("nlhs " + std::to_string(nlhs));
    standin::set_memory_limit(row.host_memory);
    const standin::CallResult r = plugin(row.plugin).call(nlhs, raw);
    standin::set_memory_limit(0);
    EXPECT_EQ(r.printed, row.printed);
    if (row.error != nullptr) {
      EXPECT_EQ(error_of(r), row.error);
      EXPECT_EQ(r.arrays_created, 0);
    } else {
      ASSERT_FALSE(r.error) << *r.error;
      ASSERT_NE(r.out(), nullptr);
      if (row.out_class) {
        EXPECT_EQ(standin::class_of(r.out()), *row.out_class);
      }
      if (row.out_dims) {
        EXPECT_EQ(standin::dims_of(r.out()), *row.out_dims);
      }
    }
  }
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  return info.param.plugin + "_" + info.param.group + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(rows()), row_name);

TEST(BadInputTable, HasRowsForEveryListedPlugin) {
  expect_rows_for_every_plugin(rows(), [](const Row& r) { return r.plugin; }, "tests/bad_input_test.cpp");
}

}  // namespace
