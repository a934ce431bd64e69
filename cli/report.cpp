#include "report.h"

#include "format.h"
#include "json.h"

namespace orvessa::cli {

namespace {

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

std::string findings_json(const Findings &findings, const RepairPlan *plan)
{
    std::string out = "[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding &f = findings[i];
        const Box &b = f.bbox;
        const std::string bbox = "[" + format_fixed(b.x0, 1) + "," + format_fixed(b.y0, 1) + "," +
                                 format_fixed(b.x1, 1) + "," + format_fixed(b.y1, 1) + "]";
        JsonObject o;
        o.number("page", f.page).string("code", code_label(f.codepoint)).raw("bbox", bbox);
        if (plan) {
            const PlannedFinding &p = plan->findings[i];
            o.boolean("prints", p.use != GlyphUse::nothing);
            if (p.repairable())
                o.string("repair", utf8(p.text));
            else
                o.null("repair");
        }
        out += (i ? "," : "") + o.str();
    }
    return out + "]";
}

// Every source that can give a text, in the order the plan asks them.
constexpr RepairSource kSources[] = {RepairSource::glyph_name, RepairSource::font_cmap,
                                     RepairSource::symbol_table, RepairSource::blank_space,
                                     RepairSource::recognised, RepairSource::user};

} // namespace

std::string beyond_findings_text(int n)
{
    return n == 1 ? "1 carácter corregido más allá de los hallazgos"
                  : std::to_string(n) + " caracteres corregidos más allá de los hallazgos";
}

std::string scan_line(const std::string &file, const ScanResult &result, const RepairPlan *plan,
                      bool json)
{
    const FindingsSummary s = summarize_findings(result.findings);
    if (json) {
        JsonObject o;
        o.string("file", file)
            .number("pages", result.pages)
            .number("count", s.count)
            .number("pages_affected", s.pages_affected);
        if (s.top_code)
            o.string("top_code", *s.top_code);
        else
            o.null("top_code");
        return o.raw("findings", findings_json(result.findings, plan)).str();
    }
    if (s.count == 0)
        return file + ": sin símbolos corruptos (" + std::to_string(result.pages) + " página(s))";
    std::string line = file + ": " + std::to_string(s.count) + " símbolo(s) en " +
                       std::to_string(s.pages_affected) + " de " + std::to_string(result.pages) +
                       " página(s), más frecuente " + s.top_code.value_or("");
    if (plan)
        line += ", " + std::to_string(plan->repairable()) + " reparable(s)";
    return line;
}

std::string clean_line(const std::string &file, const std::string &output,
                       const CleanReport &report, bool json)
{
    const auto number = [](int n) { return std::to_string(n); };
    if (json) {
        return JsonObject()
            .string("file", file)
            .string("output", output)
            .number("removed", report.removed)
            .number("remaining", report.remaining)
            .raw("pages_restored", "[" + join(report.pages_restored, ",", number) + "]")
            .str();
    }
    std::string line = file + ": " + number(report.removed) + " símbolo(s) eliminado(s)";
    if (report.remaining > 0)
        line += ", " + number(report.remaining) + " restante(s)";
    if (!report.pages_restored.empty())
        line += ", página(s) sin cambios: " + join(report.pages_restored, ", ", number);
    return line + "  →  " + output;
}

std::string repair_line(const std::string &file, const std::string &output,
                        const RepairReport &report, bool json)
{
    const auto number = [](int n) { return std::to_string(n); };
    if (json) {
        JsonObject by_source;
        for (const RepairSource source : kSources) {
            const auto it = report.by_source.find(source);
            by_source.number(source_key(source), it == report.by_source.end() ? 0 : it->second);
        }
        return JsonObject()
            .string("file", file)
            .string("output", output)
            .number("repaired", report.repaired)
            .number("left", report.left)
            .raw("by_source", by_source.str())
            .number("fonts_changed", report.fonts_changed)
            .number("corrected_beyond_findings", report.corrected_beyond_findings)
            .number("corrected_by_user", report.corrected_by_user)
            .str();
    }
    std::string line = file + ": " + number(report.repaired) + " símbolo(s) reparado(s)";
    if (report.fonts_changed > 0)
        line += " en " + number(report.fonts_changed) + " fuente(s)";
    if (const auto user = report.by_source.find(RepairSource::user);
        user != report.by_source.end() && user->second > 0)
        line += ", " + number(user->second) + " de ellos a mano";
    if (report.left > 0)
        line += ", " + number(report.left) + " sin reparar";
    if (report.corrected_beyond_findings > 0)
        line += ", " + beyond_findings_text(report.corrected_beyond_findings);
    if (report.corrected_by_user > 0)
        line += " (" + number(report.corrected_by_user) + " a mano)";
    return line + "  →  " + output;
}

std::string error_line(const std::string &file, const std::string &message, bool json)
{
    if (json)
        return JsonObject().string("file", file).string("error", message).str();
    return file + ": Error: " + message;
}

} // namespace orvessa::cli
