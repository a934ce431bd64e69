/*
 * Reads the same files with four PDF text readers and returns each reader's text, page by page,
 * indexed like the input list. pdftotext runs once per file, and PDFBox and pdf.js each run as one
 * long-lived program that is asked for one file at a time. Each of these three runs on a thread of
 * its own, while MuPDF reads in this process on the calling thread. The external readers write
 * UTF-8 files under scratch, which are decoded and split into pages at form feeds. When a reader
 * fails on a file, the failure is kept as that file's error and the other files and readers carry
 * on.
 */
#include "readers.h"

#include "child_process.h"
#include "pdf_writer.h"
#include "reader.h"

#include <filesystem>
#include <thread>

namespace orvessa::readers {

namespace {

namespace fs = std::filesystem;

// Each file may take this long in one reader; the corpus's longest takes 3 s.
constexpr double kSeconds = 60;

// A trailing form feed adds no empty page, but two in a row keep the empty page between them.
// "a\fb\f" gives two pages and "a\f\fb" gives three; text with no form feed is one page, and empty
// text is none.
std::vector<std::u32string> split_pages(const std::u32string &text)
{
    std::vector<std::u32string> pages;
    std::u32string page;
    for (char32_t c : text) {
        if (c == U'\f') {
            pages.push_back(std::move(page));
            page.clear();
        } else {
            page.push_back(c);
        }
    }
    if (!page.empty())
        pages.push_back(std::move(page));  // no form feed after the last page
    return pages;
}

Text from_output(const std::string &path)
{
    Text t;
    t.read = true;
    t.pages = split_pages(decode_utf8(testing::read_file(path)));
    return t;
}

std::string output_of(const std::string &scratch, Reader r, std::size_t i)
{
    // Files are named by reader and index rather than by the file's own name. Scratch /s, pdfbox
    // and index 3 give /s/pdfbox-3.txt, so two inputs with the same base name never share an
    // output.
    return scratch + "/" + reader_name(r) + "-" + std::to_string(i) + ".txt";
}

bool plain_name(const std::string &path)
{
    // The batch programs take one request per line, with a tab between input and output, so either
    // character in a name would split the request.
    return path.find_first_of("\t\n\r") == std::string::npos;
}

void read_with_poppler(const std::vector<std::string> &files, const std::string &scratch, std::vector<Text> &out)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string txt = output_of(scratch, Reader::poppler, i);
        // std::size_t{3} << 30 is 3 GiB. A negative status is reported as the program being
        // killed, and any other nonzero status by its exit code.
        const int status = testing::run_program({ORVESSA_PDFTOTEXT, "-q", "-enc", "UTF-8", files[i], txt},
                                                kSeconds, std::size_t{3} << 30, scratch + "/poppler.log");
        if (status == 0)
            out[i] = from_output(txt);
        else
            out[i].error = "pdftotext: " + (status < 0 ? std::string("killed") : "exit " + std::to_string(status));
    }
}

// One program for all the files, asked file by file; one that hangs on a
// file is killed and started again for the next.
void read_in_batch(Reader r, std::vector<std::string> argv, const std::vector<std::string> &files,
                   const std::string &scratch, std::vector<Text> &out)
{
    testing::LineProgram program(std::move(argv), scratch + "/" + reader_name(r) + ".log");
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string txt = output_of(scratch, r, i);
        if (!plain_name(files[i])) {
            out[i].error = "a tab or a line break in the name";
            continue;
        }
        // Any answer other than "ok" is kept as the file's error text, and no answer within
        // kSeconds gets its own message.
        const auto answer = program.ask(files[i] + "\t" + txt, kSeconds);
        if (answer && *answer == "ok")
            out[i] = from_output(txt);
        else
            out[i].error = answer ? *answer : "no answer in time";
    }
}

} // namespace

const char *reader_name(Reader r)
{
    switch (r) {
    case Reader::mupdf: return "mupdf";
    case Reader::poppler: return "poppler";
    case Reader::pdfbox: return "pdfbox";
    case Reader::pdfjs: return "pdfjs";
    }
    // Reached only for a value outside the four named enumerators.
    return "?";
}

std::map<Reader, std::vector<Text>> read_all(const std::vector<std::string> &given, const std::string &scratch)
{
    // Absolute names: none can pass for an option.
    std::vector<std::string> files;
    for (const std::string &f : given)
        files.push_back(fs::absolute(f).string());
    // The folder is created before the threads start, as each of them writes its outputs and log
    // there.
    fs::create_directories(scratch);
    std::map<Reader, std::vector<Text>> texts;
    // Every reader's vector is sized before any thread starts, so the threads only write into
    // their own existing vectors and nothing inserts into the map while they run.
    for (Reader r : kReaders)
        texts[r].resize(files.size());

    std::thread poppler(read_with_poppler, std::cref(files), std::cref(scratch), std::ref(texts[Reader::poppler]));
    // One JIT compiler thread and the serial collector: the JVM's own
    // threads would take as much CPU as the reading.
    std::thread pdfbox(read_in_batch, Reader::pdfbox,
                       std::vector<std::string>{ORVESSA_JAVA, "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC",
                                                "-Xmx2g", "-Djava.awt.headless=true",
                                                "-Dpdfbox.fontcache=" + scratch, "-cp",
                                                std::string(ORVESSA_PDFBOX_JAR) + ":" + ORVESSA_PDFBOX_CLASSPATH,
                                                "PdfboxText"},
                       std::cref(files), std::cref(scratch), std::ref(texts[Reader::pdfbox]));
    std::thread pdfjs(read_in_batch, Reader::pdfjs,
                      std::vector<std::string>{ORVESSA_NODE, "--max-old-space-size=2048", ORVESSA_PDFJS_DRIVER,
                                               ORVESSA_PDFJS_DIR},
                      std::cref(files), std::cref(scratch), std::ref(texts[Reader::pdfjs]));
    // MuPDF reads on this thread while the other three run; a failure leaves read false with error
    // set.
    for (std::size_t i = 0; i < files.size(); ++i) {
        Text &t = texts[Reader::mupdf][i];
        if (auto pages = reader::lines_with_mupdf(files[i], t.error)) {
            t.read = true;
            t.pages = std::move(*pages);
        }
    }
    // All three threads are joined before texts is returned, because they hold references into it
    // and into files and scratch.
    poppler.join();
    pdfbox.join();
    pdfjs.join();
    return texts;
}

std::u32string decode_utf8(const std::string &bytes)
{
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The leading byte gives the sequence length: 1 below 0x80, 2 for 110xxxxx, 3 for 1110xxxx
        // and 4 for 11110xxx. A continuation byte met here, or 0xF8 and above, gives 0, which is
        // invalid.
        const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = n > 0 && i + n <= bytes.size();
        // Each following byte must be 10xxxxxx and adds six bits: E2 82 AC builds 0x2, then 0x82,
        // then 0x20AC.
        for (int k = 1; ok && k < n; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            ok = (c >> 6) == 2;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, values past U+10FFFF and surrogates are rejected. C0 80 decodes to 0 in
        // two bytes, which is below 0x80, so it fails.
        if (ok && n > 1 && (cp < (n == 2 ? 0x80u : n == 3 ? 0x800u : 0x10000u) || cp > 0x10FFFF ||
                            (cp >= 0xD800 && cp < 0xE000)))
            ok = false;
        out.push_back(ok ? cp : U'\uFFFD');
        // A bad sequence consumes only one byte, so C0 80 yields two U+FFFD, and a sequence cut
        // short at the end yields one U+FFFD per remaining byte.
        i += ok ? static_cast<std::size_t>(n) : 1;
    }
    return out;
}

} // namespace orvessa::readers
