# Lays out the Octave package in STAGE from the manifest that the build
# writes (cmake -DMANIFEST=... -P assemble.cmake):
#   DESCRIPTION, COPYING (the project's LICENSE), INDEX, NEWS;
#   inst/: Contents.m in inst/mexplugins/, which PKG_ADD puts on the path
#   for Octave's help, mexplugins_test.m and the examples, inst/examples/;
#   src/: the Makefile and what it builds from, the sources as
#   mexplugins_build.m builds them (each plug-in's help text with its %!
#   tests, src/<name>/<name>.m, included), and the doc string made of each
#   help text, src/<name>/octave_help.h.
# The package's own files are the templates beside this script, filled in
# here.
cmake_minimum_required(VERSION 3.21...3.25)
include(${MANIFEST})
include(${PROJECT_DIR}/cmake/shipped.cmake)

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/inst ${STAGE}/src)

set(here ${CMAKE_CURRENT_LIST_DIR})

# The description on one line: pkg joins a continuation line to the one
# before with a space of its own, doubling the space that marks it.
set(summaries "")
set(index_functions "")
foreach(name IN LISTS PLUGINS)
  mexplugins_help_summary(${PROJECT_DIR}/${name}/${name}.m ${name} summary)
  string(APPEND summaries " ${name}: ${summary}")
  list(APPEND index_functions " ${name}")
endforeach()
list(JOIN index_functions "\n" index_functions)
configure_file(${here}/DESCRIPTION.in ${STAGE}/DESCRIPTION @ONLY)
configure_file(${here}/INDEX.in ${STAGE}/INDEX @ONLY)

file(COPY_FILE ${PROJECT_DIR}/LICENSE ${STAGE}/COPYING)
file(COPY_FILE ${PROJECT_DIR}/NEWS ${STAGE}/NEWS)

# Contents.m, as the toolbox folder's; installed in the package's folder,
# beside examples/.
mexplugins_contents(${PROJECT_DIR} ${PLUGINS})
set(contents_title "${TITLE}")
set(contents_version ${VERSION})
set(contents_date ${CONTENTS_DATE})
set(contents_examples_where "\n% of the package's folder, which pkg (\"list\", \"${NAME}\"){1}.dir names")
set(contents_folder "\
% mexplugins_test checks the functions: Octave runs it as a script.
%
% Run one where you are (its files go there), the demo for instance, with
%   source (fullfile (pkg (\"list\", \"${NAME}\"){1}.dir, \"examples\", \"region_covariance.m\"))
%
% news ${NAME} says what is new in this version.
%
")
set(contents_licence "COPYING, in packinfo/ of the package's folder")
# Its test, which pkg test runs: every function it lists is installed as a
# compiled function.
set(contents_tests "\n\n%!test  # every function listed above is installed, compiled")
foreach(name IN LISTS PLUGINS)
  string(APPEND contents_tests "\n%! assert (exist (\"${name}\"), 3);")
endforeach()
configure_file(${PROJECT_DIR}/toolbox/Contents.m.in ${STAGE}/inst/${NAME}/Contents.m @ONLY)
# help <name> shows the Contents.m of a folder of that name on the path,
# which the package's folder is not: pkg load puts it there.
configure_file(${here}/PKG_ADD.in ${STAGE}/inst/PKG_ADD @ONLY)
configure_file(${here}/PKG_DEL.in ${STAGE}/inst/PKG_DEL @ONLY)
foreach(example IN LISTS MEXPLUGINS_SHIPPED_EXAMPLES)
  file(COPY ${PROJECT_DIR}/examples/${example} DESTINATION ${STAGE}/inst/examples)
endforeach()
# The test the toolbox folders carry too, on the path once the package is
# loaded, and what the help files in inst/<arch> call where a compiled
# function is missing.
file(COPY ${PROJECT_DIR}/mexplugins_test.m ${PROJECT_DIR}/mexplugins_missing.m DESTINATION ${STAGE}/inst)

# Sources: the ones mexplugins_build.m builds from, itself included, laid out
# as in the repository so that the includes resolve from src/.
mexplugins_build_sources(${PROJECT_DIR} "${PLUGINS}" build_sources)
foreach(file IN LISTS build_sources)
  get_filename_component(folder ${file} DIRECTORY)
  file(COPY ${PROJECT_DIR}/${file} DESTINATION ${STAGE}/src/${folder})
endforeach()
# pkg install copies src/*.m into the package's folder unless src/FILES
# names what to copy: none, since the Makefile puts every function into
# inst/<arch> itself, and mexplugins_build.m needs the sources beside it.
file(WRITE ${STAGE}/src/FILES "\n")
# The flags, from their homes; the Makefile finds each function's sources.
file(STRINGS ${PROJECT_DIR}/frame/flags.txt kernel_flags REGEX "^-")
list(JOIN kernel_flags " " kernel_flags)
file(STRINGS ${PROJECT_DIR}/octave/oct_flags.txt oct_flags REGEX "^-")
list(JOIN oct_flags " " oct_flags)
list(JOIN PLUGINS " " plugins)
foreach(name IN LISTS PLUGINS)
  execute_process(
    COMMAND ${OCTAVE} --no-history --no-init-file --path ${PROJECT_DIR}/octave/tools
            --eval "octave_help_header('${PROJECT_DIR}/${name}/${name}.m', '${STAGE}/src/${name}/octave_help.h')"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
configure_file(${here}/Makefile.in ${STAGE}/src/Makefile @ONLY)
