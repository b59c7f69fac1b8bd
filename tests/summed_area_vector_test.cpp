// The summed-area kernels on every vector path this build holds and this
// processor runs, each forced in turn, with plain and with streaming
// stores, held bit for bit to the literal row-order rule: whole planes,
// planes cut into bands and column ranges as the workers cut them, and
// whole stacks through the workers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "frame/vector.hpp"
#include "summed_area_stack/band_table.hpp"
#include "summed_area_stack/vector_tables.hpp"
#include "summed_area_stack/workers.hpp"
#include "tests/summed_area_reference.hpp"
#include "tests/support.hpp"

namespace {

using frame::VectorPath;
using testing_support::bits_to_double;
using testing_support::cuts;
using testing_support::mixed_doubles;
using testing_support::same_bits;

// A signalling NaN no sum produces: a cell that keeps it was not written.
const double kUntouched = bits_to_double(0x7ff4deadbeef0001u);

std::vector<VectorPath> paths_here() {
  std::vector<VectorPath> paths;
  for (const VectorPath p : frame::kVectorPaths)
    if (frame::vector_path_runs_here(p)) paths.push_back(p);
  return paths;
}

std::vector<double> reference(const std::vector<double>& in, std::int32_t h, std::int32_t w) {
  // One cell past the table, which no kernel may write.
  std::vector<double> out(static_cast<std::size_t>(h + 1) * static_cast<std::size_t>(w + 1) + 1, kUntouched);
  testing_support::plane_table_reference(in.data(), h, w, out.data());
  return out;
}

TEST(SummedAreaVectorPaths, TheBaselineAndTheScalarPathAlwaysRun) {
  EXPECT_TRUE(frame::vector_path_runs_here(VectorPath::plain));
#if defined(__x86_64__) || defined(_M_X64)
  EXPECT_TRUE(frame::vector_path_runs_here(VectorPath::sse2));
#endif
  const std::vector<VectorPath> paths = paths_here();
  EXPECT_EQ(frame::fastest_vector_path(), paths.back());
  for (const VectorPath p : paths) std::printf("vector path here: %s\n", frame::vector_path_name(p));
}

// The best path is the last row whose features are all there, whether or
// not it holds the features of the rows above it.
TEST(SummedAreaVectorPaths, TheBestPathNeedsOnlyItsOwnFeatures) {
  using frame::best_vector_path;
  const auto built = [](VectorPath p, VectorPath otherwise) {
    return frame::vector_path_compiled(p) ? p : otherwise;
  };
  EXPECT_EQ(best_vector_path(0), VectorPath::plain);
  EXPECT_EQ(best_vector_path(frame::kSse2), built(VectorPath::sse2, VectorPath::plain));
  EXPECT_EQ(best_vector_path(frame::kSse2 | frame::kAvx2), built(VectorPath::sse2, VectorPath::plain));
  EXPECT_EQ(best_vector_path(frame::kSse2 | frame::kAvx | frame::kAvx2),
            built(VectorPath::avx2, built(VectorPath::sse2, VectorPath::plain)));
  const std::uint32_t wide = frame::kAvx | frame::kAvx2 | frame::kAvx512f;
  EXPECT_EQ(best_vector_path(frame::kSse2 | wide), built(VectorPath::avx512, built(VectorPath::sse2, VectorPath::plain)));
  // Without the first row's feature.
  EXPECT_EQ(best_vector_path(wide), built(VectorPath::avx512, VectorPath::plain));
}

TEST(SummedAreaVectorPaths, WholePlanesMatchTheRowOrderRuleBitForBit) {
  // Strips of 8 or 16 columns, narrower strips for what is left, fewer than
  // a register's columns by the scalar kernel: widths around multiples of
  // 2, 4, 8 and 16 past column 1. Bands of 44 rows or more go to the
  // vectors, which go 2, 4 or 8 steps at a time, masked in the first and
  // last steps, the last few steps cell by cell: heights around 44 with
  // every residue, and below (the scalar kernel), and some at 4 KiB column
  // strides (the scalar band kernel).
  const std::int32_t heights[] = {1, 2, 7, 8, 9, 17, 43, 44, 45, 46, 47, 48, 49, 50, 51,
                                  52, 53, 60, 63, 64, 65, 100, 129, 511, 512, 513};
  std::vector<std::int32_t> widths;
  for (std::int32_t w = 0; w <= 36; ++w) widths.push_back(w);
  for (std::int32_t w : {40, 48, 49, 50, 57, 64, 65, 66}) widths.push_back(w);
  for (const VectorPath path : paths_here()) {
    for (const bool stream : {false, true}) {
      std::uint32_t seed = 11;
      for (std::int32_t h : heights) {
        for (std::int32_t w : widths) {
          SCOPED_TRACE(::testing::Message() << frame::vector_path_name(path) << (stream ? ", streaming, " : ", ")
                                            << h << "-by-" << w);
          const std::vector<double> in = mixed_doubles(static_cast<std::size_t>(h) * w, seed++);
          const std::vector<double> want = reference(in, h, w);
          // Every alignment of the table against the lines streamed.
          for (std::size_t shift = 0; shift < (stream ? 8 : 1); ++shift) {
            std::vector<double> out(want.size() + shift, kUntouched);
            summed_area_stack::plane_table_on(path, in.data(), h, w, out.data() + shift, stream);
            const std::vector<double> table(out.begin() + static_cast<std::ptrdiff_t>(shift), out.end());
            ASSERT_TRUE(same_bits(table, want)) << "table " << shift << " doubles into its block";
            const std::vector<double> before(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(shift));
            ASSERT_TRUE(same_bits(before, std::vector<double>(shift, kUntouched)));
          }
        }
      }
    }
  }
}

TEST(SummedAreaVectorPaths, NegativeZerosAndSparseSpecialValuesOnEveryPath) {
  // A plane of negative zeros keeps them only in the running sums of the
  // first row and column: the one case where the first row's own rule and
  // the interior rule over a zero border differ. Then infinities and NaN
  // that meet each other and finite sums in every rule.
  const double inf = std::numeric_limits<double>::infinity();
  volatile double volatile_inf = inf;
  const double nan = volatile_inf - volatile_inf;
  const std::pair<std::int32_t, std::int32_t> shapes[] = {{44, 20}, {61, 35}, {130, 17}};
  for (const VectorPath path : paths_here()) {
    for (const bool stream : {false, true}) {
      for (const auto& [h, w] : shapes) {
        SCOPED_TRACE(::testing::Message() << frame::vector_path_name(path) << (stream ? ", streaming, " : ", ")
                                          << h << "-by-" << w);
        const std::size_t n = static_cast<std::size_t>(h) * static_cast<std::size_t>(w);
        std::vector<double> sprinkled = mixed_doubles(n, 17);
        for (std::size_t i = 0; i < n; i += 53) sprinkled[i] = (i / 53) % 3 == 0 ? inf : (i / 53) % 3 == 1 ? -inf : nan;
        for (const std::vector<double>& in : {std::vector<double>(n, -0.0), sprinkled}) {
          const std::vector<double> want = reference(in, h, w);
          std::vector<double> out(want.size(), kUntouched);
          summed_area_stack::plane_table_on(path, in.data(), h, w, out.data(), stream);
          EXPECT_TRUE(same_bits(out, want));
          std::vector<double> bands(want.size(), kUntouched);
          const std::int32_t mid = h / 2 < summed_area_stack::kMinBandRows ? h + 1 : h / 2;
          summed_area_stack::table_band_on(path, in.data(), h, bands.data(), 1, w + 1, 1, mid, stream);
          if (mid <= h) summed_area_stack::table_band_on(path, in.data(), h, bands.data(), 1, w + 1, mid, h + 1, stream);
          EXPECT_TRUE(same_bits(bands, want));
        }
      }
    }
  }
}

TEST(SummedAreaVectorPaths, AnyCutIntoBandsAndColumnRangesGivesTheRowOrderBits) {
  const std::int32_t heights[] = {summed_area_stack::kMinBandRows, 50, 97, 140, 512};
  const std::int32_t widths[] = {1, 9, 17, 26, 41};
  const std::int32_t band_steps[] = {summed_area_stack::kMinBandRows, 47, 64, 100000};
  const std::int32_t column_steps[] = {1, 7, 8, 9, 16, 17, 100000};
  for (const VectorPath path : paths_here()) {
    for (const bool stream : {false, true}) {
      std::uint32_t seed = 5;
      for (const std::int32_t h : heights) {
        for (const std::int32_t w : widths) {
          const std::vector<double> in = mixed_doubles(static_cast<std::size_t>(h) * w, seed++);
          const std::vector<double> want = reference(in, h, w);
          for (const std::int32_t band : band_steps) {
            for (const std::int32_t columns : column_steps) {
              SCOPED_TRACE(::testing::Message() << frame::vector_path_name(path) << (stream ? ", streaming, " : ", ")
                                                << h << "-by-" << w << ", bands of " << band
                                                << ", column ranges of " << columns);
              const std::vector<std::int32_t> rows = cuts(h, band, summed_area_stack::kMinBandRows);
              const std::vector<std::int32_t> cols = cuts(w, columns, 1);
              std::vector<double> out(want.size(), kUntouched);
              for (std::size_t b = 0; b + 1 < rows.size(); ++b)
                for (std::size_t c = 0; c + 1 < cols.size(); ++c)
                  summed_area_stack::table_band_on(path, in.data(), h, out.data(), cols[c], cols[c + 1], rows[b],
                                                   rows[b + 1], stream);
              ASSERT_TRUE(same_bits(out, want));
            }
          }
        }
      }
    }
  }
}

// Stacks through the workers with the path forced by the seam: planes
// dealt out, a single plane in tiles, a few planes each on its worker.
TEST(SummedAreaVectorPaths, StacksThroughTheWorkersOnEveryPath) {
  struct Shape {
    std::int32_t h, w, planes;
  };
  const Shape shapes[] = {{480, 640, 3}, {1000, 1100, 1}, {700, 333, 2}, {61, 75, 9}, {1, 300, 5}, {300, 1, 5}};
  for (const VectorPath path : paths_here()) {
    const frame::vector_seam::Force force(path);
    std::uint32_t seed = 21;
    for (const Shape& s : shapes) {
      for (const bool stream : {false, true}) {
        SCOPED_TRACE(::testing::Message() << frame::vector_path_name(path) << (stream ? ", streaming, " : ", ")
                                          << s.planes << "x" << s.h << "x" << s.w);
        const std::vector<double> in =
            mixed_doubles(static_cast<std::size_t>(s.h) * static_cast<std::size_t>(s.w) * s.planes, seed++);
        const std::vector<double> want = testing_support::summed_area_reference(in, s.h, s.w, s.planes);
        std::vector<double> out(want.size(), kUntouched);
        summed_area_stack::Job job = summed_area_stack::make_job(in.data(), s.h, s.w, s.planes, out.data());
        EXPECT_EQ(job.path, path);
        EXPECT_FALSE(job.stream);  // far below frame::kStreamingBytes
        job.stream = stream;
        summed_area_stack::run(job);
        EXPECT_TRUE(same_bits(out, want));
      }
    }
  }
}

}  // namespace
