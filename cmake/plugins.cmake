# Flags every target of the project compiles with. Results must be the same
# bits on every platform, so no contraction into fused operations anywhere:
# the kernels live in headers that tests and benchmarks compile too.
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
# MEXPLUGINS_HOST_LIBDIR.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
elseif(MEXPLUGINS_HOST_LIBDIR)
  find_library(MEXPLUGINS_HOST_MX NAMES mx libmx PATHS ${MEXPLUGINS_HOST_LIBDIR} NO_DEFAULT_PATH REQUIRED)
  find_library(MEXPLUGINS_HOST_MEX NAMES mex libmex PATHS ${MEXPLUGINS_HOST_LIBDIR} NO_DEFAULT_PATH REQUIRED)
  set(MEXPLUGINS_HOST_LIBRARIES ${MEXPLUGINS_HOST_MX} ${MEXPLUGINS_HOST_MEX})
else()
  set(MEXPLUGINS_HOST_LIBRARIES mx mex)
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

# mexplugins_add_plugin(name GATEWAY source [WORKERS sources...] [THREADED]):
# one host plug-in, <name>.mexa64 (Windows: <name>.mexw64) in the build
# folder, exporting only the host's two entry points, with its help text
# beside it; with MEXPLUGINS_OCTAVE also its Octave build
# (cmake/octave.cmake). WORKERS, the plug-in's host-free part, become the
# library <name>_workers that tests and benchmarks link instead of a
# gateway. THREADED marks a plug-in that fans its work out over workers.
function(mexplugins_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "THREADED" "GATEWAY" "WORKERS")
  set(parts mexplugins_frame)
  if(arg_WORKERS)
    add_library(${name}_workers STATIC ${arg_WORKERS})
    mexplugins_flags(${name}_workers)
    set_target_properties(${name}_workers PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(${name}_workers PUBLIC mexplugins_frame)
    set(parts ${name}_workers)
  endif()

  add_library(${name} SHARED ${arg_GATEWAY})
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
  mexplugins_link_parts(${name} ${parts})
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
  target_link_libraries(${name} PRIVATE ${MEXPLUGINS_HOST_LIBRARIES})
  mexplugins_portable_runtime(${name})
  mexplugins_copy_help(${name} ${name} ${PROJECT_BINARY_DIR})
  set_property(GLOBAL APPEND PROPERTY MEXPLUGINS_PLUGINS ${name})
  if(arg_THREADED)
    set_property(GLOBAL APPEND PROPERTY MEXPLUGINS_THREADED_PLUGINS ${name})
  endif()
  if(MEXPLUGINS_OCTAVE)
    mexplugins_add_octave_plugin(${name} ${arg_GATEWAY} PARTS ${parts})
  endif()
endfunction()

# Links a plug-in's host-free parts. The version export sits in the frame's
# archive, where nothing in the plug-in refers to it, so it is asked for.
function(mexplugins_link_parts target)
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_link_options(${target} PRIVATE LINKER:--undefined=mexfilerequiredapiversion)
endfunction()

# mexplugins_add_program(name sources...): a program that may load the built
# plug-ins through the stand-in host.
function(mexplugins_add_program name)
  add_executable(${name} ${ARGN})
  mexplugins_flags(${name})
  target_link_libraries(${name} PRIVATE standin_host)
  target_compile_definitions(${name} PRIVATE
    MEXPLUGINS_PLUGIN_DIR="${PROJECT_BINARY_DIR}"
    MEXPLUGINS_PLUGIN_SUFFIX="${MEXPLUGINS_PLUGIN_SUFFIX}")
  get_property(plugins GLOBAL PROPERTY MEXPLUGINS_PLUGINS)
  add_dependencies(${name} ${plugins})
endfunction()
