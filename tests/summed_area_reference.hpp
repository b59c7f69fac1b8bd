// The summed-area table computed literally: rows as the outer loop, columns
// as the inner one, each cell by its own rule. The reference the fast kernel
// is held to, bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

// Same contract as summed_area_stack::plane_table: `out` has (h+1)*(w+1)
// cells, only row 0 and column 0 are left as they were.
inline void plane_table_reference(const double* in, std::int32_t h, std::int32_t w, double* out) {
  if (h == 0 || w == 0) return;
  const std::ptrdiff_t ld = std::ptrdiff_t{h} + 1;
  auto I = [&](std::ptrdiff_t i, std::ptrdiff_t j) { return in[i + h * j]; };
  auto O = [&](std::ptrdiff_t r, std::ptrdiff_t c) -> double& { return out[r + ld * c]; };
  O(1, 1) = I(0, 0);
  for (std::ptrdiff_t j = 1; j < w; ++j) O(1, j + 1) = O(1, j) + I(0, j);
  for (std::ptrdiff_t i = 1; i < h; ++i) {
    O(i + 1, 1) = I(i, 0) + O(i, 1);
    for (std::ptrdiff_t j = 1; j < w; ++j) O(i + 1, j + 1) = ((O(i + 1, j) + O(i, j + 1)) + I(i, j)) - O(i, j);
  }
}

// The tables of `planes` h-by-w planes, one after the other, borders zero.
inline std::vector<double> summed_area_reference(const std::vector<double>& in, std::int32_t h, std::int32_t w,
                                                 std::int64_t planes) {
  const std::size_t in_plane = static_cast<std::size_t>(h) * static_cast<std::size_t>(w);
  const std::size_t out_plane = static_cast<std::size_t>(h + 1) * static_cast<std::size_t>(w + 1);
  std::vector<double> out(out_plane * static_cast<std::size_t>(planes), 0.0);
  for (std::size_t k = 0; k < static_cast<std::size_t>(planes); ++k)
    plane_table_reference(in.data() + k * in_plane, h, w, out.data() + k * out_plane);
  return out;
}

// Cuts of 1 to n+1 into pieces of `step` (the last one longer if it would
// be shorter than `least`): the band and column bounds a table's parts
// take, for tests that compute a table in parts.
inline std::vector<std::int32_t> cuts(std::int32_t n, std::int32_t step, std::int32_t least) {
  std::vector<std::int32_t> at;
  for (std::int32_t c = 1; c <= n; c += step) at.push_back(c);
  if (at.size() > 1 && n + 1 - at.back() < least) at.pop_back();
  at.push_back(n + 1);
  return at;
}

}  // namespace testing_support
