# The manual page and the documents of an installed copy, and the Debian
# package of the whole install (cpack -G DEB in the build directory).

# Compressed as Debian wants them: best compression, no name or time stamp in
# the gzip header, so the same text gives the same bytes.
find_program(SHELL_VIEWER_GZIP gzip REQUIRED)
set(docs ${CMAKE_CURRENT_BINARY_DIR}/docs)
configure_file(shell-viewer.1 ${docs}/shell-viewer.1 @ONLY)
configure_file(changelog ${docs}/changelog COPYONLY)
foreach(doc shell-viewer.1 changelog)
  add_custom_command(
    OUTPUT ${docs}/${doc}.gz
    COMMAND ${SHELL_VIEWER_GZIP} -9 -n -f -k ${docs}/${doc}
    DEPENDS ${docs}/${doc}
    VERBATIM)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${docs}/shell-viewer.1.gz ${docs}/changelog.gz)

install(FILES ${docs}/shell-viewer.1.gz DESTINATION share/man/man1)
install(FILES ${docs}/changelog.gz copyright DESTINATION share/doc/shell-viewer)

set(CPACK_PACKAGE_NAME ${SHELL_VIEWER_PROGRAM_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${SHELL_VIEWER_PUBLISHER})
set(CPACK_PACKAGE_CONTACT ${SHELL_VIEWER_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive viewer of a lit spiral shell")
set(CPACK_PACKAGE_DESCRIPTION
"shell-viewer shows one built-in 3D model, a spiral shell: a tube wound in a
tapering logarithmic helix, lit by seven coloured lights and cut lengthwise so
that the hollow section of every turn shows. The mouse turns it like a
trackball and can leave it spinning; keys switch fog and wireframe on and off.

It is a classic OpenGL 1.1 program running over SDL2, under X11 or Wayland.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING)
  # The target's architecture, as dpkg names it (arm64 for aarch64-linux-gnu);
  # CPack would take the build machine's.
  execute_process(
    COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -q DEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
# SDL opens OpenGL's libraries itself (GLX under X11, EGL under Wayland), so
# the binary's own links do not name them; dpkg-shlibdeps adds the rest.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
# The start-up box: SDL's X11 box draws with the core fonts, its Wayland box
# is zenity. Mesa's software renderer, where no hardware driver is.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base, zenity, libgl1-mesa-dri")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The desktop entry is written when installing, from the prefix it is
# installed to: install to /usr below the staging directory, not to a prefix
# inside it.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/strip_staged_binary.cmake)
set(CPACK_SHELL_VIEWER_STRIP ${CMAKE_STRIP})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
include(CPack)
