# The Debian package, made by `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kelvora developers <packages@kelvora.test>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classroom review client")
# CPack puts the summary on the first line, before this.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kelvora opens the classroom-review service in a window of its own, on the
QR-code login page of the service. When a signed-in teacher is sent back to
the login page the window minimises itself, and a small tab at the right edge
of the screen brings it back. Every start begins signed out.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_INSTALL_PREFIX /usr)
# Installed with DESTDIR, so that install-time code sees the final prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The libraries the program links come from dpkg-shlibdeps. The runtime's files that it links in
# beside itself come from the packages that own them here, in the runtime's version: the program
# refuses any other at start.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(NOT KELVORA_RUNTIME_PACKAGES)
  message(FATAL_ERROR "The Qt WebEngine files that the program links in belong to no Debian package")
endif()
string(REGEX MATCH "^([0-9]+\\.[0-9]+)\\.([0-9]+)" version "${KELVORA_RUNTIME_VERSION}")
math(EXPR next_patch "${CMAKE_MATCH_2} + 1")
set(next_version "${CMAKE_MATCH_1}.${next_patch}")
set(depends)
foreach(owner ${KELVORA_RUNTIME_PACKAGES})
  list(APPEND depends "${owner} (>= ${version}~)" "${owner} (<< ${next_version}~)")
endforeach()
list(APPEND depends "debconf (>= 0.5) | debconf-2.0")
# NSS reads the system's certificate authorities through p11-kit's trust module (KELVORA_SYSTEM_TRUST_MODULE).
list(APPEND depends "p11-kit-modules" "ca-certificates")
# The service's pages and the runtime's error pages are Chinese: without a font that has the
# characters, each is a box. A small one first; any of the others does as well.
list(APPEND depends "fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei | fonts-arphic-uming")
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)

# debconf asks for the service's address and for autostart; postinst keeps the settings file.
set(control_dir ${CMAKE_CURRENT_BINARY_DIR}/debian)
configure_file(debian/templates.in ${control_dir}/templates @ONLY)
foreach(script config postinst postrm)
  configure_file(debian/${script} ${control_dir}/${script} COPYONLY)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${control_dir}/config ${control_dir}/templates ${control_dir}/postinst ${control_dir}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
