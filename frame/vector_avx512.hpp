// The 512-bit path's operations (frame/vector_kernels.hpp): eight doubles.
// Read only inside the region that compiles for these instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

namespace frame::vector_avx512 {

struct Ops {
  using V = __m512d;
  static constexpr std::int32_t kLanes = 8;
  static constexpr std::uintptr_t kStreamAlign = 64;
  // A third register across spills, and is slower (bench/README.md).
  static constexpr std::int32_t kStripRegisters = 2;

  static V load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, V v) { _mm512_storeu_pd(p, v); }
  static void stream(double* p, V v) { _mm512_stream_pd(p, v); }
  static V gather(const double* p, std::ptrdiff_t stride) {
    // The intrinsic takes its highest lane first, hence the descending order.
    return _mm512_set_pd(p[7 * stride], p[6 * stride], p[5 * stride], p[4 * stride], p[3 * stride], p[2 * stride],
                         p[stride], p[0]);
  }
  static V zero() { return _mm512_setzero_pd(); }
  static V add(V a, V b) { return _mm512_add_pd(a, b); }
  static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V shift_in(V a, V b) {
    // Takes a above b as sixteen lanes and drops the lowest seven, leaving b[7], then a[0] to
    // a[6].
    return _mm512_castsi512_pd(_mm512_alignr_epi64(_mm512_castpd_si512(a), _mm512_castpd_si512(b), 7));
  }
  static V shift_in(V a, const double* p) { return shift_in(a, _mm512_set1_pd(*p)); }
  static V realign(V prev, V cur, std::int32_t m) {
    // Indices 0 to 7 pick from prev and 8 to 15 from cur. For m = 3 they run 5 to 12: prev[5..7],
    // then cur[0..4].
    const __m512i from = _mm512_add_epi64(_mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0), _mm512_set1_epi64(8 - m));
    return _mm512_permutex2var_pd(prev, from, cur);
  }
  static void fence() { _mm_sfence(); }
  using Mask = __mmask8;
  static Mask below(std::int32_t n) {
    // The two outer cases keep the shift count within 1 to 7; n = 3 gives 0x07.
    return static_cast<Mask>(n <= 0 ? 0u : n >= 8 ? 0xffu : (1u << static_cast<unsigned>(n)) - 1u);
  }
  // The blend takes its second operand where a bit is set, so b goes first.
  static V select(Mask m, V a, V b) { return _mm512_mask_blend_pd(m, b, a); }
  static void store_part(double* p, V v, std::int32_t first, std::int32_t end) {
    // p is the address of lane 0, not of lane first. For first = 2 and end = 5, 0x1f without 0x03
    // leaves 0x1c, lanes 2 to 4.
    _mm512_mask_storeu_pd(p, static_cast<Mask>(below(end) & ~below(first)), v);
  }
  static void transpose(V (&v)[8]) {
    // Pairs of rows interleaved, then pairs of pairs, then the halves.
    V t[8];
    for (int i = 0; i < 8; i += 2) {
      t[i] = _mm512_unpacklo_pd(v[i], v[i + 1]);
      t[i + 1] = _mm512_unpackhi_pd(v[i], v[i + 1]);
    }
    // Read from lane 0 up, even is 0, 1, 8, 9, 4, 5, 12, 13, so u[0] holds column 0 of rows 0 to
    // 3, then column 4 of the same rows.
    const __m512i even = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
    const __m512i odd = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
    V u[8];
    for (int i = 0; i < 8; i += 4) {
      u[i] = _mm512_permutex2var_pd(t[i], even, t[i + 2]);      // columns 0, 4
      u[i + 1] = _mm512_permutex2var_pd(t[i + 1], even, t[i + 3]);  // 1, 5
      u[i + 2] = _mm512_permutex2var_pd(t[i], odd, t[i + 2]);       // 2, 6
      u[i + 3] = _mm512_permutex2var_pd(t[i + 1], odd, t[i + 3]);   // 3, 7
    }
    for (int j = 0; j < 4; ++j) {
      // 0x44 joins the lower halves of both registers and 0xee the upper, putting rows 0 to 3
      // before rows 4 to 7.
      v[j] = _mm512_shuffle_f64x2(u[j], u[j + 4], 0x44);
      v[j + 4] = _mm512_shuffle_f64x2(u[j], u[j + 4], 0xee);
    }
  }
};

}  // namespace frame::vector_avx512
