# The toolbox folder: `cmake --install <build> --prefix P` gives P/mexplugins/,
# a folder to add to the host's path, holding each plug-in with its help
# text, Contents.m (what `help mexplugins` shows), LICENSE, NEWS, a README,
# resources/functionSignatures.json, the test mexplugins_test.m, the examples
# and the sources with mexplugins_build.m (cmake/shipped.cmake).
# Included after every plug-in of plugins.txt is added, so that it sees them all.
include(${CMAKE_CURRENT_LIST_DIR}/shipped.cmake)

get_property(toolbox_plugins GLOBAL PROPERTY MEXPLUGINS_PLUGINS)
set(toolbox_stage ${PROJECT_BINARY_DIR}/toolbox)

# Contents.m and the README: one line per function, from the first line of
# its help text.
foreach(name IN LISTS toolbox_plugins)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/${name}/${name}.m)
endforeach()
mexplugins_contents(${PROJECT_SOURCE_DIR} ${toolbox_plugins})
set(contents_title "${PROJECT_DESCRIPTION}")
set(contents_version ${PROJECT_VERSION})
string(TIMESTAMP contents_date "%d-%b-%Y" UTC)
set(contents_examples_where "")
set(contents_folder "\
% mexplugins_test checks the functions in this folder: runtests mexplugins_test
% in MATLAB; in Octave, which runs it as a script, mexplugins_test.
% mexplugins_build builds the functions for this host from the sources
% beside it: plugins.txt, frame/ and a folder for each function.
% NEWS says what is new in this version.
%
")
set(contents_licence "LICENSE in this folder")
set(contents_tests "")  # no Octave tests: in Octave the MEX files here are not functions
set(toolbox_table "${contents_table}")
configure_file(${PROJECT_SOURCE_DIR}/toolbox/Contents.m.in ${toolbox_stage}/Contents.m @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/toolbox/README.md.in ${toolbox_stage}/README.md @ONLY)

# resources/functionSignatures.json, from which MATLAB's code suggestions
# and completions show each function's arguments: one entry per function,
# the JSON object of its folder's signature.json.
set(signatures "{\n  \"_schemaVersion\": \"1.0.0\"")
foreach(name IN LISTS toolbox_plugins)
  set(signature_file ${PROJECT_SOURCE_DIR}/${name}/signature.json)
  if(NOT EXISTS ${signature_file})
    message(FATAL_ERROR "${name}/signature.json is missing: every plug-in plugins.txt lists needs one, "
                        "the inputs and outputs MATLAB's completions show, as an entry of "
                        "resources/functionSignatures.json (CONTRIBUTING.md, \"Adding a plug-in\")")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${signature_file})
  file(READ ${signature_file} signature)
  string(STRIP "${signature}" signature)
  # CMake reads JSON from 3.19 on; the release stage checks the whole file.
  if(NOT CMAKE_VERSION VERSION_LESS 3.19)
    string(JSON type ERROR_VARIABLE error TYPE "${signature}")
    if(error OR NOT type STREQUAL "OBJECT")
      message(FATAL_ERROR "${signature_file}: not a JSON object: ${error}")
    endif()
  endif()
  string(REPLACE "\n" "\n  " signature "${signature}")
  string(APPEND signatures ",\n  \"${name}\": ${signature}")
endforeach()
file(CONFIGURE OUTPUT ${toolbox_stage}/resources/functionSignatures.json CONTENT "${signatures}\n}\n" @ONLY)

foreach(name IN LISTS toolbox_plugins)
  install(PROGRAMS $<TARGET_FILE:mexplugins_${name}> DESTINATION ${MEXPLUGINS_TOOLBOX_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/${name}/${name}.m DESTINATION ${MEXPLUGINS_TOOLBOX_DIR})
endforeach()
install(FILES ${toolbox_stage}/Contents.m ${toolbox_stage}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_SOURCE_DIR}/mexplugins_test.m
        DESTINATION ${MEXPLUGINS_TOOLBOX_DIR})
install(FILES ${toolbox_stage}/resources/functionSignatures.json DESTINATION ${MEXPLUGINS_TOOLBOX_DIR}/resources)
# The examples and the sources, in the tree's layout.
list(TRANSFORM MEXPLUGINS_SHIPPED_EXAMPLES PREPEND examples/ OUTPUT_VARIABLE toolbox_examples)
mexplugins_build_sources(${PROJECT_SOURCE_DIR} "${toolbox_plugins}" toolbox_sources)
foreach(file IN LISTS toolbox_examples toolbox_sources)
  get_filename_component(folder ${file} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${file} DESTINATION ${MEXPLUGINS_TOOLBOX_DIR}/${folder})
endforeach()

# What the toolbox folder needs built, and nothing else: `cmake --build
# <build> --target mexplugins_toolbox` before `cmake --install`.
add_custom_target(mexplugins_toolbox)
mexplugins_plugin_targets(toolbox_targets ${toolbox_plugins})
add_dependencies(mexplugins_toolbox ${toolbox_targets})
