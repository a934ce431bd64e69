/*
 * Builds the HTML report as one string from the gathered results. results_page walks the files
 * once to total findings, failures and repairs, fill the findings buckets and code kinds, and
 * group affected files by font name and by producer; ranked and group_table then list the largest
 * groups. file_rows picks which affected files get a row in the last table. Listed records that
 * choice, so each file link elsewhere either points to a row on the page or stays plain text. The
 * style sheet is inlined, so the page needs no other file.
 */
#include "results_page.h"

#include "html.h"

#include "orvessa/version.h"

#include <algorithm>
#include <array>

namespace orvessa::cli {

namespace {

using html::escape;
using html::number;

// Light by default, dark where the reader's system asks for it.
constexpr const char *kStyle = R"(
:root{color-scheme:light dark;--bg:#f6f7f9;--card:#fff;--fg:#1d2430;--muted:#5b6678;--line:#d9dee6;
--accent:#2f6fdf;--fffd:#c2410c;--pua:#7c3aed;--ctl:#0f766e;--fail:#b91c1c}
@media (prefers-color-scheme:dark){:root{--bg:#14171c;--card:#1e232b;--fg:#e6e9ee;--muted:#9aa4b2;
--line:#323a46;--accent:#6ea0ff;--fffd:#fb923c;--pua:#a78bfa;--ctl:#2dd4bf;--fail:#f87171}}
*{box-sizing:border-box}
body{margin:0;padding:24px 32px;background:var(--bg);color:var(--fg);
font:15px/1.45 system-ui,"DejaVu Sans",sans-serif}
h1{font-size:24px;margin:0 0 4px}h2{font-size:18px;margin:0 0 12px}
.muted{color:var(--muted)}
.cards{display:flex;flex-wrap:wrap;gap:12px;margin:20px 0}
.card{background:var(--card);border:1px solid var(--line);border-radius:10px;padding:12px 18px;min-width:150px}
.card b{display:block;font-size:26px}.card.fail b{color:var(--fail)}
section{background:var(--card);border:1px solid var(--line);border-radius:10px;padding:16px 20px;margin:16px 0;
overflow-x:auto}
.row{display:flex;flex-wrap:wrap;gap:16px}.row section{flex:1 1 420px;margin:0}
table{border-collapse:collapse;width:100%}
th,td{text-align:left;padding:4px 10px 4px 0;border-bottom:1px solid var(--line);vertical-align:top}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}
a{color:var(--accent)}tr:target{background:color-mix(in srgb,var(--accent) 18%,transparent)}
.chart{width:100%;height:auto;display:block}.chart .axis{stroke:var(--line)}.chart text{fill:var(--fg);font-size:12px;text-anchor:middle}
.chart .value{fill:var(--muted)}
.bar{fill:var(--accent)}.fffd{fill:var(--fffd)}.pua{fill:var(--pua)}.ctl{fill:var(--ctl)}
.key i{white-space:nowrap;font-style:normal;margin-right:14px}
.key span{display:inline-block;width:10px;height:10px;border-radius:2px;margin-right:4px}
.path{word-break:break-all}
)";

// Groups past kTopRows are summed in one "y N más" row, and a group's files past kLinksPerRow in a
// "y N más" after its links.
constexpr std::size_t kTopRows = 12;     // fonts and producers shown
constexpr std::size_t kLinksPerRow = 5;  // files linked from one of them
// Files listed, failed and with symbols: a browser takes seconds for each
// ten thousand rows, and an archive has hundreds of thousands.
constexpr std::size_t kFileRows = 2000;

// Anchors count from 1 like the # column: file 0 gets the id "f1".
std::string anchor(std::size_t i)
{
    return "f" + std::to_string(i + 1);
}

// The files and which of them have a row to link to.
struct Listed {
    const std::vector<FileResults> &files;
    std::vector<bool> row;
};

std::string file_link(const Listed &listed, std::size_t i)
{
    // A file whose row was cut by kFileRows stays plain text, so no link points to an id missing
    // from the page.
    if (!listed.row[i])
        return "<span class=\"path\">" + escape(listed.files[i].file) + "</span>";
    return "<a class=\"path\" href=\"#" + anchor(i) + "\">" + escape(listed.files[i].file) + "</a>";
}

// The affected files with the most symbols first, failed ones last, as
// many as the page lists.
std::vector<std::size_t> file_rows(const std::vector<FileResults> &files)
{
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].affected())
            rows.push_back(i);
    // The stable sort uses findings alone, so ties keep their results order. Files affected only
    // by failing have 0 findings and fall to the end, while a failed file with findings sorts
    // among the rest.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](std::size_t a, std::size_t b) { return files[a].findings() > files[b].findings(); });
    // Cutting to kFileRows drops the files with the fewest findings first.
    if (rows.size() > kFileRows)
        rows.resize(kFileRows);
    return rows;
}

std::string more(std::size_t left, int columns)
{
    // One row spanning the table's columns, giving how many rows were left out.
    return "<tr><td colspan=\"" + std::to_string(columns) + "\" class=\"muted\">y " +
           number(static_cast<long long>(left)) + " más</td></tr>";
}

std::string card(const std::string &label, long long n, const char *css = "")
{
    // css joins the card's class list; "fail" colours the number with --fail.
    return std::string("<div class=\"card ") + css + "\"><b>" + number(n) + "</b>" + escape(label) + "</div>";
}

// A group of affected files (a font, a producer) and what they hold.
struct Group {
    std::string name;
    long long findings = 0;
    std::vector<std::size_t> files;
};

std::vector<Group> ranked(std::map<std::string, Group> groups)
{
    std::vector<Group> out;
    for (auto &[name, g] : groups)
        out.push_back(std::move(g));
    // The map supplies name order, and the stable sort keeps it for ties: most files first, then
    // most findings, so 3 files with 20 findings come before 3 files with 10.
    std::stable_sort(out.begin(), out.end(), [](const Group &a, const Group &b) {
        return a.files.size() != b.files.size() ? a.files.size() > b.files.size() : a.findings > b.findings;
    });
    return out;
}

std::string group_table(const std::vector<Group> &groups, const Listed &files, const char *what)
{
    std::string out = std::string("<table><tr><th>") + what +
                      "</th><th class=\"n\">Archivos</th><th class=\"n\">Símbolos</th><th>Archivos</th></tr>";
    for (std::size_t k = 0; k < groups.size() && k < kTopRows; ++k) {
        const Group &g = groups[k];
        std::string links;
        // A group with 8 files shows five links followed by "y 3 más".
        for (std::size_t j = 0; j < g.files.size() && j < kLinksPerRow; ++j)
            links += (j ? ", " : "") + file_link(files, g.files[j]);
        if (g.files.size() > kLinksPerRow)
            links += " y " + number(static_cast<long long>(g.files.size() - kLinksPerRow)) + " más";
        out += "<tr><td>" + escape(g.name) + "</td><td class=\"n\">" +
               number(static_cast<long long>(g.files.size())) + "</td><td class=\"n\">" + number(g.findings) +
               "</td><td>" + links + "</td></tr>";
    }
    if (groups.size() > kTopRows)
        out += more(groups.size() - kTopRows, 4);
    return out + "</table>";
}

std::string optional_number(const std::optional<long long> &n)
{
    // An absent value leaves the cell empty rather than showing 0.
    return n ? number(*n) : "";
}

std::string where(const LineRef &ref)
{
    // The results file, escaped for HTML, and the line, as name:line.
    return escape(ref.results) + ":" + std::to_string(ref.line);
}

} // namespace

std::string results_page(const Results &results, const PageSource &source)
{
    const std::vector<FileResults> &files = results.files();
    // Totals over all files; the booleans below add as 0 or 1.
    long long with_findings = 0, findings = 0, failed = 0, repaired = 0, left = 0, affected = 0;
    std::array<long long, kCodeKinds> kinds{};
    bool any_scan = false, any_glyphs = false;
    // Files by findings: none, 1, 2-9, 10-99, 100-999, 1000 or more.
    std::array<long long, 6> buckets{};
    std::map<std::string, Group> fonts, producers;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileResults &f = files[i];
        const long long n = f.findings();
        with_findings += n > 0;
        findings += n;
        failed += f.failed();
        affected += f.affected();
        repaired += f.repaired.value_or(0);
        left += f.left.value_or(0);
        // Failed files stay out of the buckets: n = 37 goes to bucket 3 (10–99), and n = 1 to
        // bucket 1.
        if (!f.failed())
            ++buckets[n == 0 ? 0 : n < 2 ? 1 : n < 10 ? 2 : n < 100 ? 3 : n < 1000 ? 4 : 5];
        if (f.scan) {
            any_scan = true;
            // Kinds are summed in CodeKind order (replacement, private use, control), the order
            // the chart below reads them in.
            for (int k = 0; k < kCodeKinds; ++k)
                kinds[k] += f.scan->kinds[k];
        }
        // Glyph findings are keyed by font object and code. Summing them by name merges objects
        // that share a name, so a file is listed once per font name, and nameless fonts share
        // "(sin nombre)".
        std::map<std::string, long long> by_font;
        for (const auto &[key, g] : f.glyphs)
            by_font[g.font_name.empty() ? "(sin nombre)" : g.font_name] += g.findings;
        for (const auto &[name, count] : by_font) {
            // Any glyph entry, even one with zero findings, shows that glyphs lines were read, so
            // the fonts section shows its table rather than the note; fonts without findings get
            // no group.
            any_glyphs = true;
            if (count == 0)
                continue;
            Group &g = fonts[name];
            g.name = name;
            g.findings += count;
            g.files.push_back(i);
        }
        if (f.affected()) {
            // Producers are looked up by the file's path, for affected files only: a missing entry
            // means the PDF could not be read, an empty one that it has no producer.
            const auto p = source.producers.find(f.file);
            const std::string name = p == source.producers.end() ? "(no se pudo leer el PDF)"
                                     : p->second.empty()         ? "(sin productor)"
                                                                 : p->second;
            Group &g = producers[name];
            g.name = name;
            g.findings += n;
            g.files.push_back(i);
        }
    }

    const std::vector<std::size_t> rows = file_rows(files);
    // Rows are marked before any link is written, so every link can tell whether its row exists.
    Listed listed{files, std::vector<bool>(files.size())};
    for (const std::size_t i : rows)
        listed.row[i] = true;

    std::string names;
    for (const std::string &r : source.results)
        names += (names.empty() ? "" : ", ") + escape(r);
    std::string out = "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                      "<title>Informe de Orvessa</title><style>";
    out += kStyle;
    // ORVESSA_VERSION joins the following literal at compile time, so it has to be a string
    // literal.
    out += "</style></head><body><h1>Informe de Orvessa</h1><p class=\"muted\">De " + names + ", por orvessa-cli " +
           ORVESSA_VERSION "</p>";

    out += "<div class=\"cards\">" + card("archivos", static_cast<long long>(files.size())) +
           card("con símbolos", with_findings) + card("símbolos", findings) +
           card("fallidos", failed, failed ? "fail" : "") + card("reparados", repaired) + card("sin reparar", left) +
           "</div>";

    out += "<div class=\"row\"><section><h2>Símbolos por archivo</h2>";
    static const char *const kBuckets[] = {"0", "1", "2–9", "10–99", "100–999", "1000 o más"};
    std::vector<html::Bar> bars;
    for (std::size_t b = 0; b < buckets.size(); ++b)
        bars.push_back({kBuckets[b], buckets[b], "bar"});
    out += html::bar_chart("Archivos según sus símbolos", bars) +
           "<p class=\"muted\">Archivos según cuántos símbolos corruptos tienen; los fallidos no cuentan.</p>"
           "</section><section><h2>Tipos de código</h2>";
    // Without scan lines no symbol's code is known, so a note takes the place of the chart.
    if (any_scan) {
        out += html::bar_chart("Símbolos por tipo de código", {{"U+FFFD…", kinds[0], "fffd"},
                                                                 {"Uso privado", kinds[1], "pua"},
                                                                 {"Control", kinds[2], "ctl"}}) +
               "<p class=\"key muted\"><i><span style=\"background:var(--fffd)\"></span>U+FFFD, U+FFFE y U+FFFF</i>"
               "<i><span style=\"background:var(--pua)\"></span>U+E000–U+F8FF</i>"
               "<i><span style=\"background:var(--ctl)\"></span>controles</i></p>";
    } else {
        out += "<p class=\"muted\">Ninguna línea de scan: solo ellas dicen el código de cada símbolo.</p>";
    }
    out += "</section></div>";

    out += "<section><h2>Fuentes más afectadas</h2>";
    if (any_glyphs)
        out += group_table(ranked(fonts), listed, "Fuente");
    else
        out += "<p class=\"muted\">Las fuentes salen de las líneas de <code>glyphs --json</code>, y no hay "
               "ninguna.</p>";
    out += "</section><section><h2>Productores más afectados</h2>";
    // Every affected file joins a producer group, so this is empty only when no file has findings
    // or failed.
    if (producers.empty())
        out += "<p class=\"muted\">Ningún archivo con símbolos ni fallido.</p>";
    else
        out += group_table(ranked(producers), listed, "Productor") +
               "<p class=\"muted\">El productor (<code>/Producer</code>) de cada archivo con símbolos o fallido, "
               "leído del PDF donde ninguna línea lo da.</p>";
    out += "</section>";

    out += "<section><h2>Archivos fallidos</h2>";
    if (failed == 0)
        out += "<p class=\"muted\">Ninguno.</p>";
    else {
        out += "<table><tr><th>Archivo</th><th>Motivo</th><th>Línea</th></tr>";
        std::size_t shown = 0;
        // Failed files are listed in results order and stop after kFileRows; a link reaches a row
        // only when file_rows kept one.
        for (std::size_t i = 0; i < files.size() && shown < kFileRows; ++i)
            if (files[i].failed()) {
                ++shown;
                out += "<tr><td>" + file_link(listed, i) + "</td><td>" + escape(*files[i].error) + "</td><td>" +
                       where(files[i].error_line) + "</td></tr>";
            }
        // failed counts every failed file, so the difference is how many were cut off.
        if (static_cast<std::size_t>(failed) > shown)
            out += more(static_cast<std::size_t>(failed) - shown, 3);
        out += "</table>";
    }
    out += "</section>";

    out += "<section><h2>Archivos con símbolos o fallidos</h2><table><tr><th class=\"n\">#</th><th>Archivo</th>"
           "<th class=\"n\">Páginas</th><th class=\"n\">Símbolos</th><th class=\"n\">Eliminados</th>"
           "<th class=\"n\">Reparados</th><th class=\"n\">Sin reparar</th><th>Línea</th></tr>";
    // Rows follow the order of file_rows; the # shown is i + 1, the same number as the anchor, so
    // it gives the file's place in the results rather than in this table.
    for (const std::size_t i : rows) {
        const FileResults &f = files[i];
        // Símbolos stays blank when last_answer is 0, for a file with only error lines; Línea
        // points to the error line of a failed file, else to its first line.
        out += "<tr id=\"" + anchor(i) + "\"><td class=\"n\">" + std::to_string(i + 1) + "</td><td class=\"path\">" +
               escape(f.file) + (f.failed() ? " <span style=\"color:var(--fail)\">(fallido)</span>" : "") +
               "</td><td class=\"n\">" + (f.scan ? number(f.scan->pages) : "") + "</td><td class=\"n\">" +
               (f.last_answer ? number(f.findings()) : "") + "</td><td class=\"n\">" + optional_number(f.removed) +
               "</td><td class=\"n\">" + optional_number(f.repaired) + "</td><td class=\"n\">" +
               optional_number(f.left) + "</td><td>" + where(f.failed() ? f.error_line : f.first) + "</td></tr>";
    }
    // affected counts every affected file, so the files past the kFileRows cut are summed in one
    // last row.
    if (static_cast<std::size_t>(affected) > rows.size())
        out += more(static_cast<std::size_t>(affected) - rows.size(), 8);
    return out + "</table><p class=\"muted\">Los que más símbolos tienen primero; # es su orden en los "
                 "resultados.</p></section></body></html>\n";
}

} // namespace orvessa::cli
