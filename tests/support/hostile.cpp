/*
 * Writes inputs that cannot be opened as PDFs, and wraps a tmpfs mount that lasts as long as its
 * object, for tests where reads or writes fail. A Tmpfs comes only from mount(), can be moved but
 * not assigned, and unmounts in its destructor. remount_read_only and fill then make writes into
 * it fail.
 */
#include "hostile.h"

#include "pdf_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>

namespace orvessa::testing {

namespace fs = std::filesystem;

namespace {

// A valid 1x1 RGB image: signature, IHDR, IDAT, IEND.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53,
    0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
    0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92, 0xEF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
    0x44, 0xAE, 0x42, 0x60, 0x82,
};

// Start of image, a JFIF header, end of image.
const unsigned char kJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01,
    0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xD9,
};

// Views a byte table as a string of exactly N bytes, zero bytes included.
template <std::size_t N>
std::string as_string(const unsigned char (&bytes)[N])
{
    return std::string(reinterpret_cast<const char *>(bytes), N);
}

} // namespace

std::vector<std::string> write_unreadable_inputs(const std::string &dir)
{
    const auto at = [&](const std::string &name) { return dir + "/" + name; };
    write_file(at("empty.pdf"), "");
    // A fixed seed writes the same 64 KiB of noise on every run.
    std::mt19937 rng(5);
    std::string noise(64 * 1024, '\0');
    std::generate(noise.begin(), noise.end(), [&] { return static_cast<char>(rng()); });
    write_file(at("random-bytes.pdf"), noise);
    write_file(at("header-only.pdf"), "%PDF-1.7\n");
    write_file(at("png-image.pdf"), as_string(kPng));
    write_file(at("jpeg-image.pdf"), as_string(kJpeg));
    // A directory with a .pdf name, so opening it as a file has to fail.
    fs::create_directory(at("folder.pdf"));

    PdfWriter w;
    w.add_text_page(U"secreto \uE000");
    w.save(at("plain.tmp"));
    // The page is written plain, encrypted into place through MuPDF, and the plain copy removed.
    encrypt_pdf(at("plain.tmp"), at("password.pdf"), "user", "owner");
    fs::remove(at("plain.tmp"));

    // missing.pdf is named but never created, so it stands for a path that does not exist.
    return {"empty.pdf", "random-bytes.pdf", "header-only.pdf", "png-image.pdf", "jpeg-image.pdf",
            "folder.pdf", "password.pdf", "missing.pdf"};
}

std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no set order, and sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<Tmpfs> Tmpfs::mount(const std::string &dir, const std::string &options)
{
    fs::create_directories(dir);
    // Fails without the privilege to mount, and the caller gets nothing.
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::nullopt;
    Tmpfs t(dir);
    // Kept so remount_read_only can pass the same options again.
    t.options_ = options;
    return t;
}

// The moved-from object is left with an empty dir_, so only one destructor unmounts.
Tmpfs::Tmpfs(Tmpfs &&other) noexcept
    : dir_(std::exchange(other.dir_, std::string())), options_(std::move(other.options_))
{
}

Tmpfs::~Tmpfs()
{
    // MNT_DETACH detaches the mount even while files in it are still open.
    if (!dir_.empty())
        ::umount2(dir_.c_str(), MNT_DETACH);
}

void Tmpfs::remount_read_only() const
{
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options_.c_str()) != 0)
        throw std::runtime_error(std::string("remount: ") + std::strerror(errno));
}

void Tmpfs::fill(const std::string &name) const
{
    const int fd = ::open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error(std::string("fill: ") + std::strerror(errno));
    // Each loop stops at the first write that returns 0 or fails, so on a full tmpfs the file ends
    // as large as the space allows.
    const std::string block(4096, 'x');
    // Whole blocks first, then single bytes into the last partial page.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

} // namespace orvessa::testing
