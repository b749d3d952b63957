# Installation layout and the Debian package (cpack -G DEB, or scripts/package.sh).
#
# The programs and the template "sample.nsf" live together in a private folder, since
# the conversion finds the template beside the running program; links in the usual
# bin folder start them. Data, help, man pages, the desktop file, the icon and the
# AppStream metainfo go to their standard places below share/.

set(ORVANE_PACKAGE_NAME orvane-eml2nsf)
# Relative to the installation prefix; the links in bin point there.
set(ORVANE_INSTALL_PROGRAM_DIR "lib/${ORVANE_PACKAGE_NAME}")
set(ORVANE_RES_SOURCE_DIR "${PROJECT_SOURCE_DIR}/res")

function(orvane_install_program_link program)
  set(link "${CMAKE_BINARY_DIR}/package/links/${program}")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/package/links")
  file(CREATE_LINK "../${ORVANE_INSTALL_PROGRAM_DIR}/${program}" "${link}" SYMBOLIC)
  install(FILES "${link}" DESTINATION "${CMAKE_INSTALL_BINDIR}")
endfunction()

function(orvane_add_packaging)
  if(ORVANE_SANITIZE)
    return()
  endif()
  orvane_install_program_link(orvane-eml2nsf-cli)
  set(man_pages orvane-eml2nsf-cli.1)
  if(ORVANE_BUILD_GUI)
    orvane_install_program_link(orvane-eml2nsf)
    list(APPEND man_pages orvane-eml2nsf.1)
    install(FILES "${ORVANE_RES_SOURCE_DIR}/orvane-eml2nsf.metainfo.xml"
      DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  endif()

  # Man pages and the changelog compressed as Debian keeps them (gzip -9n: no name, no
  # time stamp); a package of its own version carries "changelog.gz".
  find_program(ORVANE_GZIP gzip REQUIRED)
  set(man_outputs)
  foreach(page ${man_pages} changelog)
    if(page STREQUAL "changelog")
      set(source "${ORVANE_RES_SOURCE_DIR}/package/changelog")
    else()
      set(source "${ORVANE_RES_SOURCE_DIR}/man/${page}")
    endif()
    set(out "${CMAKE_BINARY_DIR}/package/man/${page}.gz")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/package/man"
      COMMAND sh -c "${ORVANE_GZIP} -9n -c \"$0\" > \"$1\"" "${source}" "${out}"
      DEPENDS "${source}"
      VERBATIM)
    list(APPEND man_outputs "${out}")
  endforeach()
  add_custom_target(orvane_man_pages ALL DEPENDS ${man_outputs})
  list(POP_BACK man_outputs changelog_output)
  install(FILES ${man_outputs} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${changelog_output}" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${ORVANE_PACKAGE_NAME}")

  install(FILES "${ORVANE_RES_SOURCE_DIR}/dxl/ImportOrvaneDxl.lss"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/${ORVANE_PACKAGE_NAME}/dxl")
  install(FILES "${ORVANE_RES_SOURCE_DIR}/package/copyright"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${ORVANE_PACKAGE_NAME}")

  set(CPACK_GENERATOR DEB PARENT_SCOPE)
  set(CPACK_PACKAGE_NAME ${ORVANE_PACKAGE_NAME} PARENT_SCOPE)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION} PARENT_SCOPE)
  set(CPACK_PACKAGE_VENDOR "Orvane Software" PARENT_SCOPE)
  set(CPACK_PACKAGE_CONTACT "Orvane Software <support@orvane.example>" PARENT_SCOPE)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert folders of EML messages into a Notes mail database" PARENT_SCOPE)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The desktop program shows a folder tree of .eml messages with check boxes,\n lists and previews the messages, and converts the checked folders into a\n Notes mail database: one folder per source folder, one Memo document per\n message. The command-line program runs the same conversion, and exports the\n databases as Domino XML (DXL) for a real Notes installation."
    PARENT_SCOPE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.orvane.example/eml-to-nsf/" PARENT_SCOPE)
  set(CPACK_DEBIAN_PACKAGE_SECTION mail PARENT_SCOPE)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional PARENT_SCOPE)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT PARENT_SCOPE)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr PARENT_SCOPE)
  set(CPACK_STRIP_FILES ON PARENT_SCOPE)
  # The libraries come from dpkg-shlibdeps; Qt's platform plugins are loaded at run
  # time, so no linked library names them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON PARENT_SCOPE)
  if(ORVANE_BUILD_GUI)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins" PARENT_SCOPE)
    # Export and Help open their pages in the user's browser through xdg-open.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils" PARENT_SCOPE)
  endif()
endfunction()

orvane_add_packaging()
include(CPack)
