/*
 * Reads the JSON lines that scan, clean, repair, glyphs and errors leave, one per line, into
 * Results, merging all lines about one file into a single FileResults. take checks a whole line
 * before keeping any of it. read turns a BadLine into an Error naming the source and line, except
 * on a last line without a line break, which is dropped. Later lines replace earlier answers of
 * the same kind, and order_ stamps when each file's last error and last answer came.
 */
#include "result_lines.h"

#include "error.h"
#include "findings.h"

#include "json_reader.h"

#include <charconv>
#include <filesystem>

namespace orvessa::cli {

namespace {

// Above any count a real file gives, below where doubles lose integers.
constexpr long long kMaxCount = 1LL << 50;

// Kept apart from other exceptions so read can choose between dropping a cut last line and
// failing.
class BadLine : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const Json &field(const Json &o, const char *key)
{
    const auto it = o.find(key);
    if (it == o.end())
        throw BadLine(std::string("falta \"") + key + "\"");
    return *it;
}

std::string text(const Json &o, const char *key)
{
    const Json &v = field(o, key);
    if (!v.is_string())
        throw BadLine(std::string("\"") + key + "\" debe ser un texto");
    return v.get<std::string>();
}

// An unsigned value above 2^50 (1125899906842624) throws, as do floats such as 3.0 and negative
// numbers.
long long count(const Json &o, const char *key)
{
    const Json &v = field(o, key);
    if (v.is_number_unsigned() && v.get<unsigned long long>() <= static_cast<unsigned long long>(kMaxCount))
        return v.get<long long>();
    if (v.is_number_integer() && !v.is_number_unsigned() && v.get<long long>() >= 0)
        return v.get<long long>();
    throw BadLine(std::string("\"") + key + "\" debe ser un número entero de 0 a 2^50");
}

// "count" must equal the length of "findings", and each finding's code must be one the scan flags;
// codes are tallied both by kind and by label.
FileResults::Scan scan_of(const Json &o)
{
    FileResults::Scan s;
    s.pages = count(o, "pages");
    s.count = count(o, "count");
    const Json &findings = field(o, "findings");
    if (!findings.is_array())
        throw BadLine("\"findings\" debe ser una lista");
    if (static_cast<long long>(findings.size()) != s.count)
        throw BadLine("\"count\" no es el número de \"findings\"");
    for (const Json &f : findings) {
        if (!f.is_object())
            throw BadLine("cada hallazgo debe ser un objeto");
        const std::string code = text(f, "code");
        const std::optional<CodeKind> kind = code_kind(code);
        if (!kind)
            throw BadLine("\"" + code + "\" no es un código que el análisis marque");
        ++s.kinds[static_cast<int>(*kind)];
        ++s.codes[code];
    }
    return s;
}

} // namespace

// Accepts only a label of 4 to 6 hex digits after "U+" that names a flagged code point and reads
// back exactly as code_label writes it, so another spelling of the same code is refused. Below
// 0x20 is control, U+E000 to U+F8FF is private use, and any other flagged code is replacement.
std::optional<CodeKind> code_kind(std::string_view label)
{
    if (!label.starts_with("U+") || label.size() < 6 || label.size() > 8)
        return std::nullopt;
    unsigned value = 0;
    const char *begin = label.data() + 2, *end = label.data() + label.size();
    const auto [stop, ec] = std::from_chars(begin, end, value, 16);
    if (ec != std::errc() || stop != end || value > 0x10FFFF)
        return std::nullopt;
    const auto cp = static_cast<char32_t>(value);
    if (!is_garbage_char(cp) || code_label(static_cast<int>(cp)) != label)
        return std::nullopt;
    if (cp < 0x20)
        return CodeKind::control;
    if (cp >= 0xE000 && cp <= 0xF8FF)
        return CodeKind::private_use;
    return CodeKind::replacement;
}

// Takes the first source present, in order scan, clean, repair, then the summed glyph lines; e.g.
// removed 5 with remaining 2 gives 7.
long long FileResults::findings() const
{
    if (scan)
        return scan->count;
    if (removed)
        return *removed + remaining.value_or(0);
    if (repaired)
        return *repaired + left.value_or(0);
    long long n = 0;
    for (const auto &[key, g] : glyphs)
        n += g.findings;
    return n;
}

bool Results::read(std::string_view text, const std::string &name)
{
    // Lines made only of spaces, tabs or CR are skipped but still counted, so line numbers in
    // messages match the source.
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        try {
            take(line, {name, number});
        } catch (const BadLine &e) {
            // A run killed while writing leaves its last line without its
            // line break, or NUL bytes after a power cut: the run that
            // resumes drops it, and so does the report.
            if (end == std::string_view::npos)
                return true;
            throw Error(name + ", línea " + std::to_string(number) + ": " + e.what());
        }
    }
    return false;
}

void Results::take(std::string_view line, const LineRef &where)
{
    Json o;
    try {
        o = parse_json(line);
    } catch (const JsonError &e) {
        // A line that does not start with "{" is likely text output, so the message hints at
        // --json.
        throw BadLine(e.what() + std::string(line.starts_with("{") ? "" : " (¿faltó --json?)"));
    }
    if (!o.is_object())
        throw BadLine("no es un objeto JSON");
    const std::string file = text(o, "file");
    if (file.empty())
        throw BadLine("\"file\" está vacío");

    // Check the whole line before any of it is kept.
    FileResults parsed;
    bool is_error = false;
    std::optional<std::pair<std::pair<long long, std::string>, GlyphFindings>> glyph;
    // The first key that matches decides the kind, so a line holding "error" is an error whatever
    // else it has.
    if (o.contains("error")) {
        parsed.error = cli::text(o, "error");
        is_error = true;
    } else if (o.contains("repaired")) {
        // Only checked to be a string, not kept.
        text(o, "output");
        parsed.repaired = count(o, "repaired");
        parsed.left = count(o, "left");
    } else if (o.contains("removed")) {
        text(o, "output");
        parsed.removed = count(o, "removed");
        parsed.remaining = count(o, "remaining");
    } else if (o.contains("font") && o.contains("code")) {
        glyph.emplace(std::pair{count(o, "font"), text(o, "code")},
                      GlyphFindings{text(o, "font_name"), count(o, "findings")});
    } else if (o.contains("count") && o.contains("findings")) {
        parsed.scan = scan_of(o);
    } else {
        throw BadLine("no es una línea de scan, clean, repair ni glyphs con --json, ni un error");
    }
    if (o.contains("producer"))
        parsed.producer = text(o, "producer");

    // "./a.pdf" and "a.pdf", from a folder and from a list, are one file.
    // A name that is no UTF-8 has its bytes in "path_hex", and "file" only
    // approximates it.
    std::string key = std::filesystem::path(file).lexically_normal().string();
    if (o.contains("path_hex"))
        key += "\n" + text(o, "path_hex");
    // The first line about a file sets its shown name and its first reference; later lines only
    // update it.
    const auto [it, fresh] = index_.emplace(std::move(key), files_.size());
    if (fresh) {
        files_.emplace_back();
        files_.back().file = file;
        files_.back().first = where;
    }
    FileResults &f = files_[it->second];
    ++order_;
    // An error does not clear earlier answers; last_error and last_answer show which came later.
    if (is_error) {
        f.error = std::move(parsed.error);
        f.error_line = where;
        f.last_error = order_;
        return;
    }
    f.last_answer = order_;
    if (parsed.scan)
        f.scan = std::move(parsed.scan);
    if (parsed.removed) {
        f.removed = parsed.removed;
        f.remaining = parsed.remaining;
    }
    if (parsed.repaired) {
        f.repaired = parsed.repaired;
        f.left = parsed.left;
    }
    if (glyph)
        f.glyphs[glyph->first] = std::move(glyph->second);
    if (parsed.producer)
        f.producer = std::move(parsed.producer);
}

} // namespace orvessa::cli
