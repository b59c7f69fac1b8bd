# Adds an instruction set to a copy of the tree as CONTRIBUTING.md's "A
# kernel for several instruction sets" says: one row in FRAME_VECTOR_PATHS
# (frame/vector.hpp) and one header of operations. The set, avx2b, is a
# copy of the 256-bit path under another name, in the middle of the table.
# The summed-area kernel is then compiled for it and dispatched to it
# unchanged, and where it runs, the vector tests run it and compare its
# bits with the reference.
#   cmake -DSOURCE=<tree> -DWORK=<folder> [-DGENERATOR=...] [-DCXX=... -DC=...] -P run.cmake
cmake_minimum_required(VERSION 3.18)

set(copy ${WORK}/tree)
set(build ${WORK}/build)
set(scratch scratch_vector_path)
include(${CMAKE_CURRENT_LIST_DIR}/../scratch_tree.cmake)
copy_tree()

# The row, after the first one.
insert_after(frame/vector.hpp "FRAME_VECTOR_SSE2_BUILT, sse2)"
             " \\\n  X(d, avx2b, ::frame::kAvx | ::frame::kAvx2, FRAME_VECTOR_WIDE_BUILT, avx2)")

# The header.
file(READ ${copy}/frame/vector_avx2.hpp ops)
string(REPLACE "frame::vector_avx2" "frame::vector_avx2b" ops "${ops}")
file(WRITE ${copy}/frame/vector_avx2b.hpp "${ops}")

run(0 output ${configure})
run(0 output ${CMAKE_COMMAND} --build ${build} --parallel ${jobs} --target mexplugins_vector_kernel_tests)
run(0 output ${build}/tests/vector_kernel_tests)
# Where the 256-bit path runs, its copy runs too, and the tests above took it.
string(FIND "${output}" "vector path here: avx2\n" avx2)
string(FIND "${output}" "vector path here: avx2b\n" avx2b)
if(NOT avx2 EQUAL -1 AND avx2b EQUAL -1)
  fail("the copied path does not run where the 256-bit one does:\n${output}")
endif()
string(FIND "${output}" "[  PASSED  ]" passed)
if(passed EQUAL -1)
  fail("the vector tests did not pass:\n${output}")
endif()
string(REGEX MATCHALL "vector path here: [a-z0-9]+" paths "${output}")
message(STATUS "scratch_vector_path: avx2b added by one row and one header; ${paths}")
