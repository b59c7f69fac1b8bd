// Rebuilds a symmetric matrix from its packed upper triangle.
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/elements.hpp"

namespace symunpack {

// The order an element of any numeric class stands for: floating values
// truncated (NaN and out-of-range give the most negative value), narrow
// integers widened, wide ones reduced to their low 32 bits.
template <class T>
std::int32_t order_from_element(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    return frame::truncate_to_int32(static_cast<double>(v));
  } else if constexpr (sizeof(T) < 4) {
    return static_cast<std::int32_t>(v);
  } else {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
}

// Copies packed element k to (i, j) and (j, i); returns how many it used.
template <class T>
std::int32_t unpack_symmetric(const T* packed, std::int32_t n, T* out) {
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = i; j < n; ++j) {
      const T v = packed[k++];
      out[i + j * n] = v;
      out[j + i * n] = v;
    }
  }
  return k;
}

// True for a row or column vector whose length is not the count used.
inline bool packed_length_mismatch(std::int32_t e, std::int32_t c, std::int32_t s) {
  return (c == 1 && e != s) || (e == 1 && c != s);
}

}  // namespace symunpack
