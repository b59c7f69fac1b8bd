// The packing and unpacking kernels on plain arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "sympack/pack_symmetric.hpp"
#include "symunpack/unpack_symmetric.hpp"
#include "tests/support.hpp"
#include "tests/symmetric_reference.hpp"

namespace {

using testing_support::random_elements;
using testing_support::same_bits;

template <class T>
class MatrixKernels : public ::testing::Test {};
using MatrixTypes = ::testing::Types<double, float, std::int16_t, std::uint16_t, std::int32_t,
                                     std::uint32_t, std::int64_t, std::uint64_t>;
// Test names carry the host's class names.
struct ClassName {
  template <class T>
  static std::string GetName(int) {
    if constexpr (std::is_same_v<T, double>) return "double";
    else if constexpr (std::is_same_v<T, float>) return "single";
    else return (std::is_signed_v<T> ? "int" : "uint") + std::to_string(8 * sizeof(T));
  }
};
TYPED_TEST_SUITE(MatrixKernels, MatrixTypes, ClassName);

TYPED_TEST(MatrixKernels, PackMatchesTheTriangleByPosition) {
  using T = TypeParam;
  for (std::int32_t m : {1, 2, 3, 7, 16}) {
    SCOPED_TRACE(m);
    const std::vector<T> in = random_elements<T>(static_cast<std::size_t>(m) * m, 11 + m);
    const std::vector<T> expected = testing_support::packed_reference(in.data(), m);
    // One slot past the end shows a write beyond the triangle.
    std::vector<T> out(expected.size() + 1, T(7));
    sympack::pack_symmetric(in.data(), m, out.data());
    EXPECT_EQ(out.back(), T(7));
    out.pop_back();
    EXPECT_TRUE(same_bits(out, expected));
  }
}

TYPED_TEST(MatrixKernels, UnpackMirrorsEachPackedValue) {
  using T = TypeParam;
  for (std::int32_t n : {0, 1, 2, 3, 9}) {
    SCOPED_TRACE(n);
    const std::vector<T> packed = random_elements<T>(static_cast<std::size_t>(n) * (n + 1) / 2, 5 + n);
    const std::vector<T> expected = testing_support::unpacked_reference(packed.data(), n);
    std::vector<T> out(expected.size());
    EXPECT_EQ(symunpack::unpack_symmetric(packed.data(), n, out.data()), n * (n + 1) / 2);
    EXPECT_TRUE(same_bits(out, expected));
  }
}

TEST(PackSymmetric, DiagonalKeepsNaNPayloadAndOffDiagonalScalesSpecials) {
  const double payload = testing_support::bits_to_double(0x7FF4000000000123);  // signalling NaN
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> in = {payload, 99.0, -inf, 2.0};  // [payload -inf; 99 2]
  std::vector<double> out(3);
  sympack::pack_symmetric(in.data(), 2, out.data());
  EXPECT_EQ(testing_support::double_bits(out[0]), 0x7FF4000000000123u);
  EXPECT_EQ(out[1], -inf);
  EXPECT_EQ(out[2], 2.0);
  const std::vector<std::int64_t> big = {INT64_MAX, 0, 0, INT64_MIN};
  std::vector<std::int64_t> packed(3);
  sympack::pack_symmetric(big.data(), 2, packed.data());
  EXPECT_EQ(packed[0], INT64_MAX);  // copied, not rounded through double
  EXPECT_EQ(packed[2], INT64_MIN);
}

TEST(PackThenUnpack, KeepsTheWeightOffTheDiagonal) {
  const std::vector<double> a = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // column-major 3-by-3
  std::vector<double> packed(6), back(9);
  sympack::pack_symmetric(a.data(), 3, packed.data());
  symunpack::unpack_symmetric(packed.data(), 3, back.data());
  const double w = 1.4142;
  EXPECT_EQ(back, (std::vector<double>{1, 4 * w, 7 * w, 4 * w, 5, 8 * w, 7 * w, 8 * w, 9}));
}

TEST(OrderFromElement, ConvertsEachClassAsTabled) {
  using symunpack::order_from_element;
  EXPECT_EQ(order_from_element(2.9), 2);
  EXPECT_EQ(order_from_element(-0.5), 0);
  EXPECT_EQ(order_from_element(-1.0), -1);
  EXPECT_EQ(order_from_element(std::numeric_limits<double>::quiet_NaN()), INT32_MIN);
  EXPECT_EQ(order_from_element(std::numeric_limits<double>::infinity()), INT32_MIN);
  EXPECT_EQ(order_from_element(3e9), INT32_MIN);
  EXPECT_EQ(order_from_element(2.9f), 2);
  EXPECT_EQ(order_from_element(std::numeric_limits<float>::infinity()), INT32_MIN);
  EXPECT_EQ(order_from_element(std::int8_t{-3}), -3);
  EXPECT_EQ(order_from_element(std::uint8_t{200}), 200);
  EXPECT_EQ(order_from_element(std::int16_t{-3}), -3);
  EXPECT_EQ(order_from_element(std::uint16_t{65535}), 65535);
  EXPECT_EQ(order_from_element(std::int32_t{-7}), -7);
  EXPECT_EQ(order_from_element(std::uint32_t{2147483648u}), INT32_MIN);
  EXPECT_EQ(order_from_element(std::int64_t{(std::int64_t{1} << 32) + 3}), 3);
  EXPECT_EQ(order_from_element(std::int64_t{-1}), -1);
  EXPECT_EQ(order_from_element(std::uint64_t{(std::uint64_t{5} << 32) + 4}), 4);
}

TEST(PackedLengthMismatch, OnlyRowsAndColumnsOfTheWrongLength) {
  struct Case {
    std::int32_t e, c, s;
    bool warn;
  };
  const Case cases[] = {
      {6, 1, 6, false}, {7, 1, 6, true},  {1, 6, 6, false}, {1, 5, 6, true},
      {1, 1, 1, false}, {1, 1, 0, true},  {1, 1, 3, true},  {2, 3, 6, false},
      {2, 3, 0, false}, {0, 0, 0, false}, {0, 1, 0, false}, {1, 0, 0, false},
      {3, 1, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.e << "x" << k.c << " s=" << k.s);
    EXPECT_EQ(symunpack::packed_length_mismatch(k.e, k.c, k.s), k.warn);
  }
}

}  // namespace
