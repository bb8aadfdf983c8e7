# Installation and the Debian package.
#
# `cmake --install build --prefix P` gives the installed layout the program recognises at start:
# P/bin/qiv-zarim-editor beside P/share/qiv-zarim-editor (templates, help, sample libraries and
# the sample project), plus the desktop entry, the icon theme files and the AppStream metadata.
# `cpack -G DEB` in the build folder packs the same tree for /usr.

include(GNUInstallDirs)

set(QZ_APP_ID org.qivzarim.Editor)
set(QZ_PROJECT_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX licence of the program")
set(QZ_LICENSE_TEXT "All rights reserved by the copyright holders." CACHE STRING
    "Licence text of the package's copyright file")
set(QZ_HOMEPAGE "https://qivzarim.example.org/" CACHE STRING "Project home page")
set(QZ_SCREENSHOT_URL "https://qivzarim.example.org/docs" CACHE STRING
    "Web folder that holds the screenshots of docs/")
set(QZ_MAINTAINER "Qiv Zarim Editor developers <maintainers@qivzarim.example.org>" CACHE STRING
    "Package maintainer")

# The program finds its data as ../share/qiv-zarim-editor from its own folder.
set(QZ_DATA_INSTALL_DIR share/qiv-zarim-editor)
set(QZ_DOC_INSTALL_DIR share/doc/qiv-zarim-editor)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(QZ_FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Bound once at load time, like a packaged program should be.
target_link_options(qiv-zarim-editor PRIVATE -Wl,-z,relro -Wl,-z,now)

install(TARGETS qiv-zarim-editor RUNTIME DESTINATION bin)
install(DIRECTORY data/template data/help data/pictures data/sounds data/sample
    DESTINATION ${QZ_DATA_INSTALL_DIR} FILE_PERMISSIONS ${QZ_FILE_PERMISSIONS})
install(FILES data/desktop/${QZ_APP_ID}.desktop DESTINATION share/applications
    PERMISSIONS ${QZ_FILE_PERMISSIONS})
install(DIRECTORY data/icons/hicolor DESTINATION share/icons
    FILE_PERMISSIONS ${QZ_FILE_PERMISSIONS})

set(QZ_GENERATED ${CMAKE_BINARY_DIR}/install-files)
configure_file(data/desktop/${QZ_APP_ID}.metainfo.xml.in
    ${QZ_GENERATED}/${QZ_APP_ID}.metainfo.xml @ONLY)
install(FILES ${QZ_GENERATED}/${QZ_APP_ID}.metainfo.xml DESTINATION share/metainfo
    PERMISSIONS ${QZ_FILE_PERMISSIONS})

# The manual page and Debian's changelog go compressed, without a time stamp in the gzip
# header, so that the same sources give the same files.
configure_file(data/debian/qiv-zarim-editor.1 ${QZ_GENERATED}/qiv-zarim-editor.1 @ONLY)
configure_file(data/debian/changelog ${QZ_GENERATED}/changelog @ONLY)
configure_file(data/debian/copyright ${QZ_GENERATED}/copyright @ONLY)
find_program(QZ_GZIP gzip REQUIRED)
add_custom_command(
    OUTPUT ${QZ_GENERATED}/qiv-zarim-editor.1.gz ${QZ_GENERATED}/changelog.gz
    COMMAND ${QZ_GZIP} -9nkf ${QZ_GENERATED}/qiv-zarim-editor.1 ${QZ_GENERATED}/changelog
    DEPENDS ${QZ_GENERATED}/qiv-zarim-editor.1 ${QZ_GENERATED}/changelog
    COMMENT "Compressing the manual page and the changelog")
add_custom_target(install_files ALL
    DEPENDS ${QZ_GENERATED}/qiv-zarim-editor.1.gz ${QZ_GENERATED}/changelog.gz)
install(FILES ${QZ_GENERATED}/qiv-zarim-editor.1.gz DESTINATION share/man/man1
    PERMISSIONS ${QZ_FILE_PERMISSIONS})
install(FILES ${QZ_GENERATED}/changelog.gz ${QZ_GENERATED}/copyright
    DESTINATION ${QZ_DOC_INSTALL_DIR} PERMISSIONS ${QZ_FILE_PERMISSIONS})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qiv-zarim-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Qiv Zarim Editor developers")
set(CPACK_PACKAGE_CONTACT "${QZ_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QZ_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QZ_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds: the converter the publisher runs and the recorder's encoder.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, vorbis-tools")
# Russian captions of the toolkit's own dialogs; the reader of WebP pictures; the browser and
# file opener of "Справка" and the browser test.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-image-formats-plugins, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor that turns a picture into an interactive web page")
# CPack indents these lines and marks the empty one as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Qiv Zarim Editor opens a JPEG, PNG or GIF picture, lets the user paint regions
over it in colours of a 200-colour palette, and gives each colour a link, a
sound, a picture, a video and a tooltip for the pointer moving over it, a
click and a double click. Saving publishes an HTML page with its script, style
sheet and media converted for browsers by ffmpeg.

A picture library, a sound library and a sound recorder come with it.")
include(CPack)
