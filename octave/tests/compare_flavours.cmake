# Runs flavour_outcomes.m once with the MEX flavour and once with the native
# flavour on the path, each in a process of its own, then compares them.
# The processes' address space is capped, so that the table's largest
# outputs are refused by the allocator, not by the machine.
#   cmake -DOCTAVE=... -DTESTS=... -DPLUGINS=a,b,... -DMEX_DIR=... -DOCT_DIR=... -DWORK=... -P compare_flavours.cmake
file(MAKE_DIRECTORY ${WORK})
foreach(flavour mex oct)
  if(flavour STREQUAL "mex")
    set(dir ${MEX_DIR})
  else()
    set(dir ${OCT_DIR})
  endif()
  execute_process(
    COMMAND sh -c "ulimit -v 4000000 && exec \"$0\" --no-history --no-init-file --path \"$1\" --path \"$2\" --eval \"flavour_outcomes('$3', '$4')\""
            ${OCTAVE} ${TESTS} ${dir} ${WORK}/${flavour}.bin ${PLUGINS}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${flavour} flavour's table of calls failed: ${status}")
  endif()
endforeach()
execute_process(
  COMMAND ${OCTAVE} --no-history --no-init-file --path ${TESTS}
          --eval "compare_flavours('${WORK}/mex.bin', '${WORK}/oct.bin')"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the two flavours differ")
endif()
