#!/bin/sh
# Each plug-in exports exactly the host's two entry points under the MEX
# version node, and needs no libraries but the host's and the C/C++ runtime.
#   check_exports.sh [--sanitized] plug-in-file...
# --sanitized also allows the sanitizer runtimes a sanitized build links.
set -eu
runtimes='stdc\+\+|m|gcc_s|c|pthread'
if [ "${1:-}" = "--sanitized" ]; then
  runtimes="$runtimes|asan|ubsan|tsan"
  shift
fi
status=0
for f in "$@"; do
  # The version node's own absolute symbol (GNU ld adds one) is not an export.
  syms=$(nm -D --defined-only "$f" | awk '!($2 == "A" && $3 == "MEX") { print $3 }' | sort | tr '\n' ' ')
  if [ "$syms" != "mexFunction@@MEX mexfilerequiredapiversion@@MEX " ]; then
    echo "$f: unexpected exports: $syms"; status=1
  fi
  needed=$(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' \
           | grep -v -E "^lib($runtimes)\.so" | sort | tr '\n' ' ')
  if [ "$needed" != "libmex.so libmx.so " ]; then
    echo "$f: unexpected host libraries: $needed"; status=1
  fi
  if readelf -d "$f" | grep -q -E '\((RPATH|RUNPATH)\)'; then
    echo "$f: carries a library search path"; status=1
  fi
done
[ $status -eq 0 ] && echo "exports: $# plug-ins checked"
exit $status
