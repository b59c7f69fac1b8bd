# Sourced by the stages that use a build another stage made:
#   needs_build STAGE FOLDER MAKER   ends the stage unless FOLDER holds a
#                                    configured build, naming MAKER, the
#                                    stage that makes it
needs_build() {
  if [ ! -f "$2/CMakeCache.txt" ]; then
    echo "$1: no build in $2/; run $3 first" >&2
    exit 1
  fi
}
