// libFuzzer harness for the threaded paths the gateway fuzzers cannot reach
// (their inputs stay far below the fan-out's threshold): summed_area_stack's
// tiles, its planes on a worker each, channel_products' pixels split over
// the workers, and the tiles at any size on forced threads. The fuzz data is
// a structure, not an array: the target, a shape at or near the threshold
// (frame::kInlineCells, frame::tiles_pay), the contents' special values, the
// workers whose thread start is refused and the caller's floating-point
// state (fuzz/threaded_cases.hpp). Every output must be the row-order
// reference's bytes.
//
// At exit it prints how many calls took each path by the fan-out's rules,
// with the thread starts asked for and the tiles computed, counted at
// frame::raise (linked with --wrap), which only tiles call: the fuzz stage
// checks that each path was reached.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/fanout.hpp"
#include "fuzz/threaded_cases.hpp"
#include "summed_area_stack/band_table.hpp"

// Every tile summed_area_stack computes raises its signal once.
extern "C" void __real__ZN5frame5raiseERKNS_6SignalE(const frame::Signal& signal);
namespace {
std::int64_t tiles_computed = 0;
}
extern "C" void __wrap__ZN5frame5raiseERKNS_6SignalE(const frame::Signal& signal) {
  __atomic_fetch_add(&tiles_computed, 1, __ATOMIC_RELAXED);
  __real__ZN5frame5raiseERKNS_6SignalE(signal);
}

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
  const std::int64_t w = least + std::int64_t{least} * quarters / 4 + static_cast<std::int32_t>(near % 129) - 64;
  return static_cast<std::int32_t>(w < 1 ? 1 : w);
}

fuzz::ThreadedCase decode(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  fuzz::ThreadedCase c;
  c.target = static_cast<fuzz::Target>(in.byte() % 3);
  c.refused = static_cast<std::uint8_t>(in.byte() & 0xf);
  const std::uint32_t state = in.byte();
  c.rounding = static_cast<std::int32_t>(state & 3);
  c.flush_denormals = (state & 4) != 0;
  const std::uint32_t rows = in.u16();
  const std::uint32_t columns = in.u16();
  const std::uint32_t scale = in.byte();
  const std::uint32_t count = in.byte();
  const std::uint32_t stacks = in.byte();
  switch (c.target) {
    case fuzz::Target::summed_area_stack:
      // One plane: tiles, or the calling thread; two or three: a worker
      // each; four or five: a worker each, the planes dealt out. Up to
      // 2.75 times the threshold's columns: 1080x1920 at most.
      c.planes = static_cast<std::int32_t>(1 + count % 5);
      c.h = static_cast<std::int32_t>(1 + rows % 8192);
      c.w = near_threshold(fuzz::columns_to_threshold(c.target, c.h, c.planes, 1), columns, scale & 7);
      break;
    case fuzz::Target::channel_products:
      // Up to 4.5 times the threshold, where the output is large enough to
      // be streamed.
      c.planes = static_cast<std::int32_t>(1 + count % 8);
      c.stacks = static_cast<std::int32_t>(1 + stacks % 3);
      c.h = static_cast<std::int32_t>(1 + rows % 4096);
      c.w = near_threshold(fuzz::columns_to_threshold(c.target, c.h, c.planes, c.stacks), columns,
                           2 * (scale & 7));
      break;
    case fuzz::Target::tiles_forced:
      c.planes = static_cast<std::int32_t>(1 + count % 4);
      c.h = static_cast<std::int32_t>(1 + rows % 400);
      c.w = static_cast<std::int32_t>(1 + columns % 400);
      c.band_rows = static_cast<std::int32_t>(1 + scale);
      c.block_columns = static_cast<std::int32_t>(1 + stacks);
      break;
  }
  c.seed = in.u32();
  c.exponent_spread = static_cast<std::int32_t>(in.byte() % 64 * 17);
  c.special_rate = static_cast<std::int32_t>(in.byte() % 65);
  const std::int32_t planes = c.target == fuzz::Target::channel_products ? c.planes * c.stacks : c.planes;
  while (in.more() && c.spot_count < fuzz::kMostSpots) {
    fuzz::Spot& s = c.spots[c.spot_count++];
    s.row = static_cast<std::int32_t>(in.u16() % static_cast<std::uint32_t>(c.h));
    s.column = static_cast<std::int32_t>(in.u16() % static_cast<std::uint32_t>(c.w));
    s.plane = static_cast<std::int32_t>(in.byte() % static_cast<std::uint32_t>(planes));
    s.value = static_cast<std::int32_t>(in.byte() % fuzz::kSpecialValues);
  }
  return c;
}

// How many calls took each path, by the fan-out's rules and the cut that
// summed_area_stack's run() makes (eight bands, blocks of 64 columns), and
// what shows they took it: the tiles they computed, the thread starts the
// fan-out asked for.
struct Path {
  const char* name;
  std::int64_t calls = 0;
  std::int64_t tiles = 0;
  std::int64_t starts_asked = 0;
  std::int64_t refusals = 0;
};

enum PathId { tiled, one_plane, worker_per_plane, planes_dealt_out, products_split, below, forced, path_count };
Path paths[path_count] = {{"tiled"},
                          {"one plane on the calling thread"},
                          {"a worker per plane (2-3)"},
                          {"planes dealt out (4-5)"},
                          {"channel_products split"},
                          {"below the threshold"},
                          {"tiles on forced threads"}};
std::int64_t streamed = 0;

PathId path_of(const fuzz::ThreadedCase& c, const fuzz::Observed& seen) {
  if (c.target == fuzz::Target::tiles_forced) return forced;
  if (seen.cells < frame::kInlineCells) return below;
  if (c.target == fuzz::Target::channel_products) return products_split;
  if (c.planes >= frame::kWorkers) return planes_dealt_out;
  if (c.planes > 1) return worker_per_plane;
  const std::int32_t bands = std::max(1, c.h / std::max(c.h / 8, summed_area_stack::kMinBandRows));
  const std::int32_t groups = std::max(1, (c.w - 1) / 8);
  const std::int32_t blocks = std::min(std::max(1, groups / 8), 128);
  return frame::tiles_pay(seen.cells, 1, bands, blocks) ? tiled : one_plane;
}

void print_census() {
  std::fprintf(stderr, "threaded census:");
  for (const Path& p : paths)
    std::fprintf(stderr, " %s: %lld calls, %lld tiles, %lld thread starts asked, %lld refused;", p.name,
                 static_cast<long long>(p.calls), static_cast<long long>(p.tiles),
                 static_cast<long long>(p.starts_asked), static_cast<long long>(p.refusals));
  std::fprintf(stderr, " streamed products: %lld calls\n", static_cast<long long>(streamed));
}

}  // namespace

namespace {
bool verbose = false;
}

// THREADED_FUZZ_CALLS=1 prints each call and the path it took.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  verbose = std::getenv("THREADED_FUZZ_CALLS") != nullptr;
  std::atexit(print_census);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ThreadedCase c = decode(data, size);
  fuzz::Observed seen;
  const std::int64_t tiles_before = __atomic_load_n(&tiles_computed, __ATOMIC_RELAXED);
  const std::string difference = fuzz::run_case(c, seen);
  if (!difference.empty()) {
    std::fprintf(stderr, "threaded: %s\ncall: %s\n", difference.c_str(), fuzz::describe(c).c_str());
    std::abort();
  }
  Path& p = paths[path_of(c, seen)];
  if (verbose) std::fprintf(stderr, "threaded: %s: %s\n", p.name, fuzz::describe(c).c_str());
  ++p.calls;
  p.tiles += __atomic_load_n(&tiles_computed, __ATOMIC_RELAXED) - tiles_before;
  p.starts_asked += seen.starts_asked;
  p.refusals += seen.refusals;
  streamed += seen.streamed;
  return 0;
}
