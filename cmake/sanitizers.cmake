# MEXPLUGINS_SANITIZE: sanitizers every target is built with, the host's
# libraries and the plug-ins included, e.g. "address;undefined" or "thread".
# A report ends the program: nothing is allowed to recover and carry on.
# MEXPLUGINS_FUZZ adds the coverage the fuzzers steer by (clang only).
if(MEXPLUGINS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MEXPLUGINS_FUZZ needs clang (libFuzzer)")
  endif()
  list(APPEND MEXPLUGINS_SANITIZE address undefined fuzzer-no-link)
  list(REMOVE_DUPLICATES MEXPLUGINS_SANITIZE)
endif()

if(MEXPLUGINS_SANITIZE AND MEXPLUGINS_TOP_LEVEL)
  list(JOIN MEXPLUGINS_SANITIZE "," mexplugins_sanitizers)
  add_compile_options(-fsanitize=${mexplugins_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${mexplugins_sanitizers})
endif()

# gcc links its sanitizer runtimes into shared libraries too; clang leaves
# them to the executable, so there a sanitized plug-in keeps undefined
# runtime symbols until a sanitized host loads it.
if(MEXPLUGINS_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(MEXPLUGINS_NO_UNDEFINED "" CACHE INTERNAL "")
else()
  set(MEXPLUGINS_NO_UNDEFINED -Wl,--no-undefined CACHE INTERNAL "")
endif()
