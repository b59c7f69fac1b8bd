// Summed-area cells a band of rows and a range of columns at a time, so that
// several workers can share one plane, and planes whose columns lie about
// 4 KiB apart (511 to 513 rows, and so on) can still be computed at speed.
//
// Every cell is computed by the operations of the literal rule, in their
// order (see plane_table.hpp); only the order of visits differs. Eight
// columns are in flight at once, each a fixed number of rows (its lag)
// behind its left neighbour, and each walks down the band. When one of them
// reaches the band's last row it starts the column eight to the right at the
// band's first row, so all eight stay busy from the band's first columns to
// its last.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/compiler.hpp"

namespace summed_area_stack {

namespace detail {

// Columns a scalar kernel keeps in flight: enough independent chains to
// hide the latency of the three dependent operations of a cell, few enough
// to stay in registers.
inline constexpr std::int32_t kInFlight = 8;
// How far ahead, in rows, a kernel fetches a column's data.
inline constexpr std::ptrdiff_t kPrefetchRows = 64;

// Rows r0 to r1-1 of column 1 of a table of ld rows: a running sum down
// the rows, row 1 the first input.
inline void column_one(const double* in, std::ptrdiff_t ld, double* out, std::ptrdiff_t r0, std::ptrdiff_t r1) {
  double* col = out + ld;
  std::ptrdiff_t r = r0;
  if (r == 1) col[r++] = in[0];
  for (; r < r1; ++r) col[r] = in[r - 1] + col[r - 1];
}

// How many rows column k of the eight in flight runs behind column k-1
// (entry 0 unused). With a lag of 1 a column takes its left neighbour from
// a register; any other lag reads it back from the table.
struct AdjacentLags {
  static constexpr std::int32_t lag[kInFlight] = {0, 1, 1, 1, 1, 1, 1, 1};
};
// Where columns lie a multiple of 4 KiB apart, or nearly, eight columns one
// row apart fall into one set of the first-level cache, inputs and outputs
// alike, and evict each other. Pairs 13 rows apart spread them over sets.
struct SpreadLags {
  static constexpr std::int32_t lag[kInFlight] = {0, 1, 13, 1, 13, 1, 13, 1};
};

// Rows that column k runs behind column 0.
template <class Lags>
constexpr std::int32_t behind(std::int32_t k) {
  std::int32_t rows = 0;
  for (std::int32_t i = 1; i <= k; ++i) rows += Lags::lag[i];
  return rows;
}

// The S columns in flight (S from 1 to 8) over one band. At each step every
// column advances one row; `o` and `x` point at column 0's cell and input
// of the step, column k's lie a column per k to the right and behind(k)
// rows up.
template <std::int32_t S, class Lags>
struct Walk {
  std::ptrdiff_t ld;  // rows of the table
  std::ptrdiff_t h;   // rows of the input
  bool top;           // the band starts at row 1, whose cells have no upper neighbour

  template <std::int32_t k>
  static constexpr std::ptrdiff_t rows_behind = behind<Lags>(k);

  template <std::int32_t k>
  FRAME_ALWAYS_INLINE double left(const double (&up)[S], const double* cell) const {
    if constexpr (k > 0 && Lags::lag[k] == 1) {
      return up[k - 1];  // column k-1's previous step: this row
    } else {
      return cell[-ld];
    }
  }
  template <std::int32_t k>
  FRAME_ALWAYS_INLINE void interior(double (&up)[S], double* o, const double* x) const {
    double* cell = o + k * ld - rows_behind<k>;
    up[k] = ((left<k>(up, cell) + up[k]) + x[k * h - rows_behind<k>]) - cell[-ld - 1];
    *cell = up[k];
  }
  // Column k's first cell in the band; below row 1 its upper neighbour
  // comes from the table.
  template <std::int32_t k>
  FRAME_ALWAYS_INLINE void first(double (&up)[S], double* o, const double* x) const {
    double* cell = o + k * ld - rows_behind<k>;
    if (top) {
      up[k] = left<k>(up, cell) + x[k * h - rows_behind<k>];
    } else {
      up[k] = ((left<k>(up, cell) + cell[-1]) + x[k * h - rows_behind<k>]) - cell[-ld - 1];
    }
    *cell = up[k];
  }
  // Columns hi-1 down to lo, each an interior cell: right to left, so that
  // a column reads its left neighbour's register before it changes.
  template <std::int32_t lo, std::int32_t hi>
  FRAME_ALWAYS_INLINE void cells(double (&up)[S], double* o, const double* x) const {
    if constexpr (hi > lo) {
      interior<hi - 1>(up, o, x);
      cells<lo, hi - 1>(up, o, x);
    }
  }
};

// Phase p of the start: columns 0 to p in flight, column p on its first row.
template <std::int32_t p, std::int32_t S, class Lags>
FRAME_ALWAYS_INLINE inline void start_phases(const Walk<S, Lags>& walk, double (&up)[S], double*& o,
                                             const double*& x) {
  if constexpr (p < S - 1) {
    constexpr std::int32_t steps = Lags::lag[p + 1];
    walk.template first<p>(up, o, x);
    walk.template cells<0, p>(up, o, x);
    ++o, ++x;
    for (std::int32_t s = 1; s < steps; ++s, ++o, ++x) walk.template cells<0, p + 1>(up, o, x);
    start_phases<p + 1>(walk, up, o, x);
  }
}

// Phase j of a hand-over: columns 0 to j have moved on to the next group
// (at o1, x1), column j on its first row; the others finish this group.
template <std::int32_t j, std::int32_t S, class Lags>
FRAME_ALWAYS_INLINE inline void hand_over_phases(const Walk<S, Lags>& walk, double (&up)[S], double*& o,
                                                 const double*& x, double*& o1, const double*& x1) {
  if constexpr (j < S - 1) {
    constexpr std::int32_t steps = Lags::lag[j + 1];
    walk.template cells<j + 1, S>(up, o, x);
    walk.template first<j>(up, o1, x1);
    walk.template cells<0, j>(up, o1, x1);
    ++o, ++x, ++o1, ++x1;
    for (std::int32_t s = 1; s < steps; ++s, ++o, ++x, ++o1, ++x1) {
      walk.template cells<j + 1, S>(up, o, x);
      walk.template cells<0, j + 1>(up, o1, x1);
    }
    hand_over_phases<j + 1>(walk, up, o, x, o1, x1);
  }
}

// Phase j of the end: columns j to S-1 still in flight.
template <std::int32_t j, std::int32_t S, class Lags>
FRAME_ALWAYS_INLINE inline void end_phases(const Walk<S, Lags>& walk, double (&up)[S], double*& o,
                                           const double*& x) {
  if constexpr (j < S) {
    for (std::int32_t s = 0; s < Lags::lag[j]; ++s, ++o, ++x) walk.template cells<j, S>(up, o, x);
    end_phases<j + 1>(walk, up, o, x);
  }
}

// Rows r0 to r1-1 of `groups` groups of S columns from column c0 (2 or
// more) on; r1 - r0 > behind(S-1). Column c0-1 has those rows, and every
// column has the rows above r0.
template <std::int32_t S, class Lags>
void band_groups(const double* in, std::ptrdiff_t h, double* out, std::ptrdiff_t c0, std::ptrdiff_t groups,
                 std::ptrdiff_t r0, std::ptrdiff_t r1) {
  const std::ptrdiff_t ld = h + 1;
  const std::ptrdiff_t rows = r1 - r0;
  const Walk<S, Lags> walk{ld, h, r0 == 1};
  double up[S];
  double* o = out + c0 * ld + r0;
  const double* x = in + (c0 - 1) * h + (r0 - 1);
  start_phases<0>(walk, up, o, x);
  for (std::ptrdiff_t g = 0;; ++g) {
    walk.template first<S - 1>(up, o, x);
    walk.template cells<0, S - 1>(up, o, x);
    ++o, ++x;
    for (std::ptrdiff_t s = behind<Lags>(S - 1) + 1; s < rows; ++s, ++o, ++x) walk.template cells<0, S>(up, o, x);
    if (g + 1 == groups) break;
    // The next group's cell for this step: S columns on, `rows` rows up.
    double* o1 = o + S * ld - rows;
    const double* x1 = x + S * h - rows;
    hand_over_phases<0>(walk, up, o, x, o1, x1);
    o = o1;
    x = x1;
  }
  end_phases<1>(walk, up, o, x);
}

template <std::int32_t S, class Lags>
void band_of_width(std::int32_t width, const double* in, std::ptrdiff_t h, double* out, std::ptrdiff_t c0,
                   std::ptrdiff_t r0, std::ptrdiff_t r1) {
  if constexpr (S > 0) {
    if (width == S) return band_groups<S, Lags>(in, h, out, c0, 1, r0, r1);
    band_of_width<S - 1, Lags>(width, in, h, out, c0, r0, r1);
  }
}

template <class Lags>
void band_columns(const double* in, std::ptrdiff_t h, double* out, std::ptrdiff_t c0, std::ptrdiff_t c1,
                  std::ptrdiff_t r0, std::ptrdiff_t r1) {
  const std::ptrdiff_t groups = (c1 - c0) / kInFlight;
  if (groups > 0) band_groups<kInFlight, Lags>(in, h, out, c0, groups, r0, r1);
  const std::ptrdiff_t rest = c0 + groups * kInFlight;
  if (rest < c1) band_of_width<kInFlight - 1, Lags>(static_cast<std::int32_t>(c1 - rest), in, h, out, rest, r0, r1);
}

}  // namespace detail

// The fewest rows a band may have.
inline constexpr std::int32_t kMinBandRows = detail::behind<detail::SpreadLags>(detail::kInFlight - 1) + 1;

// True for heights whose input or table columns lie within a few doubles of
// a multiple of 4 KiB apart.
inline bool columns_alias(std::int32_t h) {
  const std::int32_t r = h % 512;
  return h >= 509 && (r >= 509 || r <= 2);
}

// Rows r0 to r1-1 and columns c0 to c1-1 of an h-row table (its rows and
// columns counted from 0, row and column 0 the border), 1 <= r0,
// r1 - r0 >= kMinBandRows, r1 <= h + 1, 1 <= c0 <= c1. Needs column c0-1's
// rows r0 to r1-1 (unless c0 is 1) and every row above r0 of columns c0 to
// c1-1 (unless r0 is 1); reads nothing else of `out` and writes nothing else.
inline void table_band(const double* in, std::int32_t h, double* out, std::int32_t c0, std::int32_t c1,
                       std::int32_t r0, std::int32_t r1) {
  if (c0 >= c1) return;
  if (c0 == 1) {
    detail::column_one(in, std::ptrdiff_t{h} + 1, out, r0, r1);
    ++c0;
  }
  if (columns_alias(h)) {
    detail::band_columns<detail::SpreadLags>(in, h, out, c0, c1, r0, r1);
  } else {
    detail::band_columns<detail::AdjacentLags>(in, h, out, c0, c1, r0, r1);
  }
}

}  // namespace summed_area_stack
