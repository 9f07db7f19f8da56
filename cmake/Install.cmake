# cmake --install BUILD --prefix PREFIX: the usual layout of a desktop program. The programs go to
# PREFIX/bin (GNUInstallDirs; a packager for whom games live in games/ sets
# CMAKE_INSTALL_BINDIR=games, and the client still finds its data relative to its own folder),
# the data to PREFIX/share/voltrane, the desktop entry, icons, AppStream metadata and manual
# pages where desktops and man look for them, the licences under PREFIX/share/doc/voltrane.
set(app_id org.voltrane.Voltrane)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS voltrane voltrane-devserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/voltrane)

install(FILES ${packaging}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The app icon in the usual sizes, scaled by guiart from the one it draws for the game.
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Files that name the version get it filled in at configure time.
foreach(f ${app_id}.metainfo.xml voltrane.6 voltrane-devserver.6)
  configure_file(${packaging}/${f} ${CMAKE_BINARY_DIR}/packaging/${f} @ONLY)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/packaging/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/packaging/voltrane.6 ${CMAKE_BINARY_DIR}/packaging/voltrane-devserver.6
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/content/builtin/Fonts/RussoOne-OFL.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
