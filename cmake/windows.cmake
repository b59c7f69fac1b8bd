# What a Windows build adds: the host's import libraries, one folder for the
# programs and the DLLs they load, and Wine to run the tests when cross
# building. Included by cmake/plugins.cmake.

# The plug-ins bind libmx.dll and libmex.dll by name only, so the import
# libraries are made from our own lists of the operations the frame binds;
# no file of a host installation is needed.
if(NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES dlltool REQUIRED)
endif()

# mexplugins_host_imports(lib def): an import library for lib.dll from def,
# linked through the interface target mexplugins_host_imports_<lib>.
function(mexplugins_host_imports lib def)
  set(out ${PROJECT_BINARY_DIR}/implib/host/${lib}.dll.a)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/implib/host)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${lib}.dll --output-lib ${out}
    DEPENDS ${def}
    COMMENT "Import library for ${lib}.dll"
    VERBATIM)
  add_custom_target(mexplugins_host_imports_${lib}_file DEPENDS ${out})
  add_library(mexplugins_host_imports_${lib} INTERFACE)
  target_link_libraries(mexplugins_host_imports_${lib} INTERFACE ${out})
  add_dependencies(mexplugins_host_imports_${lib} mexplugins_host_imports_${lib}_file)
endfunction()

mexplugins_host_imports(libmx ${PROJECT_SOURCE_DIR}/frame/link/libmx.def)
mexplugins_host_imports(libmex ${PROJECT_SOURCE_DIR}/frame/link/libmex.def)
set(MEXPLUGINS_HOST_LIBRARIES mexplugins_host_imports_libmx mexplugins_host_imports_libmex CACHE INTERNAL "")
if(MEXPLUGINS_HOST_LIBDIR)
  message(STATUS "MEXPLUGINS_HOST_LIBDIR is not used on Windows: plug-ins bind the host's DLLs by name")
endif()

# Windows finds a program's DLLs beside it: the test programs and the
# stand-in host's libmx.dll and libmex.dll share one folder.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# Cross built test programs run under Wine, in a prefix of this build's own,
# without a display and without offers to install Mono or Gecko.
if(CMAKE_CROSSCOMPILING AND MEXPLUGINS_WINE)
  find_program(MEXPLUGINS_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(MEXPLUGINS_WINEPREFIX ${PROJECT_BINARY_DIR}/wine)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
  # The prefix is made once at build time: its first start takes seconds,
  # too long for a test discovery's time-out.
  add_custom_command(OUTPUT ${MEXPLUGINS_WINEPREFIX}/.ready
    COMMAND ${PROJECT_BINARY_DIR}/wine-run --prepare
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in
    COMMENT "Preparing the Wine prefix"
    VERBATIM)
  add_custom_target(mexplugins_wine_prefix ALL DEPENDS ${MEXPLUGINS_WINEPREFIX}/.ready)
elseif(CMAKE_CROSSCOMPILING)
  message(WARNING "No Wine found: the Windows test programs cannot run on this machine")
endif()
