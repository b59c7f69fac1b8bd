// Vector paths: the instruction sets a kernel may be compiled for, and the
// one the processor running a call is best served by. A kernel written once
// over a path's operations (frame/vector_kernels.hpp) is compiled for every
// path this compiler can target; which one runs is chosen per call, so one
// binary runs on every x86-64 processor and uses the best registers of the
// one it finds. Every path computes each element by the same operations in
// the same order, so all give the same bits.
#pragma once

#include <cstdint>

#include "frame/compiler.hpp"

// The 256-bit and 512-bit paths: GCC and Clang on x86-64 outside Windows.
// Microsoft's compilers get the SSE2 path (Clang in MSVC mode declares the
// wider intrinsics only when the whole build targets them). MinGW-w64's GCC
// cannot align its stack for spilled 256-bit registers, which would then
// fault.
#if defined(__x86_64__) && !defined(_MSC_VER) && !defined(_WIN32)
#define FRAME_WIDE_VECTORS 1
#define FRAME_VECTOR_WIDE_BUILT 1
#else
#define FRAME_VECTOR_WIDE_BUILT 0
#endif
#if defined(FRAME_SSE2)
#define FRAME_VECTOR_SSE2_BUILT 1
#else
#define FRAME_VECTOR_SSE2_BUILT 0
#endif

// The vector paths, one row each, the best last: a path that runs here is
// taken over every row above it. Columns:
//   name    its operations are frame::vector_<name>::Ops in
//           frame/vector_<name>.hpp (frame/vector_kernels.hpp);
//   needs   the processor features it runs on (frame::Feature);
//   built   1 where this compiler builds it, else 0;
//   target  the instruction set its code is compiled for.
// No row need hold the features of the rows above it. `plain`, the scalar
// kernel, is not a row: it is always built and always runs.
// Each row is X(d, name, needs, built, target), d the caller's own argument.
#define FRAME_VECTOR_PATHS(X, d)                                                                 \
  X(d, sse2, ::frame::kSse2, FRAME_VECTOR_SSE2_BUILT, sse2)                                      \
  X(d, avx2, ::frame::kAvx | ::frame::kAvx2, FRAME_VECTOR_WIDE_BUILT, avx2)                      \
  X(d, avx512, ::frame::kAvx | ::frame::kAvx2 | ::frame::kAvx512f, FRAME_VECTOR_WIDE_BUILT, avx512f)

namespace frame {

// Processor features, each one bit: the instructions and the register
// state the system saves on a thread switch.
enum Feature : std::uint32_t {
  kSse2 = 1u << 0,
  kAvx = 1u << 1,     // 256-bit registers
  kAvx2 = 1u << 2,
  kAvx512f = 1u << 3  // 512-bit registers, with their masks
};

#define FRAME_VECTOR_PATH_ENUM(d, name, needs, built, target) name,
enum class VectorPath : std::int32_t { plain, FRAME_VECTOR_PATHS(FRAME_VECTOR_PATH_ENUM, ~) };
#undef FRAME_VECTOR_PATH_ENUM

#define FRAME_VECTOR_PATH_VALUE(d, name, needs, built, target) , VectorPath::name
inline constexpr VectorPath kVectorPaths[] = {VectorPath::plain FRAME_VECTOR_PATHS(FRAME_VECTOR_PATH_VALUE, ~)};
#undef FRAME_VECTOR_PATH_VALUE
inline constexpr std::int32_t kVectorPathCount = sizeof(kVectorPaths) / sizeof(kVectorPaths[0]);

const char* vector_path_name(VectorPath path);

// Whether this build holds kernels for `path`.
bool vector_path_compiled(VectorPath path);

// Whether `path` is compiled and this processor and system run it.
bool vector_path_runs_here(VectorPath path);

// The last row that is built and whose needs are all among `features`
// (Feature bits), else plain.
VectorPath best_vector_path(std::uint32_t features);

// The best path that runs here (the processor is asked once per process:
// a property of the machine, not of a call), unless a vector_seam::Force
// is in scope.
VectorPath fastest_vector_path();

// Table entry `path` of a kernel's per-path versions (FRAME_VECTOR_DISPATCH),
// or the plain one where that path is not built.
template <class F>
F vector_entry(const F (&entries)[kVectorPathCount], VectorPath path) {
  const F f = entries[static_cast<std::int32_t>(path)];
  return f != nullptr ? f : entries[0];
}

// For tests and benchmarks: while a Force lives, every call takes `path`
// if it runs here (else the best that does). Made and ended while no call
// runs; one at a time.
namespace vector_seam {
class Force {
 public:
  explicit Force(VectorPath path);
  ~Force();
  Force(const Force&) = delete;
  Force& operator=(const Force&) = delete;
};
}  // namespace vector_seam

}  // namespace frame
