// The summed-area kernel on vector registers, read once per vector path by
// frame/vector_kernels.hpp (so no include guard, and no includes: the
// including source has them). Each register holds a run of neighbouring
// columns; each column runs one row behind the one on its left, so the
// cells of a register lie on one anti-diagonal and depend only on the
// previous step's registers, never on each other. Every cell is computed by
// the operations of the literal rule, in their order (see plane_table.hpp):
// left plus upper neighbour, plus the input, minus the upper-left one.
//
// A strip of Ops::kStripRegisters registers across walks down a band
// kLanes steps at a time: each column's kLanes inputs are loaded as one
// contiguous run, a register's square of runs is transposed into steps,
// the steps are computed, and transposed back into contiguous runs of the
// columns' cells. The left and upper
// neighbours come from the registers of the step before; only the column
// left of the strip is read back from the table. The first and last steps,
// where the anti-diagonal is shorter than the strip, run on the same
// registers with the columns outside the band masked; only the last few
// steps, fewer than kLanes, are computed cell by cell.
//
// For outputs far larger than the caches, the strips stream their cells
// past the caches: each column's cells in whole aligned lines, a register
// made of the end of the previous run and the start of this one. Lines the
// band shares with its neighbours, the runs at a column's ends and the
// strip's right column, which the next strip reads, take plain stores.

namespace summed_area_stack {
namespace FRAME_VECTOR_NAMESPACE {

using Ops = ::frame::FRAME_VECTOR_NAMESPACE::Ops;
using V = Ops::V;
inline constexpr std::int32_t kLanes = Ops::kLanes;
// Registers across a strip, each of kLanes columns.
inline constexpr std::int32_t kAcross = Ops::kStripRegisters;
// Bands lower than this go to the scalar kernel.
inline constexpr std::int32_t kMinRows =
    kMinBandRows > kAcross * kLanes + kLanes ? kMinBandRows : kAcross * kLanes + kLanes;

// Cell (r, c) of the table, c >= 2, by its rule.
inline void cell(const double* in, std::ptrdiff_t h, double* out, std::ptrdiff_t r, std::ptrdiff_t c) {
  const std::ptrdiff_t ld = h + 1;
  double* o = out + c * ld + r;
  const double x = in[(c - 1) * h + r - 1];
  if (r == 1) {
    *o = o[-ld] + x;
  } else {
    *o = ((o[-ld] + o[-1]) + x) - o[-ld - 1];
  }
}

// Doubles from p to the next line of streaming stores (0 to kLanes-1).
inline std::int32_t past_line(const double* p) {
  return static_cast<std::int32_t>((reinterpret_cast<std::uintptr_t>(p) % Ops::kStreamAlign) / sizeof(double));
}

// The three kinds of step groups of a strip: its first N steps, where the
// columns on the right have not reached the band yet (they keep the cells
// above the band in their registers, and the first row may have its own
// rule); the body, where every column computes; the last steps, where the
// columns on the left have left the band (what they compute is dropped).
enum class Phase { start, body, end };

template <std::int32_t R, bool Stream>
struct Strip {
  static constexpr std::ptrdiff_t L = kLanes;
  static constexpr std::ptrdiff_t N = R * L;

  const double* in;
  std::ptrdiff_t h;
  double* out;
  std::ptrdiff_t c0;
  std::ptrdiff_t r0;
  std::ptrdiff_t rows;
  std::ptrdiff_t ld;
  V kept_up[R];      // between groups: each column's latest cell
  V kept_upleft[R];  // and its left neighbour of the step before
  // Streaming: each column's previous run, and how far its runs lie past
  // a line.
  V last[Stream ? R : 1][L];
  std::int32_t past[Stream ? R : 1][L];

  // Steps t0 to t0+L-1. Column k computes row r0 + t - k at step t.
  template <Phase P>
  void group(std::ptrdiff_t t0) {
    // A line of each column per eight steps.
    const bool fetch = P == Phase::body && t0 % 8 < L;
    // The registers in locals: stores of doubles may alias the members.
    V up[R];
    V upleft[R];
    for (std::int32_t i = 0; i < R; ++i) {
      up[i] = kept_up[i];
      upleft[i] = kept_upleft[i];
    }
    V v[R][L];
    FRAME_UNROLL(8)
    for (std::int32_t i = 0; i < R; ++i) {
      FRAME_UNROLL(8)
      for (std::ptrdiff_t l = 0; l < L; ++l) {
        const std::ptrdiff_t k = i * L + l;
        // Above or below the band, this reads inputs of the same column or
        // of the next, never past the plane.
        const double* x = in + (c0 + k - 1) * h + r0 + t0 - k - 1;
        v[i][l] = Ops::load(x);
        // The strip reads and writes 2N streams, more than the hardware
        // follows: each column's next lines are asked for. Addresses as
        // integers: near the plane's end they lie past it, which a
        // prefetch may touch but pointer arithmetic may not.
        if (fetch) {
          FRAME_PREFETCH_READ(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(x) +
                                                            sizeof(double) * static_cast<std::uintptr_t>(detail::kPrefetchRows)));
          // Lines about to be streamed are not fetched: that would read them.
          if (!Stream || k == N - 1) {
            const std::uintptr_t cells = reinterpret_cast<std::uintptr_t>(out + (c0 + k) * ld + r0 + t0 - k);
            FRAME_PREFETCH_WRITE(reinterpret_cast<const void*>(cells + sizeof(double) * static_cast<std::uintptr_t>(detail::kPrefetchRows)));
          }
        }
      }
      Ops::transpose(v[i]);
    }
    const double* left_column = out + (c0 - 1) * ld + r0;
    FRAME_UNROLL(8)
    for (std::ptrdiff_t j = 0; j < L; ++j) {
      const std::ptrdiff_t t = t0 + j;
      // Below the band the left column belongs to another tile; the left
      // column's last row stands in for it, and what it gives is dropped.
      const double* left_cell = left_column + (P == Phase::end && t >= rows ? rows - 1 : t);
      // Right to left, so that a register reads its left neighbour's
      // of the step before.
      FRAME_UNROLL(8)
      for (std::int32_t i = R - 1; i >= 0; --i) {
        const V left = i > 0 ? Ops::shift_in(up[i], up[i - 1]) : Ops::shift_in(up[0], left_cell);
        const V cell = Ops::sub(Ops::add(Ops::add(left, up[i]), v[i][j]), upleft[i]);
        if constexpr (P == Phase::start) {
          // Columns up to t have reached the band; column t is on row r0,
          // which on row 1 is the running sum along the row.
          const std::int32_t reached = static_cast<std::int32_t>(t - i * L + 1);
          V first = cell;
          if (r0 == 1) first = Ops::select(Ops::below(reached - 1), cell, Ops::add(left, v[i][j]));
          up[i] = Ops::select(Ops::below(reached), first, up[i]);
        } else {
          up[i] = cell;
        }
        upleft[i] = left;
        v[i][j] = up[i];
      }
    }
    FRAME_UNROLL(8)
    for (std::int32_t i = 0; i < R; ++i) {
      Ops::transpose(v[i]);
      FRAME_UNROLL(8)
      for (std::ptrdiff_t l = 0; l < L; ++l) {
        const std::ptrdiff_t k = i * L + l;
        double* run = out + (c0 + k) * ld + r0 + t0 - k;
        if constexpr (P == Phase::start) {
          Ops::store_part(run, v[i][l], static_cast<std::int32_t>(k - t0), static_cast<std::int32_t>(L));
          if constexpr (Stream) {
            if (t0 + L == N) {
              // What the first streamed line takes from the rows above
              // the body's first run; above the band it is never used.
              past[i][l] = past_line(run + L);
              last[i][l] = v[i][l];
            }
          }
        } else if constexpr (P == Phase::end) {
          Ops::store_part(run, v[i][l], 0, static_cast<std::int32_t>(rows - t0 + k));
        } else if constexpr (Stream) {
          const std::int32_t m = past[i][l];
          // The line from m rows up holds only this band's cells of this
          // column from the second group on, or if it starts in the band.
          if (k != N - 1 && (t0 > N || N - k - m >= 0)) {
            Ops::stream(run - m, Ops::realign(last[i][l], v[i][l], m));
          } else {
            Ops::store(run, v[i][l]);
          }
          last[i][l] = v[i][l];
        } else {
          Ops::store(run, v[i][l]);
        }
      }
    }
    for (std::int32_t i = 0; i < R; ++i) {
      kept_up[i] = up[i];
      kept_upleft[i] = upleft[i];
    }
  }

  void run() {
    // Before step 0 every column holds the cell above the band (row 0,
    // the border, is never read: its cells are never used).
    for (std::int32_t i = 0; i < R; ++i) {
      const double* above = out + (c0 + i * L) * ld + r0 - 1;
      kept_up[i] = r0 == 1 ? Ops::zero() : Ops::gather(above, ld);
      kept_upleft[i] = r0 == 1 ? Ops::zero() : Ops::gather(above - ld, ld);
    }
    std::ptrdiff_t t0 = 0;
    for (; t0 < N; t0 += L) group<Phase::start>(t0);
    for (; t0 + L <= rows; t0 += L) group<Phase::body>(t0);
    if constexpr (Stream) {
      // The last runs whole: their ends are in no streamed line yet.
      if (t0 > N) {
        for (std::int32_t i = 0; i < R; ++i)
          for (std::ptrdiff_t l = 0; l < L; ++l) {
            const std::ptrdiff_t k = i * L + l;
            Ops::store(out + (c0 + k) * ld + r0 + t0 - L - k, last[i][l]);
          }
      }
      Ops::fence();
    }
    // Until the right column's last row; the last few steps cell by cell,
    // so that no step reads inputs past the strip's last column.
    for (; t0 + L <= rows + N - 1; t0 += L) group<Phase::end>(t0);
    for (std::ptrdiff_t t = t0; t < rows + N - 1; ++t) {
      const std::ptrdiff_t k0 = t - rows + 1 > 0 ? t - rows + 1 : 0;
      const std::ptrdiff_t k1 = t < N - 1 ? t : N - 1;
      for (std::ptrdiff_t k = k0; k <= k1; ++k) cell(in, h, out, r0 + t - k, c0 + k);
    }
  }
};

// Rows r0 to r1-1 of the R*kLanes columns from c0 (>= 2) on, r1 - r0 >=
// kMinRows.
template <std::int32_t R, bool Stream>
void strip(const double* in, std::ptrdiff_t h, double* out, std::ptrdiff_t c0, std::ptrdiff_t r0,
           std::ptrdiff_t r1) {
  Strip<R, Stream> s{in, h, out, c0, r0, r1 - r0, h + 1, {}, {}, {}, {}};
  s.run();
}

// Columns c to c1-1 in strips of R registers across, then of fewer; the
// last columns, fewer than a register, by the scalar kernel.
template <std::int32_t R, bool Stream>
void strips(const double* in, std::ptrdiff_t h, double* out, std::ptrdiff_t c, std::ptrdiff_t c1,
            std::ptrdiff_t r0, std::ptrdiff_t r1) {
  if constexpr (R > 0) {
    for (; c1 - c >= R * kLanes; c += R * kLanes) strip<R, Stream>(in, h, out, c, r0, r1);
    strips<R - 1, Stream>(in, h, out, c, c1, r0, r1);
  } else if (c < c1) {
    ::summed_area_stack::table_band(in, static_cast<std::int32_t>(h), out, static_cast<std::int32_t>(c),
                                    static_cast<std::int32_t>(c1), static_cast<std::int32_t>(r0),
                                    static_cast<std::int32_t>(r1));
  }
}

// The contract of ::summed_area_stack::table_band; `stream` streams the
// cells past the caches.
inline void table_band(const double* in, std::int32_t h, double* out, std::int32_t c0, std::int32_t c1,
                       std::int32_t r0, std::int32_t r1, bool stream) {
  if (c0 >= c1) return;
  if (r1 - r0 < kMinRows || columns_alias(h)) return ::summed_area_stack::table_band(in, h, out, c0, c1, r0, r1);
  if (c0 == 1) {
    detail::column_one(in, std::ptrdiff_t{h} + 1, out, r0, r1);
    ++c0;
  }
  if (stream) {
    strips<kAcross, true>(in, h, out, c0, c1, r0, r1);
  } else {
    strips<kAcross, false>(in, h, out, c0, c1, r0, r1);
  }
}

// The contract of ::summed_area_stack::plane_table.
inline void plane_table(const double* in, std::int32_t h, std::int32_t w, double* out, bool stream) {
  if (h <= 0 || w <= 0) return;
  if (h < kMinRows || columns_alias(h)) return ::summed_area_stack::plane_table(in, h, w, out);
  table_band(in, h, out, 1, w + 1, 1, h + 1, stream);
}

}  // namespace FRAME_VECTOR_NAMESPACE
}  // namespace summed_area_stack
