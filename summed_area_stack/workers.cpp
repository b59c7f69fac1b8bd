#include "summed_area_stack/workers.hpp"

#include <algorithm>
#include <atomic>

#include "frame/fanout.hpp"
#include "frame/stream.hpp"
#include "summed_area_stack/band_table.hpp"
#include "summed_area_stack/plane_table.hpp"
#include "summed_area_stack/vector_tables.hpp"

namespace summed_area_stack {

namespace tile_seam {
void (*finished)() = nullptr;
}  // namespace tile_seam

Job make_job(const double* in, std::int32_t h, std::int32_t w, std::int32_t planes, double* out) {
  Job job{in, out, h, w, planes, std::int64_t{h} * w, (std::int64_t{h} + 1) * (std::int64_t{w} + 1), 0, 0,
          frame::fastest_vector_path(), false};
  job.out_cells = job.out_plane * planes;
  job.stream = static_cast<std::uint64_t>(job.out_cells) * sizeof(double) >= frame::kStreamingBytes;
  job.cells = job.in_plane * planes + job.out_cells;
  return job;
}

// Each worker clears the border of its own planes as well, so a large
// output is first touched by the threads that compute it rather than by one.
void plane_share(std::int32_t k, const Job& job) {
  frame::for_each_in_share(k, job.planes, [&](std::int32_t p) {
    double* table = job.out + p * job.out_plane;
    clear_border(table, job.h, job.w);
    plane_table_on(job.path, job.in + p * job.in_plane, job.h, job.w, table, job.stream);
  });
}

namespace {

// A call with fewer planes than workers, its planes cut into blocks of
// columns and, for tiles, bands of rows. Tile (band i, block j) needs the
// tile above it and the one on its left, so the workers take the tiles of a
// block in order, one at a time, and a block's band only once the block on
// its left has finished it.
constexpr std::int32_t kMaxBlocks = 128;  // over all planes

struct alignas(64) Block {
  mutable std::atomic<std::int32_t> taken{0};  // bands handed out
  mutable std::atomic<std::int32_t> done{0};   // bands finished
};

struct Split {
  const Job* job;
  std::int32_t blocks;      // per plane
  std::int32_t groups;      // whole groups of the eight columns in flight, shared out over the blocks
  std::int32_t bands;       // per plane
  std::int32_t all_blocks;  // over all planes, plane by plane
  alignas(64) mutable std::atomic<std::int32_t> next_border{0};
  alignas(64) frame::DoneCount finished;  // bumped for every tile finished
  Block block[kMaxBlocks];
};

// Blocks and bands of near-equal size: the first block also has column 1,
// the last one the columns past the last whole group.
std::int32_t first_column(const Split& t, std::int32_t block) {
  return block == 0 ? 1
                    : 2 + detail::kInFlight * static_cast<std::int32_t>(std::int64_t{block} * t.groups / t.blocks);
}
std::int32_t end_column(const Split& t, std::int32_t block) {
  return block + 1 == t.blocks ? t.job->w + 1 : first_column(t, block + 1);
}
std::int32_t first_row(const Split& t, std::int32_t band) {
  return 1 + static_cast<std::int32_t>(std::int64_t{band} * t.job->h / t.bands);
}
std::int32_t end_row(const Split& t, std::int32_t band) { return first_row(t, band + 1); }

// Cuts the planes into blocks of about `block_columns` columns and bands of
// `band_rows` rows or more.
void cut(Split& t, const Job& job, std::int32_t band_rows, std::int32_t block_columns) {
  t.job = &job;
  t.groups = std::max(1, (job.w - 1) / detail::kInFlight);
  const std::int32_t per_block = std::max(1, block_columns / detail::kInFlight);
  t.blocks = std::min(std::max(1, t.groups / per_block), std::max(1, kMaxBlocks / job.planes));
  t.all_blocks = t.blocks * job.planes;
  t.bands = std::max(1, job.h / std::max(band_rows, kMinBandRows));
}

// Row 0 above a block of plane p, and column 0 with block 0. The kernel
// never reads the border, so clearing it races with no computing worker;
// it is the output's first touch, spread over the workers with no cells of
// their own to compute yet.
void clear_border_above(const Split& t, std::int32_t p, std::int32_t block) {
  const Job& job = *t.job;
  double* table = job.out + p * job.out_plane;
  const std::ptrdiff_t ld = std::ptrdiff_t{job.h} + 1;
  if (block == 0)
    for (std::ptrdiff_t r = 0; r < ld; ++r) table[r] = 0.0;
  for (std::ptrdiff_t c = first_column(t, block); c < end_column(t, block); ++c) table[c * ld] = 0.0;
}

// Clears borders until none are left, the planes' alternately.
void clear_borders(const Split& t) {
  const std::int32_t planes = t.job->planes;
  for (std::int32_t c = t.next_border.fetch_add(1, std::memory_order_relaxed); c < t.all_blocks;
       c = t.next_border.fetch_add(1, std::memory_order_relaxed))
    clear_border_above(t, c % planes, c / planes);
}

// Hands out the next band of block j if it may be computed now.
bool take(const Split& t, std::int32_t j, std::int32_t& band) {
  std::int32_t next = t.block[j].taken.load(std::memory_order_acquire);
  if (next >= t.bands || t.block[j].done.load(std::memory_order_acquire) != next) return false;
  if (j % t.blocks != 0 && t.block[j - 1].done.load(std::memory_order_acquire) <= next) return false;
  if (!t.block[j].taken.compare_exchange_strong(next, next + 1, std::memory_order_acq_rel)) return false;
  band = next;
  return true;
}

void compute(const Split& t, std::int32_t j, std::int32_t band) {
  const Job& job = *t.job;
  const std::int32_t p = j / t.blocks;
  const std::int32_t block = j % t.blocks;  // in its plane
  table_band_on(job.path, job.in + p * job.in_plane, job.h, job.out + p * job.out_plane, first_column(t, block),
                end_column(t, block), first_row(t, band), end_row(t, band), job.stream);
  t.block[j].done.store(band + 1, std::memory_order_release);
  frame::bump(t.finished);
  if (tile_seam::finished != nullptr) tile_seam::finished();
}

// Worker 1, on the calling thread, starts on the first tile at once; the
// others clear borders first. Then each takes the next band of the block it
// worked on last if it can, else the leftmost tile that can be computed;
// with none, it waits until some tile is finished. Every tile it waits for
// has been taken by a share that is computing it, so shares run in turn on
// one thread never wait.
void tile_share(std::int32_t k, const Split& t) {
  if (k != 1) clear_borders(t);
  std::int32_t open = 0;  // blocks before it have handed out all their bands
  std::int32_t mine = -1;
  std::int32_t band = 0;
  for (;;) {
    const std::int32_t seen = t.finished.count.load(std::memory_order_acquire);
    if (mine < 0 || !take(t, mine, band)) {
      mine = -1;
      while (open < t.all_blocks && t.block[open].taken.load(std::memory_order_acquire) >= t.bands) ++open;
      if (open == t.all_blocks) break;
      for (std::int32_t j = open; j < t.all_blocks && mine < 0; ++j)
        if (take(t, j, band)) mine = j;
      if (mine < 0) {
        frame::wait_past(t.finished, seen);
        continue;
      }
    }
    compute(t, mine, band);
  }
  clear_borders(t);
}

// Whether some tile has not been taken; the last blocks are taken last.
bool tiles_left(const Split& t) {
  for (std::int32_t j = t.all_blocks - 1; j >= 0; --j)
    if (t.block[j].taken.load(std::memory_order_relaxed) < t.bands) return true;
  return false;
}

// Worker k computes plane k-1 whole, if there is one, then clears borders
// until none are left.
void plane_or_border_share(std::int32_t k, const Split& t) {
  const Job& job = *t.job;
  if (k <= job.planes)
    plane_table_on(job.path, job.in + (k - 1) * job.in_plane, job.h, job.w, job.out + (k - 1) * job.out_plane,
                   job.stream);
  clear_borders(t);
}

}  // namespace

void run_in_tiles(const Job& job, std::int32_t band_rows, std::int32_t block_columns) {
  if (job.planes <= 0 || job.planes > kMaxBlocks || job.h < kMinBandRows || job.w <= 0) {
    frame::run_shares(plane_share, job, job.cells);
    return;
  }
  Split t{};
  cut(t, job, band_rows, block_columns);
  frame::run_pool_shares(tile_share, static_cast<const Split&>(t), job.cells, tiles_left);
}

void run(const Job& job) {
  // Work on the calling thread alone, or a worker for each plane.
  if (job.planes >= frame::kWorkers || job.cells < frame::kInlineCells || job.h <= 0 || job.w <= 0) {
    frame::run_shares(plane_share, job, job.cells);
    return;
  }
  Split t{};
  // Eight bands, so that eight tiles of a plane can be computed at once,
  // each of blocks of 64 columns.
  cut(t, job, job.h / 8, 64);
  const bool tiles = tiles_pay(job.cells, job.planes, t.bands, t.blocks);
  if (!tiles && job.planes == 1) {
    frame::run_shares(plane_share, job, job.cells, 1);
    return;
  }
  if (tiles) {
    frame::run_pool_shares(tile_share, static_cast<const Split&>(t), job.cells, tiles_left);
  } else {
    // The shares past the planes only clear borders, which the others
    // finish as well: they get no threads.
    frame::run_shares(plane_or_border_share, static_cast<const Split&>(t), job.cells, job.planes);
  }
}

}  // namespace summed_area_stack
