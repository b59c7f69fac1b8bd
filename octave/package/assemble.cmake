# Lays out the Octave package in STAGE from the manifest that the build
# writes (cmake -DMANIFEST=... -P assemble.cmake):
#   DESCRIPTION, COPYING (the project's LICENSE), INDEX, NEWS;
#   inst/: Contents.m in inst/mexplugins/, which PKG_ADD puts on the path
#   for Octave's help, and the examples, inst/examples/;
#   src/: the Makefile and what it builds from, the sources as
#   mexplugins_build.m builds them (each plug-in's help text with its %!
#   tests, src/<name>/<name>.m, included), and the doc string made of each
#   help text, src/<name>/octave_help.h.
# A plug-in is built, as mexplugins_build.m builds it, into a native Octave
# function from the .cpp files of its folder and of frame/.
cmake_minimum_required(VERSION 3.25)
include(${MANIFEST})
include(${PROJECT_DIR}/cmake/shipped.cmake)

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/inst ${STAGE}/src)

set(summaries "")
set(index_functions "")
foreach(name IN LISTS PLUGINS)
  mexplugins_help_summary(${PROJECT_DIR}/${name}/${name}.m ${name} summary)
  string(APPEND summaries " ${name}: ${summary}")
  string(APPEND index_functions " ${name}\n")
endforeach()

# The description on one line: pkg joins a continuation line to the one
# before with a space of its own, doubling the space that marks it.
file(WRITE ${STAGE}/DESCRIPTION
"Name: ${NAME}
Version: ${VERSION}
Date: ${DATE}
Author: The ${NAME} authors
Maintainer: The ${NAME} authors
Title: ${TITLE}
Description: ${TITLE}, built from their C++ sources on installation.${summaries}
Depends: octave (>= 6.2.0)
License: MIT
")

file(WRITE ${STAGE}/INDEX
"${NAME} >> ${TITLE}
MEX functions
${index_functions}")

file(COPY_FILE ${PROJECT_DIR}/LICENSE ${STAGE}/COPYING)
file(COPY_FILE ${PROJECT_DIR}/NEWS ${STAGE}/NEWS)

# Contents.m, as the toolbox folder's; installed in the package's folder,
# beside examples/.
mexplugins_contents(${PROJECT_DIR} ${PLUGINS})
set(contents_title "${TITLE}")
set(contents_version ${VERSION})
set(contents_date ${CONTENTS_DATE})
set(contents_examples_where "\n% of the package's folder (pkg list ${NAME} shows it)")
set(contents_folder "\
% news ${NAME} says what is new in this version.
%
")
set(contents_licence "COPYING, in packinfo/ of the package's folder")
configure_file(${PROJECT_DIR}/toolbox/Contents.m.in ${STAGE}/inst/${NAME}/Contents.m @ONLY)
# help <name> shows the Contents.m of a folder of that name on the path,
# which the package's folder is not: pkg load puts it there.
file(WRITE ${STAGE}/inst/PKG_ADD
"## The folder of Contents.m, which help ${NAME} shows.
addpath (fullfile (fileparts (mfilename (\"fullpath\")), \"${NAME}\"));
")
file(WRITE ${STAGE}/inst/PKG_DEL
"rmpath (fullfile (fileparts (mfilename (\"fullpath\")), \"${NAME}\"));
")
foreach(example IN LISTS MEXPLUGINS_SHIPPED_EXAMPLES)
  file(COPY ${PROJECT_DIR}/examples/${example} DESTINATION ${STAGE}/inst/examples)
endforeach()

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
# The kernel flags, from their one home.
file(STRINGS ${PROJECT_DIR}/frame/flags.txt kernel_flags REGEX "^-")
list(JOIN kernel_flags " " kernel_flags)
file(GLOB frame_sources RELATIVE ${PROJECT_DIR} ${PROJECT_DIR}/frame/*.cpp)
list(SORT frame_sources)
list(JOIN frame_sources " " frame_words)

set(all_targets "")
set(rules "")
foreach(name IN LISTS PLUGINS)
  execute_process(
    COMMAND ${OCTAVE} --no-history --no-init-file --path ${PROJECT_DIR}/octave/tools
            --eval "octave_help_header('${PROJECT_DIR}/${name}/${name}.m', '${STAGE}/src/${name}/octave_help.h')"
    COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB sources RELATIVE ${PROJECT_DIR} ${PROJECT_DIR}/${name}/*.cpp)
  list(SORT sources)
  list(JOIN sources " " source_words)
  string(APPEND all_targets " $(OUT)/${name}.oct $(OUT)/${name}.m")
  string(APPEND rules "$(OUT)/${name}.oct: ${source_words} ${frame_words} $(HEADERS) | $(OUT)\n"
                      "\t$(MKOCTFILE) $(OCTFLAGS) $(call exports,${name}) -I${name} -DFRAME_OCTAVE_NAME=${name} -o $@ ${source_words} ${frame_words}\n\n"
                      "$(OUT)/${name}.m: ${name}/${name}.m | $(OUT)\n"
                      "\tcp ${name}/${name}.m $@\n\n")
endforeach()

file(WRITE ${STAGE}/src/Makefile
"# Builds every function with mkoctfile; pkg install runs it with MKOCTFILE set.
# Each .oct goes with its help text, whose %! blocks are its tests, into
# inst/<arch>/, which pkg installs as the package's architecture folder:
# pkg test runs the tests in a function's own folder, where a help file
# without its .oct would be taken for the function.
# KERNEL_FLAGS are the project's frame/flags.txt, which results depend on.
MKOCTFILE ?= mkoctfile
HOST := $(shell $(MKOCTFILE) -p CANONICAL_HOST_TYPE)
ARCH := $(HOST)-$(shell $(MKOCTFILE) -p API_VERSION)
OUT = ../inst/$(ARCH)
KERNEL_FLAGS = ${kernel_flags}
OCTFLAGS = -I. -DFRAME_HOST_OCTAVE_NATIVE $(KERNEL_FLAGS) -O3 -fvisibility=hidden -pthread
# Each function exports only Octave's installer of it, G<name>: Apple's
# linker takes the (underscored) symbol itself, GNU-style linkers a version
# script.
ifneq (,$(findstring -apple-darwin,$(HOST)))
exports = -Wl,-exported_symbol,_G$(1)
else
exports = -Wl,--version-script=frame/link/octave_oct.map
endif
HEADERS = $(wildcard */*.hpp */*.h)

all:${all_targets}

${rules}$(OUT):
\tmkdir -p $@

clean:
\trm -rf ../inst/*-api-*

.PHONY: all clean
")
