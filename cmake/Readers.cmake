# The other readers that the tests read copies with, as users do: poppler's
# pdftotext (Evince, Okular), PDFBox's text extraction (Solr through Tika)
# and pdf.js (Firefox). scripts/deps.sh installs all three; the tests need
# them, so a build of the tests without them stops here.
find_program(ORVESSA_PDFTOTEXT pdftotext)
find_program(ORVESSA_NODE node)
find_package(Java 17 COMPONENTS Runtime Development)
set(_orvessa_pdfbox_jars /usr/share/java/pdfbox2.jar /usr/share/java/fontbox2.jar
    /usr/share/java/commons-logging.jar)

# pdf.js, where scripts/readers.sh installs it: named by its pins.
set(_orvessa_pins "")
foreach(_f package.json package-lock.json .npmrc)
    file(SHA256 "${PROJECT_SOURCE_DIR}/tests/readers/${_f}" _h)
    string(APPEND _orvessa_pins "${_h} ${_f}\n")
endforeach()
string(SHA256 _orvessa_pins "${_orvessa_pins}")
string(SUBSTRING "${_orvessa_pins}" 0 16 _orvessa_pins)
set(ORVESSA_PDFJS_DIR "${_orvessa_cache}/pdfjs-${_orvessa_pins}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/readers/package.json" "${PROJECT_SOURCE_DIR}/tests/readers/package-lock.json")

set(_orvessa_missing "")
if(NOT ORVESSA_PDFTOTEXT)
    list(APPEND _orvessa_missing "pdftotext (poppler-utils)")
endif()
if(NOT Java_FOUND)
    list(APPEND _orvessa_missing "a Java 17 runtime and compiler (default-jre-headless, default-jdk-headless)")
endif()
foreach(_jar ${_orvessa_pdfbox_jars})
    if(NOT EXISTS "${_jar}")
        list(APPEND _orvessa_missing "${_jar} (libpdfbox2-java)")
    endif()
endforeach()
if(NOT ORVESSA_NODE)
    list(APPEND _orvessa_missing "node")
endif()
if(NOT EXISTS "${ORVESSA_PDFJS_DIR}/node_modules/pdfjs-dist/package.json")
    list(APPEND _orvessa_missing "pdf.js in ${ORVESSA_PDFJS_DIR}")
endif()
if(_orvessa_missing)
    list(JOIN _orvessa_missing ", " _orvessa_missing)
    message(FATAL_ERROR "The tests read copies with other readers, and these are missing: ${_orvessa_missing}. "
        "Run scripts/deps.sh (scripts/test.sh does), or configure with -DORVESSA_BUILD_TESTS=OFF.")
endif()
list(JOIN _orvessa_pdfbox_jars ":" ORVESSA_PDFBOX_CLASSPATH)
