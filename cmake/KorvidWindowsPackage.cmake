# What the Windows zip and installer carry, as `cmake --install` lays it out
# (scripts/build-windows --package stages it and makes both): one folder with
#   korvid-manager.exe       the program
#   manager_vistaster.exe    the relaunch program (tools/relaunch), which a
#                            manager update archive carries too
#   manager_pics/            the window's pictures, read beside the program
# The same layout is a manager update archive for the control file's win32
# section (the updater starts manager_vistaster.exe from the extracted update).
# Settings and downloads never live here: they are in %APPDATA%\KorvidCache.
install(TARGETS korvid-manager RUNTIME DESTINATION .)
