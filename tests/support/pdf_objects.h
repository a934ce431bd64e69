#pragma once

// The pieces every fixture writer needs to put a PDF together by hand:
// numbers and hex as PDF spells them, streams, ToUnicode maps, and the
// object list with its cross-reference table.

#include <string>
#include <utility>
#include <vector>

namespace orvessa::testing::pdf {

// In the C locale, whatever the process's: "0.5", never "0,5".
std::string num(double v);
std::string hex(int v, int digits);
// UTF-16BE as hex digits, a surrogate pair beyond the BMP.
std::string utf16be(char32_t cp);
std::string stream(const std::string &dict, const std::string &data);

// A ToUnicode CMap of codes of `bytes` bytes, each to its text.
std::string to_unicode_cmap(const std::vector<std::pair<int, std::u32string>> &entries, int bytes);

// The whole file of these objects, numbered from 1, object 1 its root,
// and object info its /Info dictionary when not 0.
std::string file(const std::vector<std::string> &objects, int info = 0);

// Objects numbered from 1 in the order they are given; the first `reserved`
// are filled in later with set(), so that the catalog can be object 1.
class Objects {
public:
    explicit Objects(int reserved = 0) : objects_(static_cast<std::size_t>(reserved)) {}
    // Appends the object and returns its reference, "N 0 R".
    std::string add(std::string object);
    void set(int number, std::string object);
    int count() const { return static_cast<int>(objects_.size()); }
    std::string file() const { return pdf::file(objects_); }

private:
    std::vector<std::string> objects_;
};

} // namespace orvessa::testing::pdf
