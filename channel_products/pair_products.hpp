// Channel products on plain arrays: for every pixel of an h-by-w-by-channels
// double stack (column-major), the product of each channel pair a <= b, in
// packed order, into plane p of an h-by-w-by-pair_count(channels) stack.
// Each output element is the one multiplication in[b] * in[a], so any split of
// the work gives the same bits.
//
// Offsets are formed in 64 bits: the gateway keeps every index within 32 bits,
// but the kernels stay safe for any caller.
#pragma once

#include <cstdint>

#include "frame/stream.hpp"

namespace channel_products {

// The pairs a <= b of `channels` channels: channels*(channels+1)/2.
constexpr std::int64_t pair_count(std::int32_t channels) {
  return std::int64_t{channels} * (std::int64_t{channels} + 1) / 2;
}

// Pixels begin to end-1 of the plane (pixel q = i + h*j), in every pair plane:
// one streaming pass over the range per plane, planes in packed order. With
// `stream`, the products go out through streaming stores, for outputs far
// beyond the caches; the values are the same.
inline void pair_products_range(const double* in, double* out, std::int32_t h, std::int32_t w,
                                std::int32_t channels, std::int64_t begin, std::int64_t end,
                                bool stream = false) {
  const std::int64_t plane = std::int64_t{h} * w;
  std::int64_t p = 0;
  for (std::int32_t a = 0; a < channels; ++a) {
    const double* xa = in + plane * a;
    for (std::int32_t b = a; b < channels; ++b) {
      const double* xb = in + plane * b;
      double* y = out + plane * p;
      std::int64_t q = begin;
      if (stream) {
        if (q < end && !frame::stream_aligned(y + q)) {
          y[q] = xb[q] * xa[q];
          ++q;
        }
        for (; q + 2 <= end; q += 2) frame::stream_store2(y + q, xb[q] * xa[q], xb[q + 1] * xa[q + 1]);
      }
      for (; q < end; ++q) y[q] = xb[q] * xa[q];
      ++p;
    }
  }
  if (stream) frame::stream_fence();
}

}  // namespace channel_products
