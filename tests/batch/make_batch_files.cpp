// Writes the files of a batch test: COUNT tiny PDFs in DIR, of every kind a
// batch meets (clean, with symbols, not a PDF at all, a name with a blank),
// and DIR/list.txt naming them all, one a line.

#include "pdf_writer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    using orvessa::testing::PdfWriter;
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_batch_files DIR COUNT\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int count = std::atoi(argv[2]);
    std::ofstream list(dir + "/list.txt");
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, i % 40 == 7 ? "lote %04d.pdf" : "lote-%04d.pdf", i);
        const std::string path = dir + "/" + name;
        list << path << "\n";
        if (i % 50 == 13) {
            orvessa::testing::write_file(path, "no es un PDF");
            continue;
        }
        PdfWriter w;
        for (int p = 0; p < 1 + i % 2; ++p)
            w.add_text_page(i % 3 == 0 ? U"s\uE001mbolo \uFFFD " + std::u32string(1, U'a' + p % 26) : U"todo en orden");
        w.save(path);
    }
    return list.good() ? 0 : 1;
}
