# The helpers that add plug-ins and programs. They may be called from a
# project that adds this one with add_subdirectory, so what they need of this
# project's configuration is kept in the cache, where any scope sees it.
set(MEXPLUGINS_SOURCE_DIR ${PROJECT_SOURCE_DIR} CACHE INTERNAL "The mexplugins sources")

# The flags of every build of the plug-ins' sources, from their one home,
# frame/flags.txt. The language standard becomes CMake's own setting, so
# that it is not given twice.
set(flags_file ${MEXPLUGINS_SOURCE_DIR}/frame/flags.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${flags_file})
file(STRINGS ${flags_file} kernel_flags REGEX "^-")
set(MEXPLUGINS_CXX_STANDARD "" CACHE INTERNAL "The C++ standard of frame/flags.txt")
foreach(flag IN LISTS kernel_flags)
  if(flag MATCHES "^-std=c\\+\\+([0-9]+)$")
    set(MEXPLUGINS_CXX_STANDARD ${CMAKE_MATCH_1} CACHE INTERNAL "The C++ standard of frame/flags.txt")
  endif()
endforeach()
if(NOT MEXPLUGINS_CXX_STANDARD)
  message(FATAL_ERROR "${flags_file} names no -std=c++NN")
endif()
list(FILTER kernel_flags EXCLUDE REGEX "^-std=")
set(MEXPLUGINS_KERNEL_FLAGS ${kernel_flags} CACHE INTERNAL "The other flags of frame/flags.txt")

# Flags every target of the project compiles with; with the kernel flags
# the results are the same bits on every platform, and the kernels live in
# headers that tests and benchmarks compile too.
function(mexplugins_flags target)
  set_target_properties(${target} PROPERTIES
    CXX_STANDARD ${MEXPLUGINS_CXX_STANDARD} CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                         "$<$<COMPILE_LANGUAGE:CXX>:${MEXPLUGINS_KERNEL_FLAGS}>")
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
  set(MEXPLUGINS_HOST_LIBRARIES ${MEXPLUGINS_HOST_MX} ${MEXPLUGINS_HOST_MEX} CACHE INTERNAL "")
else()
  set(MEXPLUGINS_HOST_LIBRARIES mexplugins_mx mexplugins_mex CACHE INTERNAL "")
endif()

if(WIN32)
  set(MEXPLUGINS_PLUGIN_SUFFIX .mexw64 CACHE INTERNAL "")
else()
  set(MEXPLUGINS_PLUGIN_SUFFIX .mexa64 CACHE INTERNAL "")
  # GNU ld and gold add an absolute symbol for the version node itself; lld
  # exports the two entry points alone, so it is preferred where present.
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld MEXPLUGINS_HAVE_LLD)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/portable.cmake)

# Puts a plug-in's help text `help` beside its built file in `dir`, where a
# host's `help <name>` finds it; `target` depends on it.
function(mexplugins_copy_help target help dir)
  get_filename_component(file ${help} NAME)
  add_custom_command(OUTPUT ${dir}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${help} ${dir}/${file}
                     DEPENDS ${help} VERBATIM)
  add_custom_target(${target}_help DEPENDS ${dir}/${file})
  add_dependencies(${target} ${target}_help)
endfunction()

# mexplugins_add_plugin(name [THREADED] [FOLDER dir]): one host plug-in from
# its folder (by default <name>/ beside the calling CMakeLists.txt): the
# gateway <name>.cpp becomes <name>.mexa64 (Windows: <name>.mexw64) in the
# calling project's build folder, exporting only the host's two entry
# points, with its help text <name>.m beside it; the folder's other .cpp
# files, its host-free part, become the library mexplugins_<name>_workers
# that tests and benchmarks link instead of a gateway. THREADED marks a
# plug-in that fans its work out over workers. The target is
# mexplugins_<name>, also known as mexplugins::<name>; with
# MEXPLUGINS_OCTAVE the plug-in also gets its Octave builds
# (cmake/octave.cmake).
function(mexplugins_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "THREADED" "FOLDER" "")
  if(NOT name MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "plug-in name '${name}': lower-case letters, digits and underscores, a letter first")
  endif()
  set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  if(arg_FOLDER)
    set(folder ${arg_FOLDER})
  endif()
  set(gateway ${folder}/${name}.cpp)
  set(help ${folder}/${name}.m)
  foreach(file IN ITEMS ${gateway} ${help})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "plug-in ${name} has no ${file}")
    endif()
  endforeach()
  file(GLOB workers CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(REMOVE_ITEM workers ${gateway})
  list(SORT workers)

  set(target mexplugins_${name})
  set(parts mexplugins_frame)
  if(workers)
    add_library(${target}_workers STATIC ${workers})
    add_library(mexplugins::${name}_workers ALIAS ${target}_workers)
    mexplugins_flags(${target}_workers)
    set_target_properties(${target}_workers PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(${target}_workers PUBLIC mexplugins_frame)
    set(parts ${target}_workers)
  endif()

  add_library(${target} SHARED ${gateway})
  add_library(mexplugins::${name} ALIAS ${target})
  mexplugins_flags(${target})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    PREFIX ""
    SUFFIX ${MEXPLUGINS_PLUGIN_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/implib
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    SKIP_BUILD_RPATH ON)
  mexplugins_link_parts(${target} ${parts})
  if(WIN32)
    # A DLL exports what FRAME_EXPORT marks, and nothing of the static
    # runtimes it carries.
    target_link_options(${target} PRIVATE -Wl,--exclude-all-symbols)
  else()
    set(exports ${MEXPLUGINS_SOURCE_DIR}/frame/link/exports.map)
    set_property(TARGET ${target} PROPERTY LINK_DEPENDS ${exports})
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${exports}
      ${MEXPLUGINS_NO_UNDEFINED} -Wl,--as-needed
      $<$<BOOL:${MEXPLUGINS_HAVE_LLD}>:-fuse-ld=lld>)
  endif()
  target_link_libraries(${target} PRIVATE ${MEXPLUGINS_HOST_LIBRARIES})
  mexplugins_portable_runtime(${target})
  mexplugins_copy_help(${target} ${help} ${PROJECT_BINARY_DIR})
  set_property(GLOBAL APPEND PROPERTY MEXPLUGINS_PLUGINS ${name})
  if(arg_THREADED)
    set_property(GLOBAL APPEND PROPERTY MEXPLUGINS_THREADED_PLUGINS ${name})
  endif()
  if(MEXPLUGINS_OCTAVE)
    mexplugins_add_octave_plugin(${name} ${gateway} ${help} PARTS ${parts})
  endif()
endfunction()

# mexplugins_add_listed_plugins(list): every plug-in a list file names, one
# a line: the folder's name, then "threaded" for a threaded one; '#' starts
# a comment.
function(mexplugins_add_listed_plugins list)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([a-z][a-z0-9_]*)( +threaded)?$")
      message(FATAL_ERROR "${list}:${number}: '${line}' is not a plug-in's name (lower-case letters, "
                          "digits and underscores, a letter first), optionally followed by 'threaded'")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(threaded "")
    if(CMAKE_MATCH_2)
      set(threaded THREADED)
    endif()
    get_property(known GLOBAL PROPERTY MEXPLUGINS_PLUGINS)
    if(name IN_LIST known)
      message(FATAL_ERROR "${list}:${number}: ${name} is listed twice")
    endif()
    mexplugins_add_plugin(${name} ${threaded} FOLDER ${PROJECT_SOURCE_DIR}/${name})
  endforeach()
endfunction()

# The targets of the named plug-ins.
function(mexplugins_plugin_targets out)
  list(TRANSFORM ARGN PREPEND mexplugins_ OUTPUT_VARIABLE targets)
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Links a plug-in's host-free parts. The version export sits in the frame's
# archive, where nothing in the plug-in refers to it, so it is asked for.
function(mexplugins_link_parts target)
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_link_options(${target} PRIVATE LINKER:--undefined=mexfilerequiredapiversion)
endfunction()

# Tells a program where the built plug-ins are and which there are:
# MEXPLUGINS_PLUGINS and MEXPLUGINS_THREADED_PLUGINS hold their names, in
# the order plugins.txt lists them; the program is built after them.
function(mexplugins_plugin_definitions target)
  get_property(plugins GLOBAL PROPERTY MEXPLUGINS_PLUGINS)
  get_property(threaded GLOBAL PROPERTY MEXPLUGINS_THREADED_PLUGINS)
  list(JOIN plugins " " plugin_names)
  list(JOIN threaded " " threaded_names)
  target_compile_definitions(${target} PRIVATE
    MEXPLUGINS_PLUGIN_DIR="${PROJECT_BINARY_DIR}"
    MEXPLUGINS_PLUGIN_SUFFIX="${MEXPLUGINS_PLUGIN_SUFFIX}"
    MEXPLUGINS_PLUGINS="${plugin_names}"
    MEXPLUGINS_THREADED_PLUGINS="${threaded_names}")
  mexplugins_plugin_targets(plugin_targets ${plugins})
  add_dependencies(${target} ${plugin_targets})
endfunction()

# mexplugins_add_program(name sources...): the program <name> (target
# mexplugins_<name>) that may load the built plug-ins through the stand-in
# host.
function(mexplugins_add_program name)
  set(target mexplugins_${name})
  add_executable(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name})
  mexplugins_flags(${target})
  target_link_libraries(${target} PRIVATE mexplugins_standin_host)
  mexplugins_plugin_definitions(${target})
endfunction()
