# What the Windows zip and installer carry, as `cmake --install` lays it out
# (scripts/build-windows --package stages it and makes both): one folder with
#   korvid-manager.exe       the program
#   manager_vistaster.exe    the relaunch program (tools/relaunch), which a
#                            manager update archive carries too
#   manager_pics/            the window's pictures, read beside the program
# The same layout is a manager update archive for the control file's win32
# section (the updater starts manager_vistaster.exe from the extracted update).
# Settings and downloads never live here: they are in %APPDATA%\KorvidCache.
#
# Another program joins the folder with korvid_windows_program(<target>)
# after its add_executable: it is installed, zipped, installed by the
# installer and removed by its uninstaller. The list of the folder's entries
# goes to <build>/windows-package-contents.txt for scripts/build-windows.

set_property(GLOBAL PROPERTY KORVID_WINDOWS_PACKAGE_CONTENTS manager_pics)

function(korvid_windows_program target)
  install(TARGETS ${target} RUNTIME DESTINATION .)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set_property(GLOBAL APPEND PROPERTY KORVID_WINDOWS_PACKAGE_CONTENTS ${name}.exe)
endfunction()

# Written once every directory has named its programs.
function(korvid_windows_package_contents)
  get_property(contents GLOBAL PROPERTY KORVID_WINDOWS_PACKAGE_CONTENTS)
  list(SORT contents)
  string(REPLACE ";" "\n" text "${contents}")
  file(WRITE ${PROJECT_BINARY_DIR}/windows-package-contents.txt "${text}\n")
endfunction()

korvid_windows_program(korvid-manager)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL korvid_windows_package_contents)
