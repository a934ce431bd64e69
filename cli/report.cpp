/*
 * Builds the one line that scan, clean and repair each print per file, either as a JSON object
 * passed to json_line or as a short Spanish summary, plus an error line in either form. Counts
 * kept in maps are read through fixed arrays of every source and every reason. So the JSON form
 * always names each key, in a stable order and with 0 when absent, while the text form lists only
 * nonzero ones.
 */
#include "report.h"

#include "format.h"
#include "json.h"
#include "misread_report.h"

namespace orvessa::cli {

namespace {

// Writes each item through write and puts sep only between items, so an empty vector gives "" and
// {3, 7} with ", " gives "3, 7".
template <typename T, typename Fn>
std::string join(const std::vector<T> &items, const char *sep, Fn &&write)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += sep;
        out += write(items[i]);
    }
    return out;
}

// plan is indexed in step with findings, so when given it must hold at least as many planned
// findings as findings; without a plan the "prints" and "repair" keys are left out entirely.
Json findings_json(const Findings &findings, const RepairPlan *plan)
{
    Json out = Json::array();
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding &f = findings[i];
        const Box &b = f.bbox;
        Json o = {{"page", f.page}, {"code", code_label(f.codepoint)}, {"bbox", {b.x0, b.y0, b.x1, b.y1}}};
        if (plan) {
            const PlannedFinding &p = plan->findings[i];
            o["prints"] = p.use != GlyphUse::nothing;
            // An unrepairable finding still gets the "repair" key, set to JSON null, so every
            // finding of a planned scan has the same keys.
            o["repair"] = p.repairable() ? Json(utf8(p.text)) : Json();
        }
        out.push_back(std::move(o));
    }
    return out;
}

// Every source that can give a text, in the order the plan asks them.
constexpr RepairSource kSources[] = {RepairSource::glyph_name, RepairSource::font_cmap,
                                     RepairSource::symbol_table, RepairSource::blank_space,
                                     RepairSource::recognised, RepairSource::user};

// Every reason a finding stays in a cleaned copy.
constexpr RemainingReason kReasons[] = {RemainingReason::no_glyph, RemainingReason::not_reached,
                                        RemainingReason::would_change_page, RemainingReason::page_restored,
                                        RemainingReason::page_misread};

// The phrase that follows a count in the clean summary, e.g. "2 sin glifo"; the final return is
// reached only for a value outside the listed enumerators and yields an empty phrase.
std::string reason_text(RemainingReason reason)
{
    switch (reason) {
    case RemainingReason::no_glyph:
        return "sin glifo";
    case RemainingReason::not_reached:
        return "fuera del alcance del filtro";
    case RemainingReason::would_change_page:
        return "cambiarían el resto de su página";
    case RemainingReason::page_restored:
        return "en páginas sin cambios";
    case RemainingReason::page_misread:
        return "en páginas que MuPDF no lee bien";
    }
    return "";
}

// Why a font or page was left out: its copy failed the check.
constexpr const char *kLeftReason = "reads_otherwise";

// Unchanged fonts and unchanged /ActualText pages share one array and are told apart by their
// keys: font entries carry "font" and "object", page entries carry "actual_text_page" as a string;
// both carry the same reason.
Json fonts_left_json(const RepairReport &report)
{
    Json out = Json::array();
    for (const auto &[object, name] : report.fonts_left)
        out.push_back({{"font", name}, {"object", object}, {"reason", kLeftReason}});
    for (const int page : report.actual_text_pages_left)
        out.push_back({{"actual_text_page", std::to_string(page)}, {"reason", kLeftReason}});
    return out;
}

// A font without a name is shown by its object, e.g. entries (12, "") and (15, "Arial") in that
// order give "2 fuente(s) sin cambiar (objeto 12, Arial)". With nothing left, only the closing
// clause remains, so repair_line calls this only when a font or page was left.
std::string fonts_left_text(const RepairReport &report)
{
    std::string names;
    for (const auto &[object, name] : report.fonts_left)
        names += (names.empty() ? "" : ", ") + (name.empty() ? "objeto " + std::to_string(object) : name);
    std::string line;
    if (!report.fonts_left.empty())
        line = std::to_string(report.fonts_left.size()) + " fuente(s) sin cambiar (" + names + ")";
    if (!report.actual_text_pages_left.empty()) {
        std::string pages;
        for (const int p : report.actual_text_pages_left)
            pages += (pages.empty() ? "" : ", ") + std::to_string(p);
        // The pages clause gets a leading ", " only when a fonts clause came before it.
        line += (line.empty() ? "" : ", ") + std::string("/ActualText sin cambiar en la(s) página(s) ") + pages;
    }
    return line + ": la copia no se leería como el original";
}

} // namespace

// Singular only for exactly 1; every other n, 0 included, takes the plural wording.
std::string beyond_findings_text(int n)
{
    return n == 1 ? "1 carácter corregido más allá de los hallazgos"
                  : std::to_string(n) + " caracteres corregidos más allá de los hallazgos";
}

std::string scan_line(const std::string &file, const ScanResult &result, const RepairPlan *plan,
                      bool json, const Verification *verification)
{
    // Both forms rest on this summary; the text form gives no per-finding detail.
    const FindingsSummary s = summarize_findings(result.findings);
    if (json) {
        Json line = {{"file", file},
                     {"pages", result.pages},
                     {"count", s.count},
                     {"pages_affected", s.pages_affected},
                     {"top_code", s.top_code ? Json(*s.top_code) : Json()},
                     {"findings", findings_json(result.findings, plan)}};
        if (verification) {
            line["misread_fonts"] = misread_fonts_json(*verification);
            line["misread_characters"] = verification->misread_characters();
        }
        return json_line(line);
    }
    const std::string misread = verification ? misread_text(*verification) : "";
    // A file without findings gets its own wording, which skips the most frequent code and the
    // repairable count, but still ends with the misread suffix.
    if (s.count == 0)
        return file + ": sin símbolos corruptos (" + std::to_string(result.pages) + " página(s))" + misread;
    std::string line = file + ": " + std::to_string(s.count) + " símbolo(s) en " +
                       std::to_string(s.pages_affected) + " de " + std::to_string(result.pages) +
                       " página(s), más frecuente " + s.top_code.value_or("");
    if (plan)
        line += ", " + std::to_string(plan->repairable()) + " reparable(s)";
    return line + misread;
}

std::string clean_line(const std::string &file, const std::string &output,
                       const CleanReport &report, bool json)
{
    const auto number = [](int n) { return std::to_string(n); };
    // A reason missing from remaining_reasons counts as 0, so the JSON object still holds every
    // reason of kReasons.
    const auto count = [&](RemainingReason r) {
        const auto it = report.remaining_reasons.find(r);
        return it == report.remaining_reasons.end() ? 0 : it->second;
    };
    if (json) {
        Json reasons = Json::object();
        for (const RemainingReason r : kReasons)
            reasons[remaining_key(r)] = count(r);
        return json_line({{"file", file},
                          {"output", output},
                          {"removed", report.removed},
                          {"remaining", report.remaining},
                          {"remaining_reasons", reasons},
                          {"pages_restored", report.pages_restored}});
    }
    std::string line = file + ": " + number(report.removed) + " símbolo(s) eliminado(s)";
    if (report.remaining > 0) {
        line += ", " + number(report.remaining) + " restante(s)";
        std::string why;
        // Only reasons with a nonzero count appear, in kReasons order, e.g. 3 no_glyph and 1
        // page_restored give " (3 sin glifo, 1 en páginas sin cambios)".
        for (const RemainingReason r : kReasons)
            if (count(r) > 0)
                why += (why.empty() ? "" : ", ") + number(count(r)) + " " + reason_text(r);
        // If remaining is positive but no reason has a count, the parentheses are left out rather
        // than printed empty.
        if (!why.empty())
            line += " (" + why + ")";
    }
    if (!report.pages_restored.empty())
        line += ", página(s) sin cambios: " + join(report.pages_restored, ", ", number);
    return line + "  →  " + output;
}

std::string repair_line(const std::string &file, const std::string &output,
                        const RepairReport &report, bool json)
{
    const auto number = [](int n) { return std::to_string(n); };
    if (json) {
        Json by_source = Json::object();
        // Every source is written, with 0 for one the repair did not use, so JSON readers can rely
        // on each key.
        for (const RepairSource source : kSources) {
            const auto it = report.by_source.find(source);
            by_source[source_key(source)] = it == report.by_source.end() ? 0 : it->second;
        }
        return json_line({{"file", file},
                          {"output", output},
                          {"repaired", report.repaired},
                          {"left", report.left},
                          {"by_source", by_source},
                          {"fonts_changed", report.fonts_changed},
                          {"corrected_beyond_findings", report.corrected_beyond_findings},
                          {"corrected_by_user", report.corrected_by_user},
                          {"corrected_misread", report.corrected_misread},
                          {"unread_misread", report.unread_misread},
                          {"fonts_left", fonts_left_json(report)},
                          {"recognition_stopped", report.recognition_stopped},
                          {"reading_stopped", report.reading_stopped},
                          {"check_stopped", report.check_stopped}});
    }
    std::string line = file + ": " + number(report.repaired) + " símbolo(s) reparado(s)";
    if (report.fonts_changed > 0)
        line += " en " + number(report.fonts_changed) + " fuente(s)";
    // The hand-repaired share is shown only when the user source exists and is positive; the
    // if-initializer keeps the iterator local to this test.
    if (const auto user = report.by_source.find(RepairSource::user);
        user != report.by_source.end() && user->second > 0)
        line += ", " + number(user->second) + " de ellos a mano";
    if (report.left > 0)
        line += ", " + number(report.left) + " sin reparar";
    if (report.corrected_beyond_findings > 0)
        line += ", " + beyond_findings_text(report.corrected_beyond_findings);
    // Appended in parentheses right after whichever clause came before it.
    if (report.corrected_by_user > 0)
        line += " (" + number(report.corrected_by_user) + " a mano)";
    if (report.corrected_misread > 0)
        line += ", " + number(report.corrected_misread) + " carácter(es) que no decían lo que imprimen, corregidos";
    if (report.unread_misread > 0)
        line += ", " + number(report.unread_misread) + " que no decían lo que imprimen, sin leer";
    if (!report.fonts_left.empty() || !report.actual_text_pages_left.empty())
        line += ", " + fonts_left_text(report);
    // Each of the three timeouts adds its own clause, so one line can report more than one.
    if (report.reading_stopped)
        line += ", la lectura de las fuentes se detuvo por tiempo y ningún glifo cambia";
    if (report.recognition_stopped)
        line += ", el reconocimiento se detuvo por tiempo y los glifos sin leer siguen igual";
    if (report.check_stopped)
        line += ", la comprobación de la copia se detuvo por tiempo y la copia es igual al original";
    return line + "  →  " + output;
}

std::string error_line(const std::string &file, const std::string &message, bool json)
{
    if (json)
        return json_line({{"file", file}, {"error", message}});
    return file + ": Error: " + message;
}

} // namespace orvessa::cli
