# The Windows program's resources: the icon made from the PNG files at build
# time and the resource script resources/windows/korvid-manager.rc, compiled
# with windres (the toolchain's CMAKE_RC_COMPILER) into an object file.
# The resource compiler runs as a custom command of its own so that the C++
# compile options (-Wall, the toolkit's flags) never reach it.

find_program(KORVID_ICOTOOL icotool)
if(NOT KORVID_ICOTOOL)
  message(FATAL_ERROR "icotool is missing (package icoutils): run scripts/install-deps --windows")
endif()

set(KORVID_WINDOWS_RC_DIR ${PROJECT_SOURCE_DIR}/resources/windows)
set(KORVID_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

# korvid-manager.ico: 16, 32 and 48 pixels as bitmaps (what every Windows
# version draws in title bars and lists) and 256 pixels as PNG (Explorer's
# large icons).
set(_pics ${PROJECT_SOURCE_DIR}/resources/manager_pics)
set(KORVID_ICON ${KORVID_GENERATED_DIR}/korvid-manager.ico)
add_custom_command(OUTPUT ${KORVID_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVID_GENERATED_DIR}
  COMMAND ${KORVID_ICOTOOL} -c -o ${KORVID_ICON}
    ${_pics}/korvid-manager-16.png ${_pics}/korvid-manager-32.png ${_pics}/korvid-manager-48.png
    -r ${PROJECT_SOURCE_DIR}/resources/korvid-manager.png
  DEPENDS ${_pics}/korvid-manager-16.png ${_pics}/korvid-manager-32.png ${_pics}/korvid-manager-48.png
    ${PROJECT_SOURCE_DIR}/resources/korvid-manager.png
  COMMENT "Making the Windows icon korvid-manager.ico"
  VERBATIM)

# The version block Explorer shows in the file's properties.
configure_file(${KORVID_WINDOWS_RC_DIR}/korvid-version.rc.in ${KORVID_GENERATED_DIR}/korvid-version.rc @ONLY)

# korvid_windows_resources(target): compiles the resource script into an
# object file linked into target.
function(korvid_windows_resources target)
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.o)
  set(includes -I${KORVID_GENERATED_DIR} -I${KORVID_WINDOWS_RC_DIR})
  foreach(dir ${wxWidgets_INCLUDE_DIRS})
    list(APPEND includes -I${dir})
  endforeach()
  set(defines)
  foreach(def ${wxWidgets_DEFINITIONS})
    list(APPEND defines -D${def})
  endforeach()
  add_custom_command(OUTPUT ${obj}
    COMMAND ${CMAKE_RC_COMPILER} ${includes} ${defines} -O coff
      -i ${KORVID_WINDOWS_RC_DIR}/korvid-manager.rc -o ${obj}
    DEPENDS ${KORVID_WINDOWS_RC_DIR}/korvid-manager.rc ${KORVID_ICON}
      ${KORVID_GENERATED_DIR}/korvid-version.rc
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  set_source_files_properties(${obj} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${target} PRIVATE ${obj})
endfunction()
