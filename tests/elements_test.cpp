// The rule that stores a double into an element of each class.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/elements.hpp"
#include "tests/support.hpp"

namespace {

using frame::element_from_double;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kWeight = 1.4142;

TEST(ElementFromDouble, WrapsAndSaturatesAsTabled) {
  // The values a weighted off-diagonal entry takes.
  EXPECT_EQ(element_from_double<std::int16_t>(30000 * kWeight), -23110);
  EXPECT_EQ(element_from_double<std::int16_t>(-30000 * kWeight), 23110);
  EXPECT_EQ(element_from_double<std::uint16_t>(50000 * kWeight), 5174);
  EXPECT_EQ(element_from_double<std::int32_t>(2000000000 * kWeight), INT32_MIN);
  EXPECT_EQ(element_from_double<std::uint32_t>(4000000000.0 * kWeight), 1361832704u);
  EXPECT_EQ(element_from_double<std::int64_t>(7000000000000000000.0 * kWeight), INT64_MIN);
  EXPECT_EQ(element_from_double<std::uint64_t>(10000000000000000000.0 * kWeight),
            static_cast<std::uint64_t>(10000000000000000000.0 * kWeight));
  EXPECT_EQ(element_from_double<std::uint64_t>(10000000000000000000.0 * kWeight), 14142000000000000000u);
  EXPECT_EQ(element_from_double<std::uint64_t>(15000000000000000000.0 * kWeight), 0u);
  EXPECT_EQ(element_from_double<float>(3 * kWeight), static_cast<float>(4.2426));
}

TEST(ElementFromDouble, TruncatesTowardZero) {
  EXPECT_EQ(element_from_double<std::int32_t>(-2.9), -2);
  EXPECT_EQ(element_from_double<std::int32_t>(2.9), 2);
  EXPECT_EQ(element_from_double<std::int32_t>(-2147483648.9), INT32_MIN);
  EXPECT_EQ(element_from_double<std::int32_t>(2147483647.9), INT32_MAX);
  EXPECT_EQ(element_from_double<std::int16_t>(-1.5), -1);
  EXPECT_EQ(element_from_double<std::uint16_t>(-1.0), 65535);
  EXPECT_EQ(element_from_double<std::uint32_t>(-1.0), 4294967295u);
  EXPECT_EQ(element_from_double<std::int64_t>(-9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(element_from_double<std::uint64_t>(-1.0), UINT64_MAX);
  EXPECT_EQ(element_from_double<std::uint64_t>(9223372036854775808.0), std::uint64_t{1} << 63);
  EXPECT_EQ(element_from_double<std::uint64_t>(18446744073709549568.0), 18446744073709549568u);
  EXPECT_EQ(element_from_double<std::uint64_t>(18446744073709551616.0), 0u);
}

TEST(ElementFromDouble, NaNAndInfinitiesTakeTheTruncationsLimitValue) {
  for (double v : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(v);
    // 32-bit truncation gives INT32_MIN, whose low 16 bits are zero.
    EXPECT_EQ(element_from_double<std::int16_t>(v), 0);
    EXPECT_EQ(element_from_double<std::uint16_t>(v), 0);
    EXPECT_EQ(element_from_double<std::int32_t>(v), INT32_MIN);
    // 64-bit truncation gives INT64_MIN, whose low 32 bits are zero.
    EXPECT_EQ(element_from_double<std::uint32_t>(v), 0u);
    EXPECT_EQ(element_from_double<std::int64_t>(v), INT64_MIN);
  }
  EXPECT_EQ(element_from_double<std::uint64_t>(-kInf), std::uint64_t{1} << 63);
  EXPECT_EQ(element_from_double<std::uint64_t>(kInf), 0u);
  EXPECT_EQ(element_from_double<std::uint64_t>(kNaN), 0u);
  EXPECT_TRUE(std::isnan(element_from_double<float>(kNaN)));
  EXPECT_EQ(element_from_double<float>(1e300), std::numeric_limits<float>::infinity());
  EXPECT_EQ(element_from_double<double>(-kInf), -kInf);
}

TEST(ElementFromDouble, SingleRoundsToNearestEven) {
  // 1 + 2^-24 lies halfway between two singles: ties go to the even one.
  EXPECT_EQ(element_from_double<float>(1.0 + 0x1p-24), 1.0f);
  EXPECT_EQ(element_from_double<float>(1.0 + 3 * 0x1p-24), 1.0f + 0x1p-22f);
}

TEST(ElementFromDouble, DoubleKeepsEveryBit) {
  for (double v : testing_support::random_doubles(64, 7)) {
    const double back = element_from_double<double>(v);
    EXPECT_EQ(testing_support::double_bits(back), testing_support::double_bits(v));
  }
}

}  // namespace
