/*
 * Chooses the Tesseract script models to recognise with, from a language tag and a sample of the
 * text. The tag is lowered and split into its primary language and its remaining subtags, which
 * give one script first. The sample's letters then add each other script that holds at least a
 * tenth of them, most frequent first. Han becomes a simplified or traditional model, decided by
 * the tag's subtags or by counting common characters of each writing in the sample. A Vietnamese
 * tag puts its own model ahead of the rest.
 */
#include "recognise.h"
#include "scripts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace orvessa {

namespace {

// A script takes part when it has at least this share of the sample's letters.
constexpr double kMinScriptShare = 0.1;

// The model of each script with one; Han's writing is chosen apart.
struct ScriptModel {
    Script script;
    const char *model;
};
// Each script appears once, so a script maps to exactly one model name. Han's entry serves
// has_model, while choose_languages picks Han's model itself.
constexpr std::array<ScriptModel, 30> kScriptModels = {{
    {Script::latin, "Latin"}, {Script::greek, "Greek"}, {Script::cyrillic, "Cyrillic"},
    {Script::arabic, "Arabic"}, {Script::han, "HanS"}, {Script::kana, "Japanese"}, {Script::hangul, "Hangul"},
    {Script::hebrew, "Hebrew"}, {Script::armenian, "Armenian"}, {Script::georgian, "Georgian"},
    {Script::thai, "Thai"}, {Script::lao, "Lao"}, {Script::devanagari, "Devanagari"},
    {Script::bengali, "Bengali"}, {Script::gurmukhi, "Gurmukhi"}, {Script::gujarati, "Gujarati"},
    {Script::oriya, "Oriya"}, {Script::tamil, "Tamil"}, {Script::telugu, "Telugu"},
    {Script::kannada, "Kannada"}, {Script::malayalam, "Malayalam"}, {Script::sinhala, "Sinhala"},
    {Script::tibetan, "Tibetan"}, {Script::myanmar, "Myanmar"}, {Script::khmer, "Khmer"},
    {Script::ethiopic, "Ethiopic"}, {Script::cherokee, "Cherokee"},
    {Script::canadian_aboriginal, "Canadian_Aboriginal"}, {Script::syriac, "Syriac"}, {Script::thaana, "Thaana"},
}};

bool has_model(Script s)
{
    // Letters of scripts with no entry here, Script::other among them, are left out of the
    // sample's total.
    return std::any_of(kScriptModels.begin(), kScriptModels.end(), [&](const ScriptModel &m) { return m.script == s; });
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
    // The cast through unsigned char keeps bytes above 127 valid input for tolower.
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
    // rest gets a dash at both ends, so marks like "-tw-" match only whole subtags. For example,
    // "zh_Hant_TW" becomes language "zh" and rest "-hant-tw-".
    return dash == std::string::npos ? Tag{s, ""} : Tag{s.substr(0, dash), s.substr(dash) + "-"};
}

struct LanguageScript {
    const char *language;
    Script script;
};
constexpr std::array<LanguageScript, 54> kLanguageScripts = {{
    {"ru", Script::cyrillic}, {"uk", Script::cyrillic}, {"be", Script::cyrillic}, {"bg", Script::cyrillic},
    {"mk", Script::cyrillic}, {"sr", Script::cyrillic}, {"kk", Script::cyrillic}, {"ky", Script::cyrillic},
    {"tg", Script::cyrillic}, {"mn", Script::cyrillic}, {"ar", Script::arabic}, {"fa", Script::arabic},
    {"ur", Script::arabic}, {"ps", Script::arabic}, {"ug", Script::arabic}, {"ckb", Script::arabic},
    {"el", Script::greek}, {"grc", Script::greek}, {"zh", Script::han}, {"yue", Script::han},
    {"ja", Script::kana}, {"ko", Script::hangul}, {"he", Script::hebrew}, {"iw", Script::hebrew},
    {"yi", Script::hebrew}, {"hy", Script::armenian}, {"ka", Script::georgian}, {"th", Script::thai},
    {"lo", Script::lao}, {"hi", Script::devanagari}, {"mr", Script::devanagari}, {"ne", Script::devanagari},
    {"sa", Script::devanagari}, {"bn", Script::bengali}, {"as", Script::bengali}, {"pa", Script::gurmukhi},
    {"gu", Script::gujarati}, {"or", Script::oriya}, {"ta", Script::tamil}, {"te", Script::telugu},
    {"kn", Script::kannada}, {"ml", Script::malayalam}, {"si", Script::sinhala}, {"bo", Script::tibetan},
    {"dz", Script::tibetan}, {"my", Script::myanmar}, {"km", Script::khmer}, {"am", Script::ethiopic},
    {"ti", Script::ethiopic}, {"chr", Script::cherokee}, {"iu", Script::canadian_aboriginal},
    {"cr", Script::canadian_aboriginal}, {"syr", Script::syriac}, {"dv", Script::thaana},
}};

Script script_of_tag(const Tag &t)
{
    // An explicit Latn or Cyrl subtag overrides the language's own script, so "sr-Latn" gives
    // latin.
    if (t.rest.find("-latn-") != std::string::npos)
        return Script::latin;
    if (t.rest.find("-cyrl-") != std::string::npos)
        return Script::cyrillic;
    for (const LanguageScript &l : kLanguageScripts)
        if (t.language == l.language)
            return l.script;
    // Any unlisted language is taken as Latin. Only an empty tag gives other, which adds no
    // script.
    return t.language.empty() ? Script::other : Script::latin;
}

// Traditional when the tag says so or the sample leans that way.
bool traditional(const Tag &t, std::u32string_view sample)
{
    // Script and region subtags decide first, the traditional marks before the simplified ones.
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
    // Otherwise each sample character is counted against the pairs. A tie, including a sample with
    // none of them, goes traditional only for yue.
    return trad > simplified || (trad == simplified && t.language == "yue");
}

} // namespace

std::vector<std::string> choose_languages(std::string_view lang, std::u32string_view sample)
{
    std::array<int, kScriptCount> letters{};
    int total = 0;
    for (const char32_t c : sample)
        if (const Script s = script_of(c); has_model(s)) {
            ++letters[static_cast<std::size_t>(s)];
            ++total;
        }
    const Tag tag = parse(lang);
    const Script tagged = script_of_tag(tag);

    // The tag's script first, then the sample's by their share.
    std::vector<Script> order;
    if (tagged != Script::other)
        order.push_back(tagged);
    std::vector<Script> by_share;
    for (int s = 0; s < kScriptCount; ++s)
        if (total > 0 && letters[static_cast<std::size_t>(s)] >= kMinScriptShare * total)
            by_share.push_back(static_cast<Script>(s));
    std::stable_sort(by_share.begin(), by_share.end(), [&](Script a, Script b) {
        return letters[static_cast<std::size_t>(a)] > letters[static_cast<std::size_t>(b)];
    });
    for (const Script s : by_share)
        if (std::find(order.begin(), order.end(), s) == order.end())
            order.push_back(s);
    // With no tag and no letters of a modelled script, Latin is the fallback.
    if (order.empty())
        order.push_back(Script::latin);

    std::vector<std::string> out;
    // Vietnamese stacks its marks, which the Latin model reads into others.
    if (tag.language == "vi")
        out.emplace_back("Vietnamese");
    for (const Script s : order) {
        if (s == Script::han) {
            out.emplace_back(traditional(tag, sample) ? "HanT" : "HanS");
            continue;
        }
        for (const ScriptModel &m : kScriptModels)
            if (m.script == s)
                out.emplace_back(m.model);
    }
    return out;
}

} // namespace orvessa
