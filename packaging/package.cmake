# The Debian package (make deb, or cpack -G DEB in a build folder): the
# program under /usr/bin, stripped, its compressed manual page, and the
# copyright file and compressed changelog that Debian's policy asks for.
# The library dependencies are found by dpkg-shlibdeps from the binary, but
# for the sound library, which the program loads when it opens ALSA.

# Compressed the way Debian's tools do it: best compression, no name or
# time stamp in the header, so the same input gives the same bytes.
function(tvg_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND gzip -9nc ${source} > ${output}
                     DEPENDS ${source}
                     COMMENT "Compressing ${output}")
endfunction()

configure_file(${PROJECT_SOURCE_DIR}/doc/tvg.1.in ${PROJECT_BINARY_DIR}/tvg.1 @ONLY)
tvg_gzip(${PROJECT_BINARY_DIR}/tvg.1 ${PROJECT_BINARY_DIR}/tvg.1.gz)
tvg_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_target(tvg_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/tvg.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)

install(FILES ${PROJECT_BINARY_DIR}/tvg.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tvg)
set(CPACK_PACKAGE_VENDOR "The tvg developers")
set(CPACK_PACKAGE_CONTACT "The tvg developers <${TVG_GROUP_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "membership applicator of Transporters of Vintage Games")
# The extended description, under the summary line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tvg is the text-mode membership applicator of Transporters of Vintage
Games (TVG), laid out for the 80x25 text console and run in a terminal.
It plays a short start-up tune, shows the group's information screen and
takes an application of nineteen questions, appended to the answer file
TVG.APP in the current directory.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound library is loaded at run time (dlopen), so dpkg-shlibdeps does
# not see it: named here, under its Debian 12 and its Debian 13 name.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libasound2 | libasound2t64")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
