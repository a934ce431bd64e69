#include "ocr.h"

#include "error.h"
#include "ocr_module.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iterator>
#include <map>
#include <dlfcn.h>
#include <mutex>

namespace orvessa::ocr {

namespace {

namespace fs = std::filesystem;

std::atomic<std::size_t> started{0};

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
    out.push_back(debian + "/" + std::to_string(ORVESSA_TESSERACT_MAJOR) + "/tessdata");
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

std::string joined_names(const std::vector<std::string> &languages)
{
    std::string s;
    for (const std::string &l : languages)
        s += (s.empty() ? "«" : ", «") + l + "»";
    return s;
}

struct Module {
    OpenRecogniser open = nullptr;
    OpenScriptDetection open_script_detection = nullptr;
    void (*set_max_active_levels)(int) = nullptr;
};

// The directories the program's libraries are looked for in, its run path
// among them, as the dynamic linker has them.
std::vector<std::string> library_dirs()
{
    std::vector<std::string> dirs;
    void *program = dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size{};
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return dirs;
    std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
    auto *info = reinterpret_cast<Dl_serinfo *>(buffer.data());
    info->dls_size = size.dls_size;
    info->dls_cnt = size.dls_cnt;
    if (dlinfo(program, RTLD_DI_SERINFO, info) == 0)
        for (unsigned i = 0; i < info->dls_cnt; ++i)
            dirs.emplace_back(info->dls_serpath[i].dls_name);
    return dirs;
}

// Installed, the module lies where CMake put it beside the program
// (bin/../lib/orvessa/modules); in the build tree, in the programs' run
// path. Looked for here rather than by dlopen: a sanitizer's dlopen stands
// between, and its library's run path is not the program's.
std::string module_path()
{
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = program.parent_path() / ORVESSA_MODULE_DIR / ORVESSA_TESSERACT_MODULE;
        if (fs::is_regular_file(beside, ec))
            return beside.string();
    }
    for (const std::string &dir : library_dirs()) {
        const fs::path in_dir = fs::path(dir) / ORVESSA_TESSERACT_MODULE;
        if (fs::is_regular_file(in_dir, ec))
            return in_dir.string();
    }
    return ORVESSA_TESSERACT_MODULE;
}

const Module &module()
{
    // A static that throws is tried again on the next call.
    static const Module loaded = [] {
        const std::string path = module_path();
        // Its own scope, so that Tesseract's libraries never come before
        // the program's in the lookup of another library's symbols.
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = dlerror();
            throw Error(std::string("no se puede cargar el módulo de Tesseract: ") + (why ? why : path.c_str()));
        }
        Module m;
        m.open = reinterpret_cast<OpenRecogniser>(dlsym(handle, kOpenRecogniser));
        if (!m.open)
            throw Error("el módulo de Tesseract " + path + " no es de esta versión de Orvessa");
        m.open_script_detection = reinterpret_cast<OpenScriptDetection>(dlsym(handle, kOpenScriptDetection));
        // Searched in the module's libraries, where OpenMP's runtime is.
        m.set_max_active_levels = reinterpret_cast<void (*)(int)>(dlsym(handle, "omp_set_max_active_levels"));
        return m;
    }();
    return loaded;
}

} // namespace

std::string package_of(const std::string &language)
{
    static const std::map<std::string, std::string> packages = {
        {"Latin", "latn"}, {"Greek", "grek"}, {"Cyrillic", "cyrl"}, {"Arabic", "arab"}, {"HanS", "hans"},
        {"HanT", "hant"}, {"Vietnamese", "viet"}, {"Fraktur", "frak"}, {"Japanese", "jpan"}, {"Hangul", "hang"},
        {"Hebrew", "hebr"}, {"Armenian", "armn"}, {"Georgian", "geor"}, {"Thai", "thai"}, {"Lao", "laoo"},
        {"Devanagari", "deva"}, {"Bengali", "beng"}, {"Gurmukhi", "guru"}, {"Gujarati", "gujr"},
        {"Oriya", "orya"}, {"Tamil", "taml"}, {"Telugu", "telu"}, {"Kannada", "knda"}, {"Malayalam", "mlym"},
        {"Sinhala", "sinh"}, {"Tibetan", "tibt"}, {"Myanmar", "mymr"}, {"Khmer", "khmr"}, {"Ethiopic", "ethi"},
        {"Cherokee", "cher"}, {"Canadian_Aboriginal", "cans"}, {"Syriac", "syrc"}, {"Thaana", "thaa"},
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
    thread_local bool done = false;
    if (done)
        return;
    if (const auto set = module().set_max_active_levels)
        set(0);
    done = true;
}

std::vector<std::string> installed_models()
{
    // Debian's script models of horizontal text; its four of vertical text
    // (HanS_vert, ...) read columns, and a glyph's lines are drawn as rows.
    static const std::vector<std::string> known = {
        "Latin", "Greek", "Cyrillic", "Arabic", "HanS", "HanT", "Vietnamese", "Fraktur", "Japanese", "Hangul",
        "Hebrew", "Armenian", "Georgian", "Thai", "Lao", "Devanagari", "Bengali", "Gurmukhi", "Gujarati", "Oriya",
        "Tamil", "Telugu", "Kannada", "Malayalam", "Sinhala", "Tibetan", "Myanmar", "Khmer", "Ethiopic",
        "Cherokee", "Canadian_Aboriginal", "Syriac", "Thaana",
    };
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

Reader::Reader(const std::vector<std::string> &languages)
{
    keep_to_one_thread();
    const std::string folder = find_tessdata(languages);
    std::string models;
    for (const std::string &l : languages)
        models += (models.empty() ? "" : "+") + data_name(folder, l);
    recogniser_.reset(module().open(folder.c_str(), models.c_str()));
    started.fetch_add(1, std::memory_order_relaxed);
    if (!recogniser_)
        throw Error("no se puede preparar Tesseract para reconocer los glifos en " + joined_names(languages) +
                    ": sus datos de idioma no se pueden leer");
}

ScriptDetector::ScriptDetector()
{
    const auto open = module().open_script_detection;
    if (!open)
        return;
    keep_to_one_thread();
    for (const std::string &f : tessdata_candidates())
        if (!data_name(f, "osd").empty()) {
            detection_.reset(open(f.c_str()));
            break;
        }
}

ScriptDetector::~ScriptDetector() = default;

std::string ScriptDetector::detect(const GrayImage &image)
{
    if (!detection_)
        return {};
    keep_to_one_thread();
    return detection_->detect(image).script;
}

std::vector<std::string> models_of_detected(const std::string &script)
{
    if (script == "Han")
        return {"HanS", "HanT", "Japanese"};
    if (script == "Hangul" || script == "Korean")
        return {"Hangul"};
    if (script == "Japanese" || script == "Katakana" || script == "Hiragana")
        return {"Japanese"};
    if (script == "Latin")
        return {"Latin"};
    if (script.empty() || script == "Common" || script == "NULL")
        return {};
    return {script};
}

Reader::~Reader() = default;

std::size_t Reader::data_bytes() const
{
    return recogniser_->data_bytes;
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
    return recogniser_->read(image, layout);
}

} // namespace orvessa::ocr
