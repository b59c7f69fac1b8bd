#!/bin/sh
# Checks a toolbox folder as a user gets it and prints its functions:
#   scripts/check_toolbox.sh FOLDER SUFFIX
# Its functions are the ones its Contents.m lists, which must be the ones
# its plugins.txt lists. FOLDER must hold, for each, the plug-in
# <name>SUFFIX and its help text <name>.m, the same as <name>/<name>.m
# there; the built Contents.m, README.md and
# resources/functionSignatures.json; LICENSE, NEWS, mexplugins_build.m,
# mexplugins_missing.m (which the help texts call), mexplugins_test.m and
# plugins.txt; and nothing else but copies of this tree's files at the same
# paths (the examples and the sources). functionSignatures.json must be
# valid JSON, of schema version 1.0.0, with one entry for each function
# and no other, whose inputs are the arguments of its help text's first
# call line (V = SYMPACK(A): A), their case aside.
set -eu
export LC_ALL=C
folder=$1
suffix=$2
tree=$(cd "$(dirname "$0")/.." && pwd)
functions=$(sed -n 's/^%   \([a-z][a-z0-9_]*\) *- .*/\1/p' "$folder/Contents.m" | sort | tr '\n' ' ')
listed=$(sed -n 's/^\([a-z][a-z0-9_]*\).*/\1/p' "$folder/plugins.txt" | sort | tr '\n' ' ')
if [ -z "$functions" ] || [ "$functions" != "$listed" ]; then
  echo "check_toolbox: $folder/Contents.m lists $functions, its plugins.txt $listed" >&2
  exit 1
fi
failed=0
for file in Contents.m README.md resources/functionSignatures.json LICENSE NEWS mexplugins_build.m \
            mexplugins_missing.m mexplugins_test.m plugins.txt \
            $(for f in $functions; do echo "$f$suffix $f.m"; done); do
  if [ ! -f "$folder/$file" ]; then
    echo "check_toolbox: $folder holds no $file" >&2
    failed=1
  fi
done
for file in $(cd "$folder" && find . -type f | sed 's|^\./||' | sort); do
  case " $(for f in $functions; do printf '%s ' "$f$suffix"; done)Contents.m README.md resources/functionSignatures.json " in
    *" $file "*) continue ;;
  esac
  name=${file%.m}
  case " $functions" in
    *" $name "*)
      cmp -s "$folder/$file" "$folder/$name/$file" && continue
      echo "check_toolbox: $folder/$file is not its help text $name/$file" >&2
      failed=1
      continue ;;
  esac
  if ! cmp -s "$folder/$file" "$tree/$file"; then
    echo "check_toolbox: $folder/$file is not a copy of $tree/$file" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1

# Each entry's inputs, "name: a, b", as Python's JSON reader finds them;
# the schema version first.
signatures=$(python3 - "$folder/resources/functionSignatures.json" <<'EOF'
import json, sys
def unique(pairs):
    keys = [key for key, _ in pairs]
    if len(keys) != len(set(keys)):
        sys.exit("check_toolbox: %s repeats a key" % sys.argv[1])
    return dict(pairs)
with open(sys.argv[1]) as f:
    entries = json.load(f, object_pairs_hook=unique)
print("_schemaVersion: %s" % entries.pop("_schemaVersion", ""))
for name, entry in sorted(entries.items()):
    print("%s: %s" % (name, ", ".join(a["name"] for a in entry.get("inputs", []))))
EOF
) || { echo "check_toolbox: $folder/resources/functionSignatures.json: no JSON object of unique keys" >&2; exit 1; }
expected="_schemaVersion: 1.0.0"
for f in $functions; do
  upper=$(echo "$f" | tr 'a-z' 'A-Z')
  call=$(sed -n "s/^%   .*\<$upper(\(.*\))\$/\1/p" "$folder/$f.m" | head -n 1)
  expected="$expected
$f: $call"
done
if [ "$(echo "$signatures" | tr 'A-Z' 'a-z')" != "$(echo "$expected" | tr 'A-Z' 'a-z')" ]; then
  echo "check_toolbox: $folder/resources/functionSignatures.json gives" >&2
  echo "$signatures" >&2
  echo "               where the help texts' calls give" >&2
  echo "$expected" >&2
  exit 1
fi
echo "$functions"
