// The repair of a real file and of a generated one whose glyphs only their
// shapes tell, against Tesseract reading every page of them.

#include "recognise_bench.h"

#include "glyph_survey.h"
#include "harness.h"
#include "mupdf.h"
#include "pdf_writer.h"
#include "recognise.h"
#include "repair.h"
#include "scan.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace orvessa::bench {

namespace {

// The reference reads every page of a short document; of a long one whose
// pages are alike, every tenth, and its time is scaled to all pages.
constexpr int kReferenceStep = 10;
// readable_sample stops taking new pages once this many chars are gathered, though the last page
// read may go past it.
constexpr std::size_t kSampleChars = 20000;

std::string utf8(const std::u32string &s)
{
    return testing::utf8(s);
}

std::string ms(double seconds)
{
    return fixed(seconds * 1000, 0) + " ms";
}

std::string mib(double bytes)
{
    return fixed(bytes / (1 << 20), 1) + " MiB";
}

// Runs the measurement in a fresh copy of this executable and parses the number after "peak ",
// which recognise_child prints.
long long peak_of(const std::string &what, const std::string &path, int step)
{
    const std::string out = run_self({"--child", what, path, std::to_string(step)});
    const std::size_t at = out.find("peak ");
    if (at == std::string::npos)
        throw std::runtime_error("child printed no peak: " + out);
    return std::atoll(out.c_str() + at + 5);
}

// Each font's model chosen as a user's repair chooses it, or the models of
// ORVESSA_LANGUAGES ("HanS+Latin") for every font, to try others.
RecognitionOptions options_for(const std::string &path)
{
    RecognitionOptions o;
    if (const char *forced = std::getenv("ORVESSA_LANGUAGES"); forced && *forced) {
        std::string s = forced;
        // Splits on '+': "HanS+Latin" gives HanS and Latin. Because the loop runs while at <=
        // size, a trailing '+' adds an empty name. An unset or empty variable falls through to the
        // hints.
        for (std::size_t at = 0; at <= s.size();) {
            const std::size_t plus = std::min(s.find('+', at), s.size());
            o.languages.push_back(s.substr(at, plus - at));
            at = plus + 1;
        }
        return o;
    }
    o.hints = choose_languages(document_lang(path), readable_sample(path));
    return o;
}

struct Counts {
    int glyphs = 0, recognised = 0, isolated = 0, unanimous = 0;
    long occurrences = 0, covered = 0;
};

// r runs parallel to glyphs. A glyph counts as unanimous when agreeing equals votes, and covered
// adds up the occurrences of recognised glyphs only.
Counts count(const std::vector<UnknownGlyph> &glyphs, const std::vector<std::optional<Recognition>> &r)
{
    Counts c;
    c.glyphs = static_cast<int>(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        c.occurrences += static_cast<long>(glyphs[i].occurrences.size());
        if (!r[i])
            continue;
        ++c.recognised;
        c.isolated += r[i]->isolated;
        c.unanimous += r[i]->agreeing == r[i]->votes;
        c.covered += static_cast<long>(glyphs[i].occurrences.size());
    }
    return c;
}

// What a user runs: the scan, the plan (recognition included) and the
// repaired copy with its check.
// The copy goes to a folder of its own, never beside a file of the corpus.
RepairReport repair_document(const std::string &path, RepairPlan &plan)
{
    RepairOptions ro;
    // Only the forced languages are taken from options_for; with no ORVESSA_LANGUAGES this list is
    // empty.
    ro.languages = options_for(path).languages;
    plan = plan_repair(path, scan_pdf(path).findings, ro);
    const testing::TempDir dir;
    return repair_pdf_checked(path, dir.file("fixed.pdf"), plan, ro);
}

// The plan's text for each of the fixture's codes, as recognitions.
std::vector<std::optional<Recognition>> planned_texts(const RepairPlan &plan, const std::vector<int> &codes)
{
    // Each code is looked up in every font's mapping, and a later font's match replaces an earlier
    // one. A code with no match stays empty, and a match is recorded as one vote out of one, not
    // isolated.
    std::vector<std::optional<Recognition>> out;
    for (const int code : codes) {
        std::optional<Recognition> r;
        for (const FontRepair &f : plan.fonts)
            if (const auto it = f.mapping.find(static_cast<unsigned>(code)); it != f.mapping.end())
                r = Recognition{it->second, 1, 1, false};
        out.push_back(r);
    }
    return out;
}

void one_document(const std::string &name, const std::string &path, int reference_step, const RecogniseOptions &opt,
                  const testing::FontFixture *fixture)
{
    std::vector<SurveyedGlyph> labels;
    std::vector<int> codes;
    // Only survey_glyphs fills labels, and only fixture_glyphs fills codes.
    const std::vector<UnknownGlyph> glyphs =
        fixture ? testing::fixture_glyphs(path, *fixture, codes) : survey_glyphs(path, labels);
    RepairPlan plan;
    RepairReport report;
    int pages_read = 0;
    const Paired t = interleaved(
        opt.runs, [&] { pages_read = reference_ocr(path, reference_step); },
        [&] { report = repair_document(path, plan); });
    // For a real file result stays all empty; only the fixture gets the plan's texts to score.
    std::vector<std::optional<Recognition>> result(glyphs.size());
    if (fixture)
        result = planned_texts(plan, codes);
    const int pages = [&] {
        const mu::Context ctx;
        return mu::call(ctx, pdf_count_pages, mu::open_pdf(ctx, path.c_str()).get());
    }();
    // Scales the reference from the pages it read to all pages: 20 of 200 pages read in 4 s counts
    // as 40 s.
    const double ref_all = t.ref * pages / pages_read;
    const double ratio = t.ours / ref_all;
    print_row({"repair (scan, plan, recognition, copy, check) / Tesseract over every page, " + name + on_cores(), ms(t.ours),
               ms(ref_all), fixed(ratio, 3), "≤ 0.25", ratio <= 0.25});
    // The report's count for a source, or 0 when that source is absent.
    const auto by = [&](RepairSource s) {
        const auto it = report.by_source.find(s);
        return std::to_string(it == report.by_source.end() ? 0 : it->second);
    };
    print_note(name + ": " + std::to_string(pages) + " pages, " + std::to_string(plan.findings.size()) +
               " findings; repaired " + std::to_string(report.repaired) + " (recognised " +
               by(RepairSource::recognised) + ", blank spaces " + by(RepairSource::blank_space) + "), left " +
               std::to_string(report.left) +
               (pages_read < pages ? "; reference timed on " + std::to_string(pages_read) + " pages and scaled" : ""));
    if (fixture)
        print_note(name + ": text right after the mapping " +
                   fixed(100 * testing::recognised_share(*fixture, codes, result), 2) + " %");

    std::vector<double> ratios, ours, ref;
    // Each run starts two fresh child processes, so neither peak carries memory left over from the
    // other or from the timings.
    for (int i = 0; i < opt.runs; ++i) {
        ref.push_back(static_cast<double>(peak_of("ref", path, reference_step)));
        ours.push_back(static_cast<double>(peak_of("ours", path, 1)));
        ratios.push_back(ours.back() / ref.back());
    }
    const double r = median(ratios);
    print_row({"peak memory of the repair / of Tesseract page by page, " + name + on_cores(), mib(median(ours)),
               mib(median(ref)), fixed(r, 2), "≤ 1.5", r <= 1.5});
}

} // namespace

std::string document_lang(const std::string &path)
{
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    // Reads /Lang from the document's /Root dictionary, or returns an empty string when it is
    // absent.
    pdf_obj *root = mu::call(ctx, pdf_dict_get, mu::call(ctx, pdf_trailer, doc.get()), PDF_NAME(Root));
    pdf_obj *lang = mu::call(ctx, pdf_dict_get, root, PDF_NAME(Lang));
    return lang ? std::string(mu::call(ctx, pdf_to_text_string, lang)) : std::string();
}

std::u32string readable_sample(const std::string &path)
{
    std::u32string out;
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    for (int p = 0; p < pages && out.size() < kSampleChars; ++p) {
        const mu::Page page = mu::load_page(ctx, doc.get(), p);
        const mu::StextPage text = mu::extract_text(ctx, page.get());
        mu::for_each_char(text.get(), [&](int cp, const fz_stext_char &) {
            // Flagged garbage chars are left out, so the sample holds only text that reads.
            if (!is_garbage_char(static_cast<char32_t>(cp)))
                out.push_back(static_cast<char32_t>(cp));
        });
    }
    return out;
}

int survey(const std::string &path, bool text)
{
    std::vector<SurveyedGlyph> labels;
    const std::vector<UnknownGlyph> glyphs = survey_glyphs(path, labels);
    const RecognitionOptions ro = options_for(path);
    // Only the recognition is timed, not the survey that comes before it.
    const double t0 = now_seconds();
    const std::vector<std::optional<Recognition>> r = recognise_glyphs(path, glyphs, ro);
    const double seconds = now_seconds() - t0;
    const Counts c = count(glyphs, r);
    std::string langs;
    // Prints the forced languages when there are any, otherwise the hints.
    for (const std::string &l : ro.languages.empty() ? ro.hints : ro.languages)
        langs += (langs.empty() ? "" : "+") + l;
    std::printf("%s: %s, %.1f s\n  %d glyphs in %ld chars; recognised %d (%d alone, %d unanimous), covering %ld chars\n",
                path.c_str(), langs.c_str(), seconds, c.glyphs, c.occurrences, c.recognised, c.isolated, c.unanimous,
                c.covered);
    std::map<std::string, std::string> per_font;
    // Lines are grouped by font name and printed sorted by it. An entry reads like 65='A'7/9i,
    // where i marks an isolated recognition, or 66=?x3 for a glyph with no text and 3 occurrences.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        std::string &line = per_font[labels[i].font];
        line += " " + std::to_string(labels[i].code) + "=";
        if (r[i])
            line += "'" + utf8(r[i]->text) + "'" + std::to_string(r[i]->agreeing) + "/" + std::to_string(r[i]->votes) +
                    (r[i]->isolated ? "i" : "");
        else
            line += "?x" + std::to_string(glyphs[i].occurrences.size());
    }
    for (const auto &[font, line] : per_font)
        std::printf("  %s:%s\n", font.c_str(), line.c_str());
    if (text)
        for (const std::u32string &page : repaired_text(path, glyphs, r))
            std::printf("----\n%s", utf8(page).c_str());
    return 0;
}

// The child side of peak_of: it runs either the full repair or the reference once, then prints its
// peak resident set in bytes.
int recognise_child(const std::string &what, const std::string &path, int step)
{
    if (what == "ours") {
        RepairPlan plan;
        repair_document(path, plan);
    } else if (what == "ref") {
        reference_ocr(path, step);
    } else {
        throw std::invalid_argument("unknown child: " + what);
    }
    std::printf("peak %lld\n", peak_rss_bytes());
    return 0;
}

void run_recognise(const RecogniseOptions &opt)
{
    print_header();
    const std::string tam = opt.corpus + "/pdfjs-TAMReview.pdf";
    // The corpus file is optional and skipped when absent, while the 200-page fixture is always
    // generated and measured.
    if (!opt.corpus.empty() && std::filesystem::exists(tam))
        one_document("TAMReview", tam, 1, opt, nullptr);
    else
        print_note("no corpus folder with pdfjs-TAMReview.pdf given (--corpus): skipped");

    const testing::TempDir dir;
    const std::string doc = dir.file("ocr-200.pdf");
    const testing::FontFixture fixture = ocr_document();
    testing::write_file(doc, fixture.bytes);
    one_document("200-page fixture", doc, kReferenceStep, opt, &fixture);
}

} // namespace orvessa::bench
