# The files Debian asks of every package, under share/doc/veltrix-copy: the
# licence as a machine-readable copyright file, made from LICENSE, and the
# package's changelog, made from packaging/changelog with the version of
# project(). Included once the package's name and contact are set.
#
# They go into the package alone, as the component "debian" that a plain
# install leaves out; the package holds every component in one.

set(COPY_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
set(COPY_PACKAGE_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

# LICENSE holds the licence once: its copyright line and its text become the
# copyright file's fields, the text indented and its empty lines as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\" followed by the licence")
endif()
set(COPY_COPYRIGHT ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
set(COPY_LICENSE_TEXT " ${license}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${COPY_DOC_DIR} COMPONENT debian EXCLUDE_FROM_ALL)

# Debian keeps the changelog compressed to the utmost, without a name or a
# date in the header, so that the same changelog gives the same bytes.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_BINARY_DIR}/changelog.Debian @ONLY)
if(COPY_GZIP)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.Debian.gz
                     COMMAND ${COPY_GZIP} -9nkf ${CMAKE_BINARY_DIR}/changelog.Debian
                     DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian VERBATIM)
  add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.Debian.gz DESTINATION ${COPY_DOC_DIR} COMPONENT debian
          EXCLUDE_FROM_ALL)
else()
  install(FILES ${CMAKE_BINARY_DIR}/changelog.Debian DESTINATION ${COPY_DOC_DIR} COMPONENT debian
          EXCLUDE_FROM_ALL)
endif()

# What lintian should not count against this package, with the reason.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${CPACK_PACKAGE_NAME} COMPONENT debian EXCLUDE_FROM_ALL)

# The package is every component in one; a component not named here stays
# out of it.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME} debian)
