# The store server's Debian package, korva-server_<version>_<arch>.deb, beside the shell's:
#   cmake --build <dir> --target package-server     (or: cpack --config <dir>/CPackServerConfig.cmake)
# It holds the executable, the systemd units (the service as the user korva and a daily backup
# timer), /etc/korva/server.conf, the built browser interface (web/dist, made by
# `node scripts/build.mjs browser` in web/) under /usr/share/korva/web, and the maintainer
# scripts of server/packaging/. Its own CPack configuration file keeps it apart from the
# shell's packages.
set(KORVA_SERVER_VERSION "1.0.0" CACHE STRING "version of the korva-server package")
set(KORVA_SERVER_WEB_DIR "${PROJECT_SOURCE_DIR}/web/dist" CACHE PATH
    "Built browser interface the server package serves")

function(korva_server_package)
  set(pkg "${PROJECT_SOURCE_DIR}/server/packaging")
  install(TARGETS korva-server RUNTIME DESTINATION bin COMPONENT server)
  install(FILES "${pkg}/server.conf" DESTINATION /etc/korva COMPONENT server)
  install(FILES "${pkg}/korva-server.service" "${pkg}/korva-server-backup.service"
                "${pkg}/korva-server-backup.timer"
          DESTINATION /lib/systemd/system COMPONENT server)
  install(FILES "${PROJECT_SOURCE_DIR}/server/README.md"
          DESTINATION share/doc/korva-server COMPONENT server)
  if(EXISTS "${KORVA_SERVER_WEB_DIR}/index.html")
    install(DIRECTORY "${KORVA_SERVER_WEB_DIR}/" DESTINATION share/korva/web COMPONENT server)
  else()
    message(STATUS "korva-server package: ${KORVA_SERVER_WEB_DIR}/index.html not found; the "
                   "package will not hold the browser interface (build web/ first)")
  endif()

  set(CPACK_PACKAGE_NAME "korva-server")
  set(CPACK_PACKAGE_VENDOR "korvanet")
  set(CPACK_PACKAGE_VERSION "${KORVA_SERVER_VERSION}")
  set(CPACK_PACKAGE_CONTACT "korvanet <support@korvanet.cn>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "柯沃掌柜 store API server")
  set(CPACK_PACKAGE_DESCRIPTION
      "korva-server keeps the records of 柯沃掌柜 shops (members, cards, products, stock, orders) and answers the desktop client and the browser interface. Runs as the systemd service korva-server with a daily backup timer.")
  set(CPACK_GENERATOR "DEB")
  set(CPACK_COMPONENTS_ALL server)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_NAME "korva-server")
  set(CPACK_DEBIAN_PACKAGE_SECTION "net")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "passwd, init-system-helpers (>= 1.54), util-linux")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.korvanet.cn")
  set(CPACK_STRIP_FILES ON)
  # /etc/korva/server.conf as a conffile: upgrades keep the shop's edits.
  set(conffiles "${CMAKE_CURRENT_BINARY_DIR}/korva-server-deb/conffiles")
  file(WRITE "${conffiles}" "/etc/korva/server.conf\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${conffiles};${pkg}/postinst;${pkg}/prerm;${pkg}/postrm")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_OUTPUT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackServerConfig.cmake")
  set(CPACK_SOURCE_OUTPUT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackServerSourceConfig.cmake")
  set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
  include(CPack)
endfunction()

if(TARGET korva-server)
  korva_server_package()
  add_custom_target(package-server
    COMMAND "${CMAKE_CPACK_COMMAND}" --config "${CMAKE_BINARY_DIR}/CPackServerConfig.cmake"
    DEPENDS korva-server
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    COMMENT "Packaging korva-server (.deb)"
    VERBATIM)
  if(KORVA_BUILD_TESTS)
    add_test(NAME packaging.server
             COMMAND bash "${PROJECT_SOURCE_DIR}/server/packaging/check_package.sh"
                     "${CMAKE_BINARY_DIR}/CPackServerConfig.cmake"
                     "${CMAKE_BINARY_DIR}/server-package-check")
    set_tests_properties(packaging.server PROPERTIES LABELS unit TIMEOUT 300)
  endif()
endif()
