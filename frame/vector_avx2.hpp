// The 256-bit path's operations (frame/vector_kernels.hpp): four doubles.
// Read only inside the region that compiles for these instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

namespace frame::vector_avx2 {

struct Ops {
  using V = __m256d;
  static constexpr std::int32_t kLanes = 4;
  static constexpr std::uintptr_t kStreamAlign = 32;
  static constexpr std::int32_t kStripRegisters = 4;

  static V load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static void stream(double* p, V v) { _mm256_stream_pd(p, v); }
  static V gather(const double* p, std::ptrdiff_t stride) {
    return _mm256_set_pd(p[3 * stride], p[2 * stride], p[stride], p[0]);
  }
  static V zero() { return _mm256_setzero_pd(); }
  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  // {b3, a0, a1, a2}: b's upper half and a's lower half, then each pair's
  // upper element of the first with the lower of the second.
  static V shift_in(V a, V b) { return _mm256_shuffle_pd(_mm256_permute2f128_pd(b, a, 0x21), a, 0x5); }
  static V shift_in(V a, const double* p) { return shift_in(a, _mm256_broadcast_sd(p)); }
  static V realign(V prev, V cur, std::int32_t m) {
    const V middle = _mm256_permute2f128_pd(prev, cur, 0x21);  // {prev2, prev3, cur0, cur1}
    switch (m) {
      case 1:
        return shift_in(cur, prev);
      case 2:
        return middle;
      case 3:
        return _mm256_shuffle_pd(prev, middle, 0x5);
      default:
        return cur;
    }
  }
  static void fence() { _mm_sfence(); }
  using Mask = V;
  static Mask below(std::int32_t n) {
    return _mm256_cmp_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0), _mm256_set1_pd(n), _CMP_LT_OQ);
  }
  static V select(Mask m, V a, V b) { return _mm256_blendv_pd(b, a, m); }
  static void store_part(double* p, V v, std::int32_t first, std::int32_t end) {
    const V lanes = _mm256_andnot_pd(below(first), below(end));
    _mm256_maskstore_pd(p, _mm256_castpd_si256(lanes), v);
  }
  static void transpose(V (&v)[4]) {
    const V t0 = _mm256_unpacklo_pd(v[0], v[1]);
    const V t1 = _mm256_unpackhi_pd(v[0], v[1]);
    const V t2 = _mm256_unpacklo_pd(v[2], v[3]);
    const V t3 = _mm256_unpackhi_pd(v[2], v[3]);
    v[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    v[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    v[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    v[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
  }
};

}  // namespace frame::vector_avx2
