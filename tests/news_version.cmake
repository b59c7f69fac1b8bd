# NEWS opens with the version this tree builds: its first line names
# project(VERSION) of CMakeLists.txt.
#   cmake -DVERSION=<x.y.z> -DNEWS=<file> -P news_version.cmake
file(STRINGS ${NEWS} first LIMIT_COUNT 1)
if(NOT first MATCHES "^mexplugins ([0-9][0-9.]*)[, ]")
  message(FATAL_ERROR "news_version: the first line of ${NEWS} names no version: '${first}'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "news_version: NEWS opens with ${CMAKE_MATCH_1}, CMakeLists.txt builds ${VERSION}")
endif()
message(STATUS "news_version: ${VERSION}")
