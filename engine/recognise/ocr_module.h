#pragma once

// What ocr.cpp and the Tesseract module (tesseract_module.cpp) share. The
// module links Tesseract, Leptonica and their forty-odd libraries; the
// engine loads it, with its own scope, on the first recogniser, so that a
// program that never recognises a glyph never loads them.

#include "ocr.h"

#include <string>

namespace orvessa::ocr {

class Recogniser {
public:
    virtual ~Recogniser() = default;
    virtual std::vector<Symbol> read(const GrayImage &image, Layout layout) = 0;

    std::size_t data_bytes = 0;  // of language data loaded
};

// Null when Tesseract does not start with these models ("Latin+Greek")
// from that folder.
using OpenRecogniser = Recogniser *(*)(const char *folder, const char *models);
inline constexpr char kOpenRecogniser[] = "orvessa_tesseract_open";

// What the orientation and script detection finds on an image.
struct DetectedScript {
    std::string script;    // as Tesseract names it; empty when not found
    float confidence = 0;  // Tesseract's, of the script
};

class ScriptDetection {
public:
    virtual ~ScriptDetection() = default;
    virtual DetectedScript detect(const GrayImage &image) = 0;
};

// Null when Tesseract does not start with the "osd" data of that folder.
using OpenScriptDetection = ScriptDetection *(*)(const char *folder);
inline constexpr char kOpenScriptDetection[] = "orvessa_tesseract_open_osd";

} // namespace orvessa::ocr
