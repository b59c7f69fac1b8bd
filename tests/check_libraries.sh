# Sourced by check_abi.sh and check_abi_windows.sh:
#   check_libraries FILE SYSTEM HOST_A HOST_B GREP_OPTION LIBRARY...
# Each LIBRARY that FILE needs must be one of the host's two, HOST_A and
# HOST_B, or match SYSTEM (an extended regular expression, taken with
# GREP_OPTION: -i where names ignore case, else ""); both of the
# host's must be among them. Says why and sets status=1 otherwise.
check_libraries() {
  file=$1 system=$2 host_a=$3 host_b=$4 option=$5
  shift 5
  for lib in "$@"; do
    if [ "$lib" = "$host_a" ] || [ "$lib" = "$host_b" ]; then continue; fi
    # shellcheck disable=SC2086 # no option is no word
    if ! printf '%s\n' "$lib" | grep -q -x $option -E "$system"; then
      echo "$file: needs $lib, neither the host's nor the system's"; status=1
    fi
  done
  for host in "$host_a" "$host_b"; do
    named=0
    for lib in "$@"; do
      if [ "$lib" = "$host" ]; then named=1; fi
    done
    if [ $named -eq 0 ]; then
      echo "$file: does not name the host's $host"; status=1
    fi
  done
}
