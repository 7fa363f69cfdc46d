# Installing the desktop game: the binary, its desktop entry, its icons (painted by the game
# itself at build time) and its AppStream metainfo; and its Debian package through CPack
# (tools/package-deb.sh).
include(GNUInstallDirs)

install(TARGETS nimbo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The game paints its icon from its own cat, one PNG per size of the hicolor theme.
set(NIMBO_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(NIMBO_ICON_FILES)
foreach(size 16 22 24 32 48 64 128 256 512)
  list(APPEND NIMBO_ICON_FILES ${NIMBO_ICON_DIR}/hicolor/${size}x${size}/apps/nimbo.png)
endforeach()
add_custom_command(OUTPUT ${NIMBO_ICON_FILES}
  COMMAND $<TARGET_FILE:nimbo> --export-icon ${NIMBO_ICON_DIR}
  DEPENDS nimbo
  COMMENT "Painting the icons")
add_custom_target(nimbo_icons ALL DEPENDS ${NIMBO_ICON_FILES})
install(DIRECTORY ${NIMBO_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

set(NIMBO_APP_ID org.nimbo.Nimbo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${NIMBO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${NIMBO_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${NIMBO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${NIMBO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package. The libraries the binary links come from dpkg-shlibdeps; what it opens
# at run time is declared here: SDL's EGL and a GLES driver, and the fonts it reads.
set(CPACK_GENERATOR DEB)
# A Debian package lives under /usr, whatever prefix a plain `cmake --install` uses.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME nimbo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D endless runner: a cat races down a night street through a city of code")
set(CPACK_PACKAGE_DESCRIPTION "Nimbo the cat races down a three-lane night street towards the Deploy button.\nDodge the BUGs, jump the CONFLICT barriers and collect tokens to keep the energy\nup. The street, the city, the cat, the sound and the music are all made by the\ngame as it starts. Keyboard, mouse, touchscreen and gamepads; English and Russian.")
set(CPACK_PACKAGE_CONTACT "The Nimbo developers <nimbo@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
string(REPLACE ";" ", " NIMBO_FONT_DEPENDS "${NIMBO_FONT_PACKAGES}")
set(NIMBO_DEB_DEPENDS "libegl1, libegl-mesa0, libgl1-mesa-dri, ${NIMBO_FONT_DEPENDS}")
find_program(NIMBO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NIMBO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(NIMBO_DEB_DEPENDS "libsdl2-2.0-0 (>= 2.0.12), libgles2, libstdc++6, ${NIMBO_DEB_DEPENDS}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${NIMBO_DEB_DEPENDS}")
set(CPACK_STRIP_FILES ON)
include(CPack)
