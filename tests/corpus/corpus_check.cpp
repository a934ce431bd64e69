// Runs the scan and the clean over a folder of real-world PDFs and checks the
// copies against the originals as a reader sees them: every character that
// was not removed in its place, every page drawn as before outside the
// removed glyphs (by the engine's check, and by MuPDF's draw device at 36
// dpi), and "remaining" what the copy really holds. The findings must agree
// with MuPDF's own reading of the file, and each copy must open again with
// every page. Files that were hard once keep what the clean and the repair
// achieve on them (figures.cpp). Each file runs in a child process with a
// time and memory limit, since some real-world files make MuPDF run away.

#include "clean.h"
#include "figures.h"
#include "mupdf.h"
#include "page_check.h"
#include "reader.h"
#include "reader_stage.h"
#include "repair_allowance.h"
#include "repair_check.h"
#include "scan.h"
#include "verify.h"
#include "font_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace orvessa;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

struct CopyCheck {
    long lost = 0, moved = 0, added = 0, redrawn = 0, remaining = 0;
    int pages_drawn_otherwise = 0;
    std::string which;  // the first few of them
};

// The pixels of a page may differ only where the glyphs that went put ink,
// and a pixel or two around for anti-aliasing.
bool drawn_alike(const reader::Raster &a, const reader::Raster &b, const std::vector<fz_rect> &removed, double zoom)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    std::vector<bool> free(a.gray.size(), false);
    for (const fz_rect &r : removed) {
        const int x0 = std::max(0, static_cast<int>(std::floor(r.x0 * zoom)) - 2);
        const int y0 = std::max(0, static_cast<int>(std::floor(r.y0 * zoom)) - 2);
        const int x1 = std::min(a.width - 1, static_cast<int>(std::ceil(r.x1 * zoom)) + 2);
        const int y1 = std::min(a.height - 1, static_cast<int>(std::ceil(r.y1 * zoom)) + 2);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                free[static_cast<std::size_t>(y) * a.width + x] = true;
    }
    for (std::size_t i = 0; i < a.gray.size(); ++i)
        if (a.gray[i] != b.gray[i] && !free[i])
            return false;
    return true;
}

// The copy against the original on every page: the engine's own check (text
// in place, every drawing operation the same but the removed glyphs), and
// MuPDF's draw device at 36 dpi as an independent reader.
CopyCheck check_copy(const std::string &original, const std::string &copy, const Findings &findings,
                     std::string &error)
{
    CopyCheck c;
    const mu::Context ctx;
    const mu::Document a = mu::open_pdf(ctx, original.c_str());
    const mu::Document b = mu::open_pdf(ctx, copy.c_str());
    const int pages = mu::call(ctx, pdf_count_pages, a.get());
    std::map<int, std::vector<Finding>> by_page;
    for (const Finding &f : findings)
        by_page[f.page].push_back(f);
    std::map<int, std::vector<fz_rect>> removed;
    for (int i = 0; i < pages; ++i) {
        const PageReading before = read_page(ctx, a.get(), i, Reading::everything);
        const PageReading after = read_page(ctx, b.get(), i, Reading::everything);
        const PageComparison cmp = compare_cleaned_page(before, after, by_page[i + 1]);
        c.lost += cmp.lost;
        c.moved += cmp.moved;
        c.added += cmp.added;
        c.redrawn += cmp.redrawn;
        c.remaining += cmp.remaining;
        // Where the removed glyphs put ink, which may reach well past their
        // boxes (the pieces of a brace, say).
        removed[i + 1] = cmp.removed_ink;
        mu::call(ctx, pdf_clear_xref, a.get());
        mu::call(ctx, pdf_clear_xref, b.get());
    }

    constexpr float zoom = 0.5f;  // 36 dpi
    const auto drawn_a = reader::draw_pages(original, zoom, error);
    const auto drawn_b = reader::draw_pages(copy, zoom, error);
    if (!drawn_a || !drawn_b || drawn_a->size() != drawn_b->size()) {
        c.pages_drawn_otherwise = pages;
        return c;
    }
    for (std::size_t i = 0; i < drawn_a->size(); ++i)
        if (!drawn_alike((*drawn_a)[i], (*drawn_b)[i], removed[static_cast<int>(i) + 1], zoom) &&
            ++c.pages_drawn_otherwise <= 5)
            c.which += " p" + std::to_string(i + 1);
    return c;
}

// How a file is encrypted, as MuPDF reads it: the copy must keep all of it.
std::string encryption_of(const std::string &path)
{
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    pdf_crypt *crypt = doc->crypt;
    if (!crypt)
        return "none";
    return "V" + std::to_string(pdf_crypt_version(ctx, crypt)) + "R" + std::to_string(pdf_crypt_revision(ctx, crypt)) +
           "/" + pdf_crypt_method(ctx, crypt) + std::to_string(pdf_crypt_length(ctx, crypt)) + "/P" +
           std::to_string(pdf_crypt_permissions(ctx, crypt)) + "/meta" +
           std::to_string(pdf_crypt_encrypt_metadata(ctx, crypt));
}

int check_file(const std::string &path, const std::string &out_dir)
{
    const ScanResult scan = scan_pdf(path);
    std::string why;
    const auto reading = reader::read_with_mupdf(path, why);
    int controls = 0;
    const bool agree =
        reading && reading->pages == scan.pages && reader::agrees(scan.findings, reading->flagged, controls);
    if (!agree)
        std::printf("disagree  %s %s\n", path.c_str(), reading ? "with MuPDF's own reading" : why.c_str());
    // Every file is cleaned, also with no findings: a copy must come out
    // of every file that opens.
    const std::string out = out_dir + "/" + fs::path(path).filename().string();
    const CleanReport r = clean_pdf_checked(path, out, scan.findings);
    const std::string name = fs::path(path).filename().string();
    if (const auto chars = reader::chars_with_mupdf(path, why)) {
        readers::Allowance removed = readers::clean_allowance(scan.findings, *chars);
        readers::count_drawn_findings(path, removed);
        corpus::save_allowance(out_dir + "/allow/" + name + ".clean", removed);
    }
    const CopyCheck c = check_copy(path, out, scan.findings, why);
    const auto copy = reader::read_with_mupdf(out, why);
    const std::string encryption = encryption_of(path);
    const bool valid = copy && copy->pages == scan.pages && encryption_of(out) == encryption;
    if (!valid)
        std::printf("invalid   %s %s\n", out.c_str(),
                    !copy ? why.c_str() : copy->pages != scan.pages ? "has other pages" : "is encrypted otherwise");
    std::string reasons;
    for (const auto &[reason, n] : r.remaining_reasons)
        reasons += " " + std::string(remaining_key(reason)) + "=" + std::to_string(n);
    std::printf("%s %s encryption=%s pages=%d findings=%zu controls=%d removed=%d remaining=%d restored=%zu lost=%ld "
                "moved=%ld added=%ld redrawn=%ld drawn_otherwise=%d%s%s\n",
                scan.findings.empty() ? "clean    " : "findings ", path.c_str(), encryption.c_str(), scan.pages, scan.findings.size(),
                controls, r.removed, r.remaining, r.pages_restored.size(), c.lost, c.moved, c.added, c.redrawn,
                c.pages_drawn_otherwise, c.which.c_str(), reasons.c_str());
    const bool faithful = c.lost == 0 && c.moved == 0 && c.added == 0 && c.redrawn == 0 && c.pages_drawn_otherwise == 0;

    // And the repair, with recognition, as the window and the command do it.
    const std::string fixed = out_dir + "/fixed/" + fs::path(path).filename().string();
    fs::create_directories(out_dir + "/fixed");
    const corpus::RepairCheck rc = corpus::check_repair(path, fixed, scan.findings);
    const RepairReport &rr = rc.report;
    corpus::save_allowance(out_dir + "/allow/" + name + ".repair", rc.allowance);
    auto by = [&](RepairSource s) {
        const auto it = rr.by_source.find(s);
        return it == rr.by_source.end() ? 0 : it->second;
    };
    std::printf("repair    %s repaired=%d left=%d no_source=%d prints_nothing=%d failed_check=%d fonts_left=%zu "
                "glyph_name=%d font_cmap=%d "
                "symbol_table=%d blank_space=%d recognised=%d fonts=%d corrected=%d/%d drawn_otherwise=%d changed=%d "
                "off_plan=%d unread=%d seconds=%.1f\n",
                path.c_str(), rr.repaired, rr.left, rr.left_no_source, rr.left_prints_nothing, rr.left_failed_check,
                rr.fonts_left.size() + rr.actual_text_pages_left.size(),
                by(RepairSource::glyph_name), by(RepairSource::font_cmap), by(RepairSource::symbol_table),
                by(RepairSource::blank_space), by(RepairSource::recognised), rr.fonts_changed,
                rr.corrected_beyond_findings, rc.corrected, rc.pages_drawn_otherwise,
                rc.characters_changed, rc.off_plan, rc.unread, rc.seconds);
    const bool repaired = rc.pages_drawn_otherwise == 0 && rc.characters_changed == 0 && rc.off_plan == 0 &&
                          rc.unread <= rr.left_no_source &&
                          rc.corrected == rr.corrected_beyond_findings &&
                          rr.repaired + rr.left == static_cast<int>(scan.findings.size()) &&
                          rr.left == rr.left_no_source + rr.left_prints_nothing + rr.left_failed_check;
    int reasons_total = 0;
    for (const auto &[reason, n] : r.remaining_reasons)
        reasons_total += n;
    if (!(agree && valid && faithful && repaired && c.remaining == r.remaining && reasons_total == r.remaining &&
          r.removed + r.remaining == static_cast<int>(scan.findings.size())))
        return 1;
    if (const auto expected = corpus::figures_of(name)) {
        const std::string missed = corpus::short_of(*expected, r.removed, r.remaining, rr.repaired);
        if (!missed.empty()) {
            std::printf("figures   %s %s\n", path.c_str(), missed.c_str());
            return 4;
        }
    }
    return 0;
}

// The fonts whose text lies, against those the figures hold; 4 when they
// differ.
int verify_file(const std::string &path, const std::string &)
{
    const Verification v = verify_text(path);
    std::string fonts;
    std::vector<int> lying;
    for (const MisreadFont &f : v.fonts) {
        lying.push_back(f.font);
        fonts += " " + std::to_string(f.font) + ":" + f.font_name + ":" + std::to_string(f.characters);
        for (const MisreadPair &p : f.sample)
            fonts += " [" + testing::utf8(p.text) + "|" + testing::utf8(p.printed) + "]";
    }
    std::printf("verify    %s judged=%d lying=%zu%s%s\n", path.c_str(), v.fonts_judged, v.fonts.size(),
                v.recognition_stopped ? " stopped" : "", fonts.c_str());
    return lying == corpus::lying_fonts_of(fs::path(path).filename().string()) ? 0 : 4;
}

struct Counts {
    int bad = 0, failed = 0, limited = 0, short_of_figures = 0;
};

// Each file in a child of its own, jobs at a time, with check.
Counts check_files(const std::vector<std::string> &files, const std::string &out_dir, int jobs,
                   int (*check)(const std::string &, const std::string &) = check_file, unsigned seconds = 60)
{
    Counts n;
    std::map<pid_t, std::string> running;
    std::size_t next = 0;
    while (next < files.size() || !running.empty()) {
        while (next < files.size() && static_cast<int>(running.size()) < jobs) {
            const std::string &f = files[next++];
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid < 0) {
                std::perror("fork");
                std::exit(2);
            }
            if (pid == 0) {
                // A sanitizer reserves terabytes of address space up front, and
                // runs several times slower.
                if (!kSanitized) {
                    const rlimit mem{3ul << 30, 3ul << 30};
                    setrlimit(RLIMIT_AS, &mem);
                }
                alarm(kSanitized ? 5 * seconds : seconds);
                try {
                    const int rc = check(f, out_dir);
                    std::fflush(stdout);
                    _exit(rc);
                } catch (const std::exception &e) {
                    std::printf("error     %s: %s\n", f.c_str(), e.what());
                    std::fflush(stdout);
                    _exit(3);
                }
            }
            running.emplace(pid, f);
        }
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        const auto it = running.find(pid);
        if (it == running.end())
            continue;
        if (WIFSIGNALED(status)) {
            std::printf("limit     %s signal %d\n", it->second.c_str(), WTERMSIG(status));
            ++n.limited;
        } else if (WEXITSTATUS(status) == 1) {
            ++n.bad;
        } else if (WEXITSTATUS(status) == 3) {
            ++n.failed;
        } else if (WEXITSTATUS(status) == 4) {
            ++n.short_of_figures;
        }
        running.erase(it);
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    // corpus_check [--jobs N] [--readers-only | --verify] CORPUS_DIR OUT_DIR: N files at
    // once, each in a child; --readers-only reads the copies that an earlier
    // run left in OUT_DIR again.
    int jobs = 1;
    bool readers_only = false, verify_only = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--jobs" && i + 1 < argc)
            jobs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--readers-only")
            readers_only = true;
        else if (a == "--verify")
            verify_only = true;
        else
            args.push_back(a);
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: corpus_check [--jobs N] [--readers-only | --verify] CORPUS_DIR OUT_DIR\n");
        return 2;
    }
    const std::string &corpus = args[0], &out_dir = args[1];
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(corpus))
        if (e.path().extension() == ".pdf")
            files.push_back(e.path().string());
    // The largest first: a long file that started last would have the run
    // wait on it alone, with the other jobs done.
    std::sort(files.begin(), files.end(), [](const std::string &a, const std::string &b) {
        const auto sa = fs::file_size(a), sb = fs::file_size(b);
        return sa != sb ? sa > sb : a < b;
    });

    // --verify: each file's lying fonts alone (verify.h), against those the
    // figures hold.
    if (verify_only && kSanitized) {
        // Recognition is most of it, Tesseract's own code, not instrumented
        // apart from the lines it is handed: the plain build's run judges
        // every font.
        std::printf("verify: not run under a sanitizer; the plain build's corpus check verifies every file\n");
        return 0;
    }
    if (verify_only) {
        const Counts v = check_files(files, out_dir, jobs, verify_file, 300);
        std::printf("%zu files verified: %d with other lying fonts than their figures, %d failed with a message, %d "
                    "stopped by a limit\n",
                    files.size(), v.short_of_figures, v.failed, v.limited);
        return v.short_of_figures == 0 && v.limited == 0 ? 0 : 1;
    }
    Counts n;
    if (!readers_only) {
        fs::remove_all(out_dir);
        fs::create_directories(out_dir + "/allow");
        n = check_files(files, out_dir, jobs);
    }
    // The other readers' programs are not instrumented: under a sanitizer
    // they would only read the same copies again, more slowly.
    int worse = 0;
    if (kSanitized)
        std::printf("readers: not read under a sanitizer; the plain build's corpus check reads every copy\n");
    else
        worse = corpus::check_with_readers(corpus::reader_cases(files, out_dir), out_dir + "/readers");
    std::printf("%zu files: %d with a wrong copy, %d failed with a message, %d stopped by a limit, %d that a reader "
                "reads worse, %d short of their figures\n",
                files.size(), n.bad, n.failed, n.limited, worse, n.short_of_figures);
    return n.bad == 0 && worse == 0 && n.short_of_figures == 0 ? 0 : 1;
}
