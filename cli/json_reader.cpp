#include "json_reader.h"

#include "json.h"

#include <charconv>

namespace orvessa::cli {

namespace {

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    Json document()
    {
        Json v = value();
        space();
        if (i_ != s_.size())
            fail("sobra texto después del valor");
        return v;
    }

private:
    // Where, for a person: the character (not the byte) counted from 1.
    [[noreturn]] void fail(const std::string &what) const
    {
        std::size_t column = 1;
        for (std::size_t k = 0; k < i_ && k < s_.size(); ++k)
            column += (static_cast<unsigned char>(s_[k]) & 0xC0) != 0x80;
        throw JsonError("JSON no válido en el carácter " + std::to_string(column) + ": " + what);
    }

    void space()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }

    bool take(char c)
    {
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
            fail(std::string("se esperaba «") + c + "»");
    }

    bool word(std::string_view w)
    {
        if (s_.substr(i_, w.size()) != w)
            return false;
        i_ += w.size();
        return true;
    }

    Json value()
    {
        space();
        if (i_ == s_.size())
            fail("falta un valor");
        if (++depth_ > kMaxDepth)
            fail("demasiados niveles anidados");
        Json v;
        const char c = s_[i_];
        if (c == '{') {
            v.type = Json::Type::object;
            ++i_;
            if (!take('}')) {
                do {
                    space();
                    const std::size_t at = i_;
                    std::string key = string();
                    for (const std::string &k : v.keys)
                        if (k == key) {
                            i_ = at;
                            fail("la clave «" + key + "» se repite");
                        }
                    v.keys.push_back(std::move(key));
                    expect(':');
                    v.items.push_back(value());
                } while (take(','));
                expect('}');
            }
        } else if (c == '[') {
            v.type = Json::Type::array;
            ++i_;
            if (!take(']')) {
                do
                    v.items.push_back(value());
                while (take(','));
                expect(']');
            }
        } else if (c == '"') {
            v.type = Json::Type::string;
            v.text = string();
        } else if (word("null")) {
        } else if (word("true")) {
            v.type = Json::Type::boolean;
            v.boolean = true;
        } else if (word("false")) {
            v.type = Json::Type::boolean;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.type = Json::Type::number;
            v.text = number();
        } else {
            fail("se esperaba un valor");
        }
        --depth_;
        return v;
    }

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
        // A bad number is shown where it starts.
        const auto bad = [&] {
            i_ = start;
            fail("número mal escrito");
        };
        if (n == 0 || (n > 1 && s_[int_start] == '0'))
            bad();
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (digits() == 0)
                bad();
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-'))
                ++i_;
            if (digits() == 0)
                bad();
        }
        return std::string(s_.substr(start, i_ - start));
    }

    unsigned hex4()
    {
        if (i_ + 4 > s_.size())
            fail("escape \\u incompleto");
        unsigned v = 0;
        const auto [end, ec] = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, v, 16);
        if (ec != std::errc() || end != s_.data() + i_ + 4)
            fail("escape \\u mal escrito");
        i_ += 4;
        return v;
    }

    std::string string()
    {
        if (i_ == s_.size() || s_[i_] != '"')
            fail("se esperaba un texto entre comillas");
        ++i_;
        std::string out;
        for (;;) {
            if (i_ == s_.size())
                fail("falta la comilla que cierra el texto");
            const char c = s_[i_];
            if (c == '"') {
                ++i_;
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                fail("carácter de control sin escapar en un texto");
            if (c != '\\') {
                const std::size_t len = utf8_sequence_length(s_, i_);
                if (len == 0)
                    fail("el texto no es UTF-8 válido");
                out.append(s_, i_, len);
                i_ += len;
                continue;
            }
            if (++i_ == s_.size())
                fail("escape incompleto");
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
                        fail("suplente alto sin su pareja");
                    const unsigned lo = hex4();
                    if (lo < 0xDC00 || lo > 0xDFFF)
                        fail("suplente bajo mal escrito");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    fail("suplente bajo sin su pareja");
                }
                out += utf8(std::u32string(1, static_cast<char32_t>(cp)));
                break;
            }
            default:
                i_ -= 2;
                fail("escape desconocido");
            }
        }
    }

    static constexpr int kMaxDepth = 64;
    std::string_view s_;
    std::size_t i_ = 0;
    int depth_ = 0;
};

} // namespace

const Json *Json::find(std::string_view key) const
{
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key)
            return &items[i];
    return nullptr;
}

const Json &Json::operator[](std::string_view key) const
{
    if (const Json *v = find(key))
        return *v;
    throw JsonError("falta la clave «" + std::string(key) + "»");
}

const Json &Json::operator[](std::size_t index) const
{
    if (index >= items.size())
        throw JsonError("no hay elemento " + std::to_string(index));
    return items[index];
}

double Json::number() const
{
    if (type != Type::number)
        throw JsonError("no es un número");
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

const std::string &Json::str() const
{
    if (type != Type::string)
        throw JsonError("no es un texto");
    return text;
}

Json parse_json(std::string_view text)
{
    return Reader(text).document();
}

} // namespace orvessa::cli
