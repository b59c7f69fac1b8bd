# GNU Octave builds: each plug-in's own sources compiled against Octave's MEX
# interface (FRAME_HOST_OCTAVE picks that binding in frame/host.hpp) and
# loaded by Octave as build/octave/<name>.mex, beside its help text.
# add_plugin and add_threaded_plugin call the functions below, so every
# plug-in gets its Octave build without naming it here.

find_program(MEXPLUGINS_MKOCTFILE mkoctfile REQUIRED)
find_program(MEXPLUGINS_OCTAVE_CLI octave-cli REQUIRED)

function(mexplugins_octave_config variable out)
  execute_process(COMMAND ${MEXPLUGINS_MKOCTFILE} -p ${variable}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

mexplugins_octave_config(OCTINCLUDEDIR MEXPLUGINS_OCTAVE_INCLUDE_DIR)
mexplugins_octave_config(OCTLIBDIR MEXPLUGINS_OCTAVE_LIB_DIR)
# The mx* and mex* calls live in liboctinterp; linking it keeps
# --no-undefined meaningful for the Octave builds too.
find_library(MEXPLUGINS_OCTINTERP octinterp PATHS ${MEXPLUGINS_OCTAVE_LIB_DIR}
             NO_DEFAULT_PATH REQUIRED)

set(MEXPLUGINS_OCTAVE_DIR ${PROJECT_BINARY_DIR}/octave)

# add_octave_plugin(name sources...): build/octave/<name>.mex from the same
# sources as the plug-in `name`; remembers them for the package.
function(add_octave_plugin name)
  set(target ${name}_octave)
  add_library(${target} MODULE ${ARGN} ${PROJECT_SOURCE_DIR}/frame/exports.cpp)
  mexplugins_flags(${target})
  target_compile_definitions(${target} PRIVATE FRAME_HOST_OCTAVE)
  target_include_directories(${target} SYSTEM PRIVATE ${MEXPLUGINS_OCTAVE_INCLUDE_DIR})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    PREFIX ""
    SUFFIX .mex
    LIBRARY_OUTPUT_DIRECTORY ${MEXPLUGINS_OCTAVE_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/frame/exports.map)
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/frame/exports.map
    -Wl,--no-undefined -Wl,--as-needed)
  target_link_libraries(${target} PRIVATE ${MEXPLUGINS_OCTINTERP})
  mexplugins_copy_help(${target} ${name} ${MEXPLUGINS_OCTAVE_DIR})

  set(sources "")
  foreach(source IN LISTS ARGN)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${source})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MEXPLUGINS_OCTAVE_PLUGINS ${name})
  set_property(GLOBAL PROPERTY MEXPLUGINS_OCTAVE_SOURCES_${name} ${sources})
endfunction()

# The Octave build of a threaded plug-in links the platform's threads too.
function(octave_plugin_uses_threads name)
  target_link_libraries(${name}_octave PRIVATE Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY MEXPLUGINS_OCTAVE_THREADED ${name})
endfunction()
