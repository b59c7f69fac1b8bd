// What the kernels ask of a compiler beyond the standard, one spelling per
// compiler: GCC and Clang, and Microsoft's (also Clang in its MSVC mode,
// which then takes Microsoft's spelling, as cl does).
#pragma once

#if defined(_MSC_VER)

// Results are the same bits only without contraction into fused
// operations, which cl did by default before Visual Studio 2022 (17.0).
#if defined(__clang__)
#pragma clang fp contract(off)
#else
#pragma fp_contract(off)
#endif

#if defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
// A line about to be read or written, into every cache level.
#define FRAME_PREFETCH_READ(p) _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0)
#define FRAME_PREFETCH_WRITE(p) _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0)
#else
#define FRAME_PREFETCH_READ(p) static_cast<void>(p)
#define FRAME_PREFETCH_WRITE(p) static_cast<void>(p)
#endif
// No unrolling directive; the compiler decides.
#define FRAME_UNROLL(n)
// __forceinline cannot mark a lambda; the compiler decides.
#define FRAME_ALWAYS_INLINE

#else

#define FRAME_PREFETCH_READ(p) __builtin_prefetch(p)
#define FRAME_PREFETCH_WRITE(p) __builtin_prefetch(p, 1)
#define FRAME_PRAGMA(x) _Pragma(#x)
// Unrolls the loop that follows n times.
#define FRAME_UNROLL(n) FRAME_PRAGMA(GCC unroll n)
// Marks a kernel's per-cell steps, which must be inlined to keep their cells
// in registers: left to its own measure, GCC stops inlining them once a
// translation unit holds enough other code, and the kernel then runs about
// four times slower.
#define FRAME_ALWAYS_INLINE __attribute__((always_inline))

#endif

// The SSE2 instructions, which every x86-64 processor has: GCC and Clang
// say so with __SSE2__, Microsoft's compiler with _M_X64.
#if defined(__SSE2__) || defined(_M_X64)
#define FRAME_SSE2 1
#endif
