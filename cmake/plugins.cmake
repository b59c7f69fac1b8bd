# Flags every target of the project compiles with. Results must be the same
# bits on every platform, so no contraction into fused operations.
function(mexplugins_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -ffp-contract=off)
  if(MEXPLUGINS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# The host libraries a plug-in links: the stand-in host's, or the real host's
# from MEX_HOST_LIBDIR.
if(MEX_HOST_LIBDIR)
  find_library(MEX_HOST_MX NAMES mx libmx PATHS ${MEX_HOST_LIBDIR} NO_DEFAULT_PATH REQUIRED)
  find_library(MEX_HOST_MEX NAMES mex libmex PATHS ${MEX_HOST_LIBDIR} NO_DEFAULT_PATH REQUIRED)
  set(MEX_HOST_LIBRARIES ${MEX_HOST_MX} ${MEX_HOST_MEX})
else()
  set(MEX_HOST_LIBRARIES mx mex)
endif()

set(MEXPLUGINS_PLUGIN_SUFFIX .mexa64)

# GNU ld and gold add an absolute symbol for the version node itself; lld
# exports the two entry points alone, so it is preferred where present.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld MEXPLUGINS_HAVE_LLD)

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

# add_plugin(name sources...): one host plug-in, <name>.mexa64 in the build
# folder, exporting only the host's two entry points, with its help text
# beside it; with MEXPLUGINS_OCTAVE also its Octave build (cmake/octave.cmake).
function(add_plugin name)
  add_library(${name} SHARED ${ARGN} ${PROJECT_SOURCE_DIR}/frame/exports.cpp)
  mexplugins_flags(${name})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ${MEXPLUGINS_PLUGIN_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    SKIP_BUILD_RPATH ON
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/frame/exports.map)
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/frame/exports.map
    ${MEXPLUGINS_NO_UNDEFINED} -Wl,--as-needed
    $<$<BOOL:${MEXPLUGINS_HAVE_LLD}>:-fuse-ld=lld>)
  target_link_libraries(${name} PRIVATE ${MEX_HOST_LIBRARIES})
  mexplugins_copy_help(${name} ${name} ${PROJECT_BINARY_DIR})
  set_property(GLOBAL APPEND PROPERTY MEXPLUGINS_PLUGINS ${name})
  if(MEXPLUGINS_OCTAVE)
    add_octave_plugin(${name} ${ARGN})
  endif()
endfunction()

# add_threaded_plugin(name sources...): a plug-in that fans its work out over
# four worker threads.
function(add_threaded_plugin name)
  add_plugin(${name} ${ARGN} ${PROJECT_SOURCE_DIR}/frame/fanout.cpp ${PROJECT_SOURCE_DIR}/frame/memory.cpp)
  find_package(Threads REQUIRED)
  target_link_libraries(${name} PRIVATE Threads::Threads)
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
  find_package(Threads REQUIRED)
  target_link_libraries(${name} PUBLIC Threads::Threads)
endfunction()
