// Compiles a kernel once for every vector path this compiler builds.
// A kernel source defines FRAME_VECTOR_KERNEL as the name of its kernel
// header and includes this file once; the header, which has no include
// guard and includes nothing itself, is then read once per row of
// FRAME_VECTOR_PATHS (frame/vector.hpp) that is built, with
//   FRAME_VECTOR_NAMESPACE  the path's namespace (in frame:: the path's
//                           operations, `Ops`; the kernel puts its own
//                           functions in a namespace of that name too),
// and everything it defines is compiled for that row's instruction set
// alone. A kernel's entry is then one line:
//   FRAME_VECTOR_DISPATCH(path, plain, f)
// is the path's version of the kernel's function f (plain, a function of
// the same type, where the path is not built or is `plain`).
//
// What each path's Ops offers (V a register of kLanes doubles):
//   kStripRegisters           registers a strip keeps side by side: as many
//                             as hold its inputs and cells of kLanes steps
//                             without spilling (bench/README.md)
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
//                             kLanes square of registers
#if !defined(FRAME_VECTOR_KERNEL)
#error "define FRAME_VECTOR_KERNEL as the kernel header before including frame/vector_kernels.hpp"
#endif

#include "frame/compiler.hpp"
#include "frame/vector.hpp"

#if FRAME_VECTOR_WIDE_BUILT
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
#endif

// The columns of row FRAME_VECTOR_ROW, for frame/vector_row.hpp: entry i
// of each column of the table as a list, padded past the last row with
// rows that are not built.
#define FRAME_VECTOR_EXPAND(x) x
#define FRAME_VECTOR_AT(i, ...) FRAME_VECTOR_AT_I(i, __VA_ARGS__)
#define FRAME_VECTOR_AT_I(i, ...) FRAME_VECTOR_EXPAND(FRAME_VECTOR_AT_##i(__VA_ARGS__))
#define FRAME_VECTOR_AT_0(x0, ...) x0
#define FRAME_VECTOR_AT_1(x0, x1, ...) x1
#define FRAME_VECTOR_AT_2(x0, x1, x2, ...) x2
#define FRAME_VECTOR_AT_3(x0, x1, x2, x3, ...) x3
#define FRAME_VECTOR_AT_4(x0, x1, x2, x3, x4, ...) x4
#define FRAME_VECTOR_AT_5(x0, x1, x2, x3, x4, x5, ...) x5
#define FRAME_VECTOR_AT_6(x0, x1, x2, x3, x4, x5, x6, ...) x6
#define FRAME_VECTOR_AT_7(x0, x1, x2, x3, x4, x5, x6, x7, ...) x7
#define FRAME_VECTOR_BUILT_ARG(d, name, needs, built, target) built,
#define FRAME_VECTOR_NAME_ARG(d, name, needs, built, target) name,
#define FRAME_VECTOR_TARGET_ARG(d, name, needs, built, target) target,
#define FRAME_VECTOR_ROW_BUILT \
  FRAME_VECTOR_AT(FRAME_VECTOR_ROW, FRAME_VECTOR_PATHS(FRAME_VECTOR_BUILT_ARG, ~) 0, 0, 0, 0, 0, 0, 0, 0)
#define FRAME_VECTOR_ROW_NAME \
  FRAME_VECTOR_AT(FRAME_VECTOR_ROW, FRAME_VECTOR_PATHS(FRAME_VECTOR_NAME_ARG, ~) x, x, x, x, x, x, x, x)
#define FRAME_VECTOR_ROW_TARGET \
  FRAME_VECTOR_AT(FRAME_VECTOR_ROW, FRAME_VECTOR_PATHS(FRAME_VECTOR_TARGET_ARG, ~) x, x, x, x, x, x, x, x)
#define FRAME_VECTOR_PASTE(a, b) FRAME_VECTOR_PASTE_I(a, b)
#define FRAME_VECTOR_PASTE_I(a, b) a##b
#define FRAME_VECTOR_STRING(x) FRAME_VECTOR_STRING_I(x)
#define FRAME_VECTOR_STRING_I(x) #x
#define FRAME_VECTOR_HEADER(name) FRAME_VECTOR_STRING(frame/FRAME_VECTOR_PASTE(vector_, name).hpp)

// Code from FRAME_VECTOR_TARGET_BEGIN(t) to FRAME_VECTOR_TARGET_END is
// compiled for instruction set t. Microsoft's compilers take intrinsics
// anywhere, and build only the SSE2 path, their baseline.
#if defined(_MSC_VER)
#define FRAME_VECTOR_TARGET_BEGIN(t)
#define FRAME_VECTOR_TARGET_END
#elif defined(__clang__)
#define FRAME_VECTOR_TARGET_BEGIN(t) FRAME_VECTOR_TARGET_BEGIN_I(FRAME_VECTOR_STRING(t))
#define FRAME_VECTOR_TARGET_BEGIN_I(s) FRAME_PRAGMA(clang attribute push(__attribute__((target(s))), apply_to = function))
#define FRAME_VECTOR_TARGET_END FRAME_PRAGMA(clang attribute pop)
#else
#define FRAME_VECTOR_TARGET_BEGIN(t) FRAME_VECTOR_TARGET_BEGIN_I(FRAME_VECTOR_STRING(t))
#define FRAME_VECTOR_TARGET_BEGIN_I(s) FRAME_PRAGMA(GCC push_options) FRAME_PRAGMA(GCC target(s))
#define FRAME_VECTOR_TARGET_END FRAME_PRAGMA(GCC pop_options)
#endif

// Every row, in order: an #include can only be written as a directive,
// which no macro makes, so each row is read at a numbered slot.
static_assert(::frame::kVectorPathCount <= 1 + 8, "frame/vector_kernels.hpp reads eight rows at most");
#define FRAME_VECTOR_ROW 0
#include "frame/vector_row.hpp"
#undef FRAME_VECTOR_ROW
#define FRAME_VECTOR_ROW 1
#include "frame/vector_row.hpp"
#undef FRAME_VECTOR_ROW
#define FRAME_VECTOR_ROW 2
#include "frame/vector_row.hpp"
#undef FRAME_VECTOR_ROW
#define FRAME_VECTOR_ROW 3
#include "frame/vector_row.hpp"
#undef FRAME_VECTOR_ROW
#define FRAME_VECTOR_ROW 4
#include "frame/vector_row.hpp"
#undef FRAME_VECTOR_ROW
#define FRAME_VECTOR_ROW 5
#include "frame/vector_row.hpp"
#undef FRAME_VECTOR_ROW
#define FRAME_VECTOR_ROW 6
#include "frame/vector_row.hpp"
#undef FRAME_VECTOR_ROW
#define FRAME_VECTOR_ROW 7
#include "frame/vector_row.hpp"
#undef FRAME_VECTOR_ROW

#define FRAME_VECTOR_ENTRY(f, name, needs, built, target) , FRAME_VECTOR_ENTRY_I(built, name, f)
#define FRAME_VECTOR_ENTRY_I(built, name, f) FRAME_VECTOR_ENTRY_##built(name, f)
#define FRAME_VECTOR_ENTRY_1(name, f) &FRAME_VECTOR_PASTE(vector_, name)::f
#define FRAME_VECTOR_ENTRY_0(name, f) nullptr
#define FRAME_VECTOR_DISPATCH(path, plain, f) \
  ::frame::vector_entry<decltype(&plain)>({&plain FRAME_VECTOR_PATHS(FRAME_VECTOR_ENTRY, f)}, path)
