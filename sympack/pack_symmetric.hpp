// Packs the upper triangle of a square matrix, row by row from the diagonal.
#pragma once

#include <cstdint>

#include "frame/elements.hpp"

namespace sympack {

// The double nearest 1.4142 (not the square root of two), applied in double
// precision for every class.
inline constexpr double off_diagonal_weight = 1.4142;

// `in` is column-major with M rows and holds at least M*M elements; `out`
// receives M(M+1)/2. Entries below the diagonal are never read.
template <class T>
void pack_symmetric(const T* in, std::int32_t M, T* out) {
  std::int32_t k = 0;
  for (std::int32_t z = 0; z < M; ++z) {
    out[k++] = in[z + z * M];  // the diagonal keeps its bits
    for (std::int32_t c = z + 1; c < M; ++c)
      out[k++] = frame::element_from_double<T>(frame::to_double(in[z + c * M]) * off_diagonal_weight);
  }
}

}  // namespace sympack
