#include "ocr.h"

#include "error.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <tesseract/version.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <dlfcn.h>
#include <mutex>

namespace orvessa::ocr {

namespace {

namespace fs = std::filesystem;

std::atomic<std::size_t> started{0};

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
// What the reads of a Reader's start on this thread have loaded.
thread_local std::size_t loaded_bytes = 0;

bool read_language_file(const char *filename, std::vector<char> *data);

bool counted_read(const char *filename, std::vector<char> *data)
{
    const bool ok = read_language_file(filename, data);
    if (ok)
        loaded_bytes += data->size();
    return ok;
}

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

// The name Tesseract is given for a language: Debian 12 puts the script
// models beside the languages; elsewhere they live under script/.
std::string data_name(const std::string &folder, const std::string &language)
{
    std::error_code ec;
    if (fs::is_regular_file(folder + "/" + language + ".traineddata", ec))
        return language;
    if (fs::is_regular_file(folder + "/script/" + language + ".traineddata", ec))
        return "script/" + language;
    return {};
}

std::vector<std::string> tessdata_candidates()
{
    std::vector<std::string> out;
    if (const char *prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) {
        out.emplace_back(prefix);
        out.push_back(std::string(prefix) + "/tessdata");
    }
    const std::string debian = "/usr/share/tesseract-ocr";
    out.push_back(debian + "/" + std::to_string(TESSERACT_MAJOR_VERSION) + "/tessdata");
    std::error_code ec;
    std::vector<std::string> others;
    for (const auto &entry : fs::directory_iterator(debian, ec))
        others.push_back(entry.path().string() + "/tessdata");
    std::sort(others.rbegin(), others.rend());
    out.insert(out.end(), others.begin(), others.end());
    out.emplace_back("/usr/share/tessdata");
    out.emplace_back("/usr/local/share/tessdata");
    return out;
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

std::string joined_names(const std::vector<std::string> &languages)
{
    std::string s;
    for (const std::string &l : languages)
        s += (s.empty() ? "«" : ", «") + l + "»";
    return s;
}

} // namespace

std::string package_of(const std::string &language)
{
    static const std::map<std::string, std::string> packages = {
        {"Latin", "latn"}, {"Greek", "grek"}, {"Cyrillic", "cyrl"},
        {"Arabic", "arab"}, {"HanS", "hans"}, {"HanT", "hant"},
    };
    const auto it = packages.find(language);
    return it == packages.end() ? "tesseract-ocr-all" : "tesseract-ocr-script-" + it->second;
}

void keep_to_one_thread()
{
    // Debian builds Tesseract with OpenMP, which runs four threads for each
    // line of the LSTM. The engine already reads one line a core, and on a
    // busy machine those threads spin and wait: measured five times slower,
    // and twenty-five times with four processes to a core. libgomp keeps the
    // setting for each thread, so each thread that reads makes it. The
    // runtime came with Tesseract; looked up, not linked, so that a
    // Tesseract without OpenMP or a compiler without its runtime changes
    // nothing.
    using SetLevels = void (*)(int);
    static const auto set = reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    thread_local bool done = false;
    if (set && !done)
        set(0);
    done = true;
}

std::vector<std::string> installed_models()
{
    static const std::vector<std::string> known = {"Latin", "Greek", "Cyrillic", "Arabic", "HanS", "HanT"};
    const std::vector<std::string> folders = tessdata_candidates();
    std::vector<std::string> out;
    for (const std::string &model : known)
        if (std::any_of(folders.begin(), folders.end(), [&](const std::string &f) { return !data_name(f, model).empty(); }))
            out.push_back(model);
    return out;
}

std::string find_tessdata(const std::vector<std::string> &languages)
{
    if (languages.empty())
        throw Error("no se ha elegido ningún idioma para reconocer los glifos");
    for (const std::string &folder : tessdata_candidates()) {
        const bool all = std::all_of(languages.begin(), languages.end(),
                                     [&](const std::string &l) { return !data_name(folder, l).empty(); });
        if (all)
            return folder;
    }
    std::string packages;
    for (const std::string &l : languages)
        packages += (packages.empty() ? "" : " ") + package_of(l);
    throw Error("faltan los datos de Tesseract para reconocer los glifos en " + joined_names(languages) +
                ": instale " + packages);
}

Reader::Reader(const std::vector<std::string> &languages) : api_(std::make_unique<tesseract::TessBaseAPI>())
{
    keep_to_one_thread();
    const std::string folder = find_tessdata(languages);
    std::string models;
    for (const std::string &l : languages)
        models += (models.empty() ? "" : "+") + data_name(folder, l);
    // Tesseract's chatter goes nowhere; what fails comes back as a status.
    const std::vector<std::string> names = {"debug_file"};
    const std::vector<std::string> values = {"/dev/null"};
    loaded_bytes = 0;
    const int status = api_->Init(folder.c_str(), 0, models.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                                  &values, false, counted_read);
    data_bytes_ = loaded_bytes;
    started.fetch_add(1, std::memory_order_relaxed);
    if (status != 0)
        throw Error("no se puede preparar Tesseract para reconocer los glifos en " + joined_names(languages) +
                    ": sus datos de idioma no se pueden leer");
}

Reader::~Reader()
{
    api_->End();
}

namespace {

// The idle readers, the most recently given back last. Never destroyed: at
// exit the process goes with them, and Tesseract's own statics may go first.
class Pool {
public:
    std::unique_ptr<Reader> take(const std::string &key)
    {
        const std::lock_guard lock(m_);
        for (auto it = idle_.rbegin(); it != idle_.rend(); ++it)
            if (it->first == key) {
                std::unique_ptr<Reader> r = std::move(it->second);
                bytes_ -= r->data_bytes();
                idle_.erase(std::next(it).base());
                return r;
            }
        return nullptr;
    }

    void give_back(std::string key, std::unique_ptr<Reader> r)
    {
        std::vector<std::unique_ptr<Reader>> gone;  // ended outside the lock
        {
            const std::lock_guard lock(m_);
            bytes_ += r->data_bytes();
            idle_.emplace_back(std::move(key), std::move(r));
            while (bytes_ > kIdleDataBytes && !idle_.empty()) {
                bytes_ -= idle_.front().second->data_bytes();
                gone.push_back(std::move(idle_.front().second));
                idle_.pop_front();
            }
        }
    }

private:
    std::mutex m_;
    std::deque<std::pair<std::string, std::unique_ptr<Reader>>> idle_;
    std::size_t bytes_ = 0;
};

Pool &pool()
{
    static Pool *const p = new Pool;
    return *p;
}

std::string key_of(const std::vector<std::string> &languages)
{
    std::string key;
    for (const std::string &l : languages)
        key += l + '+';
    return key;
}

} // namespace

Lease::Lease(const std::vector<std::string> &languages) : key_(key_of(languages)), reader_(pool().take(key_))
{
    if (!reader_)
        reader_ = std::make_unique<Reader>(languages);
}

Lease::~Lease()
{
    give_back();
}

Lease &Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        give_back();
        key_ = std::move(other.key_);
        reader_ = std::move(other.reader_);
    }
    return *this;
}

void Lease::give_back() noexcept
{
    if (!reader_)
        return;
    try {
        pool().give_back(std::move(key_), std::move(reader_));
    } catch (...) {
        reader_.reset();  // no room to keep it: it goes
    }
}

std::size_t readers_started()
{
    return started.load(std::memory_order_relaxed);
}

std::vector<Symbol> Reader::read(const GrayImage &image, Layout layout)
{
    keep_to_one_thread();
    api_->SetPageSegMode(layout == Layout::line ? tesseract::PSM_SINGLE_LINE : tesseract::PSM_SINGLE_WORD);
    api_->SetImage(image.pixels, image.width, image.height, 1, image.stride);
    api_->SetSourceResolution(image.ppi);
    std::vector<Symbol> out;
    if (api_->Recognize(nullptr) != 0)
        return out;
    const std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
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
    api_->Clear();
    return out;
}

} // namespace orvessa::ocr
