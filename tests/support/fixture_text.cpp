// The fixtures' prose, and the bridge from a fixture's layout to the
// glyphs that the extraction shows.

#include "font_fixtures.h"

#include "mupdf.h"
#include "page_text.h"

#include <stdexcept>

namespace orvessa::testing {

// Four pages of prose. The first three are in Spanish, French and German, with paragraphs split by
// newlines. The fourth mixes all three languages and repeats fi in nearly every word, and it is
// the only page whose flag is true.
std::vector<FixturePage> sample_pages()
{
    return {
        {U"El pequeño búho se despertó al anochecer y miró el río desde la rama más alta del árbol. "
         U"¿Quién había dejado aquella canción en el viento? ¿Quién la cantaba cada noche? Ningún vecino "
         U"sabía la respuesta, pero todos recordaban que la última vez que sonó, el invierno llegó temprano "
         U"y la cosecha de maíz fue escasa.\n"
         U"La niña del molino, que leía libros de música y de geografía, aseguró que la melodía venía de la "
         U"montaña. Su abuela, más prudente, le pidió que esperara hasta el amanecer. ¡Qué noche tan larga! "
         U"¡Qué frío! Al día siguiente, la señora Núñez encontró huellas pequeñas junto al camión del "
         U"panadero, y el alcalde convocó una reunión en la plaza: allí se habló de acción, de paciencia y "
         U"de compañía; también se votó, por mayoría, cuidar el búho y su canción.\n"
         U"Quince años después, en 2031, el pueblo tenía 4.587 habitantes, 14 vacas, 4 caballos y una "
         U"escuela nueva. Ésa fue la decisión de 1996, recordada en el acta número 27. ¿Volverá el búho? "
         U"¡Ojalá! Rosa, Teresa y Úrsula todavía lo esperan junto al río, con té caliente y una vela.",
         false},
        {U"Le vieux phare se dressait au bord de la falaise, où les mouettes tournoyaient dans l'air salé. "
         U"Chaque été, les enfants du village grimpaient l'escalier étroit pour apercevoir les îles "
         U"lointaines. « Regarde là-bas ! » criait Élodie, déçue de ne voir que la brume. « Ce n'est qu'un "
         U"nuage », répondait Loïc aussitôt.\n"
         U"Son frère, plus âgé, préférait écouter le gardien raconter l'histoire du naufrage : un navire "
         U"chargé de cœurs de bœuf et de pêches était venu s'échouer sur les rochers, un soir d'hiver où la "
         U"lumière s'était éteinte. Depuis, le gardien vérifiait la lampe deux fois par nuit, même quand la "
         U"mer était calme et que le ciel brillait d'étoiles. Noël approchait ; la fenêtre de la cuisine "
         U"sentait déjà le pain d'épice, et l'été dernier paraissait très loin.\n"
         U"Où sont passés les bœufs ? Personne ne le sait. Le maçon, qui connaît l'île mieux que quiconque, "
         U"dit que leur sœur aînée a reçu au château une tante naïve ; Joël, lui, jure qu'il a vu un œuf "
         U"géant sur la plage. « Incroyable ! » Ça fait rire tout le monde, même le maître d'école, qui "
         U"mange sa pâte à crêpes et n'y croit guère.",
         false},
        {U"Im Frühling öffnete die kleine Bäckerei an der Ecke wieder ihre Türen, und der Duft von frischem "
         U"Brot zog durch die Straße. Frau Müller stand schon um fünf Uhr in der Küche, während ihr Sohn die "
         U"Körbe trug und über die schwere Arbeit klagte. „Das Leben ist süß, wenn man früh aufsteht“, sagte "
         U"sie jedes Mal und lächelte.\n"
         U"Die Nachbarn grüßten freundlich, kauften Brötchen, Kuchen und große Laibe Roggenbrot. Später am "
         U"Tag kamen die Schüler aus der Schule, hungrig und laut, und zählten ihre Münzen für ein Stück "
         U"Käsekuchen. Am Abend schloss die Bäckerei, die Straßenlaternen gingen an, und über den Dächern "
         U"zogen die Vögel nach Süden.\n"
         U"Übermorgen öffnet sie um 7 Uhr, am Samstag sogar um 6. „Übung macht den Meister“, meint Frau "
         U"Müller, „und Geduld die Qualität.“ Ihr Vater hatte die Bäckerei 1958 gegründet; seitdem wurden "
         U"Über 380 000 Brote gebacken. Quer über der Tür hängt ein Schild: „Vorsicht, heiß!“ Viele Kunden "
         U"kommen aus Ulm, Trier und Zürich.",
         false},
        {U"La oficina fiscal confirmó la firma final: cinco fichas, fiestas y filas de figuras magníficas. "
         U"El perfil del edificio es pacífico y científico; su beneficio es específico y fijo. "
         U"Le fils du fier officier définit la fin du film : un défi magnifique, fidèle et fiable. "
         U"Die Firma finanziert fünf filigrane Figuren für die Filiale im Fichtelgebirge.",
         true},
    };
}

// Pairs each unreadable glyph of the fixture's layout, in order, with the box of a flagged
// character in the PDF at path. The extraction must therefore show those characters in the order
// the layout places them. Glyphs are grouped by code into the result. codes is cleared and then
// receives each code once, in first-seen order, so codes[i] belongs to the result's entry i.
std::vector<UnknownGlyph> fixture_glyphs(const std::string &path, const FontFixture &fixture, std::vector<int> &codes)
{
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    // Pairing boxes against a layout with a different number of pages would be meaningless, so the
    // counts must match.
    if (pages != static_cast<int>(fixture.pages.size()))
        throw std::runtime_error("the fixture has " + std::to_string(pages) + " pages, its layout " +
                                 std::to_string(fixture.pages.size()));
    std::map<int, std::size_t> index_of;
    std::vector<UnknownGlyph> out;
    codes.clear();
    for (int p = 0; p < pages; ++p) {
        const mu::Page page = mu::load_page(ctx, doc.get(), p);
        const mu::StextPage text = mu::extract_text(ctx, page.get());
        std::vector<Box> boxes;
        mu::for_each_char(text.get(), [&](int cp, const fz_stext_char &c) {
            fz_rect r;
            // A character counts only if is_garbage_char flags it and it has a box.
            if (is_garbage_char(static_cast<char32_t>(cp)) && mu::char_box(c, r))
                boxes.push_back(rounded_box(r));
        });
        std::size_t next = 0;
        for (const PlacedGlyph &g : fixture.pages[static_cast<std::size_t>(p)]) {
            // Readable glyphs come out of the extraction as text, so they take no box.
            if (g.readable)
                continue;
            if (next == boxes.size())
                throw std::runtime_error("page " + std::to_string(p + 1) + " shows fewer flagged chars than it has glyphs");
            // try_emplace keeps the first index for a code, so a code seen again, on this page or
            // a later one, adds an occurrence to the same entry. Example: codes 7, 9, 7 give two
            // entries, the first with two occurrences, and codes becomes {7, 9}.
            const auto [it, fresh] = index_of.try_emplace(g.code, out.size());
            if (fresh) {
                out.push_back(UnknownGlyph{0, {}});
                codes.push_back(g.code);
            }
            // Occurrences record pages numbered from 1.
            out[it->second].occurrences.push_back(GlyphOccurrence{p + 1, boxes[next++]});
        }
        // Too many flagged characters throw just as too few do, since the pairing would be off
        // either way.
        if (next != boxes.size())
            throw std::runtime_error("page " + std::to_string(p + 1) + " shows more flagged chars than it has glyphs");
    }
    return out;
}

// Returns the share of the unreadable glyphs' letters that recognition got right, weighting each
// glyph by the length of its text. recognised[i] is the result for codes[i], in the order
// fixture_glyphs gave them. Codes past the end of recognised, and empty results, count as wrong.
// Example: glyphs with texts fi and a, where only fi is right, give 2/3.
double recognised_share(const FontFixture &fixture, const std::vector<int> &codes,
                        const std::vector<std::optional<Recognition>> &recognised)
{
    std::map<int, const std::optional<Recognition> *> by_code;
    for (std::size_t i = 0; i < codes.size() && i < recognised.size(); ++i)
        by_code[codes[i]] = &recognised[i];
    std::size_t total = 0, right = 0;
    for (const auto &page : fixture.pages)
        for (const PlacedGlyph &g : page) {
            // A blank glyph is no shape to read: the plan makes it a space.
            if (g.readable || g.text == U" ")
                continue;
            // Every occurrence counts, so a glyph that appears often weighs more.
            total += g.text.size();
            const auto it = by_code.find(g.code);
            // Only an exact match of the whole text scores; a partly right reading gains nothing.
            if (it != by_code.end() && *it->second && (*it->second)->text == g.text)
                right += g.text.size();
        }
    // With nothing to read, the share is 1.
    return total ? static_cast<double>(right) / static_cast<double>(total) : 1;
}

// Encodes each code point as one to four UTF-8 bytes chosen by its range. Example: U+00F1 is below
// 0x800, so it becomes 0xC3 (0xC0 | 3) and 0xB1 (0x80 | 0x31).
std::string utf8(const std::u32string &s)
{
    std::string out;
    for (const char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace orvessa::testing
