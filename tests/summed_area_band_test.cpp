// The summed-area kernel a band of rows and a range of columns at a time,
// held bit for bit to the literal row-order rule however a plane is cut.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "summed_area_stack/band_table.hpp"
#include "summed_area_stack/plane_table.hpp"
#include "tests/summed_area_reference.hpp"
#include "tests/support.hpp"

namespace {

using testing_support::bits_to_double;
using testing_support::cuts;
using testing_support::mixed_doubles;
using testing_support::same_bits;

// A signalling NaN no sum produces: a cell that keeps it was not written.
const double kUntouched = bits_to_double(0x7ff4deadbeef0001u);

TEST(SummedAreaBands, AnyCutIntoBandsAndColumnRangesGivesTheRowOrderBits) {
  // Heights from the shortest band on, with and without columns 4 KiB
  // apart; column ranges of every width modulo the eight in flight.
  const std::int32_t heights[] = {summed_area_stack::kMinBandRows, 45, 70, 509, 511, 512, 513, 1024};
  const std::int32_t widths[] = {1, 2, 9, 10, 17, 26};
  const std::int32_t band_steps[] = {summed_area_stack::kMinBandRows, 64, 100000};
  const std::int32_t column_steps[] = {1, 7, 8, 9, 100000};
  std::uint32_t seed = 3;
  for (const std::int32_t h : heights) {
    for (const std::int32_t w : widths) {
      const std::vector<double> in = mixed_doubles(static_cast<std::size_t>(h) * w, seed++);
      const std::size_t cells = static_cast<std::size_t>(h + 1) * static_cast<std::size_t>(w + 1);
      std::vector<double> want(cells, kUntouched);
      testing_support::plane_table_reference(in.data(), h, w, want.data());
      for (const std::int32_t band : band_steps) {
        for (const std::int32_t columns : column_steps) {
          SCOPED_TRACE(::testing::Message() << h << "-by-" << w << ", bands of " << band << ", column ranges of "
                                            << columns);
          const std::vector<std::int32_t> rows = cuts(h, band, summed_area_stack::kMinBandRows);
          const std::vector<std::int32_t> cols = cuts(w, columns, 1);
          std::vector<double> out(cells, kUntouched);
          for (std::size_t b = 0; b + 1 < rows.size(); ++b)
            for (std::size_t c = 0; c + 1 < cols.size(); ++c)
              summed_area_stack::table_band(in.data(), h, out.data(), cols[c], cols[c + 1], rows[b], rows[b + 1]);
          EXPECT_TRUE(same_bits(out, want));
        }
      }
    }
  }
}

TEST(SummedAreaBands, WholePlanesAtHeightsWhoseColumnsLie4KiBApart) {
  for (const std::int32_t h : {510, 511, 512, 513, 514, 1023, 1024, 1025, 1536, 2048}) {
    SCOPED_TRACE(h);
    const std::int32_t w = 19;
    const std::vector<double> in = mixed_doubles(static_cast<std::size_t>(h) * w, static_cast<std::uint32_t>(h));
    std::vector<double> out(static_cast<std::size_t>(h + 1) * (w + 1), kUntouched);
    std::vector<double> want = out;
    summed_area_stack::plane_table(in.data(), h, w, out.data());
    testing_support::plane_table_reference(in.data(), h, w, want.data());
    EXPECT_TRUE(same_bits(out, want));
  }
}

}  // namespace
