// Compiles a kernel once for every vector path this compiler can target.
// A kernel source defines FRAME_VECTOR_KERNEL as the name of its kernel
// header and includes this file once; the header, which has no include
// guard and includes nothing itself, is then read once per path with
//   FRAME_VECTOR_NAMESPACE  the path's namespace (in frame:: the path's
//                           operations, `Ops`; the kernel puts its own
//                           functions in a namespace of that name too),
// and everything it defines is compiled for that path's instruction set
// alone. FRAME_FOR_EACH_VECTOR_PATH(X) then calls X(path, namespace) for
// each path compiled, so that a kernel's dispatch names no instruction set.
//
// What each path's Ops offers (V a register of kLanes doubles):
//   load(p), store(p, v)      kLanes doubles at p, any alignment
//   stream(p, v)              the same as a streaming store, p aligned to
//                             kStreamAlign bytes
//   gather(p, stride)         p[0], p[stride], ... in the lanes
//   zero()                    every lane +0
//   add(a, b), sub(a, b)      lane by lane, each a single rounding
//   shift_in(a, b)            {b[kLanes-1], a[0], ..., a[kLanes-2]}
//   shift_in(a, p)            {*p, a[0], ..., a[kLanes-2]}
//   realign(prev, cur, m)    the kLanes doubles that start m (0 to kLanes-1)
//                             before cur, with prev the kLanes before cur
//   below(n)                 a Mask of the lanes below n (any n)
//   select(m, a, b)           a in the lanes of m, b in the others
//   store_part(p, v, f, e)    lanes f to e-1 of v (clamped to the register)
//                             at p+f on; memory past them is not touched
//   fence()                   orders the thread's streaming stores before
//                             its later stores
//   transpose(v)              v[i][j] and v[j][i] exchanged, v a kLanes-by-
//                             kLanes block of registers
#if !defined(FRAME_VECTOR_KERNEL)
#error "define FRAME_VECTOR_KERNEL as the kernel header before including frame/vector_kernels.hpp"
#endif

#include "frame/compiler.hpp"
#include "frame/vector.hpp"

#if defined(FRAME_SSE2)
#include "frame/vector_sse2.hpp"
#define FRAME_VECTOR_NAMESPACE vector_sse2
#include FRAME_VECTOR_KERNEL
#undef FRAME_VECTOR_NAMESPACE
#define FRAME_VECTOR_PATH_SSE2(X) X(::frame::VectorPath::sse2, vector_sse2)
#else
#define FRAME_VECTOR_PATH_SSE2(X)
#endif

#if defined(FRAME_WIDE_VECTORS)
// GCC 12 takes the deliberately undefined registers of some 512-bit
// shuffles' headers for uninitialised ones.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "frame/vector_avx2.hpp"
#define FRAME_VECTOR_NAMESPACE vector_avx2
#include FRAME_VECTOR_KERNEL
#undef FRAME_VECTOR_NAMESPACE
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif
#include "frame/vector_avx512.hpp"
#define FRAME_VECTOR_NAMESPACE vector_avx512
#include FRAME_VECTOR_KERNEL
#undef FRAME_VECTOR_NAMESPACE
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#define FRAME_VECTOR_PATH_WIDE(X) \
  X(::frame::VectorPath::avx2, vector_avx2) X(::frame::VectorPath::avx512, vector_avx512)
#else
#define FRAME_VECTOR_PATH_WIDE(X)
#endif

#define FRAME_FOR_EACH_VECTOR_PATH(X) FRAME_VECTOR_PATH_SSE2(X) FRAME_VECTOR_PATH_WIDE(X)
