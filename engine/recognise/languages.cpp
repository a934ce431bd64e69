#include "recognise.h"
#include "scripts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace orvessa {

namespace {

// The scripts with a model, as indexes.
constexpr int latin = 0, greek = 1, cyrillic = 2, arabic = 3, han = 4, script_count = 5;

// A script takes part when it has at least this share of the sample's letters.
constexpr double kMinScriptShare = 0.1;

int index_of(char32_t c)
{
    switch (script_of(c)) {
    case Script::latin: return latin;
    case Script::greek: return greek;
    case Script::cyrillic: return cyrillic;
    case Script::arabic: return arabic;
    case Script::han: return han;
    default: return -1;
    }
}

} // namespace

namespace {

// Common characters that only one of the two Chinese writings uses, in
// pairs: simplified, traditional.
constexpr std::array<std::pair<char32_t, char32_t>, 24> kHanPairs = {{
    {U'这', U'這'}, {U'国', U'國'}, {U'说', U'說'}, {U'们', U'們'}, {U'时', U'時'}, {U'会', U'會'},
    {U'来', U'來'}, {U'对', U'對'}, {U'发', U'發'}, {U'学', U'學'}, {U'经', U'經'}, {U'过', U'過'},
    {U'后', U'後'}, {U'为', U'為'}, {U'与', U'與'}, {U'开', U'開'}, {U'关', U'關'}, {U'问', U'問'},
    {U'门', U'門'}, {U'长', U'長'}, {U'书', U'書'}, {U'车', U'車'}, {U'见', U'見'}, {U'实', U'實'},
}};

std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct Tag {
    std::string language;  // primary subtag
    std::string rest;      // "-" and the other subtags, lower case
};

Tag parse(std::string_view lang)
{
    std::string s = lower(lang);
    std::replace(s.begin(), s.end(), '_', '-');
    const std::size_t dash = s.find('-');
    return dash == std::string::npos ? Tag{s, ""} : Tag{s.substr(0, dash), s.substr(dash) + "-"};
}

int script_of_tag(const Tag &t)
{
    if (t.rest.find("-latn-") != std::string::npos)
        return latin;
    if (t.rest.find("-cyrl-") != std::string::npos)
        return cyrillic;
    static const std::array<const char *, 10> cyrillic_languages = {"ru", "uk", "be", "bg", "mk", "sr", "kk", "ky", "tg", "mn"};
    static const std::array<const char *, 6> arabic_languages = {"ar", "fa", "ur", "ps", "ug", "ckb"};
    if (t.language == "el" || t.language == "grc")
        return greek;
    if (std::find(cyrillic_languages.begin(), cyrillic_languages.end(), t.language) != cyrillic_languages.end())
        return cyrillic;
    if (std::find(arabic_languages.begin(), arabic_languages.end(), t.language) != arabic_languages.end())
        return arabic;
    if (t.language == "zh" || t.language == "yue")
        return han;
    return t.language.empty() ? -1 : latin;
}

// Traditional when the tag says so or the sample leans that way.
bool traditional(const Tag &t, std::u32string_view sample)
{
    for (const char *mark : {"-hant-", "-tw-", "-hk-", "-mo-"})
        if (t.rest.find(mark) != std::string::npos)
            return true;
    for (const char *mark : {"-hans-", "-cn-", "-sg-"})
        if (t.rest.find(mark) != std::string::npos)
            return false;
    int simplified = 0, trad = 0;
    for (const char32_t c : sample)
        for (const auto &[s, tr] : kHanPairs) {
            simplified += c == s;
            trad += c == tr;
        }
    return trad > simplified || (trad == simplified && t.language == "yue");
}

} // namespace

std::vector<std::string> choose_languages(std::string_view lang, std::u32string_view sample)
{
    std::array<int, script_count> letters{};
    int total = 0;
    for (const char32_t c : sample)
        if (const int s = index_of(c); s >= 0) {
            ++letters[static_cast<std::size_t>(s)];
            ++total;
        }
    const Tag tag = parse(lang);
    const int tagged = script_of_tag(tag);

    // The tag's script first, then the sample's by their share.
    std::vector<int> order;
    if (tagged >= 0)
        order.push_back(tagged);
    std::vector<int> by_share;
    for (int s = 0; s < script_count; ++s)
        if (total > 0 && letters[static_cast<std::size_t>(s)] >= kMinScriptShare * total)
            by_share.push_back(s);
    std::stable_sort(by_share.begin(), by_share.end(), [&](int a, int b) {
        return letters[static_cast<std::size_t>(a)] > letters[static_cast<std::size_t>(b)];
    });
    for (const int s : by_share)
        if (std::find(order.begin(), order.end(), s) == order.end())
            order.push_back(s);
    if (order.empty())
        order.push_back(latin);

    std::vector<std::string> out;
    for (const int s : order) {
        switch (s) {
        case latin: out.emplace_back("Latin"); break;
        case greek: out.emplace_back("Greek"); break;
        case cyrillic: out.emplace_back("Cyrillic"); break;
        case arabic: out.emplace_back("Arabic"); break;
        case han: out.emplace_back(traditional(tag, sample) ? "HanT" : "HanS"); break;
        default: break;
        }
    }
    return out;
}

} // namespace orvessa
