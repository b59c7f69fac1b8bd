# Cross build for 64-bit Windows with MinGW-w64 from Linux:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# The test programs run under Wine (see cmake/windows.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MEXPLUGINS_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix thread model gives the C++ runtime std::thread and std::mutex,
# which the stand-in host and the tests use; the runtime is linked
# statically, so nothing of it is left for a user to install.
find_program(CMAKE_C_COMPILER NAMES ${MEXPLUGINS_MINGW_TRIPLE}-gcc-posix ${MEXPLUGINS_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MEXPLUGINS_MINGW_TRIPLE}-g++-posix ${MEXPLUGINS_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MEXPLUGINS_MINGW_TRIPLE}-windres)
find_program(CMAKE_DLLTOOL NAMES ${MEXPLUGINS_MINGW_TRIPLE}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${MEXPLUGINS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian keeps the 64-bit loader out of PATH, beside its wineserver.
find_program(MEXPLUGINS_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(MEXPLUGINS_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MEXPLUGINS_WINE})
endif()
