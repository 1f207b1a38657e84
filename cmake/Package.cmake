# The Debian package, zelbo-reader_VERSION_ARCH.deb, made by `cpack -G DEB`
# in a build folder (tools/package.sh makes one from a clean tree). It holds
# what `cmake --install` installs: the programs, the desktop entry, the MIME
# types, the metainfo, the icons, the manual pages and the translations.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelbo-reader)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelbo Reader")
set(CPACK_PACKAGE_CONTACT "Zelbo Reader maintainers <maintainers@users.noreply.c-seed-511494f0.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "e-book reader for FictionBook, plain text and Palm DOC")
set(CPACK_PACKAGE_DESCRIPTION
    "Zelbo Reader reads FictionBook 2 books, plain text in any code page (with\n"
    "detection of the Russian code pages, UTF-8 and UTF-16) and Palm DOC books,\n"
    "also inside ZIP archives. It opens large books at once, where they were\n"
    "left, with footnotes, contents, bookmarks, find and dictionary look-ups.\n"
    "The package also holds zelbo, a command-line companion for scripts.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; what they load at
# run time is named here: the SVG plugins (the command bar's icons), a font
# with Cyrillic; Wayland's platform plugin, Qt's own translations (standard
# buttons), more picture formats.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, qt6-image-formats-plugins, shared-mime-info")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "hunspell-ru, hunspell-en-us")
include(CPack)
