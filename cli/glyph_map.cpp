/*
 * Reads the map that repair --map takes, one JSON object per line, and turns it into glyph edits
 * for a repair plan. parse_glyph_map checks each line's fields and throws orvessa::Error at the
 * first bad one, with its line number. map_lines_by_input assigns each line to one input and
 * refuses a glyph named twice for one file. map_edits then compares each line with the plan's own
 * texts and keeps only the lines that change something.
 */
#include "glyph_map.h"

#include "error.h"
#include "file_list.h"
#include "glyphs.h"
#include "json_reader.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <map>
#include <tuple>

namespace orvessa::cli {

namespace {

namespace fs = std::filesystem;

// What the copy writes for a code whose print is not known.
const std::u32string kUnread = U"\uFFFD";

std::string line_name(int number)
{
    return "línea " + std::to_string(number);
}

// Being [[noreturn]] lets callers treat a refusal as the end of their path, which keeps one case
// of the switch in text_of from running into the next.
[[noreturn]] void refuse(int number, const std::string &why)
{
    throw Error(line_name(number) + ": " + why);
}

// t is all hexadecimal digits and fits n.
bool hex_number(const std::string &t, unsigned &n)
{
    // from_chars stops at the first non-digit and reports a value out of range, so the end and
    // error checks reject "0x41", "12g" and anything too big for unsigned; "0041" gives 65.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n, 16);
    return !t.empty() && t.front() != '-' && ec == std::errc() && end == t.data() + t.size();
}

const Json *find(const Json &line, const char *key)
{
    const auto it = line.find(key);
    return it == line.end() ? nullptr : &*it;
}

// "font": a whole number, as glyphs writes it, of an object that can be.
int font_of(const Json &line, int number)
{
    const Json *v = find(line, "font");
    if (!v)
        refuse(number, "falta «font», el número de objeto de la fuente");
    // Written as a whole number: nlohmann reads 12.0 and 1e3 as fractions.
    if (!v->is_number_unsigned() || v->get<std::uint64_t>() == 0 ||
        v->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        refuse(number, "«font» debe ser el número de objeto de la fuente, un entero mayor que 0");
    return static_cast<int>(v->get<std::uint64_t>());
}

// "code": hexadecimal, one to eight digits.
unsigned code_of(const Json &line, int number)
{
    const Json *v = find(line, "code");
    if (!v)
        refuse(number, "falta «code», el código del glifo en hexadecimal");
    unsigned n = 0;
    // At most eight digits keeps the value within 32 bits; hex_number still refuses an empty
    // string.
    if (!v->is_string() || v->get_ref<const std::string &>().size() > 8 ||
        !hex_number(v->get_ref<const std::string &>(), n))
        refuse(number, "«code» debe ser el código del glifo en hexadecimal, como \"0041\"");
    return n;
}

std::u32string text_of(const Json &line, int number)
{
    const Json *v = find(line, "text");
    if (!v)
        refuse(number, "falta «text», el texto del glifo (vacío lo deja sin reparar)");
    if (!v->is_string())
        refuse(number, "«text» debe ser un texto entre comillas (vacío deja el glifo sin reparar)");
    const std::u32string text = utf32(v->get_ref<const std::string &>());
    // map_edits accepts this text only for a lying code that already reads as U+FFFD.
    if (text == kUnread)
        return text;  // map_edits knows whether its glyph may keep it
    switch (refusal_of(text)) {
    // A flagged text is refused at its first garbage character, named by its code; a flagged text
    // that holds none passes.
    case TextRefusal::flagged:
        for (char32_t c : text)
            if (is_garbage_char(c))
                refuse(number, "el texto tiene un carácter corrupto, " + code_label(static_cast<int>(c)) +
                                   ": la copia volvería a tenerlo");
        break;
    case TextRefusal::control:
        refuse(number, "el texto tiene un tabulador, un salto de línea u otro control, que no se imprime");
    case TextRefusal::too_long:
        refuse(number, "el texto tiene " + std::to_string(text.size()) + " caracteres; un glifo puede tener " +
                           std::to_string(kMaxGlyphText) + " como mucho");
    case TextRefusal::none:
        break;
    }
    return text;
}

[[noreturn]] void refuse_unread(const std::string &map_name, const MapLine &m)
{
    throw Error("el mapa " + map_name + ", " + line_name(m.number) +
                ": el texto tiene un carácter corrupto, U+FFFD: la copia volvería a tenerlo");
}

bool blank(std::string_view line)
{
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

} // namespace

std::vector<MapLine> parse_glyph_map(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))  // a byte-order mark some editors write
        text.remove_prefix(3);
    std::vector<MapLine> out;
    int number = 0;
    // The bound includes text.size() so that a last line without a newline is read; the empty
    // piece after a final newline counts as blank.
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t nl = std::min(text.find('\n', from), text.size());
        const std::string_view raw = text.substr(from, nl - from);
        from = nl + 1;
        // Numbers count every line, blank ones included, from 1, so each message points at the
        // line as an editor shows it.
        ++number;
        if (blank(raw))
            continue;
        Json line;
        try {
            line = parse_json(raw);
        } catch (const JsonError &e) {
            refuse(number, e.what());
        }
        if (!line.is_object())
            refuse(number, "no es un objeto JSON {…}");
        MapLine m;
        m.number = number;
        if (const Json *file = find(line, "file")) {
            if (!file->is_string() || file->get_ref<const std::string &>().empty())
                refuse(number, "«file» debe ser la ruta del archivo, entre comillas");
            m.file = file->get<std::string>();
        }
        m.font_object = font_of(line, number);
        m.code = code_of(line, number);
        m.text = text_of(line, number);
        const Json *misread = find(line, "misread");
        // misread is set only by the JSON value true; a missing key or any other value reads as
        // false without a refusal.
        m.misread = misread && misread->is_boolean() && misread->get<bool>();
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<MapLine> read_glyph_map(const std::string &path)
{
    // Errors from reading already name the file, so only the parse errors get the map's name put
    // in front.
    const std::string bytes = read_all(path, "el mapa");
    try {
        return parse_glyph_map(bytes);
    } catch (const Error &e) {
        throw Error("el mapa " + path + ", " + e.what());
    }
}

std::vector<std::vector<MapLine>> map_lines_by_input(const std::vector<MapLine> &lines,
                                                     const std::vector<Input> &inputs, const std::string &map_name)
{
    const auto fail = [&](const MapLine &m, const std::string &why) {
        throw Error("el mapa " + map_name + ", " + line_name(m.number) + ": " + why);
    };
    std::map<std::string, std::size_t> by_key;
    std::multimap<std::string, std::size_t> by_name;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        by_key.emplace(file_key(inputs[i].path), i);
        by_name.emplace(fs::path(inputs[i].path).filename().string(), i);
    }
    std::vector<std::vector<MapLine>> out(inputs.size());
    std::map<std::tuple<std::size_t, int, unsigned>, int> seen;
    for (const MapLine &m : lines) {
        std::size_t input = 0;
        // A line without file fits only a run with a single input, which is index 0.
        if (!m.file) {
            if (inputs.size() != 1)
                fail(m, "no dice de qué archivo es («file»), y hay " + std::to_string(inputs.size()));
        } else if (const auto same = by_key.find(file_key(*m.file)); same != by_key.end()) {
            input = same->second;
        } else {
            const auto [first, last] = by_name.equal_range(fs::path(*m.file).filename().string());
            if (first == last)
                fail(m, "es de " + *m.file + ", que no está entre las RUTAS");
            if (std::next(first) != last)
                fail(m, "es de " + *m.file + ", que no está entre las RUTAS, y varias se llaman como él");
            input = first->second;
        }
        // The key is input, font object and code, so a glyph may appear once per file; a repeat is
        // refused, naming the line that came first.
        const auto [at, fresh] = seen.try_emplace({input, m.font_object, m.code}, m.number);
        if (!fresh)
            fail(m, "el glifo de " + glyph_label(m.font_object, m.code) + " ya está en la " +
                        line_name(at->second));
        out[input].push_back(m);
    }
    return out;
}

std::vector<GlyphEdit> map_edits(const RepairPlan &plan, const std::vector<MapLine> &lines,
                                 const std::string &map_name)
{
    std::map<std::pair<int, unsigned>, const ReviewGlyph *> glyphs;
    // guessed = true takes in the codes whose reading is only a guess too, so a map line may give
    // any of them a text.
    const std::vector<ReviewGlyph> review = review_glyphs(plan, {.guessed = true});
    for (const ReviewGlyph &g : review)
        glyphs.emplace(std::pair{plan.fonts[static_cast<std::size_t>(g.font)].object, g.code}, &g);
    // The codes whose text lies (scan --verify), which a line may correct.
    std::map<std::pair<int, unsigned>, const std::u32string *> lying;
    // Each verified code maps to its current text in beyond, the text a line is compared with.
    for (const FontRepair &f : plan.fonts)
        for (const auto &[code, cid] : f.verified)
            lying.emplace(std::pair{f.object, code}, &f.beyond.at(code));
    std::vector<GlyphEdit> edits;
    for (const MapLine &m : lines) {
        const auto it = glyphs.find({m.font_object, m.code});
        const auto l = lying.find({m.font_object, m.code});
        // A U+FFFD text is refused unless the code is lying and already reads as U+FFFD.
        if (m.text == kUnread && (l == lying.end() || *l->second != kUnread))
            refuse_unread(map_name, m);
        // A code both guessed and lying, on the line glyphs --verify wrote.
        if (l != lying.end() && (m.misread || m.text == kUnread) && m.text == *l->second)
            continue;
        // A code that only lies, with no corrupt symbols, may take one character at most, and it
        // makes an edit only when the text differs.
        if (it == glyphs.end() && l != lying.end()) {
            if (m.text.size() > 1)
                throw Error("el mapa " + map_name + ", " + line_name(m.number) + ": el glifo de " +
                            glyph_label(m.font_object, m.code) + " no tiene símbolos corruptos y su texto debe " +
                            "ser un solo carácter");
            if (m.text != *l->second)
                edits.push_back({m.font_object, m.code, m.text});
            continue;
        }
        if (it == glyphs.end())
            throw Error("el mapa " + map_name + ", " + line_name(m.number) + ": el documento no tiene símbolos " +
                        "corruptos en el glifo de " + glyph_label(m.font_object, m.code));
        // Guessed codes are held to one character like lying ones; other glyphs keep the longer
        // limit that text_of checks.
        if (it->second->guessed && m.text.size() > 1)
            throw Error("el mapa " + map_name + ", " + line_name(m.number) + ": el glifo de " +
                        glyph_label(m.font_object, m.code) + " no tiene símbolos corruptos y su texto debe " +
                        "ser un solo carácter");
        // A line that repeats the plan's text adds no edit, so an unchanged line leaves the plan
        // as it was.
        if (m.text != it->second->text)
            edits.push_back({m.font_object, m.code, m.text});
    }
    return edits;
}

} // namespace orvessa::cli
