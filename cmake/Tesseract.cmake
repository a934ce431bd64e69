# Tesseract 5 and its Leptonica, as Debian packages them (libtesseract-dev),
# with the language data of the tesseract-ocr-script-* packages found at run
# time.
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET GLOBAL tesseract>=5)

# The engine calls Tesseract through a module of its own, loaded when it
# first recognises (engine/recognise/ocr_module.h). The build tree holds it
# where the package installs it, and every program built here finds it by
# its run path there; installed, the programs look beside themselves.
include(GNUInstallDirs)
# A folder below the package's own: CPack would have a library directly in
# lib/orvessa registered with ldconfig, which a private module has no need of.
set(ORVESSA_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/orvessa/modules)
set(ORVESSA_MODULE_BUILD_DIR ${PROJECT_BINARY_DIR}/${ORVESSA_MODULE_INSTALL_DIR})
list(APPEND CMAKE_BUILD_RPATH ${ORVESSA_MODULE_BUILD_DIR})
