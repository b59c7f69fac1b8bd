/*
 * Asks the processor and the system which register sets are usable, and turns the answer into the
 * vector path a kernel call takes. The table rows, the enum and kVectorPaths all expand from
 * FRAME_VECTOR_PATHS, so a path's number indexes each of them. Detected features are kept after
 * the first query, while a Force is looked at on every call.
 */
#include "frame/vector.hpp"

#if defined(FRAME_WIDE_VECTORS)
#include <cpuid.h>
#endif

namespace frame {

namespace {

struct Row {
  const char* name;
  std::uint32_t needs;
  bool built;
};

#define FRAME_VECTOR_PATH_ROW(d, name, needs, built, target) , Row{#name, needs, built != 0}
constexpr Row kRows[] = {Row{"plain", 0, true} FRAME_VECTOR_PATHS(FRAME_VECTOR_PATH_ROW, ~)};
#undef FRAME_VECTOR_PATH_ROW
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kVectorPathCount, "a row per path");

const Row& row(VectorPath path) { return kRows[static_cast<std::int32_t>(path)]; }

#if defined(FRAME_WIDE_VECTORS)
// The register state the system saves and restores on a thread switch
// (XCR0), which the processor's own flags do not tell.
std::uint64_t saved_state() {
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
  __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (std::uint64_t{hi} << 32) | lo;
}

std::uint32_t features_here() {
  std::uint32_t features = kSse2;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return features;
  const bool osxsave = (c >> 27) & 1;
  const bool avx = (c >> 28) & 1;
  if (!osxsave || !avx) return features;
  // The osxsave test must come first: xgetbv is an illegal instruction where the system has not
  // enabled it.
  const std::uint64_t state = saved_state();
  if ((state & 0x6) != 0x6) return features;  // SSE and AVX registers
  features |= kAvx;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return features;
  if ((b >> 5) & 1) features |= kAvx2;
  if (((b >> 16) & 1) && (state & 0xe6) == 0xe6) features |= kAvx512f;  // and the mask and upper registers
  return features;
}
#elif defined(FRAME_SSE2)
std::uint32_t features_here() { return kSse2; }
#else
std::uint32_t features_here() { return 0; }
#endif

bool runs_on(VectorPath path, std::uint32_t features) {
  const Row& r = row(path);
  // Every needed bit must be present: needs 6 (kAvx, kAvx2) against features 3 gives 2, so the
  // path is refused. Plain needs 0 and passes.
  return r.built && (r.needs & features) == r.needs;
}

bool runs(VectorPath path) {
  static const std::uint32_t features = features_here();
  return runs_on(path, features);
}

bool forcing = false;
VectorPath forced = VectorPath::plain;

}  // namespace

const char* vector_path_name(VectorPath path) { return row(path).name; }

bool vector_path_compiled(VectorPath path) { return row(path).built; }

bool vector_path_runs_here(VectorPath path) { return runs(path); }

VectorPath best_vector_path(std::uint32_t features) {
  // Searches from the last row down, so features 7 fail avx512 (needs 14) and settle on avx2
  // (needs 6).
  for (std::int32_t i = kVectorPathCount - 1; i > 0; --i)
    if (runs_on(kVectorPaths[i], features)) return kVectorPaths[i];
  return VectorPath::plain;
}

VectorPath fastest_vector_path() {
  // Tested before the cached choice, so a forced path never ends up in the static below.
  if (forcing && runs(forced)) return forced;
  static const VectorPath path = best_vector_path(features_here());
  return path;
}

namespace vector_seam {
Force::Force(VectorPath path) {
  forcing = true;
  forced = path;
}
Force::~Force() { forcing = false; }
}  // namespace vector_seam

}  // namespace frame
