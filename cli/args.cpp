#include "args.h"

#include <charconv>

namespace orvessa::cli {

const char *const kUsage =
    "Uso: orvessa-cli scan  [--json] [--jobs N] [--] RUTA...\n"
    "     orvessa-cli clean [--json] [--jobs N] [--] RUTA...\n";

const char *const kHelp =
    "Busca símbolos corruptos en la capa de texto de archivos PDF (scan), o\n"
    "escribe junto a cada archivo una copia sin ellos, NOMBRE_clean.pdf (clean).\n"
    "Una carpeta se recorre entera en busca de archivos .pdf; un archivo\n"
    "nombrado se lee como PDF sea cual sea su nombre.\n"
    "\n"
    "  --json      un objeto JSON por archivo y línea\n"
    "  --jobs N    archivos procesados a la vez (por omisión, uno por núcleo)\n"
    "  --          fin de las opciones\n"
    "  -h, --help  esta ayuda\n"
    "\n"
    "Estado de salida: 0 si no hay símbolos (scan) o no queda ninguno en las\n"
    "copias (clean); 1 si los hay o quedan; 2 si algún archivo falló o el uso\n"
    "es incorrecto.\n";

namespace {

bool parse_jobs(std::string_view text, unsigned &out)
{
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n == 0)
        return false;
    out = n;
    return true;
}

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

    ParsedArgs r;
    r.kind = ParsedArgs::Kind::run;
    if (args[0] == "scan")
        r.options.command = Command::scan;
    else if (args[0] == "clean")
        r.options.command = Command::clean;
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
        } else if (a == "--json") {
            r.options.json = true;
        } else if (a == "--jobs" || a.starts_with("--jobs=")) {
            std::string_view value;
            if (a == "--jobs") {
                if (i + 1 == args.size())
                    return usage_error("--jobs necesita un número");
                value = args[++i];
            } else {
                value = a.substr(7);
            }
            if (!parse_jobs(value, r.options.jobs))
                return usage_error("--jobs necesita un número entero de 1 o más: " +
                                   std::string(value));
        } else {
            return usage_error("opción desconocida: " + std::string(a));
        }
    }
    if (r.options.paths.empty())
        return usage_error("falta al menos una RUTA");
    return r;
}

} // namespace orvessa::cli
