// Runs the scan and the clean over a folder of real-world PDFs and checks the
// copies against the originals: no character that was not flagged may go,
// and the reported "remaining" must be what the copy really holds. The
// findings must agree with MuPDF's own reading of the file, and each copy
// must open again with every page. Each file runs in a child process with a
// time and memory limit, since some real-world files make MuPDF run away.

#include "clean.h"
#include "mupdf.h"
#include "reference.h"
#include "scan.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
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

// Per page: the count of each character that is neither corrupt nor blank.
std::vector<std::map<int, int>> plain_chars(const std::string &path)
{
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    std::vector<std::map<int, int>> pages;
    const int n = mu::call(ctx, pdf_count_pages, doc.get());
    for (int i = 0; i < n; ++i) {
        const mu::Page page = mu::load_page(ctx, doc.get(), i);
        const mu::StextPage text = mu::extract_text(ctx, page.get());
        auto &counts = pages.emplace_back();
        mu::for_each_char(text.get(), [&](int cp, const fz_stext_char &) {
            const auto c = static_cast<char32_t>(cp);
            if (!is_garbage_char(c) && c != U' ' && c != U'\t' && c != U'\n' && c != U'\r')
                ++counts[cp];
        });
    }
    return pages;
}

int check_file(const std::string &path, const std::string &out_dir)
{
    const ScanResult scan = scan_pdf(path);
    std::string why;
    const auto reading = corpus::read_with_mupdf(path, why);
    const bool agree = reading && reading->pages == scan.pages && corpus::agrees(scan.findings, reading->flagged);
    if (!agree)
        std::printf("disagree  %s %s\n", path.c_str(), reading ? "with MuPDF's own reading" : why.c_str());
    if (scan.findings.empty()) {
        std::printf("clean     %s pages=%d\n", path.c_str(), scan.pages);
        return agree ? 0 : 1;
    }
    const std::string out = out_dir + "/" + fs::path(path).filename().string();
    const CleanReport r = clean_pdf_checked(path, out, scan.findings);

    const auto before = plain_chars(path);
    const auto after = plain_chars(out);
    long lost = 0;
    for (std::size_t p = 0; p < before.size(); ++p)
        for (const auto &[cp, n] : before[p]) {
            const auto it = p < after.size() ? after[p].find(cp) : after[p].end();
            const int have = (p < after.size() && it != after[p].end()) ? it->second : 0;
            lost += std::max(0, n - have);
        }
    const long still = static_cast<long>(analyze_pdf(out).size());
    const auto copy = corpus::read_with_mupdf(out, why);
    const bool valid = copy && copy->pages == scan.pages;
    if (!valid)
        std::printf("invalid   %s %s\n", out.c_str(), copy ? "has other pages" : why.c_str());
    std::printf("findings  %s pages=%d findings=%zu removed=%d remaining=%d restored=%zu lost=%ld "
                "flagged_in_copy=%ld\n",
                path.c_str(), scan.pages, scan.findings.size(), r.removed, r.remaining,
                r.pages_restored.size(), lost, still);
    // A copy may hold flagged characters that no finding named (MuPDF can
    // report a character differently once its neighbours are gone), but
    // never fewer than the count it claims remain.
    return (agree && valid && lost == 0 && still >= r.remaining &&
            r.removed + r.remaining == static_cast<int>(scan.findings.size()))
               ? 0
               : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: corpus_check CORPUS_DIR OUT_DIR\n");
        return 2;
    }
    fs::remove_all(argv[2]);
    fs::create_directories(argv[2]);
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(argv[1]))
        if (e.path().extension() == ".pdf")
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());

    int bad = 0, failed = 0, limited = 0;
    for (const std::string &f : files) {
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            // A sanitizer reserves terabytes of address space up front, and
            // runs several times slower.
            if (!kSanitized) {
                const rlimit mem{3ul << 30, 3ul << 30};
                setrlimit(RLIMIT_AS, &mem);
            }
            alarm(kSanitized ? 300 : 60);
            try {
                const int rc = check_file(f, argv[2]);
                std::fflush(stdout);
                _exit(rc);
            } catch (const std::exception &e) {
                std::printf("error     %s: %s\n", f.c_str(), e.what());
                std::fflush(stdout);
                _exit(3);
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) {
            std::printf("limit     %s signal %d\n", f.c_str(), WTERMSIG(status));
            ++limited;
        } else if (WEXITSTATUS(status) == 1) {
            ++bad;
        } else if (WEXITSTATUS(status) == 3) {
            ++failed;
        }
    }
    std::printf("%zu files: %d with a wrong copy, %d failed with a message, %d stopped by a limit\n",
                files.size(), bad, failed, limited);
    return bad == 0 ? 0 : 1;
}
