// bench_recognise [--runs N] [--corpus FOLDER]
//   the recognition's time and memory against Tesseract over every page
// bench_recognise --survey PDF [--text]
//   groups a real file's flagged chars by font and code, recognises them
//   and says how many read, with what agreement; --text prints the text
//   with the recognised glyphs put in
// bench_recognise --child ours|ref PDF [STEP]
//   one job alone, for its peak memory
// bench_recognise --write-fixture PATH
//   writes the generated 200-page document, for perf, heaptrack or valgrind

#include "glyph_survey.h"
#include "harness.h"
#include "pdf_writer.h"
#include "recognise_bench.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

int main(int argc, char **argv)
{
    using namespace orvessa::bench;
    try {
        if (argc >= 4 && std::string(argv[1]) == "--child")
            return recognise_child(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 1);
        if (argc == 3 && std::string(argv[1]) == "--write-fixture") {
            orvessa::testing::write_file(argv[2], ocr_document().bytes);
            return 0;
        }
        if (argc >= 3 && std::string(argv[1]) == "--survey")
            return survey(argv[2], argc > 3 && std::string(argv[3]) == "--text");
        RecogniseOptions opt;
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string key = argv[i];
            if (key == "--runs")
                opt.runs = std::max(1, std::atoi(argv[i + 1]));
            else if (key == "--corpus")
                opt.corpus = argv[i + 1];
            else
                throw std::invalid_argument("unknown option " + key);
        }
        run_recognise(opt);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_recognise: %s\n", e.what());
        return 1;
    }
}
