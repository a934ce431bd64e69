/*
 * Parses JSON with nlohmann, more strictly and with Spanish errors that point at a character
 * column. Reader::document feeds the text through CountingIterator, which records through a shared
 * pointer the furthest byte nlohmann has pulled, so the parse callback and the error handlers know
 * where reading stands. The callback check refuses nesting deeper than kMaxDepth and keys repeated
 * within an object, keeping one key set per open object. explain turns nlohmann's English messages
 * into a position and a Spanish message, and every refusal ends in fail, which throws JsonError.
 */
#include "json_reader.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace orvessa::cli {

namespace {

// The input as nlohmann reads it, byte by byte, keeping how far it has
// read: the keys and levels refused here are found where it stands.
class CountingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    CountingIterator() = default;
    // furthest points at a pointer owned by document(); the begin and end iterators and every copy
    // share it.
    CountingIterator(const char *p, const char **furthest) : p_(p), furthest_(furthest) {}
    reference operator*() const { return *p_; }
    CountingIterator &operator++()
    {
        // Copies made by nlohmann share furthest_, and only a move past the current maximum
        // updates it, so it holds the furthest byte any copy has reached.
        if (++p_ > *furthest_)
            *furthest_ = p_;
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator was = *this;
        ++*this;
        return was;
    }
    // Only the position is compared, which is all the parser needs to find the end iterator.
    bool operator==(const CountingIterator &o) const { return p_ == o.p_; }

private:
    const char *p_ = nullptr;
    const char **furthest_ = nullptr;
};

constexpr int kMaxDepth = 64;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Characters that can appear in a JSON number; the error positions walk back over them to find
// where a number starts.
bool in_number(char c)
{
    return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    Json document()
    {
        // nlohmann passes over a byte-order mark; a line of a map has none.
        if (s_.starts_with("\xEF\xBB\xBF"))
            fail(0, "se esperaba un valor");
        // furthest_ is set before parsing so that read() works inside the callback and the catch
        // blocks.
        const char *furthest = s_.data();
        furthest_ = &furthest;
        try {
            return Json::parse(CountingIterator(s_.data(), &furthest),
                               CountingIterator(s_.data() + s_.size(), &furthest),
                               [this](int depth, nlohmann::json::parse_event_t event, Json &parsed) {
                                   return check(depth, event, parsed);
                               });
        } catch (const Json::parse_error &e) {
            // explain and fail are [[noreturn]], so every path out of document() past the try is a
            // throw.
            explain(e);
        } catch (const Json::out_of_range &) {
            // A number beyond a double's range (1E400): nlohmann says not
            // where, but it stopped reading a byte past its end.
            std::size_t start = std::min(static_cast<std::size_t>(furthest - s_.data()), s_.size());
            if (start > 0 && !in_number(s_[start - 1]))
                --start;
            while (start > 0 && in_number(s_[start - 1]))
                --start;
            fail(start, "número fuera de rango");
        }
    }

private:
    // Where, for a person: the character (not the byte) at, counted from 1.
    [[noreturn]] void fail(std::size_t at, const std::string &what) const
    {
        // Only bytes that are not UTF-8 continuation bytes are counted, so a multi-byte character
        // counts once: in "ñ1", byte 2 ('1') is column 2.
        std::size_t column = 1;
        for (std::size_t k = 0; k < at && k < s_.size(); ++k)
            column += (static_cast<unsigned char>(s_[k]) & 0xC0) != 0x80;
        throw JsonError("JSON no válido en el carácter " + std::to_string(column) + ": " + what);
    }

    // The number of bytes nlohmann has pulled so far.
    std::size_t read() const { return static_cast<std::size_t>(*furthest_ - s_.data()); }

    // Where the token that ends at end starts: a string at its opening
    // quote, a number or a word at its first character.
    std::size_t token_start(std::size_t end) const
    {
        // For a string, walk back to the nearest quote that is not escaped: an even number of
        // backslashes before a quote means the quote itself is real. In "a\"b" ending at the last
        // quote, the quote after the backslash is skipped and index 0 is returned.
        if (end >= s_.size())
            return s_.size();
        if (s_[end] == '"') {
            for (std::size_t k = end; k-- > 0;) {
                if (s_[k] != '"')
                    continue;
                std::size_t slashes = 0;
                while (slashes < k && s_[k - 1 - slashes] == '\\')
                    ++slashes;
                if (slashes % 2 == 0)
                    return k;
            }
            return 0;
        }
        // Otherwise walk back over letters and number characters, but only when the end character
        // is one of them; punctuation stays where it is.
        std::size_t start = end;
        while (start > 0 && (in_number(s_[start - 1]) || is_letter(s_[start - 1])) &&
               (in_number(s_[end]) || is_letter(s_[end])))
            --start;
        return start;
    }

    // The last character of the value or key just read: past a number,
    // nlohmann has read one more.
    std::size_t token_end() const
    {
        // end is the last byte read; when that is punctuation such as ',' or '}', which nlohmann
        // reads just past a number, it steps back one onto the token.
        std::size_t end = read() == 0 ? 0 : read() - 1;
        if (end > 0 && end < s_.size() && s_[end] != '"' && !in_number(s_[end]) && !is_letter(s_[end]))
            --end;
        return end;
    }

    bool check(int depth, nlohmann::json::parse_event_t event, const Json &parsed)
    {
        using Event = nlohmann::json::parse_event_t;
        switch (event) {
        case Event::object_start:
        case Event::array_start:
            // The opening bracket is the byte just read, so read() - 1 points at it.
            if (depth + 1 > kMaxDepth)
                fail(read() - 1, "demasiados niveles anidados");
            // Only objects get a key set, so object_end pops the set its own object_start pushed
            // and arrays leave the stack alone.
            if (event == Event::object_start)
                keys_.emplace_back();
            break;
        case Event::object_end:
            keys_.pop_back();
            break;
        case Event::key:
            // Each object has its own set, so the same key in sibling or nested objects is
            // allowed; the error points at the repeated key's opening quote.
            if (!keys_.back().insert(parsed.get<std::string>()).second)
                fail(token_start(token_end()), "la clave «" + parsed.get<std::string>() + "» se repite");
            break;
        case Event::value:
            // Scalars are checked too, so a value inside the deepest container still fails.
            if (depth + 1 > kMaxDepth)
                fail(token_start(token_end()), "demasiados niveles anidados");
            break;
        case Event::array_end:
            break;
        }
        // Returning true keeps every value; refusals leave through fail's throw instead.
        return true;
    }

    // nlohmann's error, as this reader says it: what, and where it starts.
    [[noreturn]] void explain(const Json::parse_error &e) const
    {
        const std::string what = e.what();
        const auto says = [&](const char *words) { return what.find(words) != std::string::npos; };
        // nlohmann counts the byte it stopped at from 1; at the end, one past.
        const std::size_t at = std::min(e.byte == 0 ? 0 : e.byte - 1, s_.size());
        if (says("ill-formed UTF-8")) {
            // Walking from the start by whole sequences finds the first byte that starts no valid
            // sequence, which can lie before where nlohmann stopped.
            std::size_t bad = 0;
            while (bad < at && utf8_sequence_length(s_, bad) != 0)
                bad += utf8_sequence_length(s_, bad);
            fail(bad, "el texto no es UTF-8 válido");
        }
        if (says("control character"))
            fail(at, "carácter de control sin escapar en un texto");
        if (says("forbidden character after backslash"))
            fail(at - 1, "escape desconocido");
        if (says("missing closing quote"))
            fail(at, "falta la comilla que cierra el texto");
        if (says("must be followed by 4 hex digits")) {
            // Walk back to the escape's 'u' and point at the first of its four digits; fewer than
            // four bytes after it means the escape was cut off.
            std::size_t u = std::min(at, s_.size() - 1);  // at may be the end
            while (u > 0 && s_[u] != 'u')
                --u;
            fail(u + 1, u + 5 > s_.size() ? "escape \\u incompleto" : "escape \\u mal escrito");
        }
        if (says("must follow U+D800..U+DBFF"))
            fail(at + 1, "suplente bajo sin su pareja");
        if (says("must be followed by U+DC00..U+DFFF")) {
            // A backslash-u five bytes back means a second escape was written but is not a low
            // surrogate.
            if (at >= 5 && s_.substr(at - 5, 2) == "\\u")
                fail(at + 1, "suplente bajo mal escrito");
            fail(at, "suplente alto sin su pareja");
        }
        if (says("invalid number")) {
            std::size_t start = at;
            while (start > 0 && in_number(s_[start - 1]))
                --start;
            fail(start, "número mal escrito");
        }
        if (says("invalid literal") || says("invalid BOM"))
            fail(literal_start(at), says("; expected end of input") ? "sobra texto después del valor"
                                                                  : "se esperaba un valor");
        // nlohmann reads 01 as two numbers.
        const std::size_t start = token_start(at);
        if (says("unexpected number literal") && leading_zero(start))
            fail(start, "número mal escrito");
        if (says("; expected end of input"))
            fail(start, "sobra texto después del valor");
        if (says("unexpected end of input") && says("parsing value"))
            fail(start, "falta un valor");
        if (says("parsing value"))
            fail(start, "se esperaba un valor");
        if (says("parsing object key"))
            fail(start, "se esperaba un texto entre comillas");
        if (says("parsing object separator"))
            fail(start, "se esperaba «:»");
        if (says("parsing object"))
            fail(start, "se esperaba «}»");
        if (says("parsing array"))
            fail(start, "se esperaba «]»");
        fail(at, "se esperaba un valor");
    }

    // A word that is no literal, from its first letter.
    std::size_t literal_start(std::size_t at) const
    {
        while (at > 0 && is_letter(s_[at - 1]))
            --at;
        return at;
    }

    // An optional minus, then a 0 followed by a digit: "-012" is true, "0.5" and "0" are false.
    bool leading_zero(std::size_t start) const
    {
        if (start < s_.size() && s_[start] == '-')
            ++start;
        return start + 1 < s_.size() && s_[start] == '0' && is_digit(s_[start + 1]);
    }

    std::string_view s_;
    const char **furthest_ = nullptr;
    // One key set per open object, innermost last.
    std::vector<std::set<std::string>> keys_;
};

} // namespace

Json parse_json(std::string_view text)
{
    // Each call builds a fresh Reader, so no key sets or positions carry over between texts.
    return Reader(text).document();
}

} // namespace orvessa::cli
