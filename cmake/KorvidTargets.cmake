# One helper makes every library target alike: all sources of a folder, with the
# platform files of other systems left out, linked to what the folder needs.
# A folder that has no sources yet gives an empty interface target, so that
# later folders can already name it.

if(WIN32)
  set(KORVID_OTHER_PLATFORM_GLOB "_posix.cpp$")
else()
  set(KORVID_OTHER_PLATFORM_GLOB "_win.cpp$")
endif()

if(NOT TARGET korvid::wx)
  add_library(korvid_wx INTERFACE)
  add_library(korvid::wx ALIAS korvid_wx)
endif()

function(korvid_sources out dir)
  # The runtime library keeps its files in one folder per concern.
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "${KORVID_OTHER_PLATFORM_GLOB}")
  # A folder named main holds a program's entry point, never library code.
  list(FILTER srcs EXCLUDE REGEX "/main/[^/]*$")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# The build refuses an include that points up or sideways without being
# named: every "<library>/..." include of a folder must name a library that
# was declared before it and is listed in its DEPS as korvid::<library>.
function(korvid_check_includes name deps)
  get_property(declared GLOBAL PROPERTY KORVID_LIBRARIES)
  file(GLOB_RECURSE files ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^#include \"[a-z]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" lib "${line}")
      if(lib STREQUAL name OR NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${lib})
        continue()
      endif()
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
      if(NOT lib IN_LIST declared)
        message(FATAL_ERROR "${rel} includes ${lib}/, a library above ${name} (see LAYERS.md)")
      endif()
      if(NOT "korvid::${lib}" IN_LIST deps)
        message(FATAL_ERROR "${rel} includes ${lib}/, but korvid_library(${name}) does not name korvid::${lib}")
      endif()
    endforeach()
  endforeach()
endfunction()

function(korvid_library name)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  korvid_check_includes(${name} "${K_DEPS}")
  set_property(GLOBAL APPEND PROPERTY KORVID_LIBRARIES ${name})
  korvid_sources(srcs ${name})
  if(srcs)
    add_library(korvid_${name} STATIC ${srcs})
    target_include_directories(korvid_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(korvid_${name} PUBLIC ${K_DEPS})
  else()
    add_library(korvid_${name} INTERFACE)
    target_include_directories(korvid_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(korvid_${name} INTERFACE ${K_DEPS})
  endif()
  add_library(korvid::${name} ALIAS korvid_${name})
endfunction()

# The window loads its pictures by paths relative to the program's folder, so
# manager_pics/ travels next to the executable in the build tree. An installed
# program finds them in its shared data folder instead, where /usr/bin has no
# business holding pictures (on Windows, beside the program again).
function(korvid_copy_resources target)
  set(pics ${PROJECT_SOURCE_DIR}/resources/manager_pics)
  if(EXISTS ${pics})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${pics} $<TARGET_FILE_DIR:${target}>/manager_pics)
    if(WIN32)
      # Windows: the program's own folder (cmake/KorvidWindowsPackage.cmake).
      install(DIRECTORY ${pics} DESTINATION .)
    else()
      install(DIRECTORY ${pics} DESTINATION ${CMAKE_INSTALL_DATADIR}/korvid-manager)
    endif()
  endif()
endfunction()
