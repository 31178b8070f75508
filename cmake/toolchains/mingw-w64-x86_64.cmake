# Cross build for 64-bit Windows (x86_64-w64-mingw32), Debian's
# g++-mingw-w64-x86-64-posix. The program ships 32-bit (mingw-w64-i686.cmake);
# this build runs the tests under wine64 on machines that cannot run 32-bit
# programs (scripts/test-windows).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(KORVID_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
