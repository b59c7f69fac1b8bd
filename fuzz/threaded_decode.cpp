/*
 * Turns arbitrary bytes into a ThreadedCase with its fields in range, and tells which path that
 * case takes. decode reads a fixed header, then spots, and reduces values by remainders or masks,
 * so even empty data gives a case that can run. The order of reads is the seed format: moving or
 * adding one changes what stored seeds mean. path_of repeats choices made by the code under test
 * and must change with them.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frame/fanout.hpp"
#include "fuzz/threaded_cases.hpp"
#include "summed_area_stack/band_table.hpp"
#include "summed_area_stack/workers.hpp"

namespace fuzz {
namespace {

// The fuzz data, read front to back; zeros once it runs out.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint32_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t u16() { return byte() | byte() << 8; }
  std::uint32_t u32() { return u16() | u16() << 16; }
  bool more() const { return at_ < size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Columns near the threshold's: from 64 below it to 64 above, plus a
// quarter of it times 0 to `quarters`.
std::int32_t near_threshold(std::int32_t least, std::uint32_t near, std::uint32_t quarters) {
  // Worked in 64 bits: least 100, near 128 and quarters 7 give 100 + 175 + 128 - 64 = 339.
  const std::int64_t w = least + std::int64_t{least} * quarters / 4 + static_cast<std::int32_t>(near % 129) - 64;
  // A small threshold can fall below one column: least 10 with near and quarters 0 gives -54,
  // raised to 1.
  return static_cast<std::int32_t>(w < 1 ? 1 : w);
}

}  // namespace

ThreadedCase decode(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  ThreadedCase c;
  c.target = static_cast<Target>(in.byte() % 3);
  c.refused = static_cast<std::uint8_t>(in.byte() & 0xf);
  const std::uint32_t state = in.byte();
  c.rounding = static_cast<std::int32_t>(state & 3);
  c.flush_denormals = (state & 4) != 0;
  // Read for every target, used or not, so that later fields keep their offsets; tiles_forced
  // takes its tile size from `scale` and `stacks`.
  const std::uint32_t rows = in.u16();
  const std::uint32_t columns = in.u16();
  const std::uint32_t scale = in.byte();
  const std::uint32_t count = in.byte();
  const std::uint32_t stacks = in.byte();
  switch (c.target) {
    case Target::summed_area_stack:
      // One plane: tiles, or the calling thread; two or three: a worker
      // each; four or five: a worker each, the planes dealt out. Up to
      // 2.75 times the threshold's columns: 1080x1920 at most.
      c.planes = static_cast<std::int32_t>(1 + count % 5);
      c.h = static_cast<std::int32_t>(1 + rows % 8192);
      // The threshold depends on h and planes, so both are set first; `columns` only shifts the
      // width around it.
      c.w = near_threshold(columns_to_threshold(c.target, c.h, c.planes, 1), columns, scale & 7);
      break;
    case Target::channel_products:
      // Up to 4.5 times the threshold, where the output is large enough to
      // be streamed.
      c.planes = static_cast<std::int32_t>(1 + count % 8);
      c.stacks = static_cast<std::int32_t>(1 + stacks % 3);
      c.h = static_cast<std::int32_t>(1 + rows % 4096);
      // At most 14 quarters: 1 + 14/4 = 4.5.
      c.w = near_threshold(columns_to_threshold(c.target, c.h, c.planes, c.stacks), columns, 2 * (scale & 7));
      break;
    case Target::tiles_forced:
      c.planes = static_cast<std::int32_t>(1 + count % 4);
      c.h = static_cast<std::int32_t>(1 + rows % 400);
      c.w = static_cast<std::int32_t>(1 + columns % 400);
      c.band_rows = static_cast<std::int32_t>(1 + scale);
      c.block_columns = static_cast<std::int32_t>(1 + stacks);
      break;
  }
  c.seed = in.u32();
  // Multiples of 17 up to 1071, past double's largest exponent of 1023 and below its smallest
  // normal one of -1022.
  c.exponent_spread = static_cast<std::int32_t>(in.byte() % 64 * 17);
  c.special_rate = static_cast<std::int32_t>(in.byte() % 65);
  // A spot's plane counts through all stacks: 3 channels in 2 stacks give planes 0 to 5.
  const std::int32_t planes = c.target == Target::channel_products ? c.planes * c.stacks : c.planes;
  // Without more(), the zeros after the end would fill all the spots; a spot cut short is
  // completed with zeros.
  while (in.more() && c.spot_count < kMostSpots) {
    Spot& s = c.spots[c.spot_count++];
    s.row = static_cast<std::int32_t>(in.u16() % static_cast<std::uint32_t>(c.h));
    s.column = static_cast<std::int32_t>(in.u16() % static_cast<std::uint32_t>(c.w));
    s.plane = static_cast<std::int32_t>(in.byte() % static_cast<std::uint32_t>(planes));
    s.value = static_cast<std::int32_t>(in.byte() % kSpecialValues);
  }
  return c;
}

Path path_of(const ThreadedCase& c, std::int64_t cells) {
  // Tested before the size, since forced tiles run on jobs of any size.
  if (c.target == Target::tiles_forced) return Path::forced_tiles;
  if (cells < frame::kInlineCells) return Path::below_threshold;
  if (c.target == Target::channel_products) return Path::products_split;
  if (c.planes >= frame::kWorkers) return Path::planes_dealt_out;
  if (c.planes > 1) return Path::worker_per_plane;
  // Heights below kMinBandRows divide to 0 and become one band.
  const std::int32_t bands = std::max(1, c.h / std::max(c.h / 8, summed_area_stack::kMinBandRows));
  // Eight groups of 8 columns make a block: w = 1920 gives 239 groups and 29 blocks.
  const std::int32_t groups = std::max(1, (c.w - 1) / 8);
  const std::int32_t blocks = std::min(std::max(1, groups / 8), 128);
  return summed_area_stack::tiles_pay(cells, 1, bands, blocks) ? Path::tiled : Path::one_plane;
}

const char* path_name(Path p) {
  // Indexed by Path's value, so the names must keep the enumerators' order.
  static const char* const names[] = {"tiled",
                                      "one plane on the calling thread",
                                      "a worker per plane (2-3)",
                                      "planes dealt out (4-5)",
                                      "channel_products split",
                                      "below the threshold",
                                      "tiles on forced threads"};
  return names[static_cast<int>(p)];
}

}  // namespace fuzz
