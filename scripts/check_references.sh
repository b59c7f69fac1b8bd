#!/bin/sh
# Checks that every file the texts of an unpacked archive name is in it:
#   scripts/check_references.sh FOLDER
# The texts are its help texts and other .m files, its READMEs, NEWS and
# DESCRIPTION. What they name: relative paths of files (examples/box_rounding.m,
# frame/flags.txt), file names with our extensions (Contents.m, plugins.txt),
# LICENSE, NEWS, COPYING, and the project's own functions, mexplugins_<...>,
# each of which must be a file <name>.m. A path is found when a file of the
# folder ends in it (a help text in src/<name>/ of the Octave package names
# examples/ of the package's folder, inst/examples/ in the archive); a name
# when a file of the folder has it. Prints how many references it checked.
set -eu
folder=$1
files=$(mktemp)
trap 'rm -f "$files"' EXIT
(cd "$folder" && find . -type f | sed 's|^\./||') > "$files"

escaped() {  # a literal for grep -E
  printf '%s' "$1" | sed 's/[.[\*^$()+?{}|]/\\&/g'
}

checked=0
failed=0
texts=$(grep -E '(\.m|\.md|^NEWS|/NEWS|^DESCRIPTION|/DESCRIPTION)$' "$files")
for text in $texts; do
  names=$(
    # Paths: a folder and a file with an extension, not inside a longer path.
    grep -oE '(^|[^A-Za-z0-9_./%-])[a-z_][a-z0-9_]*(/[A-Za-z0-9_.-]+)*/[A-Za-z0-9_-]+\.[A-Za-z]+' "$folder/$text" |
      sed 's|^[^a-z_]||'
    # File names with the extensions of our files.
    grep -oE '(^|[^A-Za-z0-9_./%-])[A-Za-z][A-Za-z0-9_-]*\.(m|txt|json|md|cpp|hpp)\b' "$folder/$text" |
      sed 's|^[^A-Za-z]||'
    grep -owE 'LICENSE|NEWS|COPYING' "$folder/$text" || true
    grep -owE 'mexplugins_[a-z_]+' "$folder/$text" | sed 's|$|.m|'
  )
  for name in $(printf '%s\n' "$names" | sort -u); do
    checked=$((checked + 1))
    if ! grep -qE "(^|/)$(escaped "$name")\$" "$files"; then
      echo "check_references: $text names $name, which $folder does not hold" >&2
      failed=1
    fi
  done
done
if [ "$failed" -ne 0 ] || [ "$checked" -eq 0 ]; then
  [ "$checked" -ne 0 ] || echo "check_references: no references in the texts of $folder" >&2
  exit 1
fi
echo "$checked references, each in $folder"
