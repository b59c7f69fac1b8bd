#!/bin/sh
# Each Windows plug-in exports exactly the host's two entry points, takes host
# operations only from libmx.dll and libmex.dll and only those our .def files
# list, and needs no DLL but those, the system's and the C runtime's; the
# stand-in host's DLLs offer every listed operation.
#   check_abi_windows.sh OBJDUMP MX_DEF MEX_DEF MX_DLL MEX_DLL PLUGIN...
set -eu
. "$(dirname "$0")/check_libraries.sh"
objdump=$1 mx_def=$2 mex_def=$3 mx_dll=$4 mex_dll=$5
shift 5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One line per export ("export NAME"), imported DLL ("dll NAME") and
# imported name ("import DLL NAME").
table() {
  "$objdump" -p "$1" | awk '
    /^$/ { dll = ""; exports = 0 }
    /\[Ordinal\/Name Pointer\] Table/ { exports = 1; next }
    exports && /^\t\[ *[0-9]+\] / { print "export " $NF; next }
    /^\tDLL Name: / { dll = $3; print "dll " dll; next }
    dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]/ { print "import " dll " " $3 }'
}

# The names after EXPORTS in a .def file.
awk '/^EXPORTS/ { on = 1; next } on && NF && $1 !~ /^;/ { print $1 }' "$mx_def" | sort > "$tmp/libmx.dll"
awk '/^EXPORTS/ { on = 1; next } on && NF && $1 !~ /^;/ { print $1 }' "$mex_def" | sort > "$tmp/libmex.dll"

words() { sort | tr '\n' ' '; }

status=0
for dll in "$mx_dll" "$mex_dll"; do
  listed="$tmp/$(basename "$dll")"
  missing=$(table "$dll" | sed -n 's/^export //p' | sort | comm -13 - "$listed" | words)
  if [ -n "$missing" ]; then
    echo "$dll: the stand-in host lacks: $missing"; status=1
  fi
done

for f in "$@"; do
  table "$f" > "$tmp/table"
  exports=$(sed -n 's/^export //p' "$tmp/table" | words)
  if [ "$exports" != "mexFunction mexfilerequiredapiversion " ]; then
    echo "$f: unexpected exports: $exports"; status=1
  fi
  # System and C runtime DLLs are fine; the GCC, C++ and thread runtimes
  # must be linked in, and the host reached only through its two DLLs.
  dlls=$(sed -n 's/^dll //p' "$tmp/table")
  # shellcheck disable=SC2086 # one DLL a word
  check_libraries "$f" '(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll' libmx.dll libmex.dll -i $dlls
  for dll in libmx.dll libmex.dll; do
    unlisted=$(awk -v dll="$dll" '$1 == "import" && $2 == dll { print $3 }' "$tmp/table" | sort \
               | comm -23 - "$tmp/$dll" | words)
    if [ -n "$unlisted" ]; then
      echo "$f: takes from $dll what its .def file does not list: $unlisted"; status=1
    fi
  done
done
[ $status -eq 0 ] && echo "abi: $# plug-ins checked"
exit $status
