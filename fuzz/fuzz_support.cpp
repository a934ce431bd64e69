/*
 * Backs the shared helpers of the document fuzz targets. One scratch folder is made per process on
 * first use and removed at exit, and it holds input.pdf and copy.pdf. Before each scan, scan_input
 * rewrites the input and deletes any earlier copy, so the folder checks see only this run's files.
 * Each check calls fail, which prints the broken rule and aborts so that libFuzzer records a
 * crash.
 */
#include "fuzz_support.h"

#include "error.h"
#include "format.h"
#include "mupdf.h"
#include "page_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace orvessa::fuzz {

namespace fs = std::filesystem;

namespace {

std::string make_scratch()
{
    // Shared memory where there is some: the input is rewritten every run.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable buffer; on
    // success it holds the real folder name.
    std::string templ = (base / "orvessa-fuzz.XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        fail("cannot make the scratch folder");
    // The atexit handler cannot capture, so the name lives in a static it can reach; make_scratch
    // runs once, from scratch's own static, so there is one handler.
    static const std::string dir = templ;
    std::atexit([] {
        // The error_code overload keeps a failed removal at exit from throwing.
        std::error_code ec;
        fs::remove_all(dir, ec);
    });
    return templ;
}

bool is_tenth(double v)
{
    // Finiteness is tested first, so NaN and infinities fail before round_tenth sees them; any
    // other value must come back from round_tenth unchanged.
    return std::isfinite(v) && round_tenth(v) == v;
}

} // namespace

std::string scratch(const std::string &name)
{
    static const std::string dir = make_scratch();
    // An empty name gives the folder itself, which check_folder_holds and check_refused list.
    return name.empty() ? dir : dir + "/" + name;
}

void write_input(const std::string &path, const std::uint8_t *data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    // A stream that failed to open or write stays failed, so this one test covers the whole write.
    if (!out.flush())
        fail("cannot write the input file");
}

Limits limits()
{
    Limits l;
    // 256 shifted left by 20 bits: 256 MiB.
    l.memory_bytes = std::size_t{256} << 20;
    // The deadline is absolute, so each call starts a fresh ten seconds.
    l.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    return l;
}

std::optional<ScanResult> scan_input(const std::uint8_t *data, std::size_t size)
{
    const std::string input = scratch("input.pdf");
    // std::filesystem::remove on a missing file returns false without throwing.
    fs::remove(scratch("copy.pdf"));
    write_input(input, data, size);
    try {
        ScanResult scan = scan_pdf(input, limits());
        check_scan(scan);
        return scan;
    } catch (const Error &) {
        return std::nullopt;
    }
}

void check_refused(const Error &e)
{
    if (!*e.what())
        fail("an error without a message");
    check_folder_holds(scratch(""), {"input.pdf"});
}

void check_copy_opens(const std::string &copy, int pages)
{
    Limits roomy = limits();
    // Four times the memory (1 GiB) and a fresh 30 seconds, measured from now.
    roomy.memory_bytes *= 4;
    roomy.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    try {
        const ScanResult again = scan_pdf(copy, roomy);
        if (again.pages != pages)
            fail("the copy has another number of pages");
        check_scan(again);
    } catch (const Error &e) {
        // The copy's error is printed before aborting, so the crash log says why it failed to
        // open.
        std::fprintf(stderr, "copy: %s\n", e.what());
        fail("the copy does not open again");
    }
}

void check_scan(const ScanResult &result)
{
    if (result.pages < 0)
        fail("negative page count");
    if (result.pens.size() != result.findings.size())
        fail("not one pen position a finding");
    // Starting at 1 makes a finding on page 0 or below fail; after that each page must be no lower
    // than the one before, so 1, 1, 3 passes and 2 then 1 fails.
    int last_page = 1;
    for (const Finding &f : result.findings) {
        if (!is_garbage_char(static_cast<char32_t>(f.codepoint)))
            fail("a finding whose character is not corrupt");
        if (f.page < last_page || f.page > result.pages)
            fail("a finding out of page order or beyond the last page");
        last_page = f.page;
        if (!is_tenth(f.bbox.x0) || !is_tenth(f.bbox.y0) || !is_tenth(f.bbox.x1) || !is_tenth(f.bbox.y1))
            fail("a box that is not finite and rounded to a tenth");
    }
}

void check_scan_reads_as_text_device(const std::string &path, const ScanResult &result)
{
    const mu::Context ctx(limits());
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    Findings findings;
    std::vector<PenPosition> pens;
    // read_page takes 0-based page indices, while findings carry 1-based pages.
    for (int i = 0; i < result.pages; ++i) {
        const PageReading r = read_page(ctx, doc.get(), i, Reading::text);
        findings.insert(findings.end(), r.findings.begin(), r.findings.end());
        for (const fz_point &o : r.origins)
            pens.push_back(PenPosition{o.x, o.y});
    }
    // Whole vectors are compared, so order and count must match as well as values.
    if (findings != result.findings || pens != result.pens)
        fail("the scan read otherwise than MuPDF's text device");
}

void check_folder_holds(const std::string &dir, std::initializer_list<std::string> names)
{
    std::set<std::string> want(names), have;
    // Only the folder's direct entries are listed, not anything inside subfolders.
    for (const auto &e : fs::directory_iterator(dir))
        have.insert(e.path().filename().string());
    if (have != want) {
        for (const std::string &n : have)
            std::fprintf(stderr, "in the folder: %s\n", n.c_str());
        fail("the folder holds other files than expected");
    }
}

void fail(const char *what)
{
    std::fprintf(stderr, "orvessa fuzz check failed: %s\n", what);
    // abort rather than exit, so libFuzzer reports a crash and keeps the input.
    std::abort();
}

} // namespace orvessa::fuzz
