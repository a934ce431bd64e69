// glyphs and repair --map from the command line: the plan glyph by glyph,
// each glyph's picture, and a person's texts written into the copy. The
// copies are judged by the independent reader (tests/support/reader.h).

#include "glyphs.h"
#include "json.h"
#include "json_reader.h"
#include "repair.h"
#include "scan.h"

#include "font_fixtures.h"
#include "pdf_writer.h"
#include "reader.h"
#include "repair_fixtures.h"
#include "run_cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace orvessa::testing {
namespace {

namespace fs = std::filesystem;
using cli::Json;
using cli::parse_json;

// The exact keys, in this order, of each line that `glyphs --json` writes. `keys_of` results are
// compared as a vector, so a reordered key fails as surely as a missing one. Rows for guessed
// codes carry one more key, `guessed`, at the end.
const std::vector<std::string> kGlyphKeys = {"file",  "font", "font_name", "code",  "findings", "pages",
                                             "prints", "text", "source",    "votes", "agreeing"};

// The font object of the plan's one font, as the engine names it.
int font_object(const std::string &path)
{
    RepairOptions o;
    // The font object number is read from a plan built without recognition, which is enough to
    // name the font.
    o.recognise = false;
    const RepairPlan plan = plan_repair(path, scan_pdf(path).findings, o);
    EXPECT_EQ(plan.fonts.size(), 1u);
    // When the plan has no font, the EXPECT above has already failed; returning 0 keeps `front()`
    // from being called on an empty vector.
    return plan.fonts.empty() ? 0 : plan.fonts.front().object;
}

TEST(CliGlyphs, OneJsonLinePerGlyphWithItsFontCodeAndWhatTheRepairMakesOfIt)
{
    TempDir dir;
    write_bullet_and_notdef(dir.file("lista.pdf"));
    const int font = font_object(dir.file("lista.pdf"));
    const CliRun run = run_cli({"glyphs", "--json", "lista.pdf"}, {dir.path(), {}});
    // `glyphs` exits 1 when a file has findings; the clean file further down exits 0.
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<Json> lines = json_lines(run);
    // Two rows, one per code of the fixture: the glyph without ink (0082) first, then the bullet
    // (00B7). Rows are in code order.
    ASSERT_EQ(lines.size(), 2u) << run.out;
    for (const Json &j : lines) {
        EXPECT_EQ(keys_of(j), kGlyphKeys);
        EXPECT_EQ(j.at("file").get<std::string>(), "lista.pdf");
        // The font is compared as serialised JSON, so it must be written as a bare integer equal
        // to the plan's object number.
        EXPECT_EQ(cli::json_line(j.at("font")), std::to_string(font));
        EXPECT_EQ(j.at("font_name").get<std::string>(), "SymbolMT");
        // Each code is used once, on the one page, so findings and pages are both 1. No
        // recognition ran, so there are no votes.
        EXPECT_EQ(cli::json_line(j.at("findings")), "1");
        EXPECT_EQ(cli::json_line(j.at("pages")), "1");
        EXPECT_EQ(cli::json_line(j.at("votes")), "0");
        EXPECT_EQ(cli::json_line(j.at("agreeing")), "0");
    }
    // By code: the bullet (U+F0B7 is its private-use alias) reads "•" by an
    // exact source; the code without a glyph prints nothing and has no text.
    EXPECT_EQ(lines[0].at("code").get<std::string>(), "0082");
    EXPECT_FALSE(lines[0].at("prints").get<bool>());
    EXPECT_EQ(lines[0].at("text").get<std::string>(), "");
    EXPECT_EQ(lines[0].at("source").get<std::string>(), "none");
    EXPECT_EQ(lines[1].at("code").get<std::string>(), "00B7");
    EXPECT_TRUE(lines[1].at("prints").get<bool>());
    EXPECT_EQ(lines[1].at("text").get<std::string>(), "\xE2\x80\xA2");
    // Either exact source is accepted for the bullet; the text form below follows whichever one
    // the JSON reported.
    EXPECT_TRUE(lines[1].at("source").get<std::string>() == "glyph_name" || lines[1].at("source").get<std::string>() == "symbol_table")
        << lines[1].at("source").get<std::string>();

    const std::string f = std::to_string(font);
    // The text form shows the source by a Spanish label, so the expected line is built from the
    // JSON's choice.
    const std::string source = lines[1].at("source").get<std::string>() == "glyph_name" ? "nombre del glifo" : "tabla de símbolos";
    // Without --json the same two glyphs give one human line each, in the same order. The glyph
    // that prints nothing reads "sin texto, no se imprime".
    EXPECT_EQ(run_cli({"glyphs", "lista.pdf"}, {dir.path(), {}}).out,
              "lista.pdf: fuente " + f + ", código 0082 (SymbolMT): 1 símbolo(s) en 1 página(s), sin texto, no se "
              "imprime\nlista.pdf: fuente " + f + ", código 00B7 (SymbolMT): 1 símbolo(s) en 1 página(s), «•» (" +
                  source + ")\n");

    // A file without findings: no JSON line, a text line that says so, 0.
    PdfWriter w;
    w.add_text_page(U"todo en orden");
    w.save(dir.file("limpio.pdf"));
    // A file with no findings writes no JSON line at all and exits 0.
    const CliRun clean = run_cli({"glyphs", "--json", "limpio.pdf"}, {dir.path(), {}});
    EXPECT_EQ(clean.exit_code, 0) << clean.err;
    EXPECT_EQ(clean.out, "");
    EXPECT_EQ(run_cli({"glyphs", "limpio.pdf"}, {dir.path(), {}}).out,
              "limpio.pdf: ningún glifo con símbolos corruptos\n");
}

TEST(CliGlyphs, ImagesShowEachGlyphAsThePagePrintsIt)
{
    TempDir dir;
    write_bullet_and_notdef(dir.file("lista.pdf"));
    const std::string f = std::to_string(font_object(dir.file("lista.pdf")));
    // The folder after --images is nested and does not exist beforehand, so the command must
    // create every part of it.
    const CliRun run = run_cli({"glyphs", "--images", "glifos/nuevos", "lista.pdf"}, {dir.path(), {}});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    std::set<std::string> files;
    for (const auto &e : fs::directory_iterator(dir.file("glifos/nuevos")))
        files.insert(e.path().filename().string());
    // Each picture is named `<font object>-<code>.png`, and only glyphs with findings get one.
    EXPECT_EQ(files, (std::set<std::string>{f + "-0082.png", f + "-00B7.png"}));

    // The bullet in black on white, framed with a margin; the glyph that
    // prints nothing, the page's white.
    const Gray bullet = decode_png(dir.file("glifos/nuevos/" + f + "-00B7.png"));
    EXPECT_GE(bullet.width, 20);
    EXPECT_GE(bullet.height, 20);
    EXPECT_LT(bullet.darkest(), 64);
    // Pixels are stored row by row, so the pixel at (x, y) is at index y * width + x.
    const auto at = [&](int x, int y) { return bullet.pixels[static_cast<std::size_t>(y) * bullet.width + x]; };
    EXPECT_LT(at(bullet.width / 2, bullet.height / 2), 64);
    for (int x = 0; x < bullet.width; ++x)
        EXPECT_EQ(at(x, 0), 255) << "the margin holds ink at x " << x;
    // A darkest value of 255 means every pixel is white: the glyph that prints nothing leaves a
    // blank picture.
    EXPECT_EQ(decode_png(dir.file("glifos/nuevos/" + f + "-0082.png")).darkest(), 255);

    // Several files: a folder each, named as the file; two of one name
    // cannot share one, and nothing is read.
    fs::create_directories(dir.file("otra"));
    // Same file name as lista.pdf in the working folder, for the name clash checked below.
    write_bullet_and_notdef(dir.file("otra/lista.pdf"));
    write_symbol_bullet(dir.file("punto.pdf"));
    // The `--images=varios` form is accepted too. With several files, each gets a subfolder named
    // after the file, `.pdf` included.
    const CliRun two = run_cli({"glyphs", "--images=varios", "lista.pdf", "punto.pdf"}, {dir.path(), {}});
    EXPECT_EQ(two.exit_code, 1) << two.err;
    // The same font number `f` is used for punto.pdf, so both fixtures must give their font the
    // same object number.
    EXPECT_TRUE(fs::exists(dir.file("varios/lista.pdf/" + f + "-00B7.png")));
    EXPECT_TRUE(fs::exists(dir.file("varios/punto.pdf/" + f + "-00B7.png")));
    const CliRun same = run_cli({"glyphs", "--images", "igual", "lista.pdf", "otra/lista.pdf"}, {dir.path(), {}});
    // Two inputs with one file name would share a subfolder. The command refuses with exit 2
    // before reading anything, so there is no stdout and no folder.
    EXPECT_EQ(same.exit_code, 2);
    EXPECT_EQ(same.out, "");
    EXPECT_NE(same.err.find("se llaman igual"), std::string::npos) << same.err;
    EXPECT_FALSE(fs::exists(dir.file("igual")));
}

// A document whose letters no exact source knows: what the recognition
// makes of them is its business; the map's texts are what the copy reads.
struct Prose {
    // `dir` must stay declared before `path`, because `path` is initialised from `dir.file()` and
    // members are built in declaration order.
    TempDir dir;
    std::string path = dir.file("prosa.pdf");
    FontFixture fixture;
    // Filled from the placed glyphs, so each distinct code keeps one letter; repeated letters of
    // one code overwrite with the same value.
    std::map<std::string, std::u32string> truth;  // code as the command writes it -> its letter

    // guessed: in a Type 3 font whose codes run from 28, so that its first
    // four glyphs are C0 controls, the others the ASCII MuPDF reads them as.
    explicit Prose(bool guessed = false)
    {
        FontFixtureOptions o;
        if (guessed) {
            o.kind = FontKind::type3;
            o.first_type3_code = 28;
        }
        // One page holding one sentence; its space is placed as a glyph of its own.
        o.pages = {{U"Dos palabras cortas"}};
        fixture = make_font_fixture(o);
        write_file(path, fixture.bytes);
        // Keys use `glyph_code_text`, so they match the `code` strings in the command's rows, as
        // `map()` and the tests look them up.
        for (const PlacedGlyph &g : fixture.pages.at(0))
            truth[cli::glyph_code_text(static_cast<unsigned>(g.code))] = g.text;
    }

    std::vector<Json> glyphs(const std::vector<std::string> &options = {}) const
    {
        // Extra options go between `--json` and the path. Every run is expected to exit 1, since
        // the fixture always has findings.
        std::vector<std::string> args = {"glyphs", "--json"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("prosa.pdf");
        const CliRun run = run_cli(args, {dir.path(), {}});
        EXPECT_EQ(run.exit_code, 1) << run.err;
        return json_lines(run);
    }

    // The glyphs' lines with each text replaced as text_for says.
    std::string map(const std::vector<Json> &lines,
                    const std::function<std::u32string(const std::u32string &letter)> &text_for) const
    {
        std::string out;
        for (const Json &j : lines) {
            // Each map line carries file, font and code as the command wrote them, but its text
            // comes from `truth` through `text_for`. What the recognition guessed never reaches
            // the map.
            std::string line = "{\"file\":\"prosa.pdf\",\"font\":" + cli::json_line(j.at("font")) + ",\"code\":\"" +
                               j.at("code").get<std::string>() + "\",\"text\":";
            // `append_json_string` quotes and escapes the UTF-8 text, so an empty result becomes
            // `""`, which is the cleared case.
            cli::append_json_string(line, utf8(text_for(truth.at(j.at("code").get<std::string>()))));
            out += line + "}\n";
        }
        return out;
    }
};

TEST(CliRepairMap, TheCopyReadsTheTypedTextsAndDrawsAsBefore)
{
    Prose p;
    const std::vector<Json> lines = p.glyphs();
    ASSERT_FALSE(lines.empty());
    // Every letter as it is, but "a", which reads "A" (a reading changed),
    // and "s", which is cleared (left unrepaired).
    const auto typed = [](const std::u32string &letter) -> std::u32string {
        // An empty text clears the glyph; every other letter stays as in the document.
        return letter == U"a" ? U"A" : letter == U"s" ? U"" : letter;
    };
    write_file(p.dir.file("mapa.jsonl"), p.map(lines, typed));
    // A person's texts count as theirs where they differ from the plan's; a
    // cleared one counts as left.
    int edited = 0, cleared = 0;
    // The expected counts are weighted by each row's findings, because the report counts symbols,
    // not glyphs.
    for (const Json &j : lines) {
        const std::u32string letter = p.truth.at(j.at("code").get<std::string>());
        // A row counts as the person's own only if its typed text is non-empty, its letter is not
        // the space, and the text differs from the plan's text for that row.
        if (letter != U" " && !typed(letter).empty() && cli::utf32(j.at("text").get<std::string>()) != typed(letter))
            edited += static_cast<int>(j.at("findings").get<double>());
        if (letter == U"s")
            cleared += static_cast<int>(j.at("findings").get<double>());
    }

    const CliRun run = run_cli({"repair", "--json", "--map", "mapa.jsonl", "prosa.pdf"}, {p.dir.path(), {}});
    // Exit 1 because the cleared "s" leaves findings unrepaired.
    EXPECT_EQ(run.exit_code, 1) << run.err;  // the cleared letter is left
    ASSERT_EQ(run.out_lines().size(), 1u) << run.out << run.err;
    const Json r = parse_json(run.out_lines()[0]);
    // The user's count is the last key of `by_source` and equals the symbols whose typed text
    // replaced the plan's.
    EXPECT_EQ(keys_of(r.at("by_source")).back(), "user");
    EXPECT_EQ(r.at("by_source").at("user").get<double>(), edited);
    EXPECT_EQ(r.at("left").get<double>(), cleared);

    std::u32string expected;
    // Spaces are left out of the expected letters. "a" reads "A", and the cleared "s" keeps the
    // replacement character U+FFFD.
    for (char32_t c : std::u32string(U"Dos palabras cortas"))
        if (c != U' ')
            expected.push_back(c == U'a' ? U'A' : c == U's' ? U'\uFFFD' : c);
    const std::string copy = p.dir.file("prosa_fixed.pdf");
    std::string error;
    EXPECT_EQ(reader::page_letters(copy, 1, error), expected) << error;
    // An empty list means no page of the copy draws differently from the input; only the text
    // layer changed.
    EXPECT_EQ(reader::pages_drawn_otherwise(p.path, copy, 1, error), std::vector<int>{}) << error;

    // The text line counts them too.
    const CliRun text = run_cli({"repair", "--map=mapa.jsonl", "prosa.pdf"}, {p.dir.path(), {}});
    // The text report states the same number as "de ellos a mano".
    EXPECT_NE(text.out.find(", " + std::to_string(edited) + " de ellos a mano, "), std::string::npos) << text.out;
}

// The codes whose reading is MuPDF's guess: rows of their own on request,
// whose texts the map gives the copy.
TEST(CliRepairMap, GuessedCodesAreListedOnRequestAndTheMapTypesThem)
{
    const Prose p(true);
    const std::vector<Json> plain = p.glyphs();
    // `--guessed` adds rows for codes with no findings whose reading is MuPDF's guess; `--images`
    // also draws them, so their pictures can be checked.
    const std::vector<Json> all = p.glyphs({"--guessed", "--images", "glifos"});
    // Only the four glyphs whose codes fall on C0 controls have findings; the remaining codes read
    // as ASCII.
    ASSERT_EQ(plain.size(), 4u);  // D, o, s and the word gap
    // With `--guessed` there is one row per distinct code of the page.
    ASSERT_EQ(all.size(), p.truth.size());
    std::vector<std::string> guessed_keys = kGlyphKeys;
    guessed_keys.push_back("guessed");
    int corrected = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Json &j = all[i];
        SCOPED_TRACE(j.at("code").get<std::string>());
        // Rows with findings come first, in the same order as without `--guessed`, and they do not
        // get the `guessed` key.
        if (i < plain.size()) {
            EXPECT_EQ(keys_of(j), kGlyphKeys);
            EXPECT_EQ(j.at("code").get<std::string>(), plain[i].at("code").get<std::string>());
            continue;
        }
        EXPECT_EQ(keys_of(j), guessed_keys);
        EXPECT_EQ(cli::json_line(j.at("findings")), "0");
        EXPECT_TRUE(j.at("guessed").get<bool>());
        EXPECT_TRUE(j.at("prints").get<bool>());
        EXPECT_EQ(j.at("text").get<std::string>(), "");
        // A guessed row has no findings and no text, but it prints, so its picture must hold ink.
        EXPECT_LT(decode_png(p.dir.file("glifos/" + cli::json_line(j.at("font")) + "-" + j.at("code").get<std::string>() + ".png")).darkest(), 64);
        for (char32_t c : std::u32string(U"Dos palabras cortas"))
            corrected += std::u32string(1, c) == p.truth.at(j.at("code").get<std::string>());
    }
    // What MuPDF reads, a blank by its code.
    const std::string f = cli::json_line(all.front().at("font"));
    const std::string text = run_cli({"glyphs", "--guessed", "prosa.pdf"}, {p.dir.path(), {}}).out;
    // A guessed code's text line shows MuPDF's reading in «», says it has no symbols, and says it
    // has no text because there is no reliable source.
    EXPECT_NE(text.find("prosa.pdf: fuente " + f + ", código 0021: sin símbolos, se lee «!» como MuPDF adivina, "
                        "en 1 página(s), sin texto (sin fuente fiable)\n"),
              std::string::npos)
        << text;
    // A blank reading is written as its code point, U+0020, instead of between «».
    EXPECT_NE(text.find("código 0020: sin símbolos, se lee U+0020 como MuPDF adivina"), std::string::npos) << text;

    // Every row, plain and guessed, is mapped to its true letter.
    write_file(p.dir.file("mapa.jsonl"), p.map(all, [](const std::u32string &letter) { return letter; }));
    const CliRun run = run_cli({"repair", "--json", "--map", "mapa.jsonl", "prosa.pdf"}, {p.dir.path(), {}});
    // Exit 0 because every finding is repaired.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    ASSERT_EQ(run.out_lines().size(), 1u) << run.out << run.err;
    const Json r = parse_json(run.out_lines()[0]);
    // Every guessed code's occurrence is counted once as corrected beyond the findings, and the
    // same count as corrected by the user.
    EXPECT_EQ(r.at("corrected_beyond_findings").get<double>(), corrected);
    EXPECT_EQ(r.at("corrected_by_user").get<double>(), corrected);
    const std::string copy = p.dir.file("prosa_fixed.pdf");
    std::string error;
    EXPECT_EQ(reader::page_letters(copy, 1, error), U"Dospalabrascortas") << error;
    EXPECT_EQ(reader::pages_drawn_otherwise(p.path, copy, 1, error), std::vector<int>{}) << error;

    // Such a code takes one character, on the map's line.
    fs::remove(copy);
    write_file(p.dir.file("mapa.jsonl"), p.map(all, [](const std::u32string &letter) {
        // "ll" is two characters for a code without findings, which the map rejects.
        return letter == U"l" ? U"ll" : letter;
    }));
    const CliRun two = run_cli({"repair", "--map", "mapa.jsonl", "prosa.pdf"}, {p.dir.path(), {}});
    EXPECT_EQ(two.exit_code, 2);
    EXPECT_NE(two.err.find("no tiene símbolos corruptos y su texto debe ser un solo carácter"), std::string::npos)
        << two.err;
    EXPECT_FALSE(fs::exists(copy));
}

TEST(CliRepairMap, LinesLeftAsTheCommandWroteThemChangeNothing)
{
    Prose p;
    const std::vector<Json> lines = p.glyphs();
    std::string map;
    // The map is the command's own output, unchanged, so every text equals the plan's.
    for (const std::string &line : run_cli({"glyphs", "--json", "prosa.pdf"}, {p.dir.path(), {}}).out_lines())
        map += line + "\n";
    write_file(p.dir.file("mapa.jsonl"), map);
    const CliRun plain = run_cli({"repair", "--json", "prosa.pdf"}, {p.dir.path(), {}});
    // Read before the mapped run, which writes to the same copy path.
    const std::string plain_copy = read_file(p.dir.file("prosa_fixed.pdf"));
    const CliRun mapped = run_cli({"repair", "--json", "--map", "mapa.jsonl", "prosa.pdf"}, {p.dir.path(), {}});
    EXPECT_EQ(mapped.exit_code, plain.exit_code) << mapped.err;
    EXPECT_EQ(mapped.out, plain.out);
    // Lines left as written must give the same report and a byte-identical copy.
    EXPECT_EQ(read_file(p.dir.file("prosa_fixed.pdf")), plain_copy);
}

// Each bad map: exit 2, a message that names the map's line, and no copy.
TEST(CliRepairMap, ABadMapNamesItsLineAndWritesNoCopy)
{
    TempDir dir;
    write_bullet_and_notdef(dir.file("lista.pdf"));
    write_symbol_bullet(dir.file("punto.pdf"));
    const std::string f = std::to_string(font_object(dir.file("lista.pdf")));
    const std::string good = "{\"font\":" + f + ",\"code\":\"00B7\",\"text\":\"o\"}\n";
    struct Case {
        const char *name;
        std::string map;
        std::string says;  // a part of the message
        std::vector<std::string> paths = {"lista.pdf"};
    };
    const Case cases[] = {
        {"JSON that does not parse", good + "{\"font\":" + f + ",\"code\":\"00B7\" \"text\":\"o\"}\n",
         "línea 2: JSON no válido en el carácter"},
        {"a cut line", "\n" + good.substr(0, 20) + "\n", "línea 2: JSON no válido"},
        {"bytes that are not UTF-8", "{\"font\":" + f + ",\"code\":\"00B7\",\"text\":\"\xC3(\"}\n",
         "línea 1: JSON no válido en el carácter " + std::to_string(32 + f.size()) + ": el texto no es UTF-8 válido"},
        {"a key twice", "{\"font\":" + f + ",\"font\":" + f + ",\"code\":\"00B7\",\"text\":\"o\"}\n",
         "línea 1: JSON no válido en el carácter"},
        {"no object", "[1,2]\n", "línea 1: no es un objeto JSON"},
        {"no font", "{\"code\":\"00B7\",\"text\":\"o\"}\n", "línea 1: falta «font»"},
        {"a font as text", "{\"font\":\"" + f + "\",\"code\":\"00B7\",\"text\":\"o\"}\n", "línea 1: «font» debe ser"},
        {"a font with a fraction", "{\"font\":" + f + ".5,\"code\":\"00B7\",\"text\":\"o\"}\n",
         "línea 1: «font» debe ser"},
        {"a code as a number", "{\"font\":" + f + ",\"code\":183,\"text\":\"o\"}\n", "línea 1: «code» debe ser"},
        {"a code that is no hexadecimal", "{\"font\":" + f + ",\"code\":\"00G7\",\"text\":\"o\"}\n",
         "línea 1: «code» debe ser"},
        {"no text", "{\"font\":" + f + ",\"code\":\"00B7\"}\n", "línea 1: falta «text»"},
        {"a text that is null", "{\"font\":" + f + ",\"code\":\"00B7\",\"text\":null}\n", "línea 1: «text» debe ser"},
        {"a replacement character", good + "{\"font\":" + f + ",\"code\":\"0082\",\"text\":\"x\\uFFFD\"}\n",
         "línea 2: el texto tiene un carácter corrupto, U+FFFD"},
        {"a lone replacement character", "{\"font\":" + f + ",\"code\":\"00B7\",\"text\":\"\\uFFFD\"}\n",
         "línea 1: el texto tiene un carácter corrupto, U+FFFD"},
        {"a private-use character", "{\"font\":" + f + ",\"code\":\"00B7\",\"text\":\"\xEE\x80\x80\"}\n",
         "línea 1: el texto tiene un carácter corrupto, U+E000"},
        {"a control", "{\"font\":" + f + ",\"code\":\"00B7\",\"text\":\"\\u0007\"}\n",
         "línea 1: el texto tiene un carácter corrupto, U+0007"},
        {"a tab", "{\"font\":" + f + ",\"code\":\"00B7\",\"text\":\"\\t\"}\n",
         "línea 1: el texto tiene un tabulador, un salto de línea u otro control, que no se imprime"},
        {"nine letters", "{\"font\":" + f + ",\"code\":\"00B7\",\"text\":\"abcdefghi\"}\n",
         "línea 1: el texto tiene 9 caracteres; un glifo puede tener 8 como mucho"},
        {"a font the document lacks", good + "\n{\"font\":99999,\"code\":\"00B7\",\"text\":\"o\"}\n",
         "línea 3: el documento no tiene símbolos corruptos en el glifo de fuente 99999, código 00B7"},
        {"a code without findings", "{\"font\":" + f + ",\"code\":\"0041\",\"text\":\"A\"}\n",
         "línea 1: el documento no tiene símbolos corruptos en el glifo de fuente " + f + ", código 0041"},
        {"a glyph twice", good + good, "línea 2: el glifo de fuente " + f + ", código 00B7 ya está en la línea 1"},
        {"a file that is not among the paths",
         "{\"file\":\"otro.pdf\",\"font\":" + f + ",\"code\":\"00B7\",\"text\":\"o\"}\n",
         "línea 1: es de otro.pdf, que no está entre las RUTAS"},
        {"no file among several paths", good, "línea 1: no dice de qué archivo es («file»), y hay 2",
         {"lista.pdf", "punto.pdf"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.file("mapa.jsonl"), c.map);
        // Every case is run with and without --json, and both modes must fail the same way.
        for (const bool json : {false, true}) {
            std::vector<std::string> args = {"repair", "--map", "mapa.jsonl"};
            if (json)
                args.push_back("--json");
            args.insert(args.end(), c.paths.begin(), c.paths.end());
            const CliRun run = run_cli(args, {dir.path(), {}});
            EXPECT_EQ(run.exit_code, 2) << run.out << run.err;
            // With --json the message may come as a line on stdout; otherwise it is on stderr.
            const std::string &said = json && !run.out.empty() ? run.out : run.err;
            EXPECT_NE(said.find("mapa.jsonl, " + c.says), std::string::npos) << said;
            if (json && !run.out.empty()) {
                // The JSON error text must begin with the map's name and its line.
                EXPECT_EQ(parse_json(run.out_lines().at(0)).at("error").get<std::string>().find("el mapa mapa.jsonl, línea"), 0u);
            }
            // A bad map stops the run before any copy is written, for either path.
            EXPECT_FALSE(fs::exists(dir.file("lista_fixed.pdf")));
            EXPECT_FALSE(fs::exists(dir.file("punto_fixed.pdf")));
        }
    }

    const CliRun missing = run_cli({"repair", "--map", "no-hay.jsonl", "lista.pdf"}, {dir.path(), {}});
    EXPECT_EQ(missing.exit_code, 2);
    // A map that cannot be read is reported by the CLI's own prefix plus the reason, also with
    // exit 2.
    EXPECT_NE(missing.err.find("orvessa-cli: no se puede leer el mapa no-hay.jsonl: "), std::string::npos)
        << missing.err;
    EXPECT_FALSE(fs::exists(dir.file("lista_fixed.pdf")));
}

// Which of several paths a map's line is for.
TEST(CliRepairMap, EachLineGoesToTheFileItNames)
{
    TempDir dir;
    fs::create_directories(dir.file("a"));
    write_bullet_and_notdef(dir.file("a/lista.pdf"));
    write_symbol_bullet(dir.file("punto.pdf"));
    // One font number `f` is used for both files, so the two fixtures must share the font object
    // number.
    const std::string f = std::to_string(font_object(dir.file("punto.pdf")));
    // The same file by another path, and a file known by its name alone.
    write_file(dir.file("mapa.jsonl"),
               "{\"file\":\"./a/../a/lista.pdf\",\"font\":" + f + ",\"code\":\"00B7\",\"text\":\"o\"}\n"
               "{\"file\":\"/otro/sitio/punto.pdf\",\"font\":" + f + ",\"code\":\"00B7\",\"text\":\"+\"}\n");
    // The first line's `./a/../a/lista.pdf` names the same file as `a/lista.pdf`. The second
    // line's folder does not exist here, so it can only match `punto.pdf` by file name.
    const CliRun run = run_cli({"repair", "--json", "--map", "mapa.jsonl", "a/lista.pdf", "punto.pdf"}, {dir.path(), {}});
    // Exit 1 because the map fixes only 00B7; lista's glyph that prints nothing stays left.
    EXPECT_EQ(run.exit_code, 1) << run.err;  // lista's glyph without ink is left
    std::string error;
    const auto lista = reader::chars_with_mupdf(dir.file("a/lista_fixed.pdf"), error);
    const auto punto = reader::chars_with_mupdf(dir.file("punto_fixed.pdf"), error);
    ASSERT_TRUE(lista && punto) << error;
    // The first character MuPDF reads on each copy's first page shows which line reached which
    // file.
    EXPECT_EQ(lista->at(0).at(0).cp, 'o');
    EXPECT_EQ(punto->at(0).at(0).cp, '+');
}

} // namespace
} // namespace orvessa::testing
