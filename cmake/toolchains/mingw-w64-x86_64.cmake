# Cross build for 64-bit Windows (x86_64-w64-mingw32), the platform the
# program ships for: Debian's g++-mingw-w64-x86-64-posix. Its programs run
# under wine64 here (scripts/test-windows).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(KORVID_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
