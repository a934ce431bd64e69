// truth_set: the truth set's documents and their measurement by hand.
//   truth_set list              the documents, one a line
//   truth_set write DIR         DIR/NAME.pdf and DIR/NAME.txt (its truth) for each
//   truth_set write-lying DIR   the same for the lying documents and their honest twins
//   truth_set count NAME COPY   how COPY, a repair of document NAME, reads against its truth

#include "pdf_writer.h"
#include "truth_count.h"
#include "truth_set.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace {

using namespace orvessa::testing;

int usage()
{
    std::fprintf(stderr, "usage: truth_set list | write DIR | write-lying DIR | count NAME COPY\n");
    return 2;
}

void print(const std::string &name, const TruthCount &c)
{
    const double share = c.characters ? 100.0 * c.right / c.characters : 100;
    std::printf("%-20s %6d characters %6d right (%5.1f %%) %6d unread %6d wrong\n", name.c_str(), c.characters, c.right,
                share, c.unread, c.wrong);
    for (const Misreading &m : c.misreadings)
        std::printf("    %s\n", describe(m).c_str());
}

int run(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "list" && argc == 2) {
        for (const std::string &name : truth_set_names())
            std::printf("%-20s %s\n", name.c_str(), truth_document(name).about.c_str());
        return 0;
    }
    if ((command == "write" || command == "write-lying") && argc == 3) {
        const std::filesystem::path dir = argv[2];
        std::filesystem::create_directories(dir);
        std::vector<TruthDocument> all = command == "write" ? truth_set({}, TruthSetPart::all) : lying_truth_set();
        if (command == "write-lying")
            for (TruthDocument &d : lying_truth_set({.misread = {}, .honest = true}))
                all.push_back(std::move(d));
        for (const TruthDocument &d : all) {
            write_file((dir / (d.name + ".pdf")).string(), d.bytes);
            write_file((dir / (d.name + ".txt")).string(), truth_text(d));
        }
        return 0;
    }
    if (command == "count" && argc == 4) {
        // A document's own file name names it too.
        const std::string name = std::filesystem::path(argv[2]).stem().string();
        for (const bool honest : {false, true})
            for (const TruthDocument &d : lying_truth_set({.misread = {}, .honest = honest}))
                if (d.name == name) {
                    print(name, count_against_truth(argv[3], d));
                    return 0;
                }
        print(name, count_against_truth(argv[3], truth_document(name)));
        return 0;
    }
    return usage();
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "truth_set: %s\n", e.what());
        return 1;
    }
}
