// The threaded harness's calls: a job of summed_area_stack's or
// channel_products' host-free workers on generated contents, run in a chosen
// floating-point state with chosen thread starts refused, and its output
// compared byte for byte with the tests' row-order references. The calls
// (threaded_cases.cpp) are built without the coverage the fuzzer steers by,
// so that the kernels, the references and the contents' loops run at full
// speed; the decoding of the fuzz data (threaded_decode.cpp) keeps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

enum class Target : std::uint8_t {
  summed_area_stack,  // run(), its path chosen by the work's size
  channel_products,   // run(), its path chosen by the work's size
  tiles_forced,       // summed_area_stack's run_in_tiles on forced threads, any tile size
};

// A value placed at one cell: one of kSpecialValues.
struct Spot {
  std::int32_t row;
  std::int32_t column;
  std::int32_t plane;  // a plane of summed_area_stack, a channel of channel_products' stacks
  std::int32_t value;
};

inline constexpr std::int32_t kSpecialValues = 11;
inline constexpr std::int32_t kMostSpots = 32;

struct ThreadedCase {
  Target target = Target::summed_area_stack;
  std::int32_t h = 0;
  std::int32_t w = 0;
  std::int32_t planes = 1;         // summed_area_stack's planes, channel_products' channels
  std::int32_t stacks = 1;         // channel_products
  std::int32_t band_rows = 0;      // tiles_forced
  std::int32_t block_columns = 0;  // tiles_forced
  std::uint8_t refused = 0;        // bit k-1 refuses worker k's thread
  std::int32_t rounding = 0;       // 0 nearest, 1 upward, 2 downward, 3 toward zero
  bool flush_denormals = false;    // FTZ and DAZ
  std::uint32_t seed = 0;
  std::int32_t exponent_spread = 0;  // random values' exponents in [-spread, spread]
  std::int32_t special_rate = 0;     // of 256 cells, how many hold a special value
  std::int32_t spot_count = 0;
  Spot spots[kMostSpots] = {};
};

// The fewest columns that take an h-row job to frame::kInlineCells cells:
// summed_area_stack's of `planes` planes, or channel_products' of `stacks`
// stacks of `planes` channels.
std::int32_t columns_to_threshold(Target target, std::int32_t h, std::int32_t planes, std::int32_t stacks);

// What the fan-out was asked during one call.
struct Observed {
  std::int32_t starts_asked = 0;  // thread starts the fan-out asked the seam about
  std::int32_t refusals = 0;
  std::int64_t cells = 0;  // the job's cells, which choose its path
  bool streamed = false;   // channel_products wrote with streaming stores
};

// The case the fuzz data describe (fuzz/threaded_decode.cpp): the target,
// the refused starts, the floating-point state, a shape at or near the
// threshold (summed_area_stack: 1 to 8192 rows, channel_products: 1 to
// 4096; the columns from 64 below the threshold's to 2.75 times them, 4.5
// for channel_products), the contents, then spots to the end.
ThreadedCase decode(const std::uint8_t* data, std::size_t size);

// The path a case's call takes by the fan-out's rules (frame::kInlineCells,
// summed_area_stack::tiles_pay) and the cut summed_area_stack's run() makes, eight
// bands by blocks of 64 columns; `cells` is the job's.
enum class Path {
  tiled,
  one_plane,
  worker_per_plane,
  planes_dealt_out,
  products_split,
  below_threshold,
  forced_tiles,
};
inline constexpr int kPaths = 7;
Path path_of(const ThreadedCase& c, std::int64_t cells);
const char* path_name(Path p);

// Runs the case; empty when the output is the reference's bytes, else what
// differs, for the report.
std::string run_case(const ThreadedCase& c, Observed& observed);

// The case in one line.
std::string describe(const ThreadedCase& c);

}  // namespace fuzz
