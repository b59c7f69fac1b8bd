#!/bin/sh
# What a host needs of each Linux plug-in: exactly the host's two entry
# points under the MEX version node, no library but the host's and the
# system's, no library search path, no static thread-local storage. A
# portable build (cmake/portable.cmake) must also load on the manylinux2014
# baseline (PEP 599): no glibc version above 2.17, none of libgcc_s above
# GCC_4.8.0, nothing of a shared C++ runtime, since the host brings its own,
# older one; and libpthread.so.0 needed where thread functions are imported.
#   check_abi.sh [--baseline] [--sanitized] plug-in-file...
# --sanitized allows the sanitizer runtimes, and the C++ runtime they come
# with, that a sanitized build links.
set -eu
. "$(dirname "$0")/check_libraries.sh"
baseline=0 sanitized=0
while :; do
  case "${1:-}" in
    --baseline) baseline=1 ;;
    --sanitized) sanitized=1 ;;
    *) break ;;
  esac
  shift
done

system='libc\.so\.6|libm\.so\.6|libpthread\.so\.0|libdl\.so\.2|librt\.so\.1|ld-linux-x86-64\.so\.2|libgcc_s\.so\.1'
if [ $baseline -eq 0 ]; then system="$system|libstdc\+\+\.so\.6"; fi
if [ $sanitized -eq 1 ]; then system="$system|libstdc\+\+\.so\.6|lib(asan|ubsan|tsan|lsan)\.so\.[0-9]+"; fi

status=0
for f in "$@"; do
  # The version node's own absolute symbol (GNU ld adds one) is not an export.
  syms=$(nm -D --defined-only "$f" | awk '!($2 == "A" && $3 == "MEX") { print $3 }' | sort | tr '\n' ' ')
  if [ "$syms" != "mexFunction@@MEX mexfilerequiredapiversion@@MEX " ]; then
    echo "$f: unexpected exports: $syms"; status=1
  fi

  needed=$(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  # shellcheck disable=SC2086 # one library a word
  check_libraries "$f" "$system" libmx.so libmex.so "" $needed

  if readelf -d "$f" | grep -q -E '\((RPATH|RUNPATH)\)'; then
    echo "$f: carries a library search path"; status=1
  fi
  # Loaded after the host has started, a plug-in finds little room for
  # thread-local storage of the static kind.
  if readelf -d "$f" | grep -q -E '\(FLAGS\).*STATIC_TLS'; then
    echo "$f: uses static thread-local storage"; status=1
  fi

  if [ $baseline -eq 1 ]; then
    # Every versioned import, one line each: the reason it is beyond the
    # baseline, if it is.
    late=$(objdump -T "$f" | awk '
      function newer(v, base,   a, b, n, m, i, x, y) {
        n = split(v, a, "."); m = split(base, b, ".")
        for (i = 1; i <= (n > m ? n : m); i++) {
          x = (i <= n) ? a[i] + 0 : 0; y = (i <= m) ? b[i] + 0 : 0
          if (x != y) return x > y
        }
        return 0
      }
      $0 ~ /\*UND\*/ {
        name = $NF; ver = $(NF - 1); gsub(/[()]/, "", ver)
        if (ver == "Base") next
        if (ver ~ /^GLIBC_[0-9.]+$/) { if (newer(substr(ver, 7), "2.17")) print name "@" ver ", newer than GLIBC_2.17"; next }
        if (ver ~ /^GCC_[0-9.]+$/) { if (newer(substr(ver, 5), "4.8.0")) print name "@" ver ", newer than GCC_4.8.0"; next }
        if (ver ~ /^(GLIBCXX|CXXABI)_/) { print name "@" ver ", from a shared C++ runtime"; next }
        print name "@" ver ", of no version in the baseline"
      }')
    if [ -n "$late" ]; then
      printf '%s\n' "$late" | sed "s|^|$f: imports |"; status=1
    fi
    # Before glibc 2.34 most thread functions are libpthread.so.0's alone, and
    # a host need not have loaded it.
    threads=$(objdump -T "$f" | awk '/\*UND\*/ && $NF ~ /^pthread_/ { print $NF }' | sort -u | tr '\n' ' ')
    if [ -n "$threads" ] && ! printf '%s\n' $needed | grep -q -x -F libpthread.so.0; then
      echo "$f: imports ${threads}without needing libpthread.so.0"; status=1
    fi
  fi
done
[ $status -eq 0 ] && echo "abi: $# plug-ins checked"
exit $status
