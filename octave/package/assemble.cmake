# Lays out the Octave package in STAGE from the manifest that the build
# writes (cmake -DMANIFEST=... -P assemble.cmake):
#   DESCRIPTION, COPYING, INDEX, inst/<name>.m (help texts),
#   src/Makefile and the sources it builds inst/<name>.mex from.
cmake_minimum_required(VERSION 3.25)
include(${MANIFEST})

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/inst ${STAGE}/src)

# The first line of a help text: "% NAME  What it computes."
function(help_summary name out)
  file(STRINGS ${PROJECT_DIR}/${name}/${name}.m first LIMIT_COUNT 1)
  string(REGEX REPLACE "^% *[A-Z_]+ +" "" first "${first}")
  set(${out} "${first}" PARENT_SCOPE)
endfunction()

set(summaries "")
set(index_functions "")
foreach(name IN LISTS PLUGINS)
  help_summary(${name} summary)
  string(APPEND summaries " ${name}: ${summary}\n")
  string(APPEND index_functions " ${name}\n")
  file(COPY ${PROJECT_DIR}/${name}/${name}.m DESTINATION ${STAGE}/inst)
endforeach()

file(WRITE ${STAGE}/DESCRIPTION
"Name: ${NAME}
Version: ${VERSION}
Date: ${DATE}
Author: The ${NAME} developers
Maintainer: The ${NAME} developers
Title: Exact symmetric packing, summed-area stacks and channel products
Description: MEX functions whose results are the same bits on every
 platform, built from their C++ sources on installation.
${summaries}")

file(WRITE ${STAGE}/INDEX
"${NAME} >> Exact symmetric packing, summed-area stacks and channel products
MEX functions
${index_functions}")

file(COPY ${PACKAGE_DIR}/COPYING DESTINATION ${STAGE})

# Sources: the frame and every folder a plug-in's sources live in, laid out
# as in the repository so that the includes resolve from src/.
file(GLOB frame_files ${PROJECT_DIR}/frame/*)
file(COPY ${frame_files} DESTINATION ${STAGE}/src/frame)

set(all_targets "")
set(rules "")
foreach(name IN LISTS PLUGINS)
  set(relative_sources "")
  foreach(source IN LISTS SOURCES_${name} ITEMS ${PROJECT_DIR}/frame/exports.cpp)
    file(RELATIVE_PATH relative ${PROJECT_DIR} ${source})
    get_filename_component(folder ${relative} DIRECTORY)
    file(GLOB folder_files ${PROJECT_DIR}/${folder}/*.hpp ${PROJECT_DIR}/${folder}/*.cpp)
    file(COPY ${folder_files} DESTINATION ${STAGE}/src/${folder})
    list(APPEND relative_sources ${relative})
  endforeach()
  list(REMOVE_DUPLICATES relative_sources)
  list(JOIN relative_sources " " source_words)
  set(threads "")
  if(name IN_LIST THREADED)
    set(threads " -pthread")
  endif()
  string(APPEND all_targets " ../inst/${name}.mex")
  string(APPEND rules "../inst/${name}.mex: ${source_words} $(HEADERS)\n"
                      "\t$(MKOCTFILE) $(MEXFLAGS)${threads} -o $@ ${source_words}\n\n")
endforeach()

file(WRITE ${STAGE}/src/Makefile
"# Builds every function with mkoctfile; pkg install runs it with MKOCTFILE set.
# Octave's help reads a MEX function's text from the .m file beside it, so
# each .mex goes next to its help text in inst/ rather than into the
# architecture folder that pkg gives the files it finds in src/.
# Results are the same bits only without contraction into fused operations.
MKOCTFILE ?= mkoctfile
MEXFLAGS = --mex -I. -DFRAME_HOST_OCTAVE -std=c++17 -O3 -ffp-contract=off -fvisibility=hidden \\
           -Wl,--version-script=frame/exports.map
HEADERS = $(wildcard */*.hpp)

all:${all_targets}

${rules}clean:
\trm -f ../inst/*.mex

.PHONY: all clean
")
