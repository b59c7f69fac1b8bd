# GNU Octave builds of every plug-in, in two flavours from the same gateway:
#  - build/octave/mex/<name>.mex: the MEX interface (FRAME_HOST_OCTAVE picks
#    that binding in frame/host.hpp), the MEX contract's test in a real host;
#  - build/octave/oct/<name>.oct: a native function over Octave's own C++ API
#    (FRAME_HOST_OCTAVE_NATIVE, frame/octave_native.cpp), whose result Octave
#    takes over without copying it.
# Each lies beside its help text. mexplugins_add_plugin calls the function
# below, so every plug-in gets its Octave builds without naming it here.

# The package's assembly copies files with file(COPY_FILE).
if(CMAKE_VERSION VERSION_LESS 3.21)
  message(FATAL_ERROR "MEXPLUGINS_OCTAVE needs CMake 3.21 or later; this is ${CMAKE_VERSION}")
endif()

find_program(MEXPLUGINS_MKOCTFILE mkoctfile REQUIRED)
find_program(MEXPLUGINS_OCTAVE_CLI octave-cli REQUIRED)

function(mexplugins_octave_config variable out)
  execute_process(COMMAND ${MEXPLUGINS_MKOCTFILE} -p ${variable}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

mexplugins_octave_config(OCTINCLUDEDIR octave_include_dir)
mexplugins_octave_config(OCTLIBDIR octave_lib_dir)
set(MEXPLUGINS_OCTAVE_INCLUDE_DIR ${octave_include_dir} CACHE INTERNAL "")
# The interpreter's values live in liboctinterp, the arrays in liboctave,
# the mx* and mex* calls in liboctinterp, from Octave 10 on in liboctmex;
# linking them keeps --no-undefined meaningful for the Octave builds too.
find_library(MEXPLUGINS_OCTINTERP octinterp PATHS ${octave_lib_dir}
             NO_DEFAULT_PATH REQUIRED)
find_library(MEXPLUGINS_LIBOCTAVE octave PATHS ${octave_lib_dir}
             NO_DEFAULT_PATH REQUIRED)
find_library(MEXPLUGINS_OCTMEX octmex PATHS ${octave_lib_dir} NO_DEFAULT_PATH)
if(MEXPLUGINS_OCTMEX)
  set(MEXPLUGINS_OCTAVE_MEX_LIBRARY ${MEXPLUGINS_OCTMEX} CACHE INTERNAL "")
  # Such an Octave loads only a .mex that names the liboctmex it was built
  # for, by the symbol mkoctfile --mex defines: that library's soname
  # version, the first number after .so in its file name.
  file(REAL_PATH ${MEXPLUGINS_OCTMEX} octmex_file)
  if(NOT octmex_file MATCHES "\\.so\\.([0-9]+)")
    message(FATAL_ERROR "No soname version in the name of ${octmex_file}")
  endif()
  set(MEXPLUGINS_OCTAVE_SOVERSION_SOURCE ${PROJECT_BINARY_DIR}/octave_mex_soversion.c CACHE INTERNAL "")
  file(CONFIGURE OUTPUT ${MEXPLUGINS_OCTAVE_SOVERSION_SOURCE}
       CONTENT "__attribute__((visibility(\"default\"))) const int __octave_mex_soversion__ = ${CMAKE_MATCH_1};\n")
else()
  set(MEXPLUGINS_OCTAVE_MEX_LIBRARY ${MEXPLUGINS_OCTINTERP} CACHE INTERNAL "")
  set(MEXPLUGINS_OCTAVE_SOVERSION_SOURCE "" CACHE INTERNAL "")
endif()

# The flags of a native function, from their one home.
set(oct_flags_file ${PROJECT_SOURCE_DIR}/octave/oct_flags.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${oct_flags_file})
file(STRINGS ${oct_flags_file} oct_flags REGEX "^-")
set(MEXPLUGINS_OCT_FLAGS ${oct_flags} CACHE INTERNAL "The flags of octave/oct_flags.txt")

set(MEXPLUGINS_OCTAVE_MEX_DIR ${PROJECT_BINARY_DIR}/octave/mex CACHE INTERNAL "")
set(MEXPLUGINS_OCTAVE_OCT_DIR ${PROJECT_BINARY_DIR}/octave/oct CACHE INTERNAL "")
set(MEXPLUGINS_OCTAVE_TOOLS ${PROJECT_SOURCE_DIR}/octave/tools CACHE INTERNAL "")

# One Octave flavour of a plug-in: a module named <name><suffix> in `dir`,
# beside its help text, linked with the plug-in's host-free parts.
function(mexplugins_octave_module target name suffix dir help)
  cmake_parse_arguments(PARSE_ARGV 5 arg "" "" "SOURCES;PARTS")
  add_library(${target} MODULE ${arg_SOURCES})
  mexplugins_flags(${target})
  target_include_directories(${target} SYSTEM PRIVATE ${MEXPLUGINS_OCTAVE_INCLUDE_DIR}
                             ${MEXPLUGINS_OCTAVE_INCLUDE_DIR}/..)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    PREFIX ""
    SUFFIX ${suffix}
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  mexplugins_link_parts(${target} ${arg_PARTS})
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--as-needed)
  target_link_libraries(${target} PRIVATE ${MEXPLUGINS_OCTINTERP} ${MEXPLUGINS_LIBOCTAVE})
  mexplugins_copy_help(${target} ${help} ${dir})
endfunction()

# mexplugins_add_octave_plugin(name gateway help PARTS targets...): both
# flavours, the targets mexplugins_<name>_octave_mex and _octave_oct.
function(mexplugins_add_octave_plugin name gateway help_source)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "PARTS")
  set(frame ${MEXPLUGINS_SOURCE_DIR}/frame)

  set(mex mexplugins_${name}_octave_mex)
  mexplugins_octave_module(${mex} ${name} .mex ${MEXPLUGINS_OCTAVE_MEX_DIR} ${help_source}
                           SOURCES ${gateway} ${frame}/octave_outputs.cpp ${MEXPLUGINS_OCTAVE_SOVERSION_SOURCE}
                           PARTS ${arg_PARTS})
  target_compile_definitions(${mex} PRIVATE FRAME_HOST_OCTAVE)
  target_link_libraries(${mex} PRIVATE ${MEXPLUGINS_OCTAVE_MEX_LIBRARY})
  set_property(TARGET ${mex} PROPERTY LINK_DEPENDS ${frame}/link/octave_mex.map)
  target_link_options(${mex} PRIVATE -Wl,--version-script=${frame}/link/octave_mex.map)

  # The native function's help is its own doc string, made from the help text.
  set(help_dir ${CMAKE_CURRENT_BINARY_DIR}/octave_help/${name})
  add_custom_command(
    OUTPUT ${help_dir}/octave_help.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${help_dir}
    COMMAND ${MEXPLUGINS_OCTAVE_CLI} --no-history --no-init-file --path ${MEXPLUGINS_OCTAVE_TOOLS}
            --eval "octave_help_header('${help_source}', '${help_dir}/octave_help.h')"
    DEPENDS ${help_source} ${MEXPLUGINS_OCTAVE_TOOLS}/octave_help_header.m
    COMMENT "Octave help text of ${name}"
    VERBATIM)
  set(oct mexplugins_${name}_octave_oct)
  mexplugins_octave_module(${oct} ${name} .oct ${MEXPLUGINS_OCTAVE_OCT_DIR} ${help_source}
                           SOURCES ${gateway} ${frame}/octave_native.cpp ${frame}/octave_outputs.cpp
                                   ${help_dir}/octave_help.h
                           PARTS ${arg_PARTS})
  target_compile_options(${oct} PRIVATE ${MEXPLUGINS_OCT_FLAGS})
  target_compile_definitions(${oct} PRIVATE FRAME_OCTAVE_NAME=${name})
  target_include_directories(${oct} PRIVATE ${help_dir})
  set_property(TARGET ${oct} PROPERTY LINK_DEPENDS ${frame}/link/octave_oct.map)
  target_link_options(${oct} PRIVATE -Wl,--version-script=${frame}/link/octave_oct.map)

  set_property(GLOBAL APPEND PROPERTY MEXPLUGINS_OCTAVE_PLUGINS ${name})
endfunction()
