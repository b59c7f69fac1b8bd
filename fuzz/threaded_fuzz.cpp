// libFuzzer harness for the threaded paths the gateway fuzzers cannot reach
// (their inputs stay far below the fan-out's threshold): summed_area_stack's
// tiles, its planes on a worker each, channel_products' pixels split over
// the workers, and the tiles at any size on forced threads. The fuzz data is
// a structure, not an array: the target, a shape at or near the threshold
// (frame::kInlineCells, summed_area_stack::tiles_pay), the contents' special
// values, the workers whose thread start is refused and the caller's
// floating-point state (fuzz/threaded_cases.hpp). Every output must be the
// row-order reference's bytes.
//
// At exit it prints how many calls took each path by the fan-out's rules,
// with the thread starts asked for and the tiles computed, counted through
// summed_area_stack::tile_seam: the fuzz stage checks that each path was
// reached.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/threaded_cases.hpp"
#include "summed_area_stack/workers.hpp"

namespace {

std::atomic<std::int64_t> tiles_computed{0};

void count_tile() { tiles_computed.fetch_add(1, std::memory_order_relaxed); }

// How many calls took each path, and what shows they took it: the tiles
// they computed, the thread starts the fan-out asked for.
struct Count {
  std::int64_t calls = 0;
  std::int64_t tiles = 0;
  std::int64_t starts_asked = 0;
  std::int64_t refusals = 0;
};
Count counts[fuzz::kPaths];
std::int64_t streamed = 0;

// One line per path: "threaded path <name>: <calls> calls, <tiles> tiles,
// <asked> thread starts asked, <refused> refused".
void print_census() {
  for (int k = 0; k < fuzz::kPaths; ++k) {
    const Count& p = counts[k];
    std::fprintf(stderr, "threaded path %s: %lld calls, %lld tiles, %lld thread starts asked, %lld refused\n",
                 fuzz::path_name(static_cast<fuzz::Path>(k)), static_cast<long long>(p.calls),
                 static_cast<long long>(p.tiles), static_cast<long long>(p.starts_asked),
                 static_cast<long long>(p.refusals));
  }
  std::fprintf(stderr, "threaded path channel_products streamed: %lld calls\n", static_cast<long long>(streamed));
}

bool verbose = false;

}  // namespace

// THREADED_FUZZ_CALLS=1 prints each call and the path it took.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  verbose = std::getenv("THREADED_FUZZ_CALLS") != nullptr;
  summed_area_stack::tile_seam::finished = count_tile;
  std::atexit(print_census);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ThreadedCase c = fuzz::decode(data, size);
  fuzz::Observed seen;
  const std::int64_t tiles_before = tiles_computed.load(std::memory_order_relaxed);
  const std::string difference = fuzz::run_case(c, seen);
  if (!difference.empty()) {
    std::fprintf(stderr, "threaded: %s\ncall: %s\n", difference.c_str(), fuzz::describe(c).c_str());
    std::abort();
  }
  const fuzz::Path path = fuzz::path_of(c, seen.cells);
  Count& p = counts[static_cast<int>(path)];
  if (verbose) std::fprintf(stderr, "threaded: %s: %s\n", fuzz::path_name(path), fuzz::describe(c).c_str());
  ++p.calls;
  p.tiles += tiles_computed.load(std::memory_order_relaxed) - tiles_before;
  p.starts_asked += seen.starts_asked;
  p.refusals += seen.refusals;
  streamed += seen.streamed;
  return 0;
}
