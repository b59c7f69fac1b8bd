#!/bin/sh
# The Octave package's own src/Makefile, sources and flags, built for macOS
# 11 on arm64 and x86_64 as far as this machine allows: make runs with a
# stand-in mkoctfile that reports an Apple host and compiles with clang 14
# for that target, against Apple's C headers for macOS 11 (as the Zig
# toolchain's npm package carries them; scripts/setup.sh macos), LLVM 14's
# libc++ headers and this machine's Octave headers, and links with
# ld64.lld 14 as a bundle, as mkoctfile does on macOS, against stubs: the
# macOS 11 SDK's libSystem, libc++ with the symbols Debian's libc++ 14
# exports, and Octave's libraries with the symbols the objects take, each of
# which must be one this machine's Octave libraries export (names compared
# with the two C++ libraries' namespaces and 64-bit integer spellings taken
# out). Each .oct must be a Mach-O bundle for its processor and macOS 11
# that exports G<name> alone. The GNU spelling of the export list, which
# the Makefile passes on other systems, must be refused by that linker.
#   check_macos_package.sh ARCHIVE WORK_DIR
# Exits 77 (skipped) when a tool, Apple's headers or the libc++ headers are
# missing.
set -eu
archive=$1 work=$2
sdk=${MEXPLUGINS_MACOS_SDK:-/usr/local/share/mexplugins/macos-sdk}
cxx_headers=/usr/lib/llvm-14/include/c++/v1
clang_headers=$(ls -d /usr/lib/llvm-14/lib/clang/*/include 2>/dev/null | tail -n 1)

skip() { echo "check_macos_package: skipped: $1"; exit 77; }
for tool in clang++-14 ld64.lld-14 llvm-nm-14 llvm-objdump-14 c++filt nm mkoctfile make; do
  command -v $tool > /dev/null 2>&1 || skip "no $tool (scripts/setup.sh octave macos)"
done
[ -f "$cxx_headers/vector" ] && [ -n "$clang_headers" ] || skip "no libc++ 14 headers (scripts/setup.sh macos)"
[ -f "$sdk/include/any-macos.11-any/stdlib.h" ] && [ -f "$sdk/libSystem.11.tbd" ] ||
  skip "no macOS headers and libSystem stub in $sdk (scripts/setup.sh macos)"

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

# stub.sh INSTALL-NAME SYMBOL-FILE: a stub library in the text form Apple's
# linkers read.
cat > "$work/stub.sh" <<'STUB'
printf -- "--- !tapi-tbd\ntbd-version: 4\ntargets: [ arm64-macos, x86_64-macos ]\ninstall-name: '%s'\n" "$1"
printf "exports:\n  - targets: [ arm64-macos, x86_64-macos ]\n    symbols: [ "
sed "s/.*/'&'/" "$2" | paste -sd, - | sed 's/,/, /g'
printf " ]\n...\n"
STUB
nm -D --defined-only /usr/lib/llvm-14/lib/libc++.so.1 /usr/lib/llvm-14/lib/libc++abi.so.1 |
  awk 'NF == 3 && $2 ~ /[TWVBDRiu]/ { print "_" $3 }' | sort -u > "$work/libc++.symbols"
sh "$work/stub.sh" /usr/lib/libc++.1.dylib "$work/libc++.symbols" > "$work/libc++.tbd"

# plain.sh: demangled names in one spelling for both C++ libraries and both
# systems' 64-bit integers.
cat > "$work/plain.sh" <<'PLAIN'
c++filt | sed -e 's/std::__1::/std::/g' -e 's/std::__cxx11::/std::/g' -e 's/\[abi:cxx11\]//g' \
              -e 's/unsigned long long/unsigned long/g' -e 's/long long/long/g'
PLAIN
octlib=$(mkoctfile -p OCTLIBDIR)
nm -D --defined-only "$octlib/liboctinterp.so" "$octlib/liboctave.so" | awk 'NF == 3 { print $3 }' |
  sh "$work/plain.sh" | sort -u > "$work/octave.exports"

# The stand-in mkoctfile: answers as an Octave on macOS would and builds as
# mkoctfile there builds an .oct: each source compiled, a bundle linked.
cat > "$work/mkoctfile" <<MKOCTFILE
#!/bin/sh
set -eu
arch=\$MACOS_ARCH
case "\$*" in
  "-p CANONICAL_HOST_TYPE") [ \$arch = arm64 ] && echo aarch64-apple-darwin20.6.0 || echo x86_64-apple-darwin20.6.0; exit 0 ;;
  -p\ *) exec mkoctfile "\$@" ;;
esac
compile="" link="" out="" sources=""
while [ \$# -gt 0 ]; do
  case "\$1" in
    -o) out=\$2; shift ;;
    -Wl,*) link="\$link \$(echo "\${1#-Wl,}" | tr , ' ')" ;;
    *.cpp) sources="\$sources \$1" ;;
    *) compile="\$compile \$1" ;;
  esac
  shift
done
mkdir -p $work/objects-\$arch
objects=""
for s in \$sources; do
  o=\$(mktemp $work/objects-\$arch/\$(basename \$s .cpp)-XXXXXX.o)
  clang++-14 --target=\$arch-apple-macos11 -nostdinc -nostdinc++ -isystem $cxx_headers -isystem $clang_headers \\
    -isystem $sdk/include/\$MACOS_HEADERS-macos.11-none -isystem $sdk/include/any-macos.11-any \\
    -isystem $sdk/include/any-macos-any \$(mkoctfile -p INCFLAGS) \$compile -c \$s -o \$o
  objects="\$objects \$o"
done
# What the objects take beyond libSystem and libc++ must be Octave's.
base="-arch \$arch -platform_version macos 11.0 11.0 -bundle -o \$out \$objects $sdk/libSystem.11.tbd $work/libc++.tbd"
ld64.lld-14 --error-limit=0 \$base \$link 2>&1 | sed -n 's/.*undefined symbol: //p' | sort -u > \$out.octave || true
if sed 's/^_//' \$out.octave | sh $work/plain.sh | grep -v -x -F -f $work/octave.exports; then
  echo "check_macos_package: \$out takes the symbols above, which Octave's libraries here do not export" >&2
  exit 1
fi
sh $work/stub.sh @rpath/liboctinterp.dylib \$out.octave > \$out.tbd
ld64.lld-14 \$base \$out.tbd \$link
MKOCTFILE
chmod +x "$work/mkoctfile"

status=0
for arch in arm64 x86_64; do
  headers=$arch
  [ $arch = arm64 ] && headers=aarch64
  dir=$work/$arch
  mkdir -p "$dir"
  (cd "$dir" && cmake -E tar xf "$archive")
  src=$(ls -d "$dir"/*/src)
  if ! MACOS_ARCH=$arch MACOS_HEADERS=$headers make -j4 -C "$src" MKOCTFILE="$work/mkoctfile" > "$dir/make.log" 2>&1; then
    echo "check_macos_package: the package does not build for $arch-apple-macos11:"; tail -n 30 "$dir/make.log"
    status=1; continue
  fi
  built=0
  for oct in "$src"/../inst/*-apple-darwin*/*.oct; do
    name=$(basename "$oct" .oct)
    header=$(llvm-objdump-14 --macho --private-header "$oct")
    exports=$(llvm-nm-14 -g --defined-only "$oct" | awk '{ print $NF }' | tr '\n' ' ')
    cpu=$(echo $arch | tr a-z A-Z)
    if ! echo "$header" | grep -q BUNDLE || ! echo "$header" | grep -q "$cpu"; then
      echo "check_macos_package: $oct is not a Mach-O bundle for $arch"; status=1
    elif ! llvm-objdump-14 --macho --private-headers "$oct" | grep -A4 LC_BUILD_VERSION | grep -q 'minos 11.0'; then
      echo "check_macos_package: $oct is not built for macOS 11"; status=1
    elif [ "$exports" != "_G$name " ]; then
      echo "check_macos_package: $oct exports $exports, not _G$name alone"; status=1
    else
      built=$((built + 1))
    fi
  done
  [ $built -gt 0 ] || { echo "check_macos_package: nothing built for $arch"; status=1; }
  echo "check_macos_package: $arch-apple-macos11: $built functions, each a bundle exporting G<name> alone"
done

# The GNU spelling of the export list, which the Makefile passes on other
# systems, is refused by the Apple-style linker.
obj=$(ls "$work"/objects-arm64/sympack-*.o 2>/dev/null | head -n 1)
if [ -z "$obj" ] || ld64.lld-14 -arch arm64 -platform_version macos 11.0 11.0 -bundle -undefined suppress \
     -o "$work/refused.oct" "$obj" --version-script=/dev/null > "$work/refused.log" 2>&1 ||
   ! grep -q version-script "$work/refused.log"; then
  echo "check_macos_package: the linker does not refuse --version-script as Apple's does"; status=1
fi
[ $status -eq 0 ] && echo "check_macos_package: 1 passed, 0 failed"
exit $status
