/*
 * Turns recipes into truth documents. prose() and its helpers build paragraphs, recipes() gathers
 * the recipe lists, and build() gives each font a ToUnicode closure chosen from the options,
 * typesets the PDF and records its lines and readable count. The lookups rebuild and retypeset on
 * every call, and truth_text flattens lines into text.
 */
#include "truth_set.h"

#include "font_fixtures.h"
#include "truth_recipes.h"

#include <algorithm>
#include <stdexcept>

namespace orvessa::testing {

namespace truth {

// Starts with a span in the given font and copies each character into the last span, while each
// "{n}" opens a new span in font n. "a{1}b{0}c" gives spans 0 "a", 1 "b" and 0 "c". A marker at
// the very start leaves an empty first span, and a '{' with no '}' after it stays as text.
Paragraph prose(double size, int font, std::u32string_view marked, double space_before)
{
    Paragraph p;
    p.size = size;
    p.space_before = space_before;
    p.spans.push_back({font, {}});
    for (std::size_t i = 0; i < marked.size(); ++i) {
        const std::size_t close = marked[i] == U'{' ? marked.find(U'}', i) : std::u32string_view::npos;
        if (close == std::u32string_view::npos) {
            p.spans.back().text.push_back(marked[i]);
            continue;
        }
        int n = 0;
        // Reads the digits as a decimal number: "{12}" gives 1 × 10 + 2 = 12, and "{}" gives 0.
        for (std::size_t k = i + 1; k < close; ++k)
            n = n * 10 + static_cast<int>(marked[k] - U'0');
        p.spans.push_back({n, {}});
        i = close;
    }
    return p;
}

Paragraph with_ligatures(Paragraph p)
{
    p.ligatures = true;
    return p;
}

Paragraph on_new_page(Paragraph p)
{
    p.new_page = true;
    return p;
}

} // namespace truth

namespace {

// The order is Latin, then Cyrillic, Greek and Chinese, then right to left, then the other
// scripts, then the model scripts. truth_document takes the first recipe with a matching name, so
// names must not repeat across lists. The lying recipes are not included.
std::vector<truth::Recipe> recipes()
{
    std::vector<truth::Recipe> out = truth::latin_recipes();
    for (auto more : {truth::script_recipes(), truth::rtl_and_unread_recipes(), truth::more_script_recipes(),
                      truth::model_script_recipes()})
        out.insert(out.end(), more.begin(), more.end());
    return out;
}

// Unless honest is set, a font lies when it has a Lie or is a simple TrueType font with no
// ToUnicode.
bool lies(const truth::Font &f, const TruthOptions &options)
{
    return !options.honest && (f.lie != truth::Lie::none ||
                               (f.kind == FontKind::simple_truetype && f.maps == truth::Maps::nothing));
}

// A font with Maps::replacement or Maps::nothing still maps truly under every_font_maps or honest,
// as long as it does not lie.
bool maps_truly(const truth::Font &f, const TruthOptions &options)
{
    return !lies(f, options) && (options.every_font_maps || options.honest || f.maps == truth::Maps::truth);
}

DocumentFont document_font(const truth::Font &f, std::size_t index, const TruthOptions &options)
{
    DocumentFont d;
    d.file = f.file;
    d.kind = f.kind;
    d.type3.procs = f.procs;
    d.subset = true;
    // A subset's tag, then the font's own name, as writers name them.
    d.base_font = "TRUTH" + std::string(1, static_cast<char>('A' + index)) + "+" + OutlineFace(f.file).postscript_name();
    const truth::Maps maps = maps_truly(f, options) ? truth::Maps::truth : f.maps;
    const auto misread = options.misread;
    const truth::Lie lie = lies(f, options) ? f.lie : truth::Lie::none;
    // The closure captures its state by value, so it stays usable after build() returns.
    // Replacement wins over everything, then no map, then the lie; only a true map consults
    // misread, and only for glyph text equal to a key.
    d.to_unicode = [maps, misread, lie](const FontGlyph &g) -> std::optional<std::u32string> {
        if (maps == truth::Maps::replacement)
            return U"\uFFFD";
        if (maps == truth::Maps::nothing)
            return std::nullopt;
        if (lie != truth::Lie::none)
            return truth::lie_about(lie, g.text);
        const auto it = misread.find(g.text);
        return it == misread.end() ? g.text : it->second;
    };
    return d;
}

TruthDocument build(const truth::Recipe &recipe, const TruthOptions &options)
{
    TypesetDocument doc;
    for (std::size_t i = 0; i < recipe.fonts.size(); ++i)
        doc.fonts.push_back(document_font(recipe.fonts[i], i, options));
    doc.paragraphs = recipe.paragraphs;
    doc.lang = recipe.lang;
    const TypesetPdf pdf = typeset_pdf(doc);

    TruthDocument out{recipe.name + (options.honest ? "-honest" : ""), recipe.about, recipe.goal, pdf.bytes, {}, 0, {}};
    for (std::size_t i = 0; i < recipe.fonts.size(); ++i)
        if (lies(recipe.fonts[i], options))
            out.lying_fonts.push_back(doc.fonts[i].base_font);
    for (const SetLine &line : pdf.lines) {
        // Pages become 1-based, and the baseline is turned to y down by subtracting it from
        // kPageHeight.
        out.lines.push_back(TruthLine{line.page + 1, kPageHeight - line.y, line.size, line.rtl, line.text()});
        for (const SetGlyph &g : line.glyphs)
            if (maps_truly(recipe.fonts[static_cast<std::size_t>(g.font)], options) && !options.misread.contains(g.text))
                out.readable += static_cast<int>(g.text.size() - std::count(g.text.begin(), g.text.end(), U' '));
    }
    return out;
}

} // namespace

std::vector<std::string> truth_set_names()
{
    std::vector<std::string> out;
    for (const truth::Recipe &s : recipes())
        out.push_back(s.name);
    return out;
}

TruthDocument truth_document(const std::string &name, const TruthOptions &options)
{
    for (const truth::Recipe &s : recipes())
        if (s.name == name)
            return build(s, options);
    throw std::invalid_argument("no document \"" + name + "\" in the truth set");
}

std::vector<TruthDocument> truth_set(const TruthOptions &options, TruthSetPart part)
{
    std::vector<TruthDocument> out;
    for (const truth::Recipe &s : recipes())
        if (s.in_test || part == TruthSetPart::all)
            out.push_back(build(s, options));
    return out;
}

std::vector<std::string> lying_truth_set_names()
{
    std::vector<std::string> out;
    for (const truth::Recipe &s : truth::lying_recipes())
        out.push_back(s.name);
    return out;
}

// Uses the same options: with honest, every font maps truly and each name gets the suffix
// "-honest".
std::vector<TruthDocument> lying_truth_set(const TruthOptions &options)
{
    std::vector<TruthDocument> out;
    for (const truth::Recipe &s : truth::lying_recipes())
        out.push_back(build(s, options));
    return out;
}

std::string truth_text(const TruthDocument &document)
{
    std::string out;
    int page = 1;
    for (const TruthLine &line : document.lines) {
        // Adds one form feed for each page passed. A line on page 3 after lines on page 1 adds
        // two, so a page with no lines still gets its form feed.
        for (; page < line.page; ++page)
            out += "\f";
        out += utf8(line.text) + "\n";
    }
    return out;
}

} // namespace orvessa::testing
