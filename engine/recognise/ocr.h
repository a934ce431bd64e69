#pragma once

// The engine's one door to Tesseract: its language data found where Debian
// installs it, one recogniser a thread, symbols with their boxes. Tesseract
// itself is in a module loaded on the first recogniser (ocr_module.h).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace orvessa::ocr {

// A gray image, 0 black, one byte a pixel, borrowed from the caller.
struct GrayImage {
    const unsigned char *pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    int ppi = 0;
};

// One recognised symbol, its box in pixels of the image, y down.
struct Symbol {
    std::u32string text;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float confidence = 0;  // 0..100
    float word_confidence = 0;  // its word's, 0..100
    int word = 0;          // which word of the line it belongs to
    int word_x0 = 0, word_x1 = 0;  // that word's box across, from its ink
};

enum class Layout { line, word };

// The folder of traineddata files that holds every one of languages
// (names as "Latin", also found under script/). Throws orvessa::Error.
std::string find_tessdata(const std::vector<std::string> &languages);

// Of the script models the recognition knows, those whose data is
// installed, in a fixed order.
std::vector<std::string> installed_models();

class Recogniser;

// One Tesseract instance with the LSTM engine. Not for sharing between
// threads. Throws orvessa::Error when it cannot start.
class Reader {
public:
    explicit Reader(const std::vector<std::string> &languages);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    std::vector<Symbol> read(const GrayImage &image, Layout layout);

    // The bytes of language data it loaded, a measure of what it holds.
    std::size_t data_bytes() const;

private:
    std::unique_ptr<Recogniser> recogniser_;
};

class ScriptDetection;

// Tesseract's script detection (the data of tesseract-ocr-osd), which
// names the script of a drawn line by the shapes of its marks, with the
// legacy classifier: a few milliseconds a line against a script model's
// hundred, so it narrows the models worth trying on a font. Not for
// sharing between threads.
class ScriptDetector {
public:
    ScriptDetector();
    ~ScriptDetector();
    ScriptDetector(const ScriptDetector &) = delete;
    ScriptDetector &operator=(const ScriptDetector &) = delete;

    // Whether its data is installed.
    bool available() const { return detection_ != nullptr; }
    // The script's name as the detection gives it ("Latin", "Han",
    // "Hangul", "Japanese", "Thai"); empty when unsure or unavailable.
    std::string detect(const GrayImage &image);

private:
    std::unique_ptr<ScriptDetection> detection_;
};

// The models that read the script a ScriptDetector names.
std::vector<std::string> models_of_detected(const std::string &script);

// A Reader of the process's own: loading a model takes longer than a small
// file's whole repair, so the readers that a document is done with wait for
// the next one, for the same languages, instead of going. Those idle are
// kept up to kIdleDataBytes of language data, the least recently used going
// first. Movable; the reader goes back when the lease goes.
class Lease {
public:
    explicit Lease(const std::vector<std::string> &languages);
    ~Lease();
    Lease(Lease &&) noexcept = default;
    Lease &operator=(Lease &&other) noexcept;
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;

    Reader &operator*() const { return *reader_; }
    Reader *operator->() const { return reader_.get(); }

private:
    void give_back() noexcept;

    std::string key_;
    std::unique_ptr<Reader> reader_;
};

inline constexpr std::size_t kIdleDataBytes = std::size_t{256} << 20;

// How many Readers this process has started, for the tests.
std::size_t readers_started();

// Keeps Tesseract's OpenMP to the calling thread, for that thread.
void keep_to_one_thread();

// Debian's package for a language's data, for the messages.
std::string package_of(const std::string &language);

} // namespace orvessa::ocr
