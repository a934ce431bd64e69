// The lying documents of the truth set, made like real files whose text
// layer reads valid letters that the page does not print: a ToUnicode of
// letters shifted by three, a Cyrillic font mapped as the WinAnsi bytes of
// its Windows-1251 codes, a table font of permuted digits beside an honest
// heading, a map right but for a and e, and a simple TrueType font whose
// codes are its glyph ids with no map, which readers take for ASCII.

#include "truth_recipes.h"

namespace orvessa::testing::truth {

namespace {

// Rotates ASCII letters three places within their case, wrapping: x becomes a and Z becomes C;
// anything else, accented letters included, is kept.
char32_t shifted(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return U'a' + (c - U'a' + 3) % 26;
    if (c >= U'A' && c <= U'Z')
        return U'A' + (c - U'A' + 3) % 26;
    return c;
}

// Maps А to я (U+0410 to U+044F) onto U+00C0 to U+00FF, the Latin-1 characters at the Windows-1251
// bytes of those letters: А becomes À and я becomes ÿ. Ё and ё land on U+00A8 and U+00B8. All
// these outputs lie above 0x9F, where WinAnsi and Latin-1 agree. Other characters pass unchanged.
char32_t cp1252_of_cp1251(char32_t c)
{
    if (c >= 0x0410 && c <= 0x044F)
        return 0x00C0 + (c - 0x0410);
    if (c == U'Ё')
        return 0x00A8;
    if (c == U'ё')
        return 0x00B8;
    return c;
}

// A digit is replaced by the entry of kTo at its value, a capital is shifted as in shifted, and
// lowercase letters and punctuation are kept, so item codes and figures lie while lowercase words
// read right.
char32_t permuted_digit(char32_t c)
{
    static constexpr std::u32string_view kTo = U"7409628135";
    if (c >= U'0' && c <= U'9')
        return kTo[c - U'0'];
    return c >= U'A' && c <= U'Z' ? shifted(c) : c;
}

// Swaps lowercase a and e only; A, E, á and é are kept.
char32_t a_e(char32_t c)
{
    return c == U'a' ? U'e' : c == U'e' ? U'a' : c;
}

// Two fonts: 0, Sans Bold with a true map, sets the heading; 1, Serif with Lie::shifted, sets the
// body. The kind and procedures fields are written out so that the lie can follow them in the
// initializer.
Recipe shifted_en()
{
    return {"lies-shifted-en",
            "English, Liberation Serif whose ToUnicode names each letter three further on, and Sans Bold that maps",
            TruthGoal::reads_right,
            "",
            {{kLiberation + "LiberationSans-Bold.ttf", Maps::truth},
             {kLiberation + "LiberationSerif-Regular.ttf", Maps::truth, FontKind::cid_truetype, Type3Procs::d1,
              Lie::shifted}},
            {prose(13, 0, U"Report of the annual inspection"),
             prose(11, 1,
                   U"The inspection of the warehouse took place on a cold Tuesday morning in March. Two surveyors "
                   U"walked through every aisle, checked the fire doors and counted the extinguishers, which were "
                   U"all in working order. They found a small leak in the roof above the loading bay and asked the "
                   U"owner to repair it before the summer. The lighting in the office was judged too weak for long "
                   U"hours of work, and new lamps were ordered the same week. Overall the building was clean, dry "
                   U"and safe, and the next visit was planned for the autumn.",
                   8)}};
}

// One DejaVu Serif font carrying Lie::cp1252 serves heading and body alike, so every Cyrillic
// letter of both is mapped to a Latin-1 character.
Recipe cyrillic_winansi()
{
    return {"lies-cyrillic-winansi",
            "Russian, DejaVu Serif whose ToUnicode gives each letter as the WinAnsi character of its "
            "Windows-1251 byte, as old Cyrillic fonts drawn at WinAnsi codes read",
            TruthGoal::reads_right,
            "",
            {{kDejaVu + "DejaVuSerif.ttf", Maps::truth, FontKind::cid_truetype, Type3Procs::d1, Lie::cp1252}},
            {prose(13, 0, U"Отчёт о проверке"),
             prose(11, 0,
                   U"Проверка показала, что за последние годы большая часть документов хранилась в хороших "
                   U"условиях. Однако в подвале были обнаружены следы сырости, и несколько папок с письмами "
                   U"пришлось отправить на реставрацию. Сотрудники предложили перенести ценные материалы на "
                   U"второй этаж, установить новые стеллажи и регулярно измерять влажность воздуха. Директор "
                   U"поддержал это решение и попросил подготовить подробный план работ к концу месяца.",
                   8)}};
}

// The heading uses font 0, with a true map; every stock row uses font 1, so its digits are
// permuted and its capitals shifted, those of the item codes and of the first words Item and Total
// alike.
Recipe stock_table()
{
    return {"lies-digits-table",
            "English stock list, Liberation Sans whose ToUnicode permutes the digits and shifts the capitals, "
            "beside a Sans Bold heading that maps",
            TruthGoal::reads_right,
            "",
            {{kLiberation + "LiberationSans-Bold.ttf", Maps::truth},
             {kLiberation + "LiberationSans-Regular.ttf", Maps::truth, FontKind::cid_truetype, Type3Procs::d1,
              Lie::digits}},
            {prose(13, 0, U"Stock on hand at the end of the quarter"),
             prose(11, 1, U"Item BX-2041 steel brackets: 1,250 units at 3.75 each, reorder at 400.", 8),
             prose(11, 1, U"Item CT-3187 copper tubes: 860 units at 12.90 each, reorder at 150.", 4),
             prose(11, 1, U"Item HG-5502 hinges: 4,375 units at 0.68 each, reorder at 2,000.", 4),
             prose(11, 1, U"Item PL-7719 plywood sheets: 296 units at 24.15 each, reorder at 80.", 4),
             prose(11, 1, U"Item RW-6093 rubber washers: 18,640 units at 0.05 each, reorder at 9,500.", 4),
             prose(11, 1, U"Item SN-8826 screws: 52,300 units at 0.02 each, reorder at 30,000.", 4),
             prose(11, 1, U"Item VK-1948 valves: 137 units at 48.60 each, reorder at 60.", 4),
             prose(11, 1, U"Total value of the stock: 19,847.36 on 31 March 2024.", 8)}};
}

// One font with Lie::a_e; the Spanish text is full of a and e, while its á is left true by a_e.
Recipe swapped_es()
{
    return {"lies-a-e-es",
            "Spanish, DejaVu Serif whose ToUnicode is right but for a and e, swapped",
            TruthGoal::reads_right,
            "",
            {{kDejaVu + "DejaVuSerif.ttf", Maps::truth, FontKind::cid_truetype, Type3Procs::d1, Lie::a_e}},
            {prose(11, 0,
                   U"La reunión de vecinos se celebró el jueves por la tarde en la sala del centro cultural. Se "
                   U"habló de la limpieza de las calles, del horario de la piscina y de la fiesta de verano, que "
                   U"este año tendrá música en la plaza y una cena para todos. La presidenta agradeció la ayuda de "
                   U"los voluntarios y pidió que cada familia traiga una silla. Al final se votó cambiar las farolas "
                   U"de la avenida por otras más eficientes, y la propuesta salió adelante con una amplia mayoría.")}};
}

// No lie function applies here: the font is FontKind::simple_truetype with Maps::nothing, and the
// misreading the description names comes from its codes being glyph ids.
Recipe glyph_ids()
{
    return {"lies-glyph-ids-en",
            "English, a simple TrueType subset of Liberation Sans whose codes are its glyph ids, with no "
            "/Encoding, cmap or ToUnicode: readers take the codes for ASCII",
            TruthGoal::reads_right,
            "",
            {{kLiberation + "LiberationSans-Regular.ttf", Maps::nothing, FontKind::simple_truetype}},
            {prose(11, 0,
                   U"Model lease agreement for business premises. The tenant shall use the rented space only as "
                   U"an office and shall keep it in good repair during the whole term of the lease. The rent is "
                   U"paid monthly in advance, on the first working day of each month, into the account that the "
                   U"landlord names. Any change to the premises needs the written consent of the landlord, who "
                   U"may inspect them once a year after giving notice of at least two weeks.")}};
}

} // namespace

// Applies one lie to each character, one output per input, so the lying text keeps the truth's
// length and positions; Lie::none copies the text unchanged.
std::u32string lie_about(Lie lie, const std::u32string &t)
{
    std::u32string out;
    for (const char32_t c : t) {
        switch (lie) {
        case Lie::none: out.push_back(c); break;
        case Lie::shifted: out.push_back(shifted(c)); break;
        case Lie::cp1252: out.push_back(cp1252_of_cp1251(c)); break;
        case Lie::digits: out.push_back(permuted_digit(c)); break;
        case Lie::a_e: out.push_back(a_e(c)); break;
        }
    }
    return out;
}

// Five recipes in a fixed order, each built anew at every call.
std::vector<Recipe> lying_recipes()
{
    return {shifted_en(), cyrillic_winansi(), stock_table(), swapped_es(), glyph_ids()};
}

} // namespace orvessa::testing::truth
