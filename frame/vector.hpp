// Vector paths: the instruction sets a kernel may be compiled for, and the
// one the processor running a call is best served by. A kernel written once
// over a path's operations (frame/vector_kernels.hpp) is compiled for every
// path this compiler can target; which one runs is chosen per call, so one
// binary runs on every x86-64 processor and uses the widest registers of
// the one it finds. Every path computes each element by the same operations
// in the same order, so all give the same bits.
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
#endif

namespace frame {

// Ordered from narrowest to widest; `plain` is the scalar kernel.
enum class VectorPath : std::int32_t { plain, sse2, avx2, avx512 };

inline constexpr VectorPath kVectorPaths[] = {VectorPath::plain, VectorPath::sse2, VectorPath::avx2,
                                              VectorPath::avx512};

const char* vector_path_name(VectorPath path);

// Whether this build holds kernels for `path`.
bool vector_path_compiled(VectorPath path);

// Whether `path` is compiled and this processor and system run it.
bool vector_path_runs_here(VectorPath path);

// The widest path that runs here (asked of the processor once per process:
// a property of the machine, not of a call), unless the seam forces one.
VectorPath fastest_vector_path();

// For tests and benchmarks, set while no call runs: forces every call onto
// a path that runs here.
namespace vector_seam {
extern bool forcing;
extern VectorPath forced;
}  // namespace vector_seam

}  // namespace frame
