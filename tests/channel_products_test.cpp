// channel_products through the stand-in host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "channel_products/pair_products.hpp"
#include "tests/channel_products_reference.hpp"
#include "tests/support.hpp"

namespace {

using namespace testing_support;

standin::CallResult products(const mxArray_tag* a, int nlhs = 1) {
  return call("channel_products", {a}, nlhs);
}

// Random data of these dimensions through the plug-in, against the plain loops.
void expect_plain_loops_result(const std::vector<int>& dims, std::uint32_t seed) {
  SCOPED_TRACE(::testing::PrintToString(dims));
  const std::int64_t c = dims.size() > 2 ? dims[2] : 1;
  const std::vector<double> in = random_doubles(static_cast<std::size_t>(product_of(dims, 0)), seed);
  standin::Array a = standin::make<double>(dims, in);
  standin::CallResult r = products(a.get());
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_TRUE(same_bits(standin::values<double>(r.out()),
                        channel_products_reference(in, dims[0], dims[1], c, product_of(dims, 3))));
}

TEST(ChannelProducts, MatchesThePlainLoopsBitForBit) {
  std::vector<std::vector<int>> shapes;
  for (int h : {1, 2, 3, 5, 300})
    for (int w : {0, 1, 7})
      for (int c : {0, 1, 2, 3, 8}) shapes.push_back({h, w, c});
  // Worker ranges that cut columns, planes of many lines, ranges computed
  // in several pieces.
  for (std::vector<int> d : {std::vector<int>{37, 53, 3}, {1001, 3, 2}, {4, 250}, {613, 1}, {1001, 60, 8}})
    shapes.push_back(d);
  for (const std::vector<int>& dims : shapes) expect_plain_loops_result(dims, 17);
}

// An output well beyond the caches goes out through streaming stores; odd
// plane sizes leave its planes at every alignment.
TEST(ChannelProducts, LargeOutputsGiveTheSameBits) {
  expect_plain_loops_result({1023, 1025, 3}, 37);
}

TEST(ChannelProducts, OutputDimensionsCountPairsInTheThirdPlace) {
  struct Case {
    std::vector<int> in, out;
  };
  // The host drops trailing singleton dimensions of what it creates.
  const Case cases[] = {
      {{2, 3}, {2, 3}},          {{2, 3, 1}, {2, 3}},          {{2, 3, 2}, {2, 3, 3}},
      {{1, 1, 3}, {1, 1, 6}},    {{2, 3, 0}, {2, 3, 0}},       {{0, 3, 3}, {0, 3, 6}},
      {{4, 0, 8}, {4, 0, 36}},   {{2, 3, 2, 4}, {2, 3, 3, 4}}, {{2, 3, 3, 1, 2}, {2, 3, 6, 1, 2}},
      {{2, 3, 2, 0}, {2, 3, 3, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.in));
    standin::Array a = standin::make_array(standin::kDouble, k.in);
    standin::CallResult r = products(a.get());
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(standin::dims_of(r.out()), k.out);
    EXPECT_EQ(standin::class_of(r.out()), standin::kDouble);
  }
}

TEST(ChannelProducts, PairsRunInPackedOrder) {
  standin::Array a = standin::make<double>({1, 1, 3}, {2, 3, 5});
  standin::CallResult r = products(a.get());
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(standin::values<double>(r.out()), (std::vector<double>{4, 6, 10, 9, 15, 25}));
}

TEST(ChannelProducts, TwoDimensionalInputIsSquared) {
  standin::Array a = standin::make<double>({2, 3}, {1, -2, 3, 0.5, -0.0, 7});
  standin::CallResult r = products(a.get());
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(standin::dims_of(r.out()), (std::vector<int>{2, 3}));
  const std::vector<double> out = standin::values<double>(r.out());
  EXPECT_EQ(out, (std::vector<double>{1, 4, 9, 0.25, 0, 49}));
  EXPECT_FALSE(std::signbit(out[4]));
}

TEST(ChannelProducts, SpecialValuesFollowIeeeMultiplication) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Three pixels of two channels: (NaN, 2), (inf, 0), (-0, -inf).
  standin::Array a = standin::make<double>({3, 1, 2}, {nan, inf, -0.0, 2, 0.0, -inf});
  standin::CallResult r = products(a.get());
  ASSERT_FALSE(r.error) << *r.error;
  const std::vector<double> out = standin::values<double>(r.out());  // planes (0,0), (0,1), (1,1)
  EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[3]));
  EXPECT_EQ(out[6], 4.0);
  EXPECT_EQ(out[1], inf);
  EXPECT_TRUE(std::isnan(out[4]));  // inf * 0
  EXPECT_EQ(out[7], 0.0);
  EXPECT_EQ(double_bits(out[2]), 0u);  // (-0)^2 is +0
  EXPECT_TRUE(std::isnan(out[5]));     // -inf * -0
  EXPECT_EQ(out[8], inf);
  EXPECT_TRUE(same_bits(out, channel_products_reference(standin::values<double>(a.get()), 3, 1, 2)));
}

TEST(ChannelProducts, ComplexInputReadsTheRealPartsOnly) {
  standin::Array a = standin::make_array(standin::kDouble, {2, 2, 2}, true);
  auto* re = static_cast<double*>(standin::real_data(a.get()));
  auto* im = static_cast<double*>(standin::imag_data(a.get()));
  for (int k = 0; k < 8; ++k) re[k] = k + 1, im[k] = 100 + k;
  standin::CallResult r = products(a.get());
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_FALSE(standin::is_complex(r.out()));
  EXPECT_EQ(standin::values<double>(r.out()),
            (std::vector<double>{1, 4, 9, 16, 5, 12, 21, 32, 25, 36, 49, 64}));
}

TEST(ChannelProducts, EveryStackOfAHigherDimensionalInputIsComputed) {
  const std::vector<int> shapes[] = {{5, 3, 2, 3}, {7, 5, 3, 4}, {3, 2, 2, 1, 3}, {1, 1, 2, 9}};
  for (const std::vector<int>& dims : shapes) expect_plain_loops_result(dims, 29);
}

}  // namespace
