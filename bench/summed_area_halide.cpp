// The Halide peer's two schedules, as an expert would write them:
//
//  - fewer planes than threads, two passes: the column prefixes (down each
//    column) in parallel over blocks of 8 columns, each block's columns
//    eight chains side by side, and then the prefixes across the columns,
//    vectorised down the contiguous rows, in parallel over strips of 64 rows;
//  - a stack, one fused pass per plane, each thread on its own planes: per
//    strip of 64 rows the prefixes across the columns into a scratch strip
//    still in cache, then the column prefixes down the strip from the row
//    above it.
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

struct Schedules {
  Halide::ImageParam in{Halide::Float(64), 3, "in"};
  Halide::Pipeline two_pass, fused;

  Schedules() {
    // Read by Halide's runtime when its pool starts, at the first parallel loop.
    setenv("HL_NUM_THREADS", std::to_string(kThreads).c_str(), 1);
    const Var i("i"), j("j"), p("p");
    const Expr h = in.dim(0).extent(), w = in.dim(1).extent();

    {
      Func columns("columns"), out("out");
      columns(i, j, p) = in(i, j, p);
      RDom down(1, h - 1, "down");
      columns(down, j, p) = columns(down - 1, j, p) + columns(down, j, p);
      out(i, j, p) = columns(i, j, p);
      RDom across(1, w - 1, "across");
      out(i, across, p) = out(i, across - 1, p) + out(i, across, p);

      const Var block("block"), in_block("in_block"), task("task"), strip("strip"), in_strip("in_strip");
      out.split(j, block, in_block, kBlockColumns)
          .reorder(i, in_block, block, p)
          .fuse(block, p, task)
          .parallel(task)
          .vectorize(i, kVector);
      columns.compute_at(out, task).vectorize(i, kVector);
      columns.update(0).reorder(j, down).unroll(j);
      out.update(0)
          .split(i, strip, in_strip, kStripRows, TailStrategy::GuardWithIf)
          .reorder(in_strip, across, strip, p)
          .fuse(strip, p, task)
          .parallel(task)
          .vectorize(in_strip, kVector, TailStrategy::GuardWithIf);
      two_pass = Halide::Pipeline(out);
    }
    {
      Func rows("rows"), out("out");
      rows(i, j, p) = in(i, j, p);
      RDom across(1, w - 1, "across");
      rows(i, across, p) = rows(i, across - 1, p) + rows(i, across, p);
      out(i, j, p) = Halide::undef<double>();
      RDom down(0, h, "down");
      out(down, j, p) = Halide::select(down == 0, rows(down, j, p),
                                       out(Halide::max(down - 1, 0), j, p) + rows(down, j, p));

      const RVar strip("strip"), in_strip("in_strip");
      const Var block("block"), in_block("in_block");
      out.update(0)
          .split(down, strip, in_strip, kStripRows)
          .split(j, block, in_block, kBlockColumns, TailStrategy::GuardWithIf)
          .reorder(in_block, in_strip, block, strip, p)
          .unroll(in_block)
          .parallel(p);
      rows.compute_at(out, strip).vectorize(i, kVector);
      rows.update(0).reorder(i, across).vectorize(i, kVector, TailStrategy::GuardWithIf);
      fused = Halide::Pipeline(out);
    }
    const Halide::Target target = Halide::get_jit_target_from_environment();
    two_pass.compile_jit(target);
    fused.compile_jit(target);
  }
};

Schedules& schedules() {
  static Schedules s;
  return s;
}

}  // namespace

void prepare() { schedules(); }

void summed_area(const double* in, std::int32_t h, std::int32_t w, std::int32_t planes, double* out) {
  prepare();
  const std::ptrdiff_t ld = std::ptrdiff_t{h} + 1, out_plane = ld * (std::ptrdiff_t{w} + 1);
  for (std::int32_t k = 0; k < planes; ++k) {
    double* table = out + k * out_plane;
    for (std::ptrdiff_t r = 0; r < ld; ++r) table[r] = 0.0;
    for (std::ptrdiff_t c = 1; c <= w; ++c) table[c * ld] = 0.0;
  }
  Schedules& s = schedules();
  s.in.set(Halide::Buffer<double>(const_cast<double*>(in), {h, w, planes}));
  halide_dimension_t shape[3] = {{0, h, 1, 0},
                                 {0, w, static_cast<std::int32_t>(ld), 0},
                                 {0, planes, static_cast<std::int32_t>(out_plane), 0}};
  Halide::Buffer<double> interior(out + ld + 1, 3, shape);
  (planes < kThreads ? s.two_pass : s.fused).realize(interior);
}

}  // namespace halide_peer
