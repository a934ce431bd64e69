# MuPDF 1.25.1, built once by scripts/mupdf.sh into a cache outside the build
# folder, and linked statically. Debian 12's own libmupdf-dev (1.21.1) is
# never used: its content filter and its save damage copies.
set(ORVESSA_MUPDF_VERSION "1.25.1+ds1-6+deb13u1")
if(DEFINED ENV{ORVESSA_CACHE})
    set(_orvessa_cache "$ENV{ORVESSA_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(_orvessa_cache "$ENV{XDG_CACHE_HOME}/orvessa")
else()
    set(_orvessa_cache "$ENV{HOME}/.cache/orvessa")
endif()
# The build of this checkout's recipe, named as scripts/mupdf.sh names it.
file(GLOB _orvessa_patches "${PROJECT_SOURCE_DIR}/cmake/mupdf-patches/*.patch")
list(SORT _orvessa_patches)
set(_orvessa_recipe "")
foreach(_f "${PROJECT_SOURCE_DIR}/scripts/mupdf.sh" "${PROJECT_SOURCE_DIR}/cmake/mupdf.sha256" ${_orvessa_patches})
    file(SHA256 "${_f}" _h)
    get_filename_component(_n "${_f}" NAME)
    string(APPEND _orvessa_recipe "${_h} ${_n}\n")
endforeach()
string(SHA256 _orvessa_recipe "${_orvessa_recipe}")
string(SUBSTRING "${_orvessa_recipe}" 0 16 _orvessa_recipe)
# Not a cache entry: a change of recipe must find its own build. Another
# build can be named for a one-off comparison.
set(ORVESSA_MUPDF_OTHER "" CACHE PATH "A MuPDF build to use instead of this recipe's")
if(ORVESSA_MUPDF_OTHER)
    set(ORVESSA_MUPDF_DIR "${ORVESSA_MUPDF_OTHER}")
else()
    set(ORVESSA_MUPDF_DIR "${_orvessa_cache}/mupdf-${ORVESSA_MUPDF_VERSION}-${_orvessa_recipe}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/scripts/mupdf.sh" "${PROJECT_SOURCE_DIR}/cmake/mupdf.sha256" ${_orvessa_patches})
if(NOT EXISTS "${ORVESSA_MUPDF_DIR}/lib/libmupdf.a")
    message(FATAL_ERROR "MuPDF ${ORVESSA_MUPDF_VERSION} is not built in ${ORVESSA_MUPDF_DIR}; "
        "run scripts/mupdf.sh first (scripts/run.sh and scripts/test.sh do).")
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(MUPDF_DEPS REQUIRED IMPORTED_TARGET
    mujs gumbo libopenjp2 jbig2dec libjpeg zlib freetype2 harfbuzz)
find_package(Threads REQUIRED)

add_library(MuPDF::MuPDF INTERFACE IMPORTED)
# A system include folder, so that MuPDF's headers raise no warnings of ours.
target_include_directories(MuPDF::MuPDF SYSTEM INTERFACE "${ORVESSA_MUPDF_DIR}/include")
target_link_libraries(MuPDF::MuPDF INTERFACE
    "${ORVESSA_MUPDF_DIR}/lib/libmupdf.a" "${ORVESSA_MUPDF_DIR}/lib/libmupdf-third.a"
    PkgConfig::MUPDF_DEPS Threads::Threads m)
set(ORVESSA_MUTOOL "${ORVESSA_MUPDF_DIR}/bin/mutool")
