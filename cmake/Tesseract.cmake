# Tesseract 5 and its Leptonica, as Debian packages them (libtesseract-dev),
# with the language data of the tesseract-ocr-script-* packages found at run
# time.
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET GLOBAL tesseract>=5)
