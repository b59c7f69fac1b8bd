// The SSE2 path's operations (frame/vector_kernels.hpp): two doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

namespace frame::vector_sse2 {

struct Ops {
  using V = __m128d;
  static constexpr std::int32_t kLanes = 2;
  static constexpr std::uintptr_t kStreamAlign = 16;
  static constexpr std::int32_t kStripRegisters = 4;

  static V load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, V v) { _mm_storeu_pd(p, v); }
  static void stream(double* p, V v) { _mm_stream_pd(p, v); }
  // p[0], p[stride], ... in the lanes.
  static V gather(const double* p, std::ptrdiff_t stride) { return _mm_set_pd(p[stride], p[0]); }
  static V zero() { return _mm_setzero_pd(); }
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V shift_in(V a, V b) { return _mm_shuffle_pd(b, a, 1); }
  static V shift_in(V a, const double* p) { return _mm_shuffle_pd(_mm_load_sd(p), a, 0); }
  // {prev[kLanes-m], ..., prev[kLanes-1], cur[0], ..., cur[kLanes-m-1]}, 0 <= m < kLanes.
  static V realign(V prev, V cur, std::int32_t m) { return m == 0 ? cur : _mm_shuffle_pd(prev, cur, 1); }
  static void fence() { _mm_sfence(); }
  // Lanes below n (any n), for select.
  using Mask = V;
  static Mask below(std::int32_t n) { return _mm_cmplt_pd(_mm_set_pd(1.0, 0.0), _mm_set1_pd(n)); }
  // a where m, else b.
  static V select(Mask m, V a, V b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
  // Lanes first to end-1 of v (clamped to the register) at p+first on.
  static void store_part(double* p, V v, std::int32_t first, std::int32_t end) {
    if (first <= 0 && end >= 2) return store(p, v);
    if (first <= 0 && end >= 1) _mm_storel_pd(p, v);
    if (first <= 1 && end >= 2) _mm_storeh_pd(p + 1, v);
  }
  static void transpose(V (&v)[2]) {
    const V lo = _mm_unpacklo_pd(v[0], v[1]);
    v[1] = _mm_unpackhi_pd(v[0], v[1]);
    v[0] = lo;
  }
};

}  // namespace frame::vector_sse2
