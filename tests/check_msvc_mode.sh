#!/bin/sh
# The plug-ins' sources, frame included, compiled as Microsoft's compiler
# sees them: clang in MSVC mode (x86_64-pc-windows-msvc, Microsoft's C++ ABI,
# _MSC_VER defined, Microsoft's language extensions), with _M_X64 but not
# __SSE2__, as cl defines them. Microsoft's headers are not here: the C and
# Windows headers are MinGW-w64's and the C++ library GCC's libstdc++ for
# MinGW-w64, in the GNU dialect those headers need (so __GNUC__ is defined
# too; the sources never test it). Then checks what the MSVC branches of
# frame/compiler.hpp must give: streaming stores chosen by _M_X64 alone,
# prefetches in Microsoft's spelling, and no fused multiply-add even where
# the processor has one; and that no plug-in folder spells a compiler
# specific itself.
#   check_msvc_mode.sh CLANG OBJDUMP SOURCE_DIR WORK_DIR plug-in...
# Exits 77 (skipped) when a tool or the headers are missing.
set -eu
clang=$1 objdump=$2 src=$3 work=$4
shift 4

mingw=/usr/x86_64-w64-mingw32/include
cxx=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++ 2>/dev/null | sort -V | tail -n 1)
for need in "$clang" "$objdump"; do
  command -v "$need" > /dev/null 2>&1 || { echo "check_msvc_mode: skipped: no $need (scripts/setup.sh windows)"; exit 77; }
done
if [ ! -f "$mingw/windows.h" ] || [ -z "$cxx" ]; then
  echo "check_msvc_mode: skipped: no MinGW-w64 headers or libstdc++ for them (scripts/setup.sh windows)"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work"
flags="--target=x86_64-pc-windows-msvc -fms-compatibility -fms-compatibility-version=19.30 -fms-extensions
  -fgnuc-version=12 -D__STRICT_ANSI__ -U__SSE2__ -std=c++17 -O2 -nostdinc++
  -isystem $cxx -isystem $cxx/x86_64-w64-mingw32 -isystem $cxx/backward -isystem $mingw
  -D__MINGW_IMPORT=__declspec(dllimport) -Wall -Wextra -Wpedantic -Wshadow -Werror -I$src"

status=0
compile() {  # source object [extra flags]
  s=$1 o=$2
  shift 2
  # shellcheck disable=SC2086
  if ! "$clang" $flags "$@" -c "$s" -o "$o" 2> "$o.log"; then
    echo "check_msvc_mode: $s does not compile in MSVC mode:"; cat "$o.log"; status=1; return 1
  fi
}

# Every plug-in's sources and the frame's, as mexplugins_build compiles them.
for plugin in "$@" frame; do
  for s in "$src/$plugin"/*.cpp; do
    o=$work/$plugin-$(basename "$s" .cpp).obj
    compile "$s" "$o" || continue
    if ! "$objdump" -f "$o" | grep -q 'file format coff-x86-64'; then
      echo "check_msvc_mode: $o is not a COFF x86-64 object"; status=1
    fi
  done
done
echo "check_msvc_mode: compiled the sources of $* and frame in MSVC mode"

# Streaming stores, chosen by _M_X64 with __SSE2__ undefined.
if [ -f "$work/channel_products-workers.obj" ] &&
   ! "$objdump" -d "$work/channel_products-workers.obj" | grep -q movntpd; then
  echo "check_msvc_mode: channel_products' workers lack the streaming stores under _M_X64"; status=1
fi
# The summed-area kernel's SSE2 path, the one Microsoft's compilers get,
# with its streaming stores.
if [ -f "$work/summed_area_stack-vector_tables.obj" ] &&
   ! "$objdump" -d "$work/summed_area_stack-vector_tables.obj" | grep -q movntpd; then
  echo "check_msvc_mode: the summed-area kernel's SSE2 path lacks the streaming stores under _M_X64"; status=1
fi
# Both of the summed-area kernel's prefetches in Microsoft's spelling, a read
# prefetch (cl has no write prefetch in <xmmintrin.h>).
# The kernels lie in the workers' object and the vector paths' one.
if [ -f "$work/summed_area_stack-workers.obj" ]; then
  dis=$(for o in "$work"/summed_area_stack-*.obj; do "$objdump" -d "$o"; done)
  if ! printf '%s\n' "$dis" | grep -q prefetcht0 || printf '%s\n' "$dis" | grep -q prefetchw; then
    echo "check_msvc_mode: the summed-area kernel's prefetches are not _mm_prefetch's"; status=1
  fi
fi

# Contraction: with FMA available (cl's /arch:AVX2) and clang contracting
# by default, a multiply-add stays two operations after frame/compiler.hpp,
# and becomes one without it, so the check can tell.
printf '#include "frame/compiler.hpp"\ndouble madd(double a, double b, double c) { return a * b + c; }\n' > "$work/madd.cpp"
printf 'double madd(double a, double b, double c) { return a * b + c; }\n' > "$work/madd_plain.cpp"
if compile "$work/madd.cpp" "$work/madd.obj" -mfma && compile "$work/madd_plain.cpp" "$work/madd_plain.obj" -mfma; then
  if "$objdump" -d "$work/madd.obj" | grep -q vfmadd; then
    echo "check_msvc_mode: frame/compiler.hpp leaves contraction on in MSVC mode"; status=1
  fi
  if ! "$objdump" -d "$work/madd_plain.obj" | grep -q vfmadd; then
    echo "check_msvc_mode: without frame/compiler.hpp nothing was contracted; the check above proves nothing"; status=1
  fi
fi

# Compiler specifics live in frame/, behind its macros.
for plugin in "$@"; do
  if grep -n -E '__builtin_|__attribute__|#pragma +GCC|__asm__|__declspec|_Pragma' "$src/$plugin"/*.cpp "$src/$plugin"/*.hpp; then
    echo "check_msvc_mode: $plugin spells a compiler specific itself; use frame/compiler.hpp"; status=1
  fi
done

[ $status -eq 0 ] && echo "check_msvc_mode: streaming stores by _M_X64, _mm_prefetch, no contraction, no compiler specifics outside frame/"
exit $status
