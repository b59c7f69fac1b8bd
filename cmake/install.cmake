# The toolbox folder: `cmake --install <build> --prefix P` gives P/mexplugins/,
# a folder to add to the host's path, holding each plug-in with its help
# text, Contents.m (what `help mexplugins` shows), LICENSE and a README.
# Included after every mexplugins_add_plugin, so that it sees them all.
set(MEXPLUGINS_TOOLBOX_DIR mexplugins CACHE STRING "Folder under the install prefix that the plug-ins go to")

get_property(toolbox_plugins GLOBAL PROPERTY MEXPLUGINS_PLUGINS)
set(toolbox_stage ${PROJECT_BINARY_DIR}/toolbox)

# Contents.m: one line per function, from the first line of its help text.
set(toolbox_functions "")
foreach(name IN LISTS toolbox_plugins)
  set(help ${PROJECT_SOURCE_DIR}/${name}/${name}.m)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${help})
  file(STRINGS ${help} first LIMIT_COUNT 1)
  string(REGEX REPLACE "^% *[A-Z_]+ +" "" first "${first}")
  string(LENGTH "${name}" length)
  math(EXPR padding "18 - ${length}")
  string(REPEAT " " ${padding} spaces)
  string(APPEND toolbox_functions "%   ${name}${spaces}- ${first}\n")
endforeach()
string(TIMESTAMP toolbox_date "%d-%b-%Y" UTC)
configure_file(${PROJECT_SOURCE_DIR}/toolbox/Contents.m.in ${toolbox_stage}/Contents.m @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/toolbox/README.md.in ${toolbox_stage}/README.md @ONLY)

foreach(name IN LISTS toolbox_plugins)
  install(PROGRAMS $<TARGET_FILE:${name}> DESTINATION ${MEXPLUGINS_TOOLBOX_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/${name}/${name}.m DESTINATION ${MEXPLUGINS_TOOLBOX_DIR})
endforeach()
install(FILES ${toolbox_stage}/Contents.m ${toolbox_stage}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${MEXPLUGINS_TOOLBOX_DIR})

# What the toolbox folder needs built, and nothing else: `cmake --build
# <build> --target toolbox` before `cmake --install`.
add_custom_target(toolbox)
if(toolbox_plugins)
  add_dependencies(toolbox ${toolbox_plugins})
endif()
