// symunpack through the stand-in host.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/messages.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;
using messages::kWarning;

standin::CallResult unpack(const mxArray_tag* v, const mxArray_tag* n, int nlhs = 1) {
  return call("symunpack", {v, n}, nlhs);
}

const std::vector<double> kPacked = {10, 11, 12, 13, 14, 15};
const std::vector<double> kMatrix = {10, 11, 12, 11, 13, 14, 12, 14, 15};

TEST(Symunpack, RebuildsTheMatrixFromAnyShapeInLinearOrder) {
  for (const std::vector<int>& dims : {std::vector<int>{6, 1}, {1, 6}, {2, 3}, {3, 2}}) {
    SCOPED_TRACE(::testing::PrintToString(dims));
    standin::Array v = standin::make<double>(dims, kPacked);
    standin::Array n = standin::scalar(3.0);
    standin::CallResult r = unpack(v.get(), n.get());
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(standin::dims_of(r.out()), (std::vector<int>{3, 3}));
    EXPECT_EQ(standin::values<double>(r.out()), kMatrix);
    EXPECT_EQ(r.printed, "");
  }
}

TEST(Symunpack, WarnsOnceForRowsAndColumnsOfTheWrongLength) {
  struct Case {
    std::vector<int> dims;
    double order;
    bool warn;
  };
  const Case cases[] = {
      {{7, 1}, 3, true},  {{1, 7}, 3, true},  {{1, 1}, 1, false}, {{1, 1}, 0, true},
      {{3, 1}, 0, true},  {{0, 0}, 0, false}, {{0, 1}, 0, false}, {{1, 0}, 0, false},
      {{2, 4}, 3, false}, {{1, 1, 5}, 1, false}, {{1, 2, 3}, 3, true},
      // Fewer than two dimensions, which only a stand-in host reports: the
      // missing ones are singletons.
      {{7}, 3, true},     {{6}, 3, false},    {{}, 1, false},     {{}, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.dims) + " n=" + std::to_string(k.order));
    std::vector<double> data(static_cast<std::size_t>(standin::numel(standin::make_array(standin::kDouble, k.dims).get())));
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<double>(i + 1);
    standin::Array v = standin::make<double>(k.dims, data);
    standin::Array n = standin::scalar(k.order);
    standin::CallResult r = unpack(v.get(), n.get());
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.printed, k.warn ? kWarning : "");
    const int order = static_cast<int>(k.order);
    EXPECT_EQ(standin::dims_of(r.out()), (std::vector<int>{order, order}));
  }
}

TEST(Symunpack, ReadsTheOrderInItsOwnClass) {
  standin::Array v16 = standin::make<std::int16_t>({6, 1}, {1, 2, 3, 4, 5, 6});
  std::vector<standin::Array> orders;
  orders.push_back(standin::scalar(3.0));
  orders.push_back(standin::scalar(3.9f));
  orders.push_back(standin::scalar<std::int8_t>(3));
  orders.push_back(standin::scalar<std::uint8_t>(3));
  orders.push_back(standin::scalar<std::uint16_t>(3));
  orders.push_back(standin::scalar<std::int64_t>((std::int64_t{1} << 32) + 3));
  orders.push_back(standin::scalar<std::uint64_t>((std::uint64_t{7} << 32) + 3));
  orders.push_back(standin::make<double>({1, 2}, {3, 99}));  // the first element counts
  for (const standin::Array& n : orders) {
    SCOPED_TRACE(standin::class_of(n.get()));
    standin::CallResult r = unpack(v16.get(), n.get());
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(standin::class_of(r.out()), standin::kInt16);
    EXPECT_EQ(standin::values<std::int16_t>(r.out()), (std::vector<std::int16_t>{1, 2, 3, 2, 4, 5, 3, 5, 6}));
  }
}

TEST(Symunpack, TruncatesFloatingOrders) {
  standin::Array v = standin::make<double>({6, 1}, kPacked);
  standin::Array n = standin::scalar(2.9);
  standin::CallResult r = unpack(v.get(), n.get());
  EXPECT_EQ(standin::values<double>(r.out()), (std::vector<double>{10, 11, 11, 12}));
  EXPECT_EQ(r.printed, kWarning);  // three of six used
  standin::Array half = standin::scalar(-0.5);
  r = unpack(v.get(), half.get());
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(standin::dims_of(r.out()), (std::vector<int>{0, 0}));
}

TEST(Symunpack, CopiesValuesBitForBit) {
  const std::vector<std::uint64_t> bits = {0x7FF4000000000001, 0x8000000000000000, 0xFFF8000000000abc};
  std::vector<double> packed;
  for (std::uint64_t b : bits) packed.push_back(bits_to_double(b));
  standin::Array v = standin::make<double>({3, 1}, packed);
  standin::Array n = standin::scalar(2.0);
  standin::CallResult r = unpack(v.get(), n.get());
  const std::vector<double> out = standin::values<double>(r.out());
  const std::uint64_t expected[] = {bits[0], bits[1], bits[1], bits[2]};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(double_bits(out[i]), expected[i]) << i;
}

TEST(Symunpack, SetsOnlyTheFirstOfTwoOutputs) {
  standin::Array v = standin::make<double>({6, 1}, kPacked);
  standin::Array n = standin::scalar(3.0);
  standin::CallResult r = unpack(v.get(), n.get(), 2);
  ASSERT_EQ(r.outputs.size(), 2u);
  EXPECT_NE(r.outputs[0], nullptr);
  EXPECT_EQ(r.outputs[1], nullptr);
}

}  // namespace
