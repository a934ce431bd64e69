#include "letter_shapes.h"

#include "scripts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace orvessa {

namespace {

// Letters whose ink may reach below the baseline in some face: descenders,
// cedillas and ogoneks, the tails of Q and J, an italic f.
constexpr std::u32string_view kMayDescend =
    U"fgjpqyQJþçÇşŞţŢąĄęĘįĮųŲǫǪģķĶļĻņŅŗŖșȘțȚƒ"
    U"βγζημξρφχψςϕϱ"
    U"руфдцщДЦЩўЎҷҶҳҲҗҖқҚңҢҫҪүҮұҰ";

// The accented Greek letters that descend: those of eta and rho, and those
// with the iota written below.
bool greek_descender(char32_t c)
{
    return c == 0x3AE || (c >= 0x1F20 && c <= 0x1F27) || c == 0x1F74 || c == 0x1F75 || (c >= 0x1F80 && c <= 0x1FAF) ||
           (c >= 0x1FB2 && c <= 0x1FB4) || c == 0x1FB7 || (c >= 0x1FC2 && c <= 0x1FC7) || c == 0x1FE4 ||
           c == 0x1FE5 || (c >= 0x1FF2 && c <= 0x1FF4) || c == 0x1FF7;
}

// Letters whose ink reaches below the baseline in every face: one read for
// a glyph that does not descend is a look-alike's (Q for Ω), with how far
// they reach at least, in ems.
constexpr std::u32string_view kMustDescend = U"gjpqy";
constexpr double kDescent = 0.1, kTailDescent = 0.005;  // Q: a round foot overshoots, Ω stands flat

// Signs that stand on the baseline as letters do: "?" read for a "²".
constexpr std::u32string_view kStandingSigns = U"?!%&#";

// Signs whose neighbour adds a bar beneath, down to the baseline: "<"
// stands above it where "≤" reaches it, "+" where "±" does (by 0.05 to
// 0.1 em in Liberation and DejaVu).
constexpr std::u32string_view kLiftedSigns = U"<>+";
constexpr double kLift = 0.02;

// An en dash lies at the height of a hyphen, a minus higher, at the
// middle of the digits: the middle of their ink measured 0.23 to 0.28 em
// against 0.31 to 0.34 in Liberation and DejaVu.
constexpr double kEnDashHighest = 0.29;
// A hyphen's ink is a quarter to a third of an em wide (0.25 to 0.31), an
// en dash's 0.4 to 0.6, a monospace face's too.
constexpr double kHyphenWidest = 0.35, kEnDashNarrowest = 0.37;

// Latin letters with a dot below (Vietnamese ạ ệ ợ, and ḍ ṣ ṭ of
// transliteration): the dot hangs below the baseline.
bool dot_below(char32_t c)
{
    constexpr std::u32string_view dotted = U"ẠạẬậẶặẸẹỆệỊịỌọỘộỢợỤụỰựỴỵḄḅḌḍḤḥḲḳḶḷṂṃṆṇṚṛṢṣṬṭṾṿẈẉẒẓ";
    return dotted.find(c) != std::u32string_view::npos;
}

// Canadian syllabics: each syllable with its long vowel, which the same
// shape writes with a dot above it (ᕗ fo, ᕘ foo), paired by their Unicode
// names. Their ink reaches 0.73 and 0.92 em in Noto Sans Canadian
// Aboriginal; a reading must account for the dot, or for its absence.
constexpr std::array<std::pair<char16_t, char16_t>, 143> kSyllableLengths = {{
    {0x1403, 0x1404}, {0x1405, 0x1406}, {0x140A, 0x140B}, {0x140E, 0x1410}, {0x140F, 0x1411}, {0x1412, 0x1414}, {0x1413, 0x1415},
    {0x1417, 0x1419}, {0x1418, 0x141A}, {0x1431, 0x1432}, {0x1433, 0x1434}, {0x1438, 0x1439}, {0x143C, 0x143E}, {0x143D, 0x143F},
    {0x1440, 0x1442}, {0x1441, 0x1443}, {0x1444, 0x1446}, {0x1445, 0x1447}, {0x144E, 0x144F}, {0x1450, 0x1451}, {0x1455, 0x1456},
    {0x1459, 0x145B}, {0x145A, 0x145C}, {0x145D, 0x145F}, {0x145E, 0x1460}, {0x1461, 0x1463}, {0x1462, 0x1464}, {0x146D, 0x146E},
    {0x146F, 0x1470}, {0x1472, 0x1473}, {0x1476, 0x1478}, {0x1477, 0x1479}, {0x147A, 0x147C}, {0x147B, 0x147D}, {0x147E, 0x1480},
    {0x147F, 0x1481}, {0x148B, 0x148C}, {0x148D, 0x148E}, {0x1490, 0x1491}, {0x1494, 0x1496}, {0x1495, 0x1497}, {0x1498, 0x149A},
    {0x1499, 0x149B}, {0x149C, 0x149E}, {0x149D, 0x149F}, {0x14A5, 0x14A6}, {0x14A7, 0x14A8}, {0x14AA, 0x14AB}, {0x14AE, 0x14B0},
    {0x14AF, 0x14B1}, {0x14B2, 0x14B4}, {0x14B3, 0x14B5}, {0x14B6, 0x14B8}, {0x14B7, 0x14B9}, {0x14C2, 0x14C3}, {0x14C4, 0x14C5},
    {0x14C7, 0x14C8}, {0x14CB, 0x14CD}, {0x14CC, 0x14CE}, {0x14D5, 0x14D6}, {0x14D7, 0x14D8}, {0x14DA, 0x14DB}, {0x14DE, 0x14E0},
    {0x14DF, 0x14E1}, {0x14E2, 0x14E4}, {0x14E3, 0x14E5}, {0x14E6, 0x14E8}, {0x14E7, 0x14E9}, {0x14EF, 0x14F0}, {0x14F1, 0x14F2},
    {0x14F4, 0x14F5}, {0x14F8, 0x14FA}, {0x14F9, 0x14FB}, {0x14FC, 0x14FE}, {0x14FD, 0x14FF}, {0x1500, 0x1502}, {0x1501, 0x1503},
    {0x1511, 0x1512}, {0x1513, 0x1514}, {0x1515, 0x1516}, {0x1519, 0x151B}, {0x151A, 0x151C}, {0x151D, 0x151F}, {0x151E, 0x1520},
    {0x1521, 0x1523}, {0x1522, 0x1524}, {0x1528, 0x1529}, {0x152A, 0x152B}, {0x152D, 0x152E}, {0x1531, 0x1533}, {0x1532, 0x1534},
    {0x1535, 0x1537}, {0x1536, 0x1538}, {0x1539, 0x153B}, {0x153A, 0x153C}, {0x1546, 0x1547}, {0x1548, 0x1549}, {0x154A, 0x18E1},
    {0x154B, 0x154C}, {0x154D, 0x18E2}, {0x1555, 0x1556}, {0x1557, 0x1558}, {0x1559, 0x155A}, {0x1560, 0x1562}, {0x1561, 0x1563},
    {0x1564, 0x1565}, {0x1566, 0x1567}, {0x156D, 0x18E6}, {0x156E, 0x18E7}, {0x1575, 0x1576}, {0x1577, 0x1578}, {0x1579, 0x157A},
    {0x157F, 0x1580}, {0x1581, 0x1582}, {0x1583, 0x1584}, {0x1588, 0x18E9}, {0x158F, 0x1590}, {0x1591, 0x1592}, {0x1593, 0x1594},
    {0x1599, 0x18EB}, {0x15A0, 0x15A1}, {0x15A2, 0x15A3}, {0x15A4, 0x15A5}, {0x15A8, 0x15A9}, {0x15AA, 0x15AB}, {0x15AC, 0x15AD},
    {0x15C2, 0x18EC}, {0x15F4, 0x18EF}, {0x1615, 0x18F1}, {0x1671, 0x1672}, {0x1673, 0x1674}, {0x1675, 0x1676}, {0x1678, 0x1679},
    {0x167A, 0x167B}, {0x167C, 0x167D}, {0x18C6, 0x18C8}, {0x18C7, 0x18C9}, {0x18CA, 0x18CC}, {0x18CB, 0x18CD}, {0x18CF, 0x18D0},
    {0x18D1, 0x18D2}, {0x18D3, 0x154E}, {0x18E4, 0x1568},
}};
constexpr double kLongSyllableTop = 0.82;

// 1: a long syllable, -1: its short one, 0: neither.
int syllable_length(char32_t c)
{
    if (c < 0x1400 || c > 0x18FF)
        return 0;
    for (const auto &[short_form, long_form] : kSyllableLengths) {
        if (c == short_form)
            return -1;
        if (c == long_form)
            return 1;
    }
    return 0;
}

bool judged(char32_t c)
{
    const Script s = script_of(c);
    return (c >= '0' && c <= '9') || s == Script::latin || s == Script::greek || s == Script::cyrillic;
}

} // namespace

bool ink_fits_text(const Box &ink_em, const std::u32string &text)
{
    if (ink_em.y0 < kLowestInk || ink_em.y1 > kHighestInk)
        return false;
    if (text.size() == 1) {
        const char32_t c = text[0];
        if (kMustDescend.find(c) != std::u32string_view::npos && ink_em.y0 > -kDescent)
            return false;
        if (c == 'Q' && ink_em.y0 > -kTailDescent)
            return false;
        if (kStandingSigns.find(c) != std::u32string_view::npos && std::abs(ink_em.y0) > kBaselineSlack)
            return false;
        if (kLiftedSigns.find(c) != std::u32string_view::npos && ink_em.y0 < kLift)
            return false;
        const double ink_width = ink_em.x1 - ink_em.x0;
        if (c == '-' && ink_width > kHyphenWidest)
            return false;
        if (c == 0x2013 && ((ink_em.y0 + ink_em.y1) / 2 > kEnDashHighest || ink_width < kEnDashNarrowest))
            return false;
        if (const int length = syllable_length(c); length != 0 && (ink_em.y1 >= kLongSyllableTop) != (length > 0))
            return false;
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), judged))
        return true;
    // Every letter and digit stands on the baseline.
    if (ink_em.y0 > kBaselineSlack)
        return false;
    // Old-style figures descend; letters only where they may.
    const bool may_descend = std::any_of(text.begin(), text.end(), [](char32_t c) {
        return (c >= '0' && c <= '9') || kMayDescend.find(c) != std::u32string_view::npos || greek_descender(c) ||
               dot_below(c);
    });
    return may_descend || ink_em.y0 >= -kBaselineSlack;
}

std::u32string sign_by_place(const GlyphShape &shape, const std::u32string &text, const std::optional<MathAxis> &axis)
{
    const Box &ink_em = shape.ink_em;
    const double width_em = shape.width_em;
    // Measured in Liberation and Times: a minus lies on the axis of "=" to
    // a thousandth of an em, a hyphen and an en dash 0.03 lower.
    constexpr double kOnAxis = 0.012, kSameAdvance = 0.01;
    // Superscript figures start 0.25 em above the baseline and stand 0.4
    // high, figures 0.66.
    constexpr double kRaised = 0.2, kSuperscriptHighest = 0.5;
    if (text.size() != 1)
        return text;
    const char32_t c = text[0];
    const double middle = (ink_em.y0 + ink_em.y1) / 2;
    const bool operator_place = axis && std::abs(middle - axis->middle) <= kOnAxis &&
                                std::abs(width_em - axis->advance) <= kSameAdvance;
    if (operator_place && (c == '-' || c == 0x2013 || c == 0x2014) && ink_em.y1 - ink_em.y0 < kBaselineSlack * 2 &&
        std::abs(ink_em.x1 - ink_em.x0 - axis->ink_width) <= kSameAdvance * 2)
        return U"\u2212";
    if (operator_place && c == 'x')
        return U"\u00D7";
    if (shape.bar_below && (c == '<' || c == '>' || c == '+'))
        return std::u32string(1, c == '<' ? 0x2264 : c == '>' ? 0x2265 : 0xB1);
    if (c >= '0' && c <= '9' && ink_em.y0 >= kRaised && ink_em.y1 - ink_em.y0 <= kSuperscriptHighest) {
        constexpr char32_t latin1[] = {0xB9, 0xB2, 0xB3};
        return std::u32string(1, c >= '1' && c <= '3' ? latin1[c - '1'] : static_cast<char32_t>(0x2070 + (c - '0')));
    }
    return text;
}

bool advance_fits_text(double width_em, const std::u32string &text)
{
    const auto thai_mark = [](char32_t c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E); };
    if (!text.empty() && std::all_of(text.begin(), text.end(), thai_mark))
        return width_em <= kMaxMarkAdvance;
    if (width_em <= 0 || (text != U"\u2014" && text != U"\u2013"))
        return true;
    return (width_em >= kEmDashLeast) == (text[0] == 0x2014);
}

bool shape_fits_text(const std::optional<Box> &ink_em, double width_em, const std::u32string &text)
{
    if (!ink_em && (text == U"-" || text == U"\u2013"))
        return false;
    return (!ink_em || ink_fits_text(*ink_em, text)) && advance_fits_text(width_em, text);
}

} // namespace orvessa
