/*
 * Turns a repair plan's reviewed glyphs and lying codes into report lines and picture files.
 * glyph_lines writes each ReviewGlyph as a Spanish text line or a JSON object, then, when given,
 * the misread rows sorted by font object and code, and in text mode a count of findings whose
 * glyph is in no font. save_glyph_images works out a crop and a whole-number zoom for every glyph
 * and lying code, then groups them by zoom so that each zoom takes a single render_areas call.
 * Each image is written as a PNG named by glyph_image_name, or as a white image of the area's size
 * when the render comes back empty. Every helper indexes plan.fonts by the glyph's font, so that
 * index must be a valid position in it.
 */
#include "glyphs.h"

#include "error.h"
#include "json.h"
#include "png.h"
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

namespace orvessa::cli {

namespace {

// Only a recognition carries numbers, written as agreeing of votes, e.g. "reconocido: 3 de 4
// votos"; the rest are fixed words.
std::string source_text(const ReviewGlyph &g)
{
    switch (g.source) {
    case RepairSource::glyph_name:
        return "nombre del glifo";
    case RepairSource::font_cmap:
        return "tabla de la fuente";
    case RepairSource::symbol_table:
        return "tabla de símbolos";
    case RepairSource::blank_space:
        return "espacio en blanco";
    case RepairSource::recognised:
        return "reconocido: " + std::to_string(g.agreeing) + " de " + std::to_string(g.votes) + " votos";
    case RepairSource::user:
        return "escrito a mano";
    case RepairSource::none:
        break;
    }
    // Reached for RepairSource::none, and for any value the switch does not list.
    return "sin fuente fiable";
}

// What MuPDF reads, in «»; a blank or a control (the tab a heading's N
// reads as) by its code instead, which a line can show.
std::string reading_text(char32_t c)
{
    // The C0 controls and the space, DEL through the C1 controls and the no-break space, and
    // U+2028/U+2029 would show as nothing or would break the line inside «», so they are given by
    // their code instead.
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x2028 || c == 0x2029)
        return code_label(static_cast<int>(c));
    return "«" + utf8(std::u32string(1, c)) + "»";
}

// Example: "a.pdf: fuente 12, código 0041 (F1): 3 símbolo(s) en 2 página(s), «A» (tabla de la
// fuente)". A guessed glyph has no findings, so it reports what MuPDF's guess reads instead of a
// count.
std::string text_line(const std::string &file, const RepairPlan &plan, const ReviewGlyph &g)
{
    const FontRepair &font = plan.fonts[static_cast<std::size_t>(g.font)];
    std::string line = file + ": " + glyph_label(font.object, g.code);
    if (!font.name.empty())
        line += " (" + font.name + ")";
    if (g.guessed)
        line += ": sin símbolos, se lee " + reading_text(guessed_code(plan, g).read) + " como MuPDF adivina, en " +
                std::to_string(g.pages) + " página(s), ";
    else
        line += ": " + std::to_string(g.findings) + " símbolo(s) en " + std::to_string(g.pages) + " página(s), ";
    // A glyph used for nothing prints no ink, so an empty text is plain "sin texto" rather than a
    // missing reliable source, and ", no se imprime" is appended.
    const bool prints = g.use != GlyphUse::nothing;
    if (!g.text.empty())
        line += "«" + utf8(g.text) + "» (" + source_text(g) + ")";
    else
        line += prints ? "sin texto (sin fuente fiable)" : "sin texto";
    if (!prints)
        line += ", no se imprime";
    return line;
}

// Json keeps keys in the order they are set, so every glyph line has the same key order; "guessed"
// is added only when true, so other glyphs' lines carry no such key.
std::string glyph_json_line(const std::string &file, const FontRepair &font, const ReviewGlyph &g)
{
    Json o = {{"file", file},
              {"font", font.object},
              {"font_name", font.name},
              {"code", glyph_code_text(g.code)},
              {"findings", g.findings},
              {"pages", g.pages},
              {"prints", g.use != GlyphUse::nothing},
              {"text", utf8(g.text)},
              {"source", source_key(g.source)},
              {"votes", g.votes},
              {"agreeing", g.agreeing}};
    if (g.guessed)
        o["guessed"] = true;
    return json_line(o);
}

// What a lying code prints, as the text line says it.
std::string printed_text(const MisreadRow &m)
{
    // A missing printed value counts as PrintedSource::none, so the dereferences in the other
    // cases run only when printed holds a value.
    const PrintedSource source = m.printed ? m.printed->source : PrintedSource::none;
    switch (source) {
    case PrintedSource::font_program:
        return "imprime «" + utf8(m.printed->printed) + "» (programa de la fuente)";
    case PrintedSource::recognised:
        return "imprime «" + utf8(m.printed->printed) + "» (reconocido)";
    case PrintedSource::blank:
        return "imprime un espacio (no imprime nada)";
    case PrintedSource::none:
        break;
    }
    return "no se sabe qué imprime: se escribirá sin leer";
}

// Where a lying code's text comes from, as "source" says it: a blank and a
// recognition as a repair's source says them.
std::string_view printed_source_key(const MisreadRow &m)
{
    // font_program has no RepairSource counterpart, so it gets its own key; the other cases reuse
    // source_key so that lying codes and repairs share one set of source words.
    switch (m.printed ? m.printed->source : PrintedSource::none) {
    case PrintedSource::font_program:
        return "font_program";
    case PrintedSource::recognised:
        return source_key(RepairSource::recognised);
    case PrintedSource::blank:
        return source_key(RepairSource::blank_space);
    case PrintedSource::none:
        break;
    }
    return source_key(RepairSource::none);
}

std::string misread_text_line(const std::string &file, const RepairPlan &plan, const MisreadRow &m)
{
    const FontRepair &font = plan.fonts[static_cast<std::size_t>(m.font)];
    std::string line = file + ": " + glyph_label(font.object, m.code);
    if (!font.name.empty())
        line += " (" + font.name + ")";
    // A single read character goes through reading_text, so a blank or a control shows as its
    // code; several are shown inside «» as they are.
    return line + ": no dice lo que imprime, se lee " +
           (m.reads.size() == 1 ? reading_text(m.reads[0]) : "«" + utf8(m.reads) + "»") + " hoy, en " +
           std::to_string(m.pages) + " página(s), " + printed_text(m);
}

// Uses glyph_json_line's keys in the same order, with findings, votes and agreeing fixed at 0 and
// prints true, then the misread keys at the end; a typed text reports the user as its source.
std::string misread_json_line(const std::string &file, const RepairPlan &plan, const MisreadRow &m)
{
    const FontRepair &font = plan.fonts[static_cast<std::size_t>(m.font)];
    return json_line(Json{{"file", file},
                          {"font", font.object},
                          {"font_name", font.name},
                          {"code", glyph_code_text(m.code)},
                          {"findings", 0},
                          {"pages", m.pages},
                          {"prints", true},
                          {"text", utf8(m.text)},
                          {"source", m.typed ? source_key(RepairSource::user) : printed_source_key(m)},
                          {"votes", 0},
                          {"agreeing", 0},
                          {"misread", true},
                          {"reads", utf8(m.reads)},
                          {"printed", m.printed ? utf8(m.printed->printed) : ""}});
}

// About this many pixels for the line a glyph stands on (its finding's
// box, from the font's ascent to its descent): a small letter of it some
// twenty pixels tall.
constexpr double kLinePixels = 64;
constexpr double kMaxZoom = 24;

// An area to render together with the zoom to render it at; save_glyph_images groups frames by
// that zoom.
struct Frame {
    PageArea area;
    double zoom = 1;
};

// zoom = ceil(64 / line), clamped to 1..24. A 10-point line gives ceil(6.4) = 7, a 2-point line
// gives 32 and is clamped to 24, and a 100-point line gives 1.
Frame frame_of(const GlyphCrop &crop)
{
    // Whole steps, so that the glyphs of a document take few zooms: each is
    // one drawing of the pages.
    return {crop.area, std::clamp(std::ceil(kLinePixels / crop.line), 1.0, kMaxZoom)};
}

// The page's background where an area falls outside the page.
PageImage blank(const PageArea &a, double zoom)
{
    // The size in pixels is the span from the floor of the area's start to the ceil of its end at
    // this zoom: x0 = 10.2, x1 = 20.5 at zoom 2 gives 41 − 20 = 21. It is at least 1, so the PNG
    // always has a size.
    PageImage im;
    im.width = std::max(1, static_cast<int>(std::ceil(a.x1 * zoom) - std::floor(a.x0 * zoom)));
    im.height = std::max(1, static_cast<int>(std::ceil(a.y1 * zoom) - std::floor(a.y0 * zoom)));
    im.zoom = zoom;
    // Three bytes per pixel, each 0xFF, give a white RGB image.
    im.rgb.assign(static_cast<std::size_t>(im.width) * im.height * 3, 0xFF);
    return im;
}

} // namespace

std::string glyph_code_text(unsigned code)
{
    char buf[16];
    // %04X pads to four digits but never cuts, so a longer code keeps all its digits; 16 bytes
    // hold more than a 32-bit code needs.
    std::snprintf(buf, sizeof buf, "%04X", code);
    return buf;
}

std::string glyph_image_name(int font_object, unsigned code)
{
    return std::to_string(font_object) + "-" + glyph_code_text(code) + ".png";
}

std::string glyph_label(int font_object, unsigned code)
{
    return "fuente " + std::to_string(font_object) + ", código " + glyph_code_text(code);
}

std::string glyph_lines(const std::string &file, const RepairPlan &plan, const std::vector<ReviewGlyph> &glyphs,
                        bool json, const std::vector<MisreadRow> *misread)
{
    std::string out;
    for (const ReviewGlyph &g : glyphs) {
        const FontRepair &font = plan.fonts[static_cast<std::size_t>(g.font)];
        // The separator goes only between lines, so the result has no trailing newline.
        out += (out.empty() ? "" : "\n") + (json ? glyph_json_line(file, font, g) : text_line(file, plan, g));
    }
    if (misread) {
        // Sorting pointers leaves the caller's vector in its order. The pair comparison orders by
        // font object number first, then by code.
        std::vector<const MisreadRow *> rows;
        for (const MisreadRow &m : *misread)
            rows.push_back(&m);
        const auto key = [&](const MisreadRow *m) {
            return std::pair(plan.fonts[static_cast<std::size_t>(m->font)].object, m->code);
        };
        std::sort(rows.begin(), rows.end(), [&](const MisreadRow *a, const MisreadRow *b) { return key(a) < key(b); });
        for (const MisreadRow *m : rows)
            out += (out.empty() ? "" : "\n") +
                   (json ? misread_json_line(file, plan, *m) : misread_text_line(file, plan, *m));
    }
    // JSON stops here, with no count of findings outside any font and no message for an empty
    // result, so a file with no glyphs gives an empty string.
    if (json)
        return out;
    // A finding with a negative font is one whose glyph is in none of the plan's fonts; it has no
    // glyph line of its own, so only this count mentions it.
    const auto unfound = std::count_if(plan.findings.begin(), plan.findings.end(),
                                       [](const PlannedFinding &p) { return p.font < 0; });
    if (unfound > 0)
        out += (out.empty() ? "" : "\n") + file + ": " + std::to_string(unfound) +
               " símbolo(s) cuyo glifo no está en ninguna fuente";
    // With misread rows requested, the message also says that no font misreports what it prints.
    if (out.empty())
        return file + ": ningún glifo con símbolos corruptos" +
               (misread ? std::string(" ni fuente que no diga lo que imprime") : std::string());
    return out;
}

void save_glyph_images(const std::string &file, const RepairPlan &plan, const std::vector<ReviewGlyph> &glyphs,
                       const std::string &dir, const Limits &limits, const std::vector<MisreadPicture> &misread)
{
    // With nothing to draw, no folder is created either.
    if (glyphs.empty() && misread.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        throw Error("no se puede crear la carpeta " + dir + ": " + ec.message());
    // Zooms come from frame_of as whole numbers, so equal zooms compare exactly equal as map keys;
    // the map renders them in ascending order.
    std::map<double, std::vector<std::size_t>> by_zoom;
    std::vector<Frame> frames;
    std::vector<std::string> names;
    // frames and names are filled in parallel, glyphs first and then lying codes, so index i of
    // each refers to the same picture.
    for (const ReviewGlyph &g : glyphs) {
        frames.push_back(frame_of(glyph_crop(plan, g)));
        names.push_back(glyph_image_name(plan.fonts[static_cast<std::size_t>(g.font)].object, g.code));
    }
    for (const MisreadPicture &m : misread) {
        frames.push_back(frame_of(glyph_crop(m.at)));
        names.push_back(glyph_image_name(m.font_object, m.code));
    }
    for (std::size_t i = 0; i < frames.size(); ++i)
        by_zoom[frames[i].zoom].push_back(i);
    for (const auto &[zoom, list] : by_zoom) {
        std::vector<PageArea> areas;
        for (std::size_t i : list)
            areas.push_back(frames[i].area);
        // images[k] is read for each k of list, so render_areas must return one image per area, in
        // the order the areas were given.
        const std::vector<PageImage> images = render_areas(file, areas, zoom, limits);
        for (std::size_t k = 0; k < list.size(); ++k) {
            const PageImage &im = images[k];
            // An image with no width or height stands for an area outside the page; it is replaced
            // by a white image the size of that area.
            save_png(im.width > 0 && im.height > 0 ? im : blank(areas[k], zoom),
                     (std::filesystem::path(dir) / names[list[k]]).string());
        }
    }
}

} // namespace orvessa::cli
