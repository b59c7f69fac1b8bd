# Flags every target of the project compiles with. Results must be the same
# bits on every platform, so no contraction into fused operations.
function(mexplugins_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -ffp-contract=off)
  if(MEXPLUGINS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  if(MINGW)
    # The GCC, C++ and thread runtimes go into each binary, so that a
    # plug-in needs no DLL but the host's, the system's and the C runtime's.
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# The host libraries a plug-in links: on Windows import libraries made from
# our own lists; elsewhere the stand-in host's, or the real host's from
# MEX_HOST_LIBDIR.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
elseif(MEX_HOST_LIBDIR)
  find_library(MEX_HOST_MX NAMES mx libmx PATHS ${MEX_HOST_LIBDIR} NO_DEFAULT_PATH REQUIRED)
  find_library(MEX_HOST_MEX NAMES mex libmex PATHS ${MEX_HOST_LIBDIR} NO_DEFAULT_PATH REQUIRED)
  set(MEX_HOST_LIBRARIES ${MEX_HOST_MX} ${MEX_HOST_MEX})
else()
  set(MEX_HOST_LIBRARIES mx mex)
endif()

if(WIN32)
  set(MEXPLUGINS_PLUGIN_SUFFIX .mexw64)
else()
  set(MEXPLUGINS_PLUGIN_SUFFIX .mexa64)
  # GNU ld and gold add an absolute symbol for the version node itself; lld
  # exports the two entry points alone, so it is preferred where present.
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld MEXPLUGINS_HAVE_LLD)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/portable.cmake)

# Puts a plug-in's help text, <name>/<name>.m, beside its built file in
# `dir`, where a host's `help <name>` finds it; `target` depends on it.
function(mexplugins_copy_help target name dir)
  set(help ${PROJECT_SOURCE_DIR}/${name}/${name}.m)
  if(NOT EXISTS ${help})
    message(FATAL_ERROR "plug-in ${name} has no help text ${help}")
  endif()
  add_custom_command(OUTPUT ${dir}/${name}.m
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${help} ${dir}/${name}.m
                     DEPENDS ${help} VERBATIM)
  add_custom_target(${target}_help DEPENDS ${dir}/${name}.m)
  add_dependencies(${target} ${target}_help)
endfunction()

# add_plugin(name sources...): one host plug-in, <name>.mexa64 (Windows:
# <name>.mexw64) in the build folder, exporting only the host's two entry
# points, with its help text beside it; with MEXPLUGINS_OCTAVE also its
# Octave build (cmake/octave.cmake).
function(add_plugin name)
  add_library(${name} SHARED ${ARGN} ${PROJECT_SOURCE_DIR}/frame/exports.cpp)
  mexplugins_flags(${name})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ${MEXPLUGINS_PLUGIN_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/implib
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    SKIP_BUILD_RPATH ON)
  if(WIN32)
    # A DLL exports what FRAME_EXPORT marks, and nothing of the static
    # runtimes it carries.
    target_link_options(${name} PRIVATE -Wl,--exclude-all-symbols)
  else()
    set_property(TARGET ${name} PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/frame/exports.map)
    target_link_options(${name} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/frame/exports.map
      ${MEXPLUGINS_NO_UNDEFINED} -Wl,--as-needed
      $<$<BOOL:${MEXPLUGINS_HAVE_LLD}>:-fuse-ld=lld>)
  endif()
  target_link_libraries(${name} PRIVATE ${MEX_HOST_LIBRARIES})
  mexplugins_portable_runtime(${name})
  mexplugins_copy_help(${name} ${name} ${PROJECT_BINARY_DIR})
  set_property(GLOBAL APPEND PROPERTY MEXPLUGINS_PLUGINS ${name})
  if(MEXPLUGINS_OCTAVE)
    add_octave_plugin(${name} ${ARGN})
  endif()
endfunction()

# The platform's threads for the fan-out: libpthread; on Windows the C
# runtime and the system, which every binary links anyway.
function(mexplugins_link_threads target scope)
  if(NOT WIN32)
    find_package(Threads REQUIRED)
    target_link_libraries(${target} ${scope} Threads::Threads)
  endif()
endfunction()

# add_threaded_plugin(name sources...): a plug-in that fans its work out over
# four worker threads.
function(add_threaded_plugin name)
  add_plugin(${name} ${ARGN} ${PROJECT_SOURCE_DIR}/frame/fanout.cpp ${PROJECT_SOURCE_DIR}/frame/memory.cpp)
  mexplugins_link_threads(${name} PRIVATE)
  set_property(GLOBAL APPEND PROPERTY MEXPLUGINS_THREADED_PLUGINS ${name})
  if(MEXPLUGINS_OCTAVE)
    octave_plugin_uses_threads(${name})
  endif()
endfunction()

# add_threaded_library(name sources...): a threaded plug-in's sources as a
# static library, for test and benchmark programs that run its workers
# in-process (the fan-out's seam, warm outputs). The host symbols are
# resolved by the program that links it.
function(add_threaded_library name)
  add_library(${name} STATIC ${ARGN} ${PROJECT_SOURCE_DIR}/frame/fanout.cpp ${PROJECT_SOURCE_DIR}/frame/memory.cpp)
  mexplugins_flags(${name})
  mexplugins_link_threads(${name} PUBLIC)
endfunction()

# add_plugin_program(name sources...): a program that may load the built
# plug-ins through the stand-in host.
function(add_plugin_program name)
  add_executable(${name} ${ARGN})
  mexplugins_flags(${name})
  target_link_libraries(${name} PRIVATE standin_host)
  target_compile_definitions(${name} PRIVATE
    MEXPLUGINS_PLUGIN_DIR="${PROJECT_BINARY_DIR}"
    MEXPLUGINS_PLUGIN_SUFFIX="${MEXPLUGINS_PLUGIN_SUFFIX}")
  get_property(plugins GLOBAL PROPERTY MEXPLUGINS_PLUGINS)
  add_dependencies(${name} ${plugins})
endfunction()
