// Packing and unpacking as plain loops over the packed positions, for the
// tests and the fuzzers' oracles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/elements.hpp"

namespace testing_support {

// Position of (i, j), i <= j, in the packed upper triangle of order n.
inline std::int64_t packed_position(std::int64_t i, std::int64_t j, std::int64_t n) {
  return i * n - i * (i - 1) / 2 + (j - i);
}

// The upper triangle of the m-by-m column-major `in`, each entry at its
// position: the diagonal as it is, the others times 1.4142 in double,
// stored back by the elements' rule.
template <class T>
std::vector<T> packed_reference(const T* in, std::int32_t m) {
  std::vector<T> out(static_cast<std::size_t>(m) * (m + 1) / 2);
  for (std::int32_t i = 0; i < m; ++i)
    for (std::int32_t j = i; j < m; ++j) {
      const T a = in[i + static_cast<std::size_t>(j) * m];
      out[packed_position(i, j, m)] = i == j ? a : frame::element_from_double<T>(static_cast<double>(a) * 1.4142);
    }
  return out;
}

// The n-by-n column-major matrix whose (r, c) holds the packed entry of
// (min(r, c), max(r, c)).
template <class T>
std::vector<T> unpacked_reference(const T* packed, std::int32_t n) {
  std::vector<T> out(static_cast<std::size_t>(n) * n);
  for (std::int32_t r = 0; r < n; ++r)
    for (std::int32_t c = 0; c < n; ++c)
      out[r + static_cast<std::size_t>(c) * n] = packed[packed_position(std::min(r, c), std::max(r, c), n)];
  return out;
}

}  // namespace testing_support
