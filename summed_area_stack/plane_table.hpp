// The summed-area table of one plane, on plain arrays.
//
// Every cell is computed by exactly the operations of the literal rule, in
// their order:
//   out(1,1)   = in(0,0)
//   out(1,c+1) = out(1,c) + in(0,c)
//   out(r+1,1) = in(r,0) + out(r,1)
//   out(r+1,c+1) = ((out(r+1,c) + out(r,c+1)) + in(r,c)) - out(r,c)
// Only the order in which cells are visited differs from a row-by-row walk:
// the plane is column-major, so the kernel walks strips of columns down the
// rows, each column of a strip one row behind the one on its left. The cells
// of one such anti-diagonal do not depend on each other, which keeps several
// addition chains in flight, and the left and upper neighbours come from
// registers, also in the strip's first and last steps, where the
// anti-diagonal is short: on small planes those steps are most of the work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "frame/compiler.hpp"
#include "summed_area_stack/band_table.hpp"

namespace summed_area_stack {

namespace detail {

// Calls f(std::integral_constant<std::int32_t, I>) for I = 0 .. N-1 in
// order, so that each step's shape is known when it is compiled.
template <class F, std::int32_t... I>
FRAME_ALWAYS_INLINE inline void each(F&& f, std::integer_sequence<std::int32_t, I...>) {
  (f(std::integral_constant<std::int32_t, I>{}), ...);
}

// Strip of S output columns from c0 (>= 2) on; column c0 - 1 is complete.
// Column c0 + k computes row t - k + 1 at step t.
template <std::int32_t S>
void strip(const double* in, std::ptrdiff_t h, double* out, std::ptrdiff_t c0) {
  const std::ptrdiff_t ld = h + 1;
  // up[k]: column k's latest cell, kept in a register. The upper-left
  // neighbour was stored two steps earlier and is read back; it is needed
  // only by the last operation, so the load stays off the chain. Column
  // k's cells and inputs lie a fixed stride after column 0's.
  double up[S];
  double* o = out + c0 * ld + 1;
  const double* x = in + (c0 - 1) * h;
  const std::ptrdiff_t os = ld - 1;
  const std::ptrdiff_t xs = h - 1;
  // Column k of step t, for k >= 1 below row 1.
  auto inner = [&](std::int32_t k) FRAME_ALWAYS_INLINE {
    up[k] = ((up[k - 1] + up[k]) + x[k * xs]) - o[(k - 1) * os - 2];
  };
  // Steps 0 to S-1: columns 0 to t, column t on row 1.
  each(
      [&](auto step) FRAME_ALWAYS_INLINE {
        constexpr std::int32_t t = step;
        if constexpr (t == 0) {
          up[0] = o[-ld] + x[0];
        } else {
          up[t] = up[t - 1] + x[t * xs];
          each([&](auto kk) FRAME_ALWAYS_INLINE { inner(t - 1 - kk); },
               std::make_integer_sequence<std::int32_t, t - 1>{});
          up[0] = ((o[-ld] + up[0]) + x[0]) - o[-ld - 1];
        }
        each([&](auto k) FRAME_ALWAYS_INLINE { o[k * os] = up[k]; },
             std::make_integer_sequence<std::int32_t, t + 1>{});
        ++o;
        ++x;
      },
      std::make_integer_sequence<std::int32_t, S>{});
  // Steps S to h-1 are full and below row 1.
  std::ptrdiff_t t = S;
  {
    double upleft0 = o[-ld - 1];  // column c0 - 1, row t
    // The strip reads and writes 2S streams at once, more than the hardware
    // follows well: one column's next lines are asked for at every step.
    std::int32_t ahead = 0;
    for (; t < h; ++t, ++o, ++x) {
      FRAME_UNROLL(16)
      for (std::int32_t k = S - 1; k >= 1; --k) inner(k);
      const double l = o[-ld];
      up[0] = ((l + up[0]) + x[0]) - upleft0;
      upleft0 = l;
      FRAME_UNROLL(16)
      for (std::int32_t k = 0; k < S; ++k) o[k * os] = up[k];
      // Addresses as integers: near the plane's end they lie past it, which
      // a prefetch may touch but pointer arithmetic may not.
      FRAME_PREFETCH_READ(reinterpret_cast<const void*>(
          reinterpret_cast<std::uintptr_t>(x) + sizeof(double) * static_cast<std::uintptr_t>(ahead * xs + kPrefetchRows)));
      FRAME_PREFETCH_WRITE(reinterpret_cast<const void*>(
          reinterpret_cast<std::uintptr_t>(o) + sizeof(double) * static_cast<std::uintptr_t>(ahead * os + kPrefetchRows)));
      if (++ahead == S) ahead = 0;
    }
  }
  // Steps h to h+S-2: column j finished its last row at step h-1+j.
  each(
      [&](auto jj) FRAME_ALWAYS_INLINE {
        constexpr std::int32_t j = jj + 1;
        each([&](auto kk) FRAME_ALWAYS_INLINE { inner(S - 1 - kk); },
             std::make_integer_sequence<std::int32_t, S - j>{});
        each([&](auto kk) FRAME_ALWAYS_INLINE { o[(j + kk) * os] = up[j + kk]; },
             std::make_integer_sequence<std::int32_t, S - j>{});
        ++o;
        ++x;
      },
      std::make_integer_sequence<std::int32_t, S - 1>{});
}

template <std::int32_t S>
void strip_of_width(std::int32_t width, const double* in, std::ptrdiff_t h, double* out,
                    std::ptrdiff_t c0) {
  if constexpr (S > 0) {
    if (width == S) return strip<S>(in, h, out, c0);
    strip_of_width<S - 1>(width, in, h, out, c0);
  }
}

// The plane in strips of kInFlight columns, each walked down from row 1 to h.
inline void plane_strips(const double* in, std::int32_t h, std::int32_t w, double* out) {
  const std::ptrdiff_t hh = h;
  const std::ptrdiff_t ld = hh + 1;
  column_one(in, ld, out, 1, hh + 1);
  // A strip is no wider than the plane is high, so that its first and last
  // steps, which hold fewer cells, never meet.
  const std::int32_t strip = h < kInFlight ? h : kInFlight;
  for (std::int32_t c0 = 2; c0 <= w; c0 += strip) {
    const std::int32_t width = w - c0 + 1 < strip ? w - c0 + 1 : strip;
    strip_of_width<kInFlight>(width, in, hh, out, c0);
  }
}

}  // namespace detail

// `in`: the h*w doubles of one plane, column-major, only read. `out`: the
// (h+1)*(w+1) doubles of its table, column-major. Writes out(r, c) for
// 1 <= r <= h and 1 <= c <= w and nothing else; reads only `in` and cells it
// has written, so row 0 and column 0 are the caller's to clear.
inline void plane_table(const double* in, std::int32_t h, std::int32_t w, double* out) {
  if (h <= 0 || w <= 0) return;
  // Strips would keep 16 columns of 4 KiB apart in flight.
  if (columns_alias(h)) return table_band(in, h, out, 1, w + 1, 1, h + 1);
  detail::plane_strips(in, h, w, out);
}

// Clears what plane_table leaves alone: row 0 and column 0 of an
// (h+1)-by-(w+1) table. With h or w of 0 that is the whole table.
inline void clear_border(double* out, std::int32_t h, std::int32_t w) {
  const std::ptrdiff_t ld = std::ptrdiff_t{h} + 1;
  for (std::ptrdiff_t r = 0; r < ld; ++r) out[r] = 0.0;
  for (std::ptrdiff_t c = 1; c <= w; ++c) out[c * ld] = 0.0;
}

}  // namespace summed_area_stack
