# Shared part of the MinGW-w64 toolchain files (mingw-w64-x86_64.cmake,
# mingw-w64-i686.cmake), which set KORVID_MINGW_TRIPLET and include it.
# Debian's compilers with the posix thread model (so std::thread and
# std::mutex work). scripts/build-windows passes
#   -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-<arch>.cmake
#   -DKORVID_WINDOWS_DEPS=<the libraries' cache folder (scripts/windows/deps)>
# The libraries (wxWidgets, OpenSSL, zlib with minizip, jansson, libpng,
# GoogleTest) are found in KORVID_WINDOWS_DEPS only: nothing of the build
# machine's own libraries, headers or pkg-config files leaks in.

set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${KORVID_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVID_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVID_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${KORVID_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${KORVID_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

# The cache folder: a cache variable, or the environment when the toolchain
# file is read again for a try_compile project.
if(NOT KORVID_WINDOWS_DEPS AND DEFINED ENV{KORVID_WINDOWS_DEPS})
  set(KORVID_WINDOWS_DEPS "$ENV{KORVID_WINDOWS_DEPS}")
endif()
if(KORVID_WINDOWS_DEPS)
  set(ENV{KORVID_WINDOWS_DEPS} "${KORVID_WINDOWS_DEPS}")
  # The compiler's own sysroot too: FindwxWidgets looks up every system
  # library that wx-config --libs names (-lkernel32, -lws2_32, ...) with
  # find_library, and those live there; without it, wxWidgets_LIBRARIES
  # comes out empty. The build machine's own libraries stay out of reach.
  set(CMAKE_FIND_ROOT_PATH "${KORVID_WINDOWS_DEPS}" "/usr/${KORVID_MINGW_TRIPLET}")
  # pkg-config reads the cache folder's .pc files and nothing else.
  set(ENV{PKG_CONFIG_LIBDIR} "${KORVID_WINDOWS_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  unset(ENV{PKG_CONFIG_SYSROOT_DIR})
  # FindwxWidgets asks the cache folder's wx-config.
  set(wxWidgets_CONFIG_EXECUTABLE "${KORVID_WINDOWS_DEPS}/bin/wx-config" CACHE FILEPATH "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs link statically: the .exe needs no compiler or library DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
