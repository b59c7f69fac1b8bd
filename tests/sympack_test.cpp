// sympack through the stand-in host.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support.hpp"

namespace {

using namespace testing_support;
constexpr double w = 1.4142;

standin::CallResult pack(const mxArray_tag* a, int nlhs = 1) { return call("sympack", {a}, nlhs); }

TEST(Sympack, PacksTheUpperTriangleRowByRow) {
  // [1 2 3; 4 5 6; 7 8 9], column-major; the lower triangle is never read.
  standin::Array a = standin::make<double>({3, 3}, {1, 4, 7, 2, 5, 8, 3, 6, 9});
  standin::CallResult r = pack(a.get());
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(standin::dims_of(r.out()), (std::vector<int>{6, 1}));
  EXPECT_EQ(standin::values<double>(r.out()), (std::vector<double>{1, 2 * w, 3 * w, 5, 6 * w, 9}));
}

TEST(Sympack, WideInputsPackTheLeadingSquareAndLeaveTheRestZero) {
  struct Case {
    std::vector<int> dims;
    std::vector<double> in;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {{0, 0}, {}, {}},
      {{1, 1}, {-3.5}, {-3.5}},
      {{0, 3}, {}, {0, 0, 0, 0, 0, 0}},
      {{2, 3}, {1, 9, 2, 4, 8, 8}, {1, 2 * w, 4, 0, 0, 0}},  // [1 2 8; 9 4 8]
      {{1, 3}, {5, 6, 7}, {5, 0, 0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.dims));
    standin::Array a = standin::make<double>(k.dims, k.in);
    standin::CallResult r = pack(a.get());
    ASSERT_FALSE(r.error) << *r.error;
    const int count = static_cast<int>(k.expected.size());
    EXPECT_EQ(standin::dims_of(r.out()), (std::vector<int>{count, 1}));
    EXPECT_EQ(standin::values<double>(r.out()), k.expected);
  }
}

TEST(Sympack, KeepsTheClassAndConvertsWeightedEntries) {
  standin::Array a = standin::make<std::int16_t>({2, 2}, {30000, 0, 30000, -30000});
  standin::CallResult r = pack(a.get());
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(standin::class_of(r.out()), standin::kInt16);
  EXPECT_EQ(standin::values<std::int16_t>(r.out()), (std::vector<std::int16_t>{30000, -23110, -30000}));

  standin::Array u = standin::make<std::uint64_t>({2, 2}, {UINT64_MAX, 0, 15000000000000000000u, 1});
  r = pack(u.get());
  EXPECT_EQ(standin::values<std::uint64_t>(r.out()), (std::vector<std::uint64_t>{UINT64_MAX, 0, 1}));

  standin::Array s = standin::make<float>({2, 2}, {1, 0, 3, 1});
  r = pack(s.get());
  EXPECT_EQ(standin::values<float>(r.out())[1], static_cast<float>(3 * w));
}

TEST(Sympack, ReadsOnlyTheRealPartOfComplexInput) {
  standin::Array a = standin::make_array(standin::kDouble, {2, 2}, true);
  auto* re = static_cast<double*>(standin::real_data(a.get()));
  auto* im = static_cast<double*>(standin::imag_data(a.get()));
  for (int i = 0; i < 4; ++i) re[i] = i + 1, im[i] = 100;
  standin::CallResult r = pack(a.get());
  EXPECT_FALSE(standin::is_complex(r.out()));
  EXPECT_EQ(standin::values<double>(r.out()), (std::vector<double>{1, 3 * w, 4}));
}

TEST(Sympack, TrailingDimensionsCountAsColumns) {
  // A 2-by-1-by-2 array is 2 rows by 2 columns to the host.
  standin::Array a = standin::make<double>({2, 1, 2}, {1, 9, 2, 4});
  standin::CallResult r = pack(a.get());
  EXPECT_EQ(standin::values<double>(r.out()), (std::vector<double>{1, 2 * w, 4}));
}

}  // namespace
