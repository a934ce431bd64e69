/*
 * Writes files so that the target changes only when the new one is complete. PendingFile creates a
 * hidden temporary beside the target, takes either raw bytes or a MuPDF document written through
 * an fz_output over its descriptor, and commit sets its mode, closes it, renames it over the
 * target and syncs the directory. Calls go construct, write, commit; if commit is not reached, the
 * destructor closes and removes the temporary. Writing a document also settles the second half of
 * its /ID from the first and the change.
 */
#include "save.h"

#include "error.h"
#include "mupdf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvessa {

namespace {

// Shared by the fz_output callbacks; pos follows each write and seek so that tell needs no system
// call.
struct FdState {
    int fd;
    int64_t pos;
};

// fz_output callbacks: plain C, errors go out through fz_throw.
void fd_write(fz_context *ctx, void *opaque, const void *data, size_t n)
{
    auto *st = static_cast<FdState *>(opaque);
    const char *p = static_cast<const char *>(data);
    // write may take fewer bytes than asked, so it loops until all are out and retries when a
    // signal interrupts it.
    while (n > 0) {
        const ssize_t w = ::write(st->fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            fz_throw(ctx, FZ_ERROR_GENERIC, "no se puede escribir la copia: %s", strerror(errno));
        }
        p += w;
        n -= static_cast<size_t>(w);
        st->pos += w;
    }
}

void fd_seek(fz_context *ctx, void *opaque, int64_t off, int whence)
{
    auto *st = static_cast<FdState *>(opaque);
    // whence goes straight to lseek, and pos becomes the offset it reports.
    const off_t at = ::lseek(st->fd, off, whence);
    if (at < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "no se puede escribir la copia: %s", strerror(errno));
    st->pos = at;
}

int64_t fd_tell(fz_context *, void *opaque)
{
    return static_cast<FdState *>(opaque)->pos;
}

void fd_close(fz_context *ctx, void *opaque)
{
    auto *st = static_cast<FdState *>(opaque);
    // Runs when the output is closed: the data reaches the disk before commit can rename the file.
    if (::fsync(st->fd) != 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "no se puede escribir la copia: %s", strerror(errno));
}

fz_output *new_fd_output(fz_context *ctx, FdState *st)
{
    // A 64 KB buffer and no drop callback: the descriptor belongs to PendingFile, which closes it.
    fz_output *out = fz_new_output(ctx, 64 * 1024, st, fd_write, fd_close, nullptr);
    // fz_new_output takes only write, close and drop, so seek and tell are set afterwards.
    out->seek = fd_seek;
    out->tell = fd_tell;
    return out;
}

[[noreturn]] void throw_errno(const std::string &what)
{
    throw Error(what + ": " + std::strerror(errno));
}

// umask() can only be read by setting it, which would race with other
// threads creating files; Linux reports it here instead.
mode_t current_umask()
{
    FILE *f = std::fopen("/proc/self/status", "re");
    // 022 is returned when the file cannot be read or has no Umask line.
    unsigned mask = 022;
    if (f) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(f);
    }
    return static_cast<mode_t>(mask);
}

void sync_dir(const std::string &target)
{
    const std::size_t slash = target.rfind('/');
    // "a/b.pdf" gives "a", "/b.pdf" gives "/", and a bare "b.pdf" gives ".".
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename is made durable by syncing the directory that holds it; a directory that cannot
    // be opened is skipped.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// The second half of the /ID: the MD5 of the first and of the change.
void settle_identity(fz_context *ctx, pdf_document *doc, const char *change, std::size_t len)
{
    pdf_obj *id = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(ID));
    // A missing /ID, or one with fewer than two entries, is left as it is.
    if (pdf_array_len(ctx, id) < 2)
        return;
    pdf_obj *first = pdf_array_get(ctx, id, 0);
    fz_md5 md5;
    unsigned char digest[16];
    fz_md5_init(&md5);
    fz_md5_update(&md5, reinterpret_cast<const unsigned char *>(pdf_to_str_buf(ctx, first)), pdf_to_str_len(ctx, first));
    // The same first half and the same change always give the same second half, so writing one
    // change twice gives one /ID.
    fz_md5_update(&md5, reinterpret_cast<const unsigned char *>(change), len);
    fz_md5_final(&md5, digest);
    pdf_array_put_string(ctx, id, 1, reinterpret_cast<const char *>(digest), sizeof digest);
}

} // namespace

PendingFile::PendingFile(const std::string &target) : target_(target)
{
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // "a/report.pdf" becomes "a/.report.pdf.XXXXXX" followed by kTempSuffix; mkstemps fills in the
    // six X's and leaves that suffix, whose length it is told, untouched.
    const std::string templ = dir + "." + name + ".XXXXXX" + kTempSuffix;
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    fd_ = ::mkstemps(buf.data(), static_cast<int>(std::strlen(kTempSuffix)));
    if (fd_ < 0)
        throw_errno("no se puede crear la copia en " + (dir.empty() ? std::string(".") : dir));
    // From here the destructor removes the temporary, until commit clears path_.
    path_.assign(buf.data());
}

PendingFile::~PendingFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!path_.empty())
        ::unlink(path_.c_str());
}

void PendingFile::write(fz_context *ctx, pdf_document *doc, const pdf_write_options &opts, const std::string &change)
{
    FdState state{fd_, 0};
    FdState *st = &state;
    const auto out = mu::own<mu::Output>(ctx, new_fd_output, st);
    pdf_write_options settled = opts;
    const char *bytes = change.data();
    const std::size_t len = change.size();
    // Keeps the /ID that settle_identity puts in, rather than letting pdf_write_document make a
    // new one.
    settled.dont_regenerate_id = 1;
    mu::call(ctx, settle_identity, doc, bytes, len);
    const pdf_write_options *o = &settled;
    mu::call(ctx, pdf_write_document, doc, out.get(), o);
    // Flushes the buffer and runs fd_close, which syncs; if either throws, the temporary stays for
    // the destructor to remove.
    mu::call(ctx, fz_close_output, out.get());
}

void PendingFile::write(const std::string &bytes)
{
    const char *p = bytes.data();
    for (std::size_t n = bytes.size(); n > 0;) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            throw_errno("no se puede escribir " + target_);
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    // Synced before commit renames it, as the document path does in fd_close.
    if (::fsync(fd_) != 0)
        throw_errno("no se puede escribir " + target_);
}

void PendingFile::commit()
{
    // mkstemp makes the file private; the copy gets the usual mode.
    if (::fchmod(fd_, 0666 & ~current_umask()) != 0)
        throw_errno("no se puede escribir la copia");
    // fd_ is already -1 when close's result is checked, so the destructor never closes the
    // descriptor a second time.
    if (::close(std::exchange(fd_, -1)) != 0)
        throw_errno("no se puede escribir la copia");
    if (::rename(path_.c_str(), target_.c_str()) != 0)
        throw_errno("no se puede escribir " + target_);
    // Cleared only after the rename succeeded, so the destructor never unlinks the file now at the
    // target.
    path_.clear();
    sync_dir(target_);
}

} // namespace orvessa
