# Installs the app where desktops look for it and packs it as a Debian
# package (`make package` runs cpack in a product build directory).
include(GNUInstallDirs)

set(_packaging "${CMAKE_SOURCE_DIR}/packaging")
set(_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/velka-chat")

install(TARGETS velka-chat RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS velka_web_extension LIBRARY DESTINATION "${VELKA_WEB_EXTENSIONS_INSTALL_DIR}")
install(FILES "${_packaging}/velka-chat.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

# Icons: the committed SVG, and PNGs drawn from it at the usual sizes.
install(FILES "${_packaging}/icons/velka-chat.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(_icons)
  foreach(size 16 24 32 48 64 128 256 512)
    set(_png "${CMAKE_BINARY_DIR}/icons/${size}x${size}/velka-chat.png")
    add_custom_command(OUTPUT "${_png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons/${size}x${size}"
      COMMAND "${RSVG_CONVERT}" -w ${size} -h ${size} "${_packaging}/icons/velka-chat.svg" -o "${_png}"
      DEPENDS "${_packaging}/icons/velka-chat.svg" VERBATIM)
    list(APPEND _icons "${_png}")
    install(FILES "${_png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
  endforeach()
  add_custom_target(velka_icons ALL DEPENDS ${_icons})
else()
  message(WARNING "rsvg-convert not found (librsvg2-bin): the package will carry the SVG icon only")
endif()

# Licence notices: ours, the Live2D ones the page build writes, the runtime's
# and the model's, and those of the libraries bundled into the page.
set(_library_notices "${CMAKE_BINARY_DIR}/notices/page-libraries.txt")
add_custom_command(OUTPUT "${_library_notices}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/notices"
  COMMAND node "${CMAKE_SOURCE_DIR}/scripts/page-library-notices.mjs" "${_library_notices}"
  DEPENDS "${CMAKE_SOURCE_DIR}/package-lock.json" "${CMAKE_SOURCE_DIR}/scripts/page-library-notices.mjs" VERBATIM)
add_custom_target(velka_notices ALL DEPENDS "${_library_notices}")
install(FILES "${_packaging}/copyright" DESTINATION "${_doc_dir}")
install(FILES "${VELKA_PAGE_DIST}/live2d/NOTICE.txt" DESTINATION "${_doc_dir}" RENAME NOTICE-live2d.txt)
install(FILES "${_packaging}/notices/onnxruntime.txt" DESTINATION "${_doc_dir}" RENAME NOTICE-onnxruntime.txt)
install(FILES "${_packaging}/notices/silero-vad.txt" DESTINATION "${_doc_dir}" RENAME NOTICE-silero-vad.txt)
install(FILES "${_library_notices}" DESTINATION "${_doc_dir}" RENAME NOTICE-page-libraries.txt)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velka-chat)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VENDOR "Velka Chat")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client for an AI companion")
set(CPACK_PACKAGE_DESCRIPTION
    "A Live2D companion lives in the window; talk to it by voice or by typing. Replies come back as text and as speech the avatar lip-syncs.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velka Chat developers <dev@velka.chat>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the shared libraries the executable links (dpkg-shlibdeps);
# sound, the session store and the scheme's registration (desktop-file-utils'
# trigger) need programs found at run time; screen capture on Wayland desktops
# goes through the desktop portal and PipeWire.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio, gnome-keyring, desktop-file-utils, xdg-desktop-portal, pipewire")
include(CPack)
