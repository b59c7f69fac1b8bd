# mexplugins_portable_runtime(target): a Linux plug-in that loads in any host
# on glibc 2.17 or later (the manylinux2014 baseline, PEP 599), whatever C++
# runtime the host brings: the C++ runtime is linked in, hidden behind the
# export list, and glibc functions versioned since 2.17 are bound to their
# first versions (frame/link/glibc_compat.h, frame/link/runtime.cpp).
# libgcc_s.so.1 stays shared: a second unwinder in the plug-in would not
# unwind the host's exceptions. Windows plug-ins carry their runtimes already
# and only get the runtime's release at unload; Octave's are built on the
# user's machine against the Octave that loads them.
function(mexplugins_portable_runtime target)
  if(MINGW)
    target_link_libraries(${target} PRIVATE mexplugins_runtime)
    return()
  endif()
  if(NOT MEXPLUGINS_PORTABLE OR MEXPLUGINS_SANITIZE)
    return()
  endif()
  target_link_libraries(${target} PRIVATE mexplugins_runtime)
  mexplugins_pin_glibc(${target})
  # Without dropping unused sections the archive brings references to
  # arc4random (glibc 2.36) and getentropy (2.25).
  target_link_options(${target} PRIVATE -static-libstdc++ -Wl,--gc-sections)
  # pthread_create@GLIBC_2.2.5 is in libpthread.so.0 on hosts before glibc
  # 2.34, which need the entry even where this machine's libc has it (and
  # where -lpthread finds only an empty archive).
  target_link_libraries(${target} PRIVATE -Wl,--push-state,--no-as-needed,-l:libpthread.so.0,--pop-state)
endfunction()

# Force-includes the pins into every source of `target`, which the frame's
# own sources (the thread calls) need as much as a plug-in's.
function(mexplugins_pin_glibc target)
  target_compile_options(${target} PRIVATE "SHELL:-include ${MEXPLUGINS_SOURCE_DIR}/frame/link/glibc_compat.h")
  set_property(TARGET ${target} APPEND PROPERTY OBJECT_DEPENDS ${MEXPLUGINS_SOURCE_DIR}/frame/link/glibc_compat.h)
endfunction()

# Sanitized builds keep the system's shared C++ runtime: their sanitizer
# runtimes are this machine's anyway, and LeakSanitizer trips over the
# thread-local blocks of a runtime inside a plug-in once it is unloaded.
if(MEXPLUGINS_SANITIZE)
  set(MEXPLUGINS_PORTABLE OFF)
endif()
