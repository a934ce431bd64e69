#include "args.h"
#include "commands.h"
#include "discover.h"
#include "results_page.h"
#include "error.h"
#include "file_list.h"

#include <clocale>
#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    // For the C library's own messages only; every number is written
    // independently of the locale.
    std::setlocale(LC_ALL, "");
    // A file size limit (ulimit -f) fails a write instead of killing the
    // process, so that what was written is left whole and the run says why.
    std::signal(SIGXFSZ, SIG_IGN);

    using orvessa::cli::ParsedArgs;
    const ParsedArgs parsed = orvessa::cli::parse_args({argv + 1, argv + argc});
    switch (parsed.kind) {
    case ParsedArgs::Kind::help:
        std::printf("%s\n%s", orvessa::cli::kUsage, orvessa::cli::kHelp);
        return 0;
    case ParsedArgs::Kind::version:
        std::fputs(orvessa::cli::version_text().c_str(), stdout);
        return 0;
    case ParsedArgs::Kind::usage_error:
        if (!parsed.error.empty())
            std::fprintf(stderr, "orvessa-cli: %s\n", parsed.error.c_str());
        std::fprintf(stderr, "%sMás información: orvessa-cli --help\n", orvessa::cli::kUsage);
        return 2;
    case ParsedArgs::Kind::run:
        break;
    }
    if (parsed.options.command == orvessa::cli::Command::report)
        return orvessa::cli::run_report(parsed.options);

    std::vector<orvessa::cli::Input> inputs = orvessa::cli::collect_inputs(parsed.options.paths);
    if (!parsed.options.files_from.empty()) {
        try {
            for (orvessa::cli::Input &in :
                 orvessa::cli::listed_inputs(orvessa::cli::read_file_list(parsed.options.files_from)))
                inputs.push_back(std::move(in));
        } catch (const orvessa::Error &e) {
            std::fprintf(stderr, "orvessa-cli: %s\n", e.what());
            return 2;
        }
        std::vector<std::string> repeated;
        inputs = orvessa::cli::unique_inputs(std::move(inputs), &repeated);
        if (!repeated.empty())
            std::fprintf(stderr, "orvessa-cli: %zu nombre(s) de la lista repiten un archivo ya nombrado (el primero, "
                                 "%s); cada archivo se lee una vez\n",
                         repeated.size(), repeated.front().c_str());
    }
    // Only folders can come to nothing; a run that reads no file at all has
    // not done what it was asked.
    if (inputs.empty()) {
        std::fprintf(stderr, "orvessa-cli: no se encontró ningún archivo PDF\n");
        return 2;
    }
    return orvessa::cli::run_command(parsed.options, inputs);
}
