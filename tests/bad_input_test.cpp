// Every input the plug-ins refuse or warn about, one row per case, grouped as
// the README's table of bad inputs: each row checks the exact message through
// the stand-in host and that no output was created before it. Rows of a
// plug-in that is not built here are skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "tests/messages.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;
using Inputs = std::vector<standin::Array>;

using namespace messages;

struct Row {
  std::string plugin;
  std::string group;  // the README row it belongs to
  int nlhs;
  std::function<Inputs()> inputs;
  const char* error;    // null: the call succeeds
  const char* printed;  // what it prints
  std::size_t host_memory = 0;  // a host short of memory, for this call only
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
template <class T>
standin::Array scalar(T v) {
  return standin::scalar<T>(v);
}

standin::Array sparse(standin::Array a) {
  standin::mark_sparse(a.get());
  return a;
}

constexpr int kLogical = 3, kChar = 4, kStruct = 2, kCell = 1;
constexpr int kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<Row> rows() {
  std::vector<Row> t;
  auto error = [&](const char* plugin, const char* group, int nlhs, std::function<Inputs()> in, const char* m) {
    t.push_back({plugin, group, nlhs, std::move(in), m, ""});
  };

  // Shared by all four: counts and classes.
  for (const char* p : {"sympack", "summed_area_stack", "channel_products"}) {
    error(p, "input_count", 1, [] { return args(); }, kOneInput);
    error(p, "input_count", 1, [] { return args(dbl({2, 2}), dbl({2, 2})); }, kOneInput);
    error(p, "input_count", 3, [] { return args(); }, kOneInput);  // before the output count
    error(p, "output_count", 2, [] { return args(dbl({2, 2})); }, kTooMany);
    for (int cls : std::initializer_list<int>{standin::kInt8, standin::kUint8, kLogical, kChar, kCell, kStruct, 0, 16, -1})
      error(p, "class", 1, [cls] { return args(zeros(cls, {2, 2})); }, kClass);
    error(p, "class", 1, [] { return args(sparse(dbl({2, 2}))); }, kClass);
  }
  error("symunpack", "input_count", 1, [] { return args(); }, kTwoInputs);
  error("symunpack", "input_count", 1, [] { return args(dbl({3, 1})); }, kTwoInputs);
  error("symunpack", "input_count", 1, [] { return args(dbl({3, 1}), scalar(2.0), scalar(2.0)); }, kTwoInputs);
  error("symunpack", "input_count", 3, [] { return args(dbl({3, 1})); }, kTwoInputs);
  error("symunpack", "output_count", 3, [] { return args(dbl({3, 1}), scalar(2.0)); }, kTooMany);
  for (int cls : std::initializer_list<int>{standin::kInt8, standin::kUint8, kLogical, kChar, 0, 16, 99})
    error("symunpack", "class", 1, [cls] { return args(zeros(cls, {3, 1}), scalar(2.0)); }, kClass);
  error("symunpack", "class", 1, [] { return args(sparse(dbl({3, 1})), scalar(2.0)); }, kClass);
  // The threaded plug-ins take double only.
  for (const char* p : {"summed_area_stack", "channel_products"})
    for (int cls : {standin::kSingle, standin::kInt16, standin::kUint32, standin::kInt64, standin::kUint64})
      error(p, "class", 1, [cls] { return args(zeros(cls, {2, 2})); }, kClass);

  // sympack's shapes.
  error("sympack", "more_rows", 1, [] { return args(dbl({3, 2})); }, kMoreRows);
  error("sympack", "more_rows", 1, [] { return args(dbl({2, 1})); }, kMoreRows);
  error("sympack", "more_rows", 1, [] { return args(zeros(standin::kUint64, {5, 4})); }, kMoreRows);
  error("sympack", "too_large", 1, [] { return args(dbl({1, 50000})); }, kTooLarge);
  error("sympack", "too_large", 1, [] { return args(dbl({0, 46341})); }, kTooLarge);
  error("sympack", "too_large", 1, [] { return args(dbl({0, kIntMax})); }, kTooLarge);
  error("sympack", "too_large", 1, [] { return args(dbl({0, 65536, 65536})); }, kTooLarge);  // N past 32 bits

  // symunpack's order and vector.
  auto six = [] { return dbl({6, 1}); };
  error("symunpack", "order_not_scalar", 1, [&] { return args(six(), dbl({0, 0})); }, kOrderNotScalar);
  error("symunpack", "order_not_scalar", 1, [&] { return args(six(), zeros(standin::kInt8, {1, 0})); }, kOrderNotScalar);
  for (int cls : {kLogical, kChar, kCell, 0, 16})
    error("symunpack", "order_not_scalar", 1, [=] { return args(six(), zeros(cls, {1, 1})); }, kOrderNotScalar);
  error("symunpack", "order_negative", 1, [&] { return args(six(), scalar(-1.0)); }, kOrderNegative);
  error("symunpack", "order_negative", 1, [&] { return args(six(), scalar(kNaN)); }, kOrderNegative);
  error("symunpack", "order_negative", 1, [&] { return args(six(), scalar(kInf)); }, kOrderNegative);
  error("symunpack", "order_negative", 1, [&] { return args(six(), scalar(-std::numeric_limits<float>::infinity())); },
        kOrderNegative);
  error("symunpack", "order_negative", 1, [&] { return args(six(), scalar(3e10)); }, kOrderNegative);
  error("symunpack", "order_negative", 1, [&] { return args(six(), scalar<std::int8_t>(-3)); }, kOrderNegative);
  error("symunpack", "order_negative", 1, [&] { return args(six(), scalar<std::uint32_t>(2147483648u)); },
        kOrderNegative);
  error("symunpack", "order_negative", 1, [&] { return args(six(), scalar<std::int64_t>(0xFFFFFFFF)); },
        kOrderNegative);
  error("symunpack", "order_too_large", 1, [&] { return args(six(), scalar(46341.0)); }, kTooLarge);
  error("symunpack", "order_too_large", 1, [&] { return args(six(), scalar<std::uint16_t>(65535)); }, kTooLarge);
  error("symunpack", "order_too_large", 1, [&] { return args(six(), scalar<std::int32_t>(kIntMax)); }, kTooLarge);
  error("symunpack", "too_short", 1, [&] { return args(six(), scalar(4.0)); }, kTooShort);
  error("symunpack", "too_short", 1, [] { return args(dbl({0, 0}), scalar(1.0)); }, kTooShort);
  error("symunpack", "too_short", 1, [] { return args(dbl({2, 0, 3}), scalar(1.0)); }, kTooShort);
  error("symunpack", "too_short", 1, [] { return args(zeros(standin::kInt16, {1, 2}), scalar<std::int16_t>(2)); },
        kTooShort);
  auto warn = [&](std::vector<int> dims, double n) {
    t.push_back({"symunpack", "length_warning", 1, [=] { return args(dbl(dims), scalar(n)); }, nullptr, kWarning});
  };
  warn({7, 1}, 3);
  warn({1, 7}, 3);
  warn({1, 1}, 0);
  warn({4, 1}, 2.5);

  // The threaded plug-ins' shapes.
  for (const char* p : {"summed_area_stack", "channel_products"}) {
    error(p, "dimensions", 1, [] { return args(dbl({})); }, kDimensions);
    error(p, "dimensions", 1, [] { return args(dbl({5})); }, kDimensions);
    error(p, "dimensions", 1, [] { return args(dbl({0})); }, kDimensions);
  }
  error("summed_area_stack", "too_large", 1, [] { return args(dbl({65535, 0, 32769})); }, kTooLarge);
  error("summed_area_stack", "too_large", 1, [] { return args(dbl({kIntMax, 0})); }, kTooLarge);
  error("summed_area_stack", "too_large", 1, [] { return args(dbl({0, kIntMax})); }, kTooLarge);
  error("summed_area_stack", "too_large", 1, [] { return args(dbl({0, 65535, 1, 32769})); }, kTooLarge);
  error("channel_products", "too_large", 1, [] { return args(dbl({1, 1, 65536})); }, kTooLarge);
  error("channel_products", "too_large", 1, [] { return args(dbl({0, 0, 65536})); }, kTooLarge);
  error("channel_products", "too_large", 1, [] { return args(dbl({3, 1, 46340})); }, kTooLarge);
  error("channel_products", "too_large", 1, [] { return args(dbl({1, 1, 46340, 3})); }, kTooLarge);

  // A host that cannot hold the output ends the call with its own message.
  auto no_memory = [&](const char* plugin, std::function<Inputs()> in) {
    t.push_back({plugin, "host_out_of_memory", 1, std::move(in), kHostOutOfMemory, "", std::size_t{1} << 20});
  };
  no_memory("sympack", [] { return args(dbl({0, 46340})); });
  no_memory("symunpack", [] { return args(dbl({80200, 1}), scalar(400.0)); });
  no_memory("summed_area_stack", [] { return args(dbl({0, 1000, 1000})); });
  no_memory("channel_products", [] { return args(dbl({400, 400})); });
  return t;
}

class BadInput : public ::testing::TestWithParam<Row> {};

TEST_P(BadInput, GetsItsMessageAndNoOutput) {
  const Row& row = GetParam();
  if (!std::filesystem::exists(plugin_path(row.plugin))) GTEST_SKIP() << row.plugin << " is not built";
  const Inputs in = row.inputs();
  std::vector<const mxArray_tag*> raw;
  for (const standin::Array& a : in) raw.push_back(a.get());
  standin::set_memory_limit(row.host_memory);
  const standin::CallResult r = plugin(row.plugin).call(row.nlhs, raw);
  standin::set_memory_limit(0);
  EXPECT_EQ(r.printed, row.printed);
  if (row.error != nullptr) {
    EXPECT_EQ(error_of(r), row.error);
    EXPECT_EQ(r.arrays_created, 0);
  } else {
    EXPECT_FALSE(r.error) << *r.error;
    EXPECT_NE(r.out(), nullptr);
  }
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  return info.param.plugin + "_" + info.param.group + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(rows()), row_name);

}  // namespace
