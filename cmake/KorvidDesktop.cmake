# Desktop integration for Linux: the application menu entry and the program
# icon in the freedesktop.org "hicolor" theme, put in place by cmake --install.
# The window itself takes its icon from manager_pics/ next to the program.

if(UNIX AND NOT APPLE)
  include(GNUInstallDirs)
  set(_korvid_resources ${CMAKE_CURRENT_LIST_DIR}/../resources)
  set(_korvid_icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

  install(FILES ${_korvid_resources}/korvid-manager.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${_korvid_resources}/korvid-manager.svg
    DESTINATION ${_korvid_icons}/scalable/apps)
  install(FILES ${_korvid_resources}/korvid-manager.png
    DESTINATION ${_korvid_icons}/256x256/apps)
  foreach(_size 16 32 48 128)
    install(FILES ${_korvid_resources}/manager_pics/korvid-manager-${_size}.png
      DESTINATION ${_korvid_icons}/${_size}x${_size}/apps
      RENAME korvid-manager.png)
  endforeach()
endif()
