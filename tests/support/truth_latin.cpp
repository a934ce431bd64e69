// The Latin documents of the truth set: several languages, faces and sizes
// on a page, ligature glyphs, and Type 3 fonts drawn from ordinary outlines.

#include "truth_recipes.h"

namespace orvessa::testing::truth {

namespace {

// A Spanish and English page over six faces. The second argument of prose and each braced number
// in its text match positions in the font list: 0 Serif Bold for the 14 pt heading, 1 Serif
// Regular with {2} Serif Italic for the two book titles, 4 Sans Bold with {3} Sans Regular for the
// English notice, and 5 Sans Condensed for the 6 pt footnote.
Recipe faces_es_en()
{
    // with_ligatures wraps the two paragraphs whose words carry fi and fl (financiado, fichas,
    // flores, reflexión; find, first, floor, fine), the pairs the description names; the heading
    // and footnote are left plain.
    return {"latin-es-en",
            "Spanish and English: Liberation Serif (regular, italic, bold) and Sans, DejaVu Sans Condensed; "
            "6 to 14 pt; fi and fl ligatures",
            TruthGoal::reads_right,
            "",
            {{kLiberation + "LiberationSerif-Bold.ttf"},
             {kLiberation + "LiberationSerif-Regular.ttf"},
             {kLiberation + "LiberationSerif-Italic.ttf"},
             {kLiberation + "LiberationSans-Regular.ttf"},
             {kLiberation + "LiberationSans-Bold.ttf"},
             {kDejaVu + "DejaVuSansCondensed.ttf"}},
            {prose(14, 0, U"Informe anual de la biblioteca municipal"),
             with_ligatures(prose(
                 10, 1,
                 U"Durante el último año, la biblioteca recibió más de doce mil visitas y prestó casi ocho mil "
                 U"libros. La sala infantil, reformada en primavera, ofrece ahora talleres de lectura los sábados "
                 U"por la mañana. El fondo de poesía creció gracias a una donación de la familia Ibáñez, que incluye "
                 U"primeras ediciones de {2}Campos de Castilla{1} y de {2}Veinte poemas de amor{1}. También se "
                 U"digitalizaron los archivos del periódico local, cuyas fichas ya pueden consultarse en línea; el "
                 U"proyecto fue financiado por la Diputación y terminó a finales de octubre. La oficina de "
                 U"información, junto a las flores del patio, atiende cualquier reflexión o queja.",
                 8)),
             with_ligatures(prose(
                 9, 4,
                 U"Opening hours.{3} The reading room is open from Monday to Friday, 9:00 to 20:00, and on "
                 U"Saturdays until 14:00. Visitors may borrow up to six books for three weeks; the fine for a late "
                 U"return is 20 cents a day. The staff will gladly help you find a title, reserve a study desk or "
                 U"print a document. {4}Wi-Fi{3} is free for members, and the new self-service kiosk on the first "
                 U"floor accepts library cards as well as phone numbers.",
                 10)),
             prose(6, 5,
                   U"Datos provisionales a 31 de diciembre; la cifra de visitas no incluye los actos celebrados "
                   U"fuera del edificio.",
                   10)}};
}

// Polish, German and French over six DejaVu faces, indexed as in faces_es_en: 0 Serif Bold
// heading, 1 Serif body with {2} Serif Italic, 4 Sans Condensed Bold notice with {3} Sans
// Condensed, and 5 Serif Condensed Italic, the only block given on_new_page.
Recipe faces_pl_de_fr()
{
    // The sizes 12, 11, 8 and 7 span the described 7 to 12 pt. The ligature words are spread
    // across the blocks: ffi in difficulté, ff in öffentlich and Schifffahrtsmuseum, fi in filmy
    // and afin, fl in flaga.
    return {"latin-pl-de-fr",
            "Polish, German and French: DejaVu Serif (regular, italic, bold), Sans Condensed (regular, bold), "
            "Serif Condensed italic on a second page; 7 to 12 pt; ff, fi, fl, ffi ligatures",
            TruthGoal::reads_right,
            "",
            {{kDejaVu + "DejaVuSerif-Bold.ttf"},
             {kDejaVu + "DejaVuSerif.ttf"},
             {kDejaVu + "DejaVuSerif-Italic.ttf"},
             {kDejaVu + "DejaVuSansCondensed.ttf"},
             {kDejaVu + "DejaVuSansCondensed-Bold.ttf"},
             {kDejaVu + "DejaVuSerifCondensed-Italic.ttf"}},
            {prose(12, 0, U"Sprawozdanie z wycieczki do Gdańska"),
             with_ligatures(prose(
                 11, 1,
                 U"W piątek rano uczniowie klasy trzeciej wyjechali pociągiem z Łodzi do Gdańska. Po drodze "
                 U"oglądali pola, lasy i małe stacje, a pani Zofia opowiadała o historii Pomorza. Na miejscu "
                 U"zwiedzili Dwór Artusa, przeszli się Długim Targiem i weszli na wieżę kościoła Mariackiego, skąd "
                 U"widać było całe Stare Miasto. Wieczorem w schronisku odbył się konkurs wiedzy: zwyciężyła "
                 U"drużyna, która najszybciej odgadła, ile schodów prowadzi na wieżę. Następnego dnia grupa "
                 U"odwiedziła muzeum, gdzie oglądano {2}filmy{1} i {2}fotografie{1} z sierpnia 1980 roku, a na "
                 U"statku powiewała biało-czerwona flaga.",
                 8)),
             with_ligatures(prose(
                 8, 4,
                 U"Hinweis für Besucher:{3} Das Schifffahrtsmuseum ist täglich außer montags von 10 bis 18 Uhr "
                 U"geöffnet. Führungen für Schulklassen müssen mindestens zwei Wochen im Voraus angemeldet werden. "
                 U"Große Taschen und Schirme bitte an der Garderobe abgeben; die Aufzüge sind öffentlich.",
                 10)),
             on_new_page(with_ligatures(prose(
                 7, 5,
                 U"Le musée de la Marine rappelle aussi l'histoire des chantiers navals : on y découvre des "
                 U"maquettes, des cartes anciennes et des récits de marins. L'entrée est gratuite le premier "
                 U"dimanche du mois ; les groupes bénéficient d'un tarif réduit, afin que même les écoles les plus "
                 U"éloignées puissent venir sans difficulté.")))}};
}

// One Type 3 font from Liberation Sans with d0 glyph procedures and Maps::replacement, so its
// ToUnicode gives nothing but U+FFFD, while the goal is still reads_right.
Recipe type3_d0()
{
    // The one block, in font 0 at 11 pt, holds ü, ö, ß and digits, all of which the font's map
    // gives as U+FFFD.
    return {"type3-d0-de",
            "German, a Type 3 font drawn from Liberation Sans outlines with d0, its ToUnicode all U+FFFD",
            TruthGoal::reads_right,
            "",
            {{kLiberation + "LiberationSans-Regular.ttf", Maps::replacement, FontKind::type3, Type3Procs::d0}},
            {prose(11, 0,
                   U"Am Montag wurde die neue Brücke über die Elbe feierlich eröffnet. Hunderte Bürgerinnen und "
                   U"Bürger kamen trotz des kalten Windes, um den ersten Schritt auf die Fahrbahn zu wagen. Der "
                   U"Bürgermeister dankte den Arbeitern, die fast drei Jahre lang bei jedem Wetter gebaut hatten, "
                   U"und versprach, dass der Verkehr in der Altstadt nun deutlich ruhiger werde. Am Abend spielte "
                   U"eine Blaskapelle am Ufer, und Kinder ließen Papierschiffe auf dem Wasser schwimmen. Über die "
                   U"Kosten von 48 Millionen Euro wird im Stadtrat noch gestritten.")}};
}

// A Type 3 font from Liberation Serif with Type3Procs::d1_small, whose d1 boxes the description
// gives as half the ink, and Maps::nothing in place of a text map.
Recipe type3_d1_small()
{
    // The block holds â, ã, ç, é, ú and the guillemets « », with fi in fiéis.
    return {"type3-d1-pt",
            "Portuguese, a Type 3 font drawn from Liberation Serif outlines, its d1 boxes half the ink",
            TruthGoal::reads_right,
            "",
            {{kLiberation + "LiberationSerif-Regular.ttf", Maps::nothing, FontKind::type3, Type3Procs::d1_small}},
            {prose(12, 0,
                   U"A pequena livraria da esquina fechou depois de quarenta anos. Os vizinhos lembram-se do "
                   U"senhor João, que conhecia cada leitor pelo nome e guardava sempre um exemplar das novidades "
                   U"para os clientes mais fiéis. Nas últimas semanas, muitos passaram por lá para comprar um "
                   U"livro, trocar uma palavra ou simplesmente agradecer. «Não é só uma loja que desaparece», disse "
                   U"uma professora, «é um lugar onde as crianças aprenderam a gostar de histórias.» A câmara "
                   U"municipal promete estudar uma solução até ao verão.")}};
}

} // namespace

// Four recipes in a fixed order, each built anew at every call.
std::vector<Recipe> latin_recipes()
{
    return {faces_es_en(), faces_pl_de_fr(), type3_d0(), type3_d1_small()};
}

} // namespace orvessa::testing::truth
