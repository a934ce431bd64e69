#pragma once

#include <mupdf/pdf.h>

#include <string>

namespace orvessa {

// A copy written to a hidden temporary file beside its target, synced, and
// renamed over the target only by commit(), so that a failure or a kill at
// any moment leaves either the earlier file or none, never a partial one.
// Unless committed, the temporary file is removed again.
class PendingFile {
public:
    explicit PendingFile(const std::string &target);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // change: what the copy changes, in a few bytes. The second half of the
    // file's /ID, which marks each version of a file, is made from the first
    // half and the change, not at random: the same file changed the same
    // way gives the same copy.
    void write(fz_context *ctx, pdf_document *doc, const pdf_write_options &opts, const std::string &change);
    // Or any other file's bytes, as they are.
    void write(const std::string &bytes);
    const std::string &path() const { return path_; }
    void commit();

private:
    std::string target_;
    std::string path_;
    int fd_ = -1;
};

// Prefix and suffix of those temporary files, for tests and for the README.
inline constexpr const char *kTempSuffix = ".orvessa-tmp";

} // namespace orvessa
