// The reference of the recognition: what reading a document without a text
// layer costs, with Tesseract's own defaults and the same language data.

#include "recognise_bench.h"

#include "font_fixtures.h"
#include "mupdf.h"
#include "ocr.h"
#include "pdf_writer.h"

#include <tesseract/baseapi.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvessa::bench {

namespace {

using Pixmap = mu::Handle<fz_pixmap, fz_drop_pixmap>;

// Pages are rendered at 300 dpi, a scale of 300 / 72 ≈ 4.17, so a 612 pt wide page becomes 2550
// pixels wide.
constexpr double kDpi = 300;

} // namespace

// Reads pages 0, step, 2·step and so on, with a step below 1 taken as 1, and returns how many it
// read so the caller can scale the time. For 200 pages at step 10 it reads 20. The text is thrown
// away; only the time matters.
int reference_ocr(const std::string &path, int step)
{
    // One thread, as the engine runs Tesseract.
    ocr::keep_to_one_thread();
    const std::string folder = ocr::find_tessdata({"Latin"});
    // The language data may sit directly in the folder or under a script subfolder.
    const std::string name = std::filesystem::exists(folder + "/Latin.traineddata") ? "Latin" : "script/Latin";
    tesseract::TessBaseAPI api;
    // Tesseract's own defaults; only its chatter about tiny blobs is off.
    const std::vector<std::string> names = {"debug_file"}, values = {"/dev/null"};
    if (api.Init(folder.c_str(), name.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
        throw std::runtime_error("Tesseract does not start");

    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    int read = 0;
    for (int p = 0; p < pages; p += std::max(1, step)) {
        const mu::Page page = mu::load_page(ctx, doc.get(), p);
        const float z = static_cast<float>(kDpi / 72);
        const auto pix = mu::own<Pixmap>(ctx, fz_new_pixmap_from_page_contents, &page.get()->super, fz_scale(z, z),
                                         fz_device_gray(ctx), 0);
        // A gray pixmap with no alpha has one byte a pixel, so 1 is passed as bytes per pixel,
        // together with the pixmap's own stride.
        api.SetImage(pix->samples, pix->w, pix->h, 1, static_cast<int>(pix->stride));
        api.SetSourceResolution(static_cast<int>(kDpi));
        const std::unique_ptr<char[]> text(api.GetUTF8Text());
        ++read;
    }
    api.End();
    return read;
}

testing::FontFixture ocr_document()
{
    const std::vector<testing::FixturePage> samples = testing::sample_pages();
    testing::FontFixtureOptions o;
    for (int p = 0; p < 200; ++p) {
        // Even pages hold samples 0 and 1, odd pages samples 2 and 3, and the second field is set
        // on odd pages only.
        const bool even = p % 2 == 0;
        o.pages.push_back(testing::FixturePage{even ? samples[0].text + U"\n" + samples[1].text
                                                    : samples[2].text + U"\n" + samples[3].text,
                                               !even});
    }
    return testing::make_font_fixture(o);
}

} // namespace orvessa::bench
