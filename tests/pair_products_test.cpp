// The channel-product kernels on plain arrays: what each one writes, and that
// the row and range forms give the same bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "channel_products/pair_products.hpp"
#include "tests/channel_products_reference.hpp"
#include "tests/support.hpp"

namespace {

using testing_support::channel_products_reference;
using testing_support::random_doubles;
using testing_support::same_bits;

constexpr double kUntouched = -12345.5;

struct Shape {
  std::int32_t h, w, c;
  std::int64_t plane() const { return std::int64_t{h} * w; }
  std::int64_t pairs() const { return std::int64_t{c} * (c + 1) / 2; }
};

// Shapes whose planes hold pixel counts both below and well above a line.
const Shape kShapes[] = {{1, 1, 3}, {5, 7, 3}, {3, 11, 2}, {300, 1, 8}, {13, 9, 4}};

// With plain and with streaming stores; odd plane sizes put the streaming
// stores' alignment at every offset.
TEST(PairProducts, RangeWritesExactlyItsPixelsInEveryPlane) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(::testing::Message() << s.h << "x" << s.w << "x" << s.c);
    const std::vector<double> in = random_doubles(static_cast<std::size_t>(s.plane() * s.c), 3);
    const std::vector<double> expected = channel_products_reference(in, s.h, s.w, s.c);
    // Every cut, most of them mid-column.
    for (std::int64_t begin = 0; begin <= s.plane(); ++begin) {
      const std::int64_t end = std::min(s.plane(), begin + 1 + begin % 6);
      for (const bool stream : {false, true}) {
        std::vector<double> out(expected.size(), kUntouched);
        channel_products::pair_products_range(in.data(), out.data(), s.h, s.w, s.c, begin, end, stream);
        for (std::int64_t p = 0; p < s.pairs(); ++p)
          for (std::int64_t q = 0; q < s.plane(); ++q) {
            const std::size_t at = static_cast<std::size_t>(q + s.plane() * p);
            const double want = q >= begin && q < end ? expected[at] : kUntouched;
            ASSERT_EQ(testing_support::double_bits(out[at]), testing_support::double_bits(want))
                << "range " << begin << ".." << end << " plane " << p << " pixel " << q
                << (stream ? " streaming" : "");
          }
      }
    }
  }
}

// NaN payloads, infinities and signed zeros. (Where two different NaNs meet
// in one product, which payload survives is the compiler's choice of operand
// order, so no such product is compared here.)
TEST(PairProducts, RangesGiveTheReferenceBitsOnSpecials) {
  const double nan1 = testing_support::bits_to_double(0x7FF8000000000001);
  const double nan2 = testing_support::bits_to_double(0xFFF8000000000002);
  const double inf = std::numeric_limits<double>::infinity();
  const Shape s{9, 2, 4};
  std::vector<double> in = random_doubles(static_cast<std::size_t>(s.plane() * s.c), 5);
  const double specials[][4] = {{nan1, 1, 2, 3}, {inf, 0.0, -inf, -0.0}, {-0.0, nan2, 0.0, inf}};
  for (std::size_t k = 0; k < 3; ++k)
    for (std::int64_t ch = 0; ch < s.c; ++ch)
      in[k * 5 + static_cast<std::size_t>(s.plane() * ch)] = specials[k][ch];

  std::vector<double> by_ranges(static_cast<std::size_t>(s.plane() * s.pairs()));
  for (std::int64_t begin = 0; begin < s.plane(); begin += 7)
    channel_products::pair_products_range(in.data(), by_ranges.data(), s.h, s.w, s.c, begin,
                                          std::min(s.plane(), begin + 7));
  EXPECT_TRUE(same_bits(by_ranges, channel_products_reference(in, s.h, s.w, s.c)));
}

TEST(PairProducts, NothingIsWrittenWithoutColumnsOrChannels) {
  std::vector<double> out(4, kUntouched);
  const std::vector<double> in(4, 1.0);
  channel_products::pair_products_range(in.data(), out.data(), 2, 2, 0, 0, 4);
  channel_products::pair_products_range(in.data(), out.data(), 2, 2, 1, 3, 3);
  EXPECT_TRUE(same_bits(out, std::vector<double>(4, kUntouched)));
}

}  // namespace
