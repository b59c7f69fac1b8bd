# What the tests that change a copy of the tree share (scratch_plugin/,
# scratch_vector_path/): set `scratch` to the test's name, `copy` to the
# copy's folder, `build` to its build folder and SOURCE to the tree before
# including this file; GENERATOR, CXX and C are this build's.
execute_process(COMMAND nproc OUTPUT_VARIABLE jobs OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT jobs MATCHES "^[0-9]+$")
  set(jobs 2)
endif()

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${scratch}: ${text}")
endfunction()

# Runs a command; its output goes to `out`, its status must be `expect`
# (0, or "failure" for anything else).
function(run expect out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  if((expect STREQUAL "0" AND NOT status EQUAL 0) OR (expect STREQUAL "failure" AND status EQUAL 0))
    string(JOIN " " command ${ARGN})
    fail("${command}: status ${status}, expected ${expect}:\n${output}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

function(expect_text output text)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    fail("no \"${text}\" in:\n${output}")
  endif()
endfunction()

# Puts `text` right after the one place `anchor` holds in the copy's `file`.
function(insert_after file anchor text)
  file(READ ${copy}/${file} content)
  string(FIND "${content}" "${anchor}" at)
  string(FIND "${content}" "${anchor}" last REVERSE)
  if(at EQUAL -1 OR NOT at EQUAL last)
    fail("${file} does not hold \"${anchor}\" exactly once")
  endif()
  string(LENGTH "${anchor}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${content}" 0 ${at} head)
  string(SUBSTRING "${content}" ${at} -1 tail)
  file(WRITE ${copy}/${file} "${head}${text}${tail}")
endfunction()

# The copy: the tree without builds and version control.
function(copy_tree)
  file(REMOVE_RECURSE ${WORK})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^(build|dist$|\\.)")
      file(COPY ${SOURCE}/${entry} DESTINATION ${copy})
    endif()
  endforeach()
endfunction()

# The copy's configuration, with this build's generator and compilers.
set(configure ${CMAKE_COMMAND} -S ${copy} -B ${build} -DCMAKE_BUILD_TYPE=None -DMEXPLUGINS_WERROR=ON)
if(GENERATOR)
  list(APPEND configure -G ${GENERATOR})
endif()
if(CXX)
  list(APPEND configure -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C})
endif()
