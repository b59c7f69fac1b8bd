// The stack path of summed_area_stack behind its gateway, host-free: the
// planes dealt out in four workers' shares, or a single plane cut into tiles
// that the four shares take. Tests and benchmarks drive it directly.
#pragma once

#include <cstdint>

#include "frame/fanout.hpp"
#include "frame/vector.hpp"

namespace summed_area_stack {

// One call: what every worker reads, with the sizes worked out once.
struct Job {
  const double* in;        // `planes` input planes of h*w doubles, only read
  double* out;             // `planes` tables of (h+1)*(w+1) doubles
  std::int32_t h;          // input rows
  std::int32_t w;          // input columns
  std::int32_t planes;     // dealt out over the workers
  std::int64_t in_plane;   // h*w
  std::int64_t out_plane;  // (h+1)*(w+1)
  std::int64_t out_cells;  // out_plane*planes
  std::int64_t cells;      // cells read plus cells written, which choose the path
  frame::VectorPath path;  // the kernels' instruction set
  bool stream;             // the output far larger than the caches: streaming stores
};

// The job of `planes` planes of h-by-w, for sizes whose output's element
// count the caller has checked against 32 bits, on the fastest vector path
// that runs here. `out` may follow later.
Job make_job(const double* in, std::int32_t h, std::int32_t w, std::int32_t planes, double* out = nullptr);

// Worker k's share: the tables of planes k-1, k+3, ..., borders cleared,
// every other cell computed.
void plane_share(std::int32_t k, const Job& job);

// A call of fewer planes than workers leaves workers idle unless its planes
// are cut finer, into tiles that wait for each other's results. Tiles pay
// on one plane from frame::kInlineCells on, when they cut it at least two by
// two; on two planes they gained a third at best and lost as much on
// smaller planes, on three the planes' own workers are near the memory's
// limit (bench/summed_area_stack_bench; the figures are in bench/README.md).
inline constexpr std::int32_t kMostTiledPlanes = 1;

inline bool tiles_pay(std::int64_t cells, std::int32_t planes, std::int32_t bands, std::int32_t blocks) {
  return cells >= frame::kInlineCells && planes <= kMostTiledPlanes && bands >= 2 && blocks >= 2;
}

// Every cell of the job's output written, whatever it held before.
void run(const Job& job);

// The same, with every plane cut into tiles of `band_rows` rows (at least
// kMinBandRows; the last band takes the rows left over) by about
// `block_columns` columns, which any worker may compute once the tiles
// above and on the left are done. Planes lower than kMinBandRows, or more
// than 128, go plane by plane.
void run_in_tiles(const Job& job, std::int32_t band_rows, std::int32_t block_columns);

// For the threaded fuzzer, which counts the tiles its calls compute: set
// while no call runs, and calls only read it.
namespace tile_seam {
// Called on the worker's thread for every tile it has finished; null:
// nothing is. One test of a pointer per tile, which takes microseconds.
extern void (*finished)();
}  // namespace tile_seam

}  // namespace summed_area_stack
