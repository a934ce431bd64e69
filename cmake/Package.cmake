# The Debian package: cmake --build build --target package (or cpack -G DEB
# in the build folder) writes orvessa_<version>_<arch>.deb.

# Packages whose data the programs read at run time; no library brings them,
# so dpkg-shlibdeps cannot find them.
set(ORVESSA_DEB_RUNTIME_DATA
    fonts-noto-color-emoji  # the status line's icons
    qt6-translations-l10n   # Qt's own dialogs in Spanish
    xdg-utils               # "Abrir" opens the copy with xdg-open
    # What the repair reads glyph shapes with: Latin, and the script
    # detection that narrows the models a font is tried with.
    tesseract-ocr-script-latn tesseract-ocr-osd
)
# The other script models of horizontal text, 234 MB together: recommended,
# as Debian's own tesseract-ocr recommends its data; a script without its
# model is left unread.
set(ORVESSA_DEB_RECOMMENDED_DATA
    tesseract-ocr-script-arab tesseract-ocr-script-armn tesseract-ocr-script-beng tesseract-ocr-script-cans
    tesseract-ocr-script-cher tesseract-ocr-script-cyrl tesseract-ocr-script-deva tesseract-ocr-script-ethi
    tesseract-ocr-script-frak tesseract-ocr-script-geor tesseract-ocr-script-grek tesseract-ocr-script-gujr
    tesseract-ocr-script-guru tesseract-ocr-script-hang tesseract-ocr-script-hans tesseract-ocr-script-hant
    tesseract-ocr-script-hebr tesseract-ocr-script-jpan tesseract-ocr-script-khmr tesseract-ocr-script-knda
    tesseract-ocr-script-laoo tesseract-ocr-script-mlym tesseract-ocr-script-mymr tesseract-ocr-script-orya
    tesseract-ocr-script-sinh tesseract-ocr-script-syrc tesseract-ocr-script-taml tesseract-ocr-script-telu
    tesseract-ocr-script-thaa tesseract-ocr-script-thai tesseract-ocr-script-tibt tesseract-ocr-script-viet
)

set(_doc "${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME}")
set(_gen "${PROJECT_BINARY_DIR}/packaging")

# A release is named in three places; a version bump must touch all of them.
file(STRINGS packaging/changelog _top LIMIT_COUNT 1)
if(NOT _top MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog does not begin with version ${PROJECT_VERSION}")
endif()
file(READ ui/data/io.github.orvessa.Orvessa.metainfo.xml _metainfo)
if(NOT _metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "the AppStream metainfo has no release ${PROJECT_VERSION}")
endif()

# The copyright file: Orvessa's paragraphs, then those of MuPDF's Debian
# package, which is linked in.
set(_mupdf_copyright "${ORVESSA_MUPDF_DIR}/share/doc/mupdf/copyright")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${_mupdf_copyright}" packaging/copyright.in packaging/mupdf-copyright.awk
    packaging/changelog ui/data/io.github.orvessa.Orvessa.metainfo.xml)
execute_process(
    COMMAND awk -f "${PROJECT_SOURCE_DIR}/packaging/mupdf-copyright.awk" "${_mupdf_copyright}"
    OUTPUT_VARIABLE ORVESSA_MUPDF_COPYRIGHT
    RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0 OR NOT ORVESSA_MUPDF_COPYRIGHT MATCHES "License: AGPL-3\\+\n")
    message(FATAL_ERROR "cannot read MuPDF's licence from ${_mupdf_copyright}")
endif()
configure_file(packaging/copyright.in "${_gen}/copyright" @ONLY)

configure_file(packaging/changelog "${_gen}/changelog" COPYONLY)
add_custom_command(OUTPUT "${_gen}/changelog.gz"
    COMMAND ${ORVESSA_GZIP} -9nkf changelog
    DEPENDS "${_gen}/changelog"
    WORKING_DIRECTORY "${_gen}"
    VERBATIM)
add_custom_target(package_docs ALL DEPENDS "${_gen}/changelog.gz")
install(FILES "${_gen}/copyright" "${_gen}/changelog.gz" DESTINATION "${_doc}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvessa developers <dev@orvessa.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find and remove corrupt symbols in the text of PDF files")
# CPack puts the summary before this as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orvessa finds the characters of a PDF's text layer that come out as empty
boxes when the text is copied, searched or indexed: the replacement
character U+FFFD, the non-characters U+FFFE and U+FFFF, private-use code
points that symbol fonts leave behind, and control characters. It shows how
many there are, on which pages and where, and writes a cleaned copy beside
the file in which exactly those glyphs are redacted.

This package holds the window, orvessa, whose texts are in Spanish, and the
command orvessa-cli, which scans and cleans batches of files and can write
one JSON line per file.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/orvessa/orvessa")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN ORVESSA_DEB_RUNTIME_DATA ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN ORVESSA_DEB_RECOMMENDED_DATA ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
