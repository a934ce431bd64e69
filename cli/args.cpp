#include "args.h"

#include "orvessa/version.h"

#include <mupdf/fitz/version.h>

#include <charconv>

namespace orvessa::cli {

const char *const kUsage =
    "Uso: orvessa-cli scan   [--json] [--plan] [--jobs N] [--timeout S] [--] RUTA...\n"
    "     orvessa-cli clean  [--json] [--jobs N] [--timeout S] [--] RUTA...\n"
    "     orvessa-cli repair [--json] [--jobs N] [--timeout S] [--] RUTA...\n";

const char *const kHelp =
    "Busca símbolos corruptos en la capa de texto de archivos PDF (scan) y escribe\n"
    "junto a cada archivo una copia sin ellos, NOMBRE_clean.pdf (clean), o una\n"
    "copia que se imprime igual y en la que se leen bien, NOMBRE_fixed.pdf (repair).\n"
    "Una carpeta se recorre entera en busca de archivos .pdf; un archivo\n"
    "nombrado se lee como PDF sea cual sea su nombre.\n"
    "\n"
    "  --json      un objeto JSON por archivo y línea\n"
    "  --plan      (scan) el texto que la reparación daría a cada símbolo; tarda\n"
    "              más, sobre todo si hay que reconocer glifos\n"
    "  --jobs N    archivos procesados a la vez (por omisión, uno por núcleo)\n"
    "  --timeout S segundos como mucho por archivo (por omisión 60, y 180 para repair\n"
    "              y scan --plan; 0: sin límite)\n"
    "  --          fin de las opciones\n"
    "  -h, --help  esta ayuda\n"
    "  --version   la versión de orvessa-cli y la de MuPDF con que se construyó\n"
    "\n"
    "Estado de salida: 0 si no hay símbolos (scan) o no queda ninguno en las\n"
    "copias (clean, repair); 1 si los hay o quedan; 2 si algún archivo falló o\n"
    "el uso es incorrecto.\n";

std::string version_text()
{
    return "orvessa-cli " ORVESSA_VERSION " (MuPDF " FZ_VERSION ")\n";
}

namespace {

bool parse_count(std::string_view text, unsigned min, unsigned &out)
{
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < min)
        return false;
    out = n;
    return true;
}

// A numeric option given as "--name N" or "--name=N".
struct NumberOption {
    std::string_view name;
    unsigned min;
    const char *what;
    unsigned Options::*field;
};

const NumberOption kNumberOptions[] = {
    {"--jobs", 1, "un número entero de 1 o más", &Options::jobs},
    {"--timeout", 0, "un número entero de segundos", &Options::timeout},
};

ParsedArgs usage_error(std::string message)
{
    ParsedArgs r;
    r.kind = ParsedArgs::Kind::usage_error;
    r.error = std::move(message);
    return r;
}

} // namespace

ParsedArgs parse_args(const std::vector<std::string_view> &args)
{
    if (args.empty())
        return usage_error("");
    if (args[0] == "-h" || args[0] == "--help")
        return ParsedArgs{ParsedArgs::Kind::help, {}, {}};
    if (args[0] == "--version")
        return ParsedArgs{ParsedArgs::Kind::version, {}, {}};

    ParsedArgs r;
    r.kind = ParsedArgs::Kind::run;
    if (args[0] == "scan")
        r.options.command = Command::scan;
    else if (args[0] == "clean")
        r.options.command = Command::clean;
    else if (args[0] == "repair")
        r.options.command = Command::repair;
    else
        return usage_error("orden desconocida: " + std::string(args[0]));

    // Options may stand among the paths, until "--". A lone "-" is a path.
    bool options_end = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (options_end || a.size() < 2 || a[0] != '-') {
            r.options.paths.emplace_back(a);
        } else if (a == "--") {
            options_end = true;
        } else if (a == "-h" || a == "--help") {
            return ParsedArgs{ParsedArgs::Kind::help, {}, {}};
        } else if (a == "--version") {
            return ParsedArgs{ParsedArgs::Kind::version, {}, {}};
        } else if (a == "--json") {
            r.options.json = true;
        } else if (a == "--plan") {
            if (r.options.command != Command::scan)
                return usage_error("--plan solo vale para scan");
            r.options.plan = true;
        } else {
            const NumberOption *opt = nullptr;
            for (const NumberOption &o : kNumberOptions)
                if (a == o.name || (a.starts_with(o.name) && a.size() > o.name.size() && a[o.name.size()] == '='))
                    opt = &o;
            if (!opt)
                return usage_error("opción desconocida: " + std::string(a));
            std::string_view value;
            if (a == opt->name) {
                if (i + 1 == args.size())
                    return usage_error(std::string(opt->name) + " necesita " + opt->what);
                value = args[++i];
            } else {
                value = a.substr(opt->name.size() + 1);
            }
            if (!parse_count(value, opt->min, r.options.*opt->field))
                return usage_error(std::string(opt->name) + " necesita " + opt->what + ": " + std::string(value));
            r.options.timeout_given = r.options.timeout_given || opt->field == &Options::timeout;
        }
    }
    if (r.options.paths.empty())
        return usage_error("falta al menos una RUTA");
    return r;
}

} // namespace orvessa::cli
