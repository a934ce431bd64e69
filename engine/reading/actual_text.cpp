/*
 * Removes /ActualText entries made only of corrupt characters and blanks from the marked-content
 * property lists of a page's content streams. drop_flagged_actual_text lexes a stream once.
 * literal_at and hex_at decode its strings, text_string_of turns their bytes into code points, and
 * flagged_actual_text judges them. Droppable entries are recorded as byte ranges while a property
 * list is open, and they are cut only when that list is the operand of a BDC. drop_in_stream loads
 * each decoded content stream of a page, runs the lexer on it and writes the stream back only when
 * something was dropped.
 */
#include "actual_text.h"

#include "findings.h"
#include "format.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace orvessa {

namespace {

bool white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

bool delimiter(char c)
{
    // strchr also finds the string's terminating NUL, so without the second test a NUL byte would
    // count as a delimiter.
    return std::strchr("()<>[]{}/%", c) != nullptr && c != '\0';
}

// A literal string from its opening parenthesis: its bytes, and where it
// ends (past its closing one), or nothing when it never closes.
std::optional<std::pair<std::string, std::size_t>> literal_at(std::string_view s, std::size_t i)
{
    std::string out;
    int depth = 0;
    // Starts one past the opening parenthesis; depth counts unescaped inner parentheses, which
    // stay in the string, so (a(b)c) yields a(b)c and ends past the last one.
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') {
            if (++i == s.size())
                return std::nullopt;
            const char e = s[i];
            // Up to three octal digits form one byte, keeping its low eight bits: \101 gives 65,
            // and \0123 gives byte 10 followed by '3'. The digit loop leaves i past the last
            // digit, so --i lets the outer ++i land on the next byte.
            if (e >= '0' && e <= '7') {
                int v = 0;
                for (int k = 0; k < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k, ++i)
                    v = v * 8 + (s[i] - '0');
                --i;
                out.push_back(static_cast<char>(v & 0xFF));
            } else if (e == '\r') {
                if (i + 1 < s.size() && s[i + 1] == '\n')
                    ++i;
            } else if (e != '\n') {
                // Known escapes map to their control bytes, and any other escaped byte, such as \(
                // or \\, stands for itself. The e test keeps a NUL from matching strchr's
                // terminator.
                const char *from = "nrtbf", *to = "\n\r\t\b\f";
                const char *at = std::strchr(from, e);
                out.push_back(at && e ? to[at - from] : e);
            }
        } else if (c == '(') {
            ++depth;
            out.push_back(c);
        } else if (c == ')') {
            if (depth-- == 0)
                return std::pair{std::move(out), i + 1};
            out.push_back(c);
        } else if (c == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            out.push_back('\n');
        } else {
            out.push_back(c);
        }
    }
    // Reached when the data ends before the closing parenthesis.
    return std::nullopt;
}

// A hex string from its '<'. White space between digits is skipped, any byte hex_value rejects
// fails, and an odd last digit is padded with zero, so <41 4> yields 0x41 and 0x40.
std::optional<std::pair<std::string, std::size_t>> hex_at(std::string_view s, std::size_t i)
{
    std::string out;
    int high = -1;
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '>') {
            if (high >= 0)
                out.push_back(static_cast<char>(high << 4));
            return std::pair{std::move(out), i + 1};
        }
        if (white(c))
            continue;
        const int v = hex_value(c);
        if (v < 0)
            return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high << 4 | v));
            high = -1;
        }
    }
    return std::nullopt;
}

// A property list being read: its depth of nesting, the key whose value
// comes next at its own level, and its /ActualText entries.
struct Dict {
    std::size_t start = 0;
    // Counts the <<, [ and { opened since the list began; entries are read only at depth 1, the
    // list's own level.
    int depth = 0;
    std::optional<std::string> key;
    // Offset of the key's '/', so a dropped entry's range starts at its key and ends past its
    // value.
    std::size_t key_start = 0;
    std::vector<std::pair<std::size_t, std::size_t>> flagged;  // byte ranges of droppable entries
};

} // namespace

// A byte order mark in either order selects UTF-16 of that order. An odd length, or a high
// surrogate with no low one after it, gives empty text.
std::u32string text_string_of(std::string_view b)
{
    std::u32string out;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 2 && ((byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0xFF && byte(1) == 0xFE))) {
        const bool big = byte(0) == 0xFE;
        if (b.size() % 2)
            return {};
        for (std::size_t i = 2; i + 1 < b.size(); i += 2) {
            char32_t u = big ? (byte(i) << 8 | byte(i + 1)) : (byte(i + 1) << 8 | byte(i));
            if (u >= 0xD800 && u <= 0xDBFF) {
                if (i + 3 >= b.size())
                    return {};
                const char32_t lo = big ? (byte(i + 2) << 8 | byte(i + 3)) : (byte(i + 3) << 8 | byte(i + 2));
                if (lo < 0xDC00 || lo > 0xDFFF)
                    return {};
                // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
            out.push_back(u);
        }
        return out;
    }
    // PDFDocEncoding agrees with ASCII below 0x18 and from 0x20 to 0x7E.
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Any byte from 0x7F up, or from 0x18 to 0x1F, makes the whole result empty, and empty
        // text is never flagged.
        if (byte(i) >= 0x7F || (byte(i) >= 0x18 && byte(i) < 0x20))
            return {};
        out.push_back(byte(i));
    }
    return out;
}

namespace {

// A blank as the readers compare text: white space, and the spaces that
// stand for a space of some width (an en space in an InDesign span).
bool blank(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

bool flagged_actual_text(const std::u32string &text)
{
    // Empty text or blanks alone give false, because at least one corrupt character is needed. Any
    // other character returns false at once. Example: U+0008, space, U+FFFD gives true.
    bool flagged = false;
    for (const char32_t c : text) {
        if (is_garbage_char(c))
            flagged = true;
        else if (!blank(c))
            return false;
    }
    return flagged;
}

std::string drop_flagged_actual_text(std::string_view s, int &dropped)
{
    dropped = 0;
    // Ranges are collected in stream order, so they never overlap and can be cut in one pass at
    // the end. A failed string, a stray '>' or BI stops the scan; the cuts found before it are
    // kept and the rest is copied unchanged.
    std::vector<std::pair<std::size_t, std::size_t>> cut;
    std::optional<Dict> dict;                                       // being read
    // Holds the flagged ranges of the list just closed; have_operand says that list is still the
    // latest operand, since any other operand or operator after it clears it.
    std::vector<std::pair<std::size_t, std::size_t>> last_operand;  // the last whole one's entries
    bool have_operand = false;
    std::size_t i = 0;
    // A value at depth 1 completes its key, so the next name at that level starts a new entry.
    const auto value_done = [&] {
        if (dict && dict->depth == 1)
            dict->key.reset();
    };
    while (i < s.size()) {
        const char c = s[i];
        if (white(c)) {
            ++i;
        } else if (c == '%') {
            while (i < s.size() && s[i] != '\n' && s[i] != '\r')
                ++i;
        } else if (c == '(' || (c == '<' && (i + 1 >= s.size() || s[i + 1] != '<'))) {
            const std::size_t start = i;
            const auto str = c == '(' ? literal_at(s, i) : hex_at(s, i);
            if (!str)
                break;
            i = str->second;
            if (dict && dict->depth == 1 && dict->key == "ActualText" &&
                flagged_actual_text(text_string_of(str->first)))
                dict->flagged.emplace_back(dict->key_start, i);
            (void)start;
            value_done();
            // Outside a property list a string is an operand itself, so an earlier list no longer
            // directly precedes the next operator.
            if (!dict)
                have_operand = false;
        } else if (c == '<' || c == '>') {
            if (i + 1 >= s.size() || s[i + 1] != c)
                break;  // a stray '>': not a stream to edit
            // The outermost << starts a Dict; a nested one opened at depth 1 is the value of the
            // current key.
            if (c == '<') {
                if (!dict)
                    dict = Dict{i, 0, std::nullopt, 0, {}};
                else if (dict->depth == 1)
                    dict->key.reset();
                ++dict->depth;
            } else if (dict && --dict->depth == 0) {
                last_operand = std::move(dict->flagged);
                have_operand = true;
                dict.reset();
            } else if (dict && dict->depth == 1) {
                value_done();
            }
            i += 2;
        } else if (c == '[' || c == ']' || c == '{' || c == '}') {
            // Inside a list, arrays and procedures nest like dictionaries; outside one they are
            // operands that end the wait for BDC.
            if (dict && dict->depth == 1 && (c == '[' || c == '{'))
                dict->key.reset();
            if (dict)
                dict->depth += (c == '[' || c == '{') ? 1 : -1;
            else
                have_operand = false;
            ++i;
        } else {
            const std::size_t start = i;
            const bool name = c == '/';
            for (++i; i < s.size() && !white(s[i]) && !delimiter(s[i]); ++i) {
            }
            const std::string_view token = s.substr(start, i - start);
            if (dict) {
                // Inside a list, the first name at depth 1 with no key pending becomes the key;
                // any other token there is a value.
                if (dict->depth == 1 && name && !dict->key) {
                    dict->key = std::string(token.substr(1));
                    dict->key_start = start;
                } else {
                    value_done();
                }
                continue;
            }
            if (name)
                continue;  // a tag, before its property list
            // Only a BDC right after the list applies its cuts. Any other operator discards them,
            // so a list given to another operator stays whole.
            if (token == "BDC" && have_operand) {
                dropped += static_cast<int>(last_operand.size());
                cut.insert(cut.end(), last_operand.begin(), last_operand.end());
            }
            have_operand = false;
            last_operand.clear();
            if (token == "BI")
                break;  // inline image data follows, which no lexer reads
        }
    }
    std::string out;
    out.reserve(s.size());
    std::size_t from = 0;
    // Each range [a, b) is left out: the bytes before a are copied, and copying resumes at b.
    for (const auto &[a, b] : cut) {
        out.append(s.substr(from, a - from));
        from = b;
    }
    out.append(s.substr(from));
    return out;
}

namespace {

using Buffer = mu::Handle<fz_buffer, fz_drop_buffer>;

pdf_obj *page_contents(fz_context *ctx, pdf_document *doc, int page)
{
    return pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, page), PDF_NAME(Contents));
}

fz_buffer *copied(fz_context *ctx, const std::string *text)
{
    return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(text->data()), text->size());
}

// Only the decoded data is edited, and a stream with nothing dropped is never rewritten. The final
// 0 passes the edited buffer as uncompressed.
int drop_in_stream(fz_context *ctx, pdf_document *doc, pdf_obj *stm)
{
    if (!mu::call(ctx, pdf_is_stream, stm))
        return 0;
    const auto data = mu::own<Buffer>(ctx, pdf_load_stream, stm);
    unsigned char *bytes = nullptr;
    const std::size_t len = fz_buffer_storage(ctx, data.get(), &bytes);
    int dropped = 0;
    const std::string edited =
        drop_flagged_actual_text({reinterpret_cast<const char *>(bytes), len}, dropped);
    if (dropped == 0)
        return 0;
    const std::string *p = &edited;
    const auto buffer = mu::own<Buffer>(ctx, copied, p);
    mu::call(ctx, pdf_update_stream, doc, stm, buffer.get(), 0);
    return dropped;
}

} // namespace

// Contents may be one stream or an array of them; each stream is lexed on its own and the counts
// are summed.
int drop_page_flagged_actual_text(fz_context *ctx, pdf_document *doc, int page)
{
    pdf_obj *contents = mu::call(ctx, page_contents, doc, page);
    if (!mu::call(ctx, pdf_is_array, contents))
        return drop_in_stream(ctx, doc, contents);
    int dropped = 0;
    for (int i = 0, n = mu::call(ctx, pdf_array_len, contents); i < n; ++i)
        dropped += drop_in_stream(ctx, doc, mu::call(ctx, pdf_array_get, contents, i));
    return dropped;
}

} // namespace orvessa
