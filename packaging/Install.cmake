# Install rules and the Debian package.
include(GNUInstallDirs)

option(KORVA_PACKAGE "Lay out the install for the Debian package (compressed man pages, package docs)" OFF)

install(TARGETS korva talmorix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(KORVA_MAN_PAGES ${PROJECT_SOURCE_DIR}/man/korva.1 ${PROJECT_SOURCE_DIR}/man/talmorix.1)
if(KORVA_PACKAGE)
    # Debian ships man pages and the changelog compressed with gzip -9n.
    # The package is native, so its changelog is changelog.gz.
    set(compressed "")
    foreach(source ${KORVA_MAN_PAGES} ${PROJECT_SOURCE_DIR}/packaging/changelog)
        get_filename_component(name ${source} NAME)
        set(target ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
        add_custom_command(OUTPUT ${target}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
            COMMAND gzip -9n -c ${source} > ${target}
            DEPENDS ${source} VERBATIM)
        list(APPEND compressed ${target})
    endforeach()
    add_custom_target(compressed_docs ALL DEPENDS ${compressed})
    install(FILES ${CMAKE_BINARY_DIR}/packaging/korva.1.gz ${CMAKE_BINARY_DIR}/packaging/talmorix.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
    install(FILES ${KORVA_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The korva developers <korva@users.noreply.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "things analyzer and secret sector finder for DOOM WAD files")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The korva developers <korva@users.noreply.invalid>")
# CPack puts the summary first and indents every line of this by one blank.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "korva reads the THINGS lump of every map in a DOOM WAD file and reports
the number of things and monsters, the combined monster strength, the
damage the ammunition can deal, the health and armor on offer, two
difficulty ratios and per-kind counts of monsters, weapons, items and keys.
talmorix lists the secret sectors of every map.
.
Both tools only read the WAD file and write plain text.")
include(CPack)
