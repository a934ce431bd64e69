/*
 * Parses a whole text into a Json tree by recursive descent over one shared cursor `i_` into a
 * borrowed view. `document()` reads one value and allows only whitespace after it. `value()`
 * dispatches on the first character to objects, arrays, strings, literals or numbers, and each
 * helper moves `i_` forward. Any error throws `std::runtime_error` carrying the cursor's byte
 * offset. Objects keep keys and values in two parallel vectors in source order, so duplicate keys
 * are all kept and lookup by key finds the first.
 */
#include "json_reader.h"

#include <charconv>
#include <stdexcept>

namespace orvessa::testing {

namespace {

class Reader {
public:
    // Only a view is held, so the text must outlive the `Reader`; `parse_json` uses it within a
    // single call.
    explicit Reader(std::string_view s) : s_(s) {}

    Json document()
    {
        Json v = value();
        // `value()` skips leading whitespace itself, so only the trailing whitespace is left here;
        // for "1 2" the check fails with the cursor at 2.
        space();
        if (i_ != s_.size())
            fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string &what) const
    {
        // The offset is the cursor at the moment of failure: "[1,]" reaches `number()` at offset 3
        // with no digits and throws "invalid JSON at 3: bad number".
        throw std::runtime_error("invalid JSON at " + std::to_string(i_) + ": " + what);
    }

    void space()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }

    bool take(char c)
    {
        // Whitespace is skipped even when the character then doesn't match, so callers can test
        // for punctuation without skipping first.
        space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    void expect(char c)
    {
        if (!take(c))
            fail(std::string("expected '") + c + "'");
    }

    bool word(std::string_view w)
    {
        // No whitespace skip and no check of what follows; `substr` clamps at the end, so a short
        // tail just fails to match. "truex" matches here and is rejected later, where the caller
        // expects ',', a closing bracket or the end.
        if (s_.substr(i_, w.size()) != w)
            return false;
        i_ += w.size();
        return true;
    }

    Json value()
    {
        space();
        if (i_ == s_.size())
            fail("missing value");
        Json v;
        const char c = s_[i_];
        if (c == '{') {
            v.type = Json::Type::object;
            ++i_;
            // This check handles "{}" and "{ }"; after it at least one key is required, so "{,}"
            // fails in `string()`.
            if (take('}'))
                return v;
            do {
                // `string()` requires the quote right at the cursor, and after a ',' only the
                // whitespace before the comma has been skipped.
                space();
                v.keys.push_back(string());
                expect(':');
                v.items.push_back(value());
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            v.type = Json::Type::array;
            ++i_;
            if (take(']'))
                return v;
            do
                v.items.push_back(value());
            while (take(','));
            expect(']');
        } else if (c == '"') {
            v.type = Json::Type::string;
            v.text = string();
        } else if (word("null")) {
        } else if (word("true")) {
            v.type = Json::Type::boolean;
            v.boolean = true;
        } else if (word("false")) {
            v.type = Json::Type::boolean;
        } else {
            v.type = Json::Type::number;
            v.text = number();
        }
        return v;
    }

    // Checks the JSON number grammar and returns the exact source slice: "-0.5e+3" passes whole,
    // while "012", "-", "1." and "1e" fail.
    std::string number()
    {
        const std::size_t start = i_;
        auto digits = [&] {
            const std::size_t from = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
                ++i_;
            return i_ - from;
        };
        if (i_ < s_.size() && s_[i_] == '-')
            ++i_;
        const std::size_t int_start = i_;
        const std::size_t n = digits();
        // A leading zero may only stand alone, so "0.5" passes and "012" fails.
        if (n == 0 || (n > 1 && s_[int_start] == '0'))
            fail("bad number");
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (digits() == 0)
                fail("bad fraction");
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-'))
                ++i_;
            if (digits() == 0)
                fail("bad exponent");
        }
        return std::string(s_.substr(start, i_ - start));
    }

    unsigned hex4()
    {
        if (i_ + 4 > s_.size())
            fail("short \\u escape");
        unsigned v = 0;
        // Base 16 accepts either case. A sign or a non-hex digit stops `from_chars` early, and the
        // end check rejects that.
        const auto [end, ec] = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, v, 16);
        if (ec != std::errc() || end != s_.data() + i_ + 4)
            fail("bad \\u escape");
        i_ += 4;
        return v;
    }

    // Encodes by range into one to four bytes; for example, 0xE9 gives 0xC3 0xA9 (0xC0 | 233>>6,
    // 0x80 | 233&0x3F). Callers pass at most 0x10FFFF and never a lone surrogate.
    static void append_utf8(std::string &out, unsigned cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Raw bytes pass as they are; the CLI's own escaping of bytes that are
    // not UTF-8 is checked apart.
    std::string string()
    {
        if (i_ == s_.size() || s_[i_] != '"')
            fail("expected a string");
        ++i_;
        std::string out;
        for (;;) {
            if (i_ == s_.size())
                fail("unterminated string");
            const char c = s_[i_++];
            if (c == '"')
                return out;
            // Bytes from 0x80 up count as unsigned here and pass; only those below 0x20 must be
            // escaped.
            if (static_cast<unsigned char>(c) < 0x20)
                fail("raw control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ == s_.size())
                fail("unterminated escape");
            switch (const char e = s_[i_++]) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!word("\\u"))
                        fail("lone high surrogate");
                    const unsigned lo = hex4();
                    if (lo < 0xDC00 || lo > 0xDFFF)
                        fail("bad low surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    fail("lone low surrogate");
                }
                append_utf8(out, cp);
                break;
            }
            default:
                fail("unknown escape");
            }
        }
    }

    std::string_view s_;
    // The cursor only moves forward and never passes `s_.size()`.
    std::size_t i_ = 0;
};

} // namespace

// Linear search that returns the first matching key. On a non-object `keys` is empty, so it always
// throws.
const Json &Json::operator[](std::string_view key) const
{
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key)
            return items[i];
    throw std::out_of_range("no key " + std::string(key));
}

// `at` throws past the end. On an object this gives the value at that position.
const Json &Json::operator[](std::size_t index) const
{
    return items.at(index);
}

double Json::number() const
{
    if (type != Type::number)
        throw std::runtime_error("not a number");
    double v = 0;
    // The text was already checked against the number grammar by `number()` during parsing.
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

const std::string &Json::str() const
{
    if (type != Type::string)
        throw std::runtime_error("not a string");
    // The reference lives as long as this `Json`.
    return text;
}

Json parse_json(std::string_view text)
{
    return Reader(text).document();
}

} // namespace orvessa::testing
