# Cross build for 32-bit Windows (i686-w64-mingw32), Debian's
# g++-mingw-w64-i686-posix. Untested: the program ships 64-bit
# (mingw-w64-x86_64.cmake), and the machines it is built on run no 32-bit
# code, so this build can be compiled but never run here.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(KORVID_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
