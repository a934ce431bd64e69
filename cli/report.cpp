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

std::string findings_json(const Findings &findings)
{
    return "[" + join(findings, ",", [](const Finding &f) {
        const Box &b = f.bbox;
        const std::string bbox = "[" + format_fixed(b.x0, 1) + "," + format_fixed(b.y0, 1) + "," +
                                 format_fixed(b.x1, 1) + "," + format_fixed(b.y1, 1) + "]";
        return JsonObject()
            .number("page", f.page)
            .string("code", code_label(f.codepoint))
            .raw("bbox", bbox)
            .str();
    }) + "]";
}

} // namespace

std::string scan_line(const std::string &file, const ScanResult &result, bool json)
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
        return o.raw("findings", findings_json(result.findings)).str();
    }
    if (s.count == 0)
        return file + ": sin símbolos corruptos (" + std::to_string(result.pages) + " página(s))";
    return file + ": " + std::to_string(s.count) + " símbolo(s) en " +
           std::to_string(s.pages_affected) + " de " + std::to_string(result.pages) +
           " página(s), más frecuente " + s.top_code.value_or("");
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

std::string error_line(const std::string &file, const std::string &message, bool json)
{
    if (json)
        return JsonObject().string("file", file).string("error", message).str();
    return file + ": Error: " + message;
}

} // namespace orvessa::cli
