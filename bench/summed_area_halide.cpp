// The Halide peer's two schedules, as an expert would write them. Both
// compute the column prefixes (down each column) and then the prefixes of
// those across the columns; the column prefixes of a block of 8 columns are
// kept with the block's columns side by side, so that each row of the block
// is one vector and the scan down the block is one vector addition per row.
//
//  - fewer planes than threads, two passes: the column prefixes in parallel
//    over blocks of 8 columns, written into the table, then the prefixes
//    across the columns, vectorised down the contiguous rows, in parallel
//    over strips of 64 rows;
//  - a stack, one fused pass per plane, each thread on its own planes: per
//    block of 8 columns its column prefixes into a scratch block still in
//    cache, then its prefixes across from the column on its left.
// Both write the interior of each (h+1)-by-(w+1) table; its first row and
// column are cleared here.
#include "bench/summed_area_halide.hpp"

#include <Halide.h>

#include <cstddef>
#include <cstdlib>
#include <string>

namespace halide_peer {
namespace {

using Halide::Expr;
using Halide::Func;
using Halide::RDom;
using Halide::RVar;
using Halide::TailStrategy;
using Halide::Var;

constexpr int kThreads = 4;
constexpr int kVector = 8;  // doubles in a 512-bit register
constexpr int kBlockColumns = 8;
constexpr int kStripRows = 64;

// A pipeline compiled on its first use, for this processor.
struct Schedule {
  Halide::Pipeline pipeline;
  bool compiled = false;
  Halide::Pipeline& ready() {
    if (!compiled) pipeline.compile_jit(Halide::get_jit_target_from_environment());
    compiled = true;
    return pipeline;
  }
};

struct Schedules {
  Halide::ImageParam in{Halide::Float(64), 3, "in"};
  Schedule two_pass, fused;

  Schedules() {
    // Read by Halide's runtime when its pool starts, at the first parallel loop.
    setenv("HL_NUM_THREADS", std::to_string(kThreads).c_str(), 1);
    const Var i("i"), j("j"), p("p");
    const Var block("block"), in_block("in_block"), task("task"), strip("strip"), in_strip("in_strip");
    const Var vectors("vectors"), lanes("lanes");
    const Expr h = in.dim(0).extent(), w = in.dim(1).extent();
    const RDom down(1, h - 1, "down");

    {
      Func columns("columns"), out("out");
      columns(i, j, p) = in(i, j, p);
      columns(down, j, p) = columns(down - 1, j, p) + columns(down, j, p);
      out(i, j, p) = columns(i, j, p);
      const RDom across(1, w - 1, "across");
      out(i, across, p) = out(i, across - 1, p) + out(i, across, p);

      // A block of 8 columns per task; the last block shifted inwards.
      out.split(j, block, in_block, kBlockColumns).reorder(i, in_block, block, p).fuse(block, p, task).parallel(task);
      out.split(i, vectors, lanes, kVector).reorder(lanes, in_block, vectors).vectorize(lanes).unroll(in_block);
      columns.compute_at(out, task).reorder_storage(j, i).bound_extent(j, kBlockColumns);
      columns.split(i, vectors, lanes, kVector).reorder(j, lanes, vectors).vectorize(j).unroll(lanes);
      columns.update(0).reorder(j, down).vectorize(j);
      out.update(0)
          .split(i, strip, in_strip, kStripRows, TailStrategy::GuardWithIf)
          .split(in_strip, vectors, lanes, kVector, TailStrategy::GuardWithIf)
          .reorder(lanes, vectors, across, strip, p)
          .fuse(strip, p, task)
          .parallel(task)
          .vectorize(lanes)
          .unroll(vectors);
      two_pass.pipeline = Halide::Pipeline(out);
    }
    {
      Func columns("columns"), out("out");
      // The last block reads its missing columns' neighbours; `likely` keeps
      // the clamp out of the other blocks.
      columns(i, j, p) = in(i, Halide::clamp(Halide::likely(j), 0, w - 1), p);
      columns(down, j, p) = columns(down - 1, j, p) + columns(down, j, p);
      out(i, j, p) = Halide::undef<double>();
      const RDom across(0, w, "across");
      out(i, across, p) = Halide::select(across == 0, columns(i, across, p),
                                         out(i, Halide::max(across - 1, 0), p) + columns(i, across, p));

      const RVar column_block("column_block"), in_column_block("in_column_block");
      out.update(0)
          .split(across, column_block, in_column_block, kBlockColumns)
          .split(i, vectors, lanes, kVector, TailStrategy::GuardWithIf)
          .reorder(lanes, in_column_block, vectors, column_block, p)
          .parallel(p)
          .vectorize(lanes);
      columns.compute_at(out, column_block).reorder_storage(j, i).bound_extent(j, kBlockColumns);
      columns.split(i, vectors, lanes, kVector).reorder(j, lanes, vectors).vectorize(j).unroll(lanes);
      columns.update(0).reorder(j, down).vectorize(j);
      fused.pipeline = Halide::Pipeline(out);
    }
  }
};

Schedules& schedules() {
  static Schedules s;
  return s;
}

Halide::Pipeline& schedule_for(std::int32_t planes) {
  Schedules& s = schedules();
  return (planes < kThreads ? s.two_pass : s.fused).ready();
}

}  // namespace

void prepare(std::int32_t planes) { schedule_for(planes); }

void summed_area(const double* in, std::int32_t h, std::int32_t w, std::int32_t planes, double* out) {
  Halide::Pipeline& pipeline = schedule_for(planes);
  const std::ptrdiff_t ld = std::ptrdiff_t{h} + 1, out_plane = ld * (std::ptrdiff_t{w} + 1);
  for (std::int32_t k = 0; k < planes; ++k) {
    double* table = out + k * out_plane;
    for (std::ptrdiff_t r = 0; r < ld; ++r) table[r] = 0.0;
    for (std::ptrdiff_t c = 1; c <= w; ++c) table[c * ld] = 0.0;
  }
  schedules().in.set(Halide::Buffer<double>(const_cast<double*>(in), {h, w, planes}));
  halide_dimension_t shape[3] = {{0, h, 1, 0},
                                 {0, w, static_cast<std::int32_t>(ld), 0},
                                 {0, planes, static_cast<std::int32_t>(out_plane), 0}};
  Halide::Buffer<double> interior(out + ld + 1, 3, shape);
  pipeline.realize(interior);
}

}  // namespace halide_peer
