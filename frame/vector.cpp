#include "frame/vector.hpp"

#if defined(FRAME_WIDE_VECTORS)
#include <cpuid.h>
#endif

namespace frame {

namespace vector_seam {
bool forcing = false;
VectorPath forced = VectorPath::plain;
}  // namespace vector_seam

namespace {

#if defined(FRAME_WIDE_VECTORS)
// The register state the system saves and restores on a thread switch
// (XCR0), which the processor's own flags do not tell.
std::uint64_t saved_state() {
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
  __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (std::uint64_t{hi} << 32) | lo;
}

VectorPath widest_here() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return VectorPath::sse2;
  const bool osxsave = (c >> 27) & 1;
  const bool avx = (c >> 28) & 1;
  if (!osxsave || !avx) return VectorPath::sse2;
  const std::uint64_t state = saved_state();
  if ((state & 0x6) != 0x6) return VectorPath::sse2;  // SSE and AVX registers
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return VectorPath::sse2;
  const bool avx2 = (b >> 5) & 1;
  const bool avx512f = (b >> 16) & 1;
  if (avx512f && (state & 0xe6) == 0xe6) return VectorPath::avx512;  // and the mask and upper registers
  return avx2 ? VectorPath::avx2 : VectorPath::sse2;
}
#elif defined(FRAME_SSE2)
VectorPath widest_here() { return VectorPath::sse2; }
#else
VectorPath widest_here() { return VectorPath::plain; }
#endif

VectorPath widest() {
  static const VectorPath path = widest_here();
  return path;
}

}  // namespace

const char* vector_path_name(VectorPath path) {
  switch (path) {
    case VectorPath::plain:
      return "plain";
    case VectorPath::sse2:
      return "sse2";
    case VectorPath::avx2:
      return "avx2";
    case VectorPath::avx512:
      return "avx512";
  }
  return "?";
}

bool vector_path_compiled(VectorPath path) {
  switch (path) {
    case VectorPath::plain:
      return true;
    case VectorPath::sse2:
#if defined(FRAME_SSE2)
      return true;
#else
      return false;
#endif
    case VectorPath::avx2:
    case VectorPath::avx512:
#if defined(FRAME_WIDE_VECTORS)
      return true;
#else
      return false;
#endif
  }
  return false;
}

bool vector_path_runs_here(VectorPath path) {
  return vector_path_compiled(path) && static_cast<std::int32_t>(path) <= static_cast<std::int32_t>(widest());
}

VectorPath fastest_vector_path() {
  if (vector_seam::forcing && vector_path_runs_here(vector_seam::forced)) return vector_seam::forced;
  return widest();
}

}  // namespace frame
