// The Tesseract module: the one place that calls Tesseract, loaded by
// ocr.cpp on the first recogniser (see ocr_module.h).

#include "ocr_module.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace orvessa::ocr {

namespace {

// Entries of a traineddata file that recognising single glyphs never uses:
// the word lists of both engines. The LSTM one is most of a script's file
// (88 of Latin's 89 MB) and its loading most of a recogniser's start-up;
// a glyph is read by its shape, and a dictionary only pulls odd words
// towards common ones.
constexpr int kUnusedEntries[] = {7, 9, 14, 15, 19};  // system, freq, bigram, unambig, lstm system

// Reads a traineddata file without the entries above, never holding the
// unused ones: the format is an entry count, a table of 64-bit offsets (-1
// for none), then the entries in table order. A file that does not look so
// is read whole, for Tesseract to judge.
bool read_language_file(const char *filename, std::vector<char> *data)
{
    std::ifstream f(filename, std::ios::binary);
    if (!f)
        return false;
    f.seekg(0, std::ios::end);
    const std::int64_t size = f.tellg();
    f.seekg(0);
    auto read_whole = [&] {
        data->resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
        f.clear();
        f.seekg(0);
        return static_cast<bool>(f.read(data->data(), static_cast<std::streamsize>(data->size())));
    };
    const std::string name = filename;
    const std::string suffix = ".traineddata";
    std::int32_t count = 0;
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 ||
        !f.read(reinterpret_cast<char *>(&count), sizeof count) || count <= 0 || count > 64)
        return read_whole();
    const std::int64_t table_end = static_cast<std::int64_t>(sizeof count) + std::int64_t{count} * 8;
    std::vector<std::int64_t> offsets(static_cast<std::size_t>(count));
    if (table_end > size || !f.read(reinterpret_cast<char *>(offsets.data()), static_cast<std::streamsize>(count) * 8))
        return read_whole();

    data->assign(static_cast<std::size_t>(table_end), 0);
    std::vector<std::int64_t> kept(offsets.size(), -1);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::int64_t start = offsets[i];
        std::int64_t end = size;
        for (std::size_t j = i + 1; j < offsets.size(); ++j)
            if (offsets[j] >= 0) {
                end = offsets[j];
                break;
            }
        if (start < table_end || end < start || end > size)
            continue;
        if (std::find(std::begin(kUnusedEntries), std::end(kUnusedEntries), static_cast<int>(i)) != std::end(kUnusedEntries))
            continue;
        kept[i] = static_cast<std::int64_t>(data->size());
        data->resize(data->size() + static_cast<std::size_t>(end - start));
        f.seekg(start);
        if (!f.read(data->data() + kept[i], static_cast<std::streamsize>(end - start)))
            return read_whole();
    }
    std::memcpy(data->data(), &count, sizeof count);
    std::memcpy(data->data() + sizeof count, kept.data(), kept.size() * 8);
    return true;
}

// What the reads of a recogniser's start on this thread have loaded.
thread_local std::size_t loaded_bytes = 0;

bool counted_read(const char *filename, std::vector<char> *data)
{
    const bool ok = read_language_file(filename, data);
    if (ok)
        loaded_bytes += data->size();
    return ok;
}

std::u32string from_utf8(const char *s)
{
    std::u32string out;
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    while (*p) {
        char32_t c = *p;
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p)
            c = (c << 6) | (*p & 0x3F);
        if (extra == 0)
            out.push_back(c);
    }
    return out;
}

// Tesseract's chatter goes nowhere; what fails comes back as a status.
bool init_quiet(tesseract::TessBaseAPI &api, const char *folder, const char *models, tesseract::OcrEngineMode mode)
{
    const std::vector<std::string> names = {"debug_file"};
    const std::vector<std::string> values = {"/dev/null"};
    return api.Init(folder, 0, models, mode, nullptr, 0, &names, &values, false, counted_read) == 0;
}

class TesseractRecogniser final : public Recogniser {
public:
    bool open(const char *folder, const char *models)
    {
        loaded_bytes = 0;
        const bool ok = init_quiet(api_, folder, models, tesseract::OEM_LSTM_ONLY);
        data_bytes = loaded_bytes;
        return ok;
    }

    ~TesseractRecogniser() override
    {
        api_.End();
    }

    std::vector<Symbol> read(const GrayImage &image, Layout layout) override;

private:
    tesseract::TessBaseAPI api_;
};

std::vector<Symbol> TesseractRecogniser::read(const GrayImage &image, Layout layout)
{
    api_.SetPageSegMode(layout == Layout::line ? tesseract::PSM_SINGLE_LINE : tesseract::PSM_SINGLE_WORD);
    api_.SetImage(image.pixels, image.width, image.height, 1, image.stride);
    api_.SetSourceResolution(image.ppi);
    std::vector<Symbol> out;
    if (api_.Recognize(nullptr) != 0)
        return out;
    const std::unique_ptr<tesseract::ResultIterator> it(api_.GetIterator());
    if (!it)
        return out;
    int word = -1, word_x0 = 0, word_x1 = 0;
    float word_confidence = 0;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_WORD)) {
            ++word;
            word_confidence = it->Confidence(tesseract::RIL_WORD);
            int top = 0, bottom = 0;
            if (!it->BoundingBox(tesseract::RIL_WORD, &word_x0, &top, &word_x1, &bottom))
                word_x0 = word_x1 = 0;
        }
        if (it->Empty(tesseract::RIL_SYMBOL))
            continue;
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        Symbol s;
        if (!text || !it->BoundingBox(tesseract::RIL_SYMBOL, &s.x0, &s.y0, &s.x1, &s.y1))
            continue;
        s.text = from_utf8(text.get());
        s.confidence = it->Confidence(tesseract::RIL_SYMBOL);
        s.word_confidence = word_confidence;
        s.word = word;
        s.word_x0 = word_x0;
        s.word_x1 = word_x1;
        if (!s.text.empty())
            out.push_back(std::move(s));
    } while (it->Next(tesseract::RIL_SYMBOL));
    api_.Clear();
    return out;
}

// The legacy classifier's orientation and script detection.
class TesseractScriptDetection final : public ScriptDetection {
public:
    bool open(const char *folder)
    {
        return init_quiet(api_, folder, "osd", tesseract::OEM_TESSERACT_ONLY);
    }

    ~TesseractScriptDetection() override
    {
        api_.End();
    }

    DetectedScript detect(const GrayImage &image) override
    {
        api_.SetPageSegMode(tesseract::PSM_OSD_ONLY);
        api_.SetImage(image.pixels, image.width, image.height, 1, image.stride);
        api_.SetSourceResolution(image.ppi);
        int degrees = 0;
        float orientation_confidence = 0, script_confidence = 0;
        const char *script = nullptr;
        DetectedScript out;
        if (api_.DetectOrientationScript(&degrees, &orientation_confidence, &script, &script_confidence) && script) {
            out.script = script;
            out.confidence = script_confidence;
        }
        api_.Clear();
        return out;
    }

private:
    tesseract::TessBaseAPI api_;
};

} // namespace

} // namespace orvessa::ocr

extern "C" __attribute__((visibility("default"))) orvessa::ocr::Recogniser *orvessa_tesseract_open(const char *folder,
                                                                                                  const char *models)
{
    try {
        auto recogniser = std::make_unique<orvessa::ocr::TesseractRecogniser>();
        return recogniser->open(folder, models) ? recogniser.release() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

extern "C" __attribute__((visibility("default"))) orvessa::ocr::ScriptDetection *orvessa_tesseract_open_osd(
    const char *folder)
{
    try {
        auto detection = std::make_unique<orvessa::ocr::TesseractScriptDetection>();
        return detection->open(folder) ? detection.release() : nullptr;
    } catch (...) {
        return nullptr;
    }
}
