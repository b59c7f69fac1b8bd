// Streaming stores: for outputs far larger than the caches, writing whole
// lines without first reading them in, and without evicting the inputs.
// The values stored are the same either way; where the processor has no such
// store, these are plain stores.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/compiler.hpp"

#if defined(FRAME_SSE2)
#include <emmintrin.h>
#endif

namespace frame {

// Outputs of at least this many bytes are worth streaming: well beyond the
// last-level caches, so nothing of them would still be cached when read.
inline constexpr std::size_t kStreamingBytes = std::size_t{32} << 20;

inline bool stream_aligned(const double* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

// Stores v0 at p[0] and v1 at p[1]; p is stream_aligned.
inline void stream_store2(double* p, double v0, double v1) {
#if defined(FRAME_SSE2)
  _mm_stream_pd(p, _mm_set_pd(v1, v0));
#else
  p[0] = v0;
  p[1] = v1;
#endif
}

// Orders a thread's streaming stores before its later stores, and so before
// whatever synchronises with its end.
inline void stream_fence() {
#if defined(FRAME_SSE2)
  _mm_sfence();
#endif
}

}  // namespace frame
