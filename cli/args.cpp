#include "args.h"

#include "orvessa/version.h"

#include <mupdf/fitz/version.h>

#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::cli {

// Short synopsis, one line per command; LOTE names the batch options, --files-from and --results,
// that scan, clean and repair share.
const char *const kUsage =
    "Uso: orvessa-cli scan   [--json] [--plan] [--verify] [LOTE] [--jobs N] [--timeout S] [--] RUTA...\n"
    "     orvessa-cli clean  [--json] [LOTE] [--jobs N] [--timeout S] [--] RUTA...\n"
    "     orvessa-cli repair [--json] [--map ARCHIVO] [LOTE] [--jobs N] [--timeout S] [--] RUTA...\n"
    "     orvessa-cli glyphs [--json] [--guessed] [--verify] [--images CARPETA] [--files-from LISTA]\n"
    "                        [--jobs N] [--timeout S] [--] RUTA...\n"
    "     orvessa-cli report [--jobs N] -o PÁGINA.html [--] RESULTADOS...\n"
    "LOTE: [--files-from LISTA] [--results ARCHIVO]\n";

const char *const kHelp =
    "Busca símbolos corruptos en la capa de texto de archivos PDF (scan) y escribe\n"
    "junto a cada archivo una copia sin ellos, NOMBRE_clean.pdf (clean), o una\n"
    "copia que se imprime igual y en la que se leen bien, NOMBRE_fixed.pdf (repair).\n"
    "glyphs da una línea por glifo distinto con símbolos (su fuente y su código):\n"
    "cuántos son, en cuántas páginas y qué hará de él la reparación; esas líneas,\n"
    "con el texto corregido donde haga falta, son el mapa de repair --map.\n"
    "report lee las líneas de --json de las demás órdenes (- es la entrada\n"
    "estándar) y escribe una página HTML que se basta a sí misma con los totales,\n"
    "gráficos, las fuentes y productores más afectados y los archivos fallidos.\n"
    "Una carpeta se recorre entera en busca de archivos .pdf; un archivo\n"
    "nombrado se lee como PDF sea cual sea su nombre.\n"
    "\n"
    "  --json           un objeto JSON por archivo (por glifo con glyphs) y línea\n"
    "  --plan           (scan) el texto que la reparación daría a cada símbolo;\n"
    "                   tarda más, sobre todo si hay que reconocer glifos\n"
    "  --verify         (scan) también las fuentes cuyo texto no es lo que imprimen\n"
    "                   sus glifos (\"0RGHO\" por \"Model\"), por muestras de cada\n"
    "                   fuente leídas por su forma; (glyphs) también cada código\n"
    "                   de esas fuentes que no dice lo que imprime, con \"findings\":0,\n"
    "                   \"misread\":true, lo que se lee hoy (\"reads\") y lo que\n"
    "                   imprime (\"printed\"); su texto en el mapa, de un carácter,\n"
    "                   lo corrige, y vacío lo deja como se lee hoy\n"
    "  --map ARCHIVO    (repair) líneas de glyphs --json: su \"text\" sustituye al\n"
    "                   del plan para esa fuente y ese código; vacío, deja el glifo\n"
    "                   sin reparar\n"
    "  --guessed        (glyphs) también los glifos sin símbolos de esas fuentes que\n"
    "                   se imprimen pero se leen como MuPDF adivina (una fuente\n"
    "                   Type 3 leída por sus códigos), con \"findings\":0; su texto\n"
    "                   en el mapa, de un carácter, corrige cómo se leen\n"
    "  --images CARPETA (glyphs) un PNG de cada glifo tal como se imprime, llamado\n"
    "                   FUENTE-CÓDIGO.png (12-0041.png); con varios archivos, en\n"
    "                   CARPETA/NOMBRE_DEL_ARCHIVO/\n"
    "  --files-from LISTA  también los archivos de LISTA, uno por línea (o separados\n"
    "                   por NUL, como los da find -print0); - es la entrada estándar\n"
    "  --results ARCHIVO   (scan, clean, repair) añade a ARCHIVO la línea JSON de\n"
    "                   cada archivo en cuanto acaba; una ejecución que lo encuentra\n"
    "                   salta los archivos que ya tienen línea (misma ruta, tamaño y\n"
    "                   fecha), así que una interrumpida sigue donde se quedó\n"
    "  -o, --output PÁGINA (report) el archivo HTML que se escribe\n"
    "  --jobs N         archivos procesados a la vez (por omisión, uno por núcleo\n"
    "                   de los que el proceso puede usar)\n"
    "  --timeout S      segundos como mucho por archivo (por omisión 60, y 180 para\n"
    "                   repair, glyphs, scan --plan y scan --verify; 0: sin límite)\n"
    "  --               fin de las opciones\n"
    "  -h, --help       esta ayuda\n"
    "  --version        la versión de orvessa-cli y la de MuPDF con que se construyó\n"
    "\n"
    "Estado de salida: 0 si no hay símbolos (scan, glyphs) o no queda ninguno en\n"
    "las copias (clean, repair); 1 si los hay o quedan, o con --verify si\n"
    "alguna fuente no dice lo que imprime; 2 si algún archivo falló,\n"
    "el mapa no vale o el uso es incorrecto.\n";

std::string version_text()
{
    // Built by joining string literals at compile time, so both version macros must expand to
    // string literals.
    return "orvessa-cli " ORVESSA_VERSION " (MuPDF " FZ_VERSION ")\n";
}

namespace {

bool parse_count(std::string_view text, unsigned min, unsigned &out)
{
    unsigned n = 0;
    // from_chars takes no leading spaces, '+' or '-', and reports overflow as an error; an empty
    // text also fails.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be a number: for "4x", end stops at 'x' and the value is refused. With
    // min 1, "0" is refused for --jobs. On any failure out is left as it was.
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
    // Pointer to the unsigned member of Options that the parsed value goes into.
    unsigned Options::*field;
};

// --jobs needs at least 1; --timeout accepts 0, which the help text gives as no limit.
const NumberOption kNumberOptions[] = {
    {"--jobs", 1, "un número entero de 1 o más", &Options::jobs},
    {"--timeout", 0, "un número entero de segundos", &Options::timeout},
};

// An option for one command only: a flag, or one that takes a text, given
// as "--name VALUE" or "--name=VALUE".
struct CommandOption {
    std::string_view name;
    Command command;
    const char *command_name;
    // In each row exactly one of flag and text is set: a flag row sets a bool, a text row fills a
    // string.
    bool Options::*flag;
    const char *what;  // of a text
    std::string Options::*text;
};

// --verify has two rows, for scan and for glyphs; command_option picks the one for the command
// being parsed.
const CommandOption kCommandOptions[] = {
    {"--plan", Command::scan, "scan", &Options::plan, nullptr, nullptr},
    {"--verify", Command::scan, "scan", &Options::verify, nullptr, nullptr},
    {"--verify", Command::glyphs, "glyphs", &Options::verify, nullptr, nullptr},
    {"--guessed", Command::glyphs, "glyphs", &Options::guessed, nullptr, nullptr},
    {"--map", Command::repair, "repair", nullptr, "un ARCHIVO", &Options::map},
    {"--images", Command::glyphs, "glyphs", nullptr, "una CARPETA", &Options::images},
    {"--output", Command::report, "report", nullptr, "una PÁGINA", &Options::output},
};

// An option of every command that takes a text.
struct TextOption {
    std::string_view name;
    const char *what;
    std::string Options::*text;
};

const TextOption kTextOptions[] = {
    {"--files-from", "una LISTA (- para la entrada estándar)", &Options::files_from},
    {"--results", "un ARCHIVO", &Options::results},
};

// Whether a is the option name, alone or with "=VALUE".
bool names(std::string_view a, std::string_view name)
{
    // Matches "--jobs" and "--jobs=4", and "--jobs=" with an empty value, but not "--jobsx", which
    // is left to the later checks and ends as an unknown option.
    return a == name || (a.starts_with(name) && a.size() > name.size() && a[name.size()] == '=');
}

// The value of the option a at args[i] ("-o" spelled as its long name): the next argument
// (and i moves on to it), or what follows its "="; nothing when it is the
// last argument.
std::optional<std::string_view> option_value(const std::vector<std::string_view> &args, std::size_t &i,
                                             std::string_view a, std::string_view name)
{
    // Here a is "name=VALUE", so the value starts just past the '=': "--jobs=4" gives "4".
    if (a != name)
        return a.substr(name.size() + 1);
    if (i + 1 == args.size())
        return std::nullopt;
    // The next argument is taken whatever it looks like: "--map --json" makes "--json" the map
    // file.
    return args[++i];
}

// Sets a text option's value: the next argument or what follows "=".
std::optional<std::string> set_text(const std::vector<std::string_view> &args, std::size_t &i, std::string_view a,
                                    std::string_view name, const char *what, std::string &field)
{
    const std::optional<std::string_view> value = option_value(args, i, a, name);
    // An empty value is refused too, so "--map=" is an error, as is a text option left last.
    if (!value || value->empty())
        return std::string(name) + " necesita " + what;
    // field is only set to non-empty values, so a non-empty field means the option was already
    // given.
    if (!field.empty())
        return std::string(name) + " solo puede darse una vez";
    field = std::string(*value);
    return std::nullopt;
}

const TextOption *text_option(std::string_view a)
{
    for (const TextOption &o : kTextOptions)
        if (names(a, o.name))
            return &o;
    return nullptr;
}

bool names_option(std::string_view a, const CommandOption &o)
{
    // A flag matches only its bare name, so "--plan=x" matches no row and ends as an unknown
    // option.
    return o.flag ? a == o.name : names(a, o.name);
}

// The option a names: its entry for command, else its first.
const CommandOption *command_option(std::string_view a, Command command)
{
    const CommandOption *first = nullptr;
    for (const CommandOption &o : kCommandOptions)
        if (names_option(a, o)) {
            if (o.command == command)
                return &o;
            // A row for another command is still returned when the current one has none, so
            // parse_args can say which commands take the option instead of calling it unknown.
            first = first ? first : &o;
        }
    return first;
}

// "scan y glyphs": the commands that take the option.
std::string commands_taking(const CommandOption &option)
{
    // The commands are listed in table order. For --verify this gives "scan y glyphs"; three would
    // read "a, b y c".
    std::vector<const char *> names;
    for (const CommandOption &o : kCommandOptions)
        if (o.name == option.name)
            names.push_back(o.command_name);
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " y " : ", ") + std::string(names[i]);
    return out;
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
    // Help and version are also recognised after the command, anywhere before "--".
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
    else if (args[0] == "glyphs")
        r.options.command = Command::glyphs;
    else if (args[0] == "report")
        r.options.command = Command::report;
    else
        return usage_error("orden desconocida: " + std::string(args[0]));

    // Options may stand among the paths, until "--". A lone "-" is a path.
    bool options_end = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Only the exact "-o" becomes "--output", and only before "--". "-o=x" is not rewritten
        // and ends as an unknown option.
        const std::string_view a = args[i] == "-o" && !options_end ? std::string_view("--output") : args[i];
        // Anything shorter than two characters, such as a lone "-" or an empty argument, is a
        // path, as is every argument after "--".
        if (options_end || a.size() < 2 || a[0] != '-') {
            r.options.paths.emplace_back(a);
        } else if (a == "--") {
            options_end = true;
        } else if (a == "-h" || a == "--help") {
            return ParsedArgs{ParsedArgs::Kind::help, {}, {}};
        } else if (a == "--version") {
            return ParsedArgs{ParsedArgs::Kind::version, {}, {}};
        } else if (a == "--json") {
            if (r.options.command == Command::report)
                return usage_error("--json no vale para report");
            r.options.json = true;
        } else if (const CommandOption *option = command_option(a, r.options.command)) {
            const std::string name(option->name);
            // The command check comes only now, so an option for another command gives an error
            // that names the commands taking it.
            if (r.options.command != option->command)
                return usage_error(name + " solo vale para " + commands_taking(*option));
            if (option->flag) {
                r.options.*option->flag = true;
                // A flag takes no value, so i stays where it is.
                continue;
            }
            // set_text may move i past the value it consumed; the loop's own ++i then steps to the
            // next argument.
            if (auto error = set_text(args, i, a, option->name, option->what, r.options.*option->text))
                return usage_error(*error);
        } else if (const TextOption *option = text_option(a)) {
            if (r.options.command == Command::report)
                return usage_error(std::string(option->name) + " no vale para report");
            if (auto error = set_text(args, i, a, option->name, option->what, r.options.*option->text))
                return usage_error(*error);
        } else {
            const NumberOption *opt = nullptr;
            for (const NumberOption &o : kNumberOptions)
                if (names(a, o.name))
                    opt = &o;
            if (!opt)
                return usage_error("opción desconocida: " + std::string(a));
            // "--jobs=" gives an empty value here, not nullopt; parse_count then refuses it and
            // the error shows the empty text after ": ".
            const std::optional<std::string_view> value = option_value(args, i, a, opt->name);
            if (!value)
                return usage_error(std::string(opt->name) + " necesita " + opt->what);
            if (!parse_count(*value, opt->min, r.options.*opt->field))
                return usage_error(std::string(opt->name) + " necesita " + opt->what + ": " + std::string(*value));
            // Records that --timeout was given explicitly, so an explicit value, including 0, can
            // be told apart from the value already in Options.
            r.options.timeout_given = r.options.timeout_given || opt->field == &Options::timeout;
        }
    }
    const bool report = r.options.command == Command::report;
    // --files-from alone is enough; a list of paths is not required alongside it.
    if (r.options.paths.empty() && r.options.files_from.empty())
        return usage_error(report ? "falta al menos un archivo de RESULTADOS" : "falta al menos una RUTA");
    // report's output page has no default, so -o or --output must be given.
    if (report && r.options.output.empty())
        return usage_error("report necesita -o PÁGINA");
    // A glyph's lines are many per file, and no run can tell from them
    // which files it has answered.
    if (r.options.command == Command::glyphs && !r.options.results.empty())
        return usage_error("--results no vale para glyphs");
    // Every option left out keeps the default it has in Options.
    return r;
}

} // namespace orvessa::cli
