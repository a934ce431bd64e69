// Real files that open without a password but carry an owner password, one
// of each revision the corpus has: the clean and the repair give copies that
// open the same way and keep their encryption and permissions.

#include "clean.h"
#include "mupdf.h"
#include "repair.h"
#include "scan.h"

#include "pdf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvessa {
namespace {

struct Encryption {
    int version = 0, revision = 0, permissions = 0, length = 0;
    std::string method;
    bool operator==(const Encryption &) const = default;
};

Encryption encryption_of(const std::string &path)
{
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());  // throws when it needs a password
    pdf_crypt *c = doc->crypt;
    if (!c)
        return {};
    return {pdf_crypt_version(ctx, c), pdf_crypt_revision(ctx, c), pdf_crypt_permissions(ctx, c),
            pdf_crypt_length(ctx, c), pdf_crypt_method(ctx, c)};
}

TEST(EncryptedCorpus, CopiesOfEachRevisionStayEncryptedAndOpen)
{
    const std::filesystem::path corpus = ORVESSA_CORPUS;
    const struct {
        const char *file;
        int revision;
    } files[] = {
        {"pdfminer-kampo.pdf", 2},
        {"qpdf-enc-R3,V2,O=master.pdf", 3},
        {"pdfbox-PDFBOX-2725-878725.pdf", 4},
        {"pdfjs-bug1815476.pdf", 4},
    };
    if (!std::filesystem::exists(corpus / files[0].file))
        GTEST_SKIP() << "no corpus of real-world files beside the checkout";
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        const std::string in = (corpus / f.file).string();
        const Encryption original = encryption_of(in);
        EXPECT_EQ(original.revision, f.revision);
        const Findings findings = scan_pdf(in).findings;
        testing::TempDir dir;
        const CleanReport cleaned = clean_pdf_checked(in, dir.file("clean.pdf"), findings);
        EXPECT_EQ(cleaned.removed + cleaned.remaining, static_cast<int>(findings.size()));
        EXPECT_TRUE(cleaned.pages_restored.empty());
        EXPECT_EQ(encryption_of(dir.file("clean.pdf")), original);
        const RepairReport repaired =
            repair_pdf_checked(in, dir.file("fixed.pdf"), plan_repair(in, findings));
        EXPECT_EQ(repaired.repaired + repaired.left, static_cast<int>(findings.size()));
        EXPECT_EQ(encryption_of(dir.file("fixed.pdf")), original);
    }
}

} // namespace
} // namespace orvessa
