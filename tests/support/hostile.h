#pragma once

// Inputs that are not readable PDFs, and file systems that refuse a copy:
// shared by the engine's and the CLI's tests of hostile input.

#include <optional>
#include <string>
#include <vector>

namespace orvessa::testing {

// Creates in dir one input of each kind that must fail to open: an empty
// file, random bytes, a header and nothing else, a PNG and a JPEG named
// .pdf, a folder named .pdf, a password-protected file, and a name that
// does not exist. Returns their names, each saying what it is.
std::vector<std::string> write_unreadable_inputs(const std::string &dir);

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string &dir);

// A small tmpfs mounted on a fresh folder, unmounted with the object.
// Mounting needs root; mount() gives nothing where it is refused, and the
// test skips.
class Tmpfs {
public:
    static std::optional<Tmpfs> mount(const std::string &dir, const std::string &options);
    Tmpfs(Tmpfs &&other) noexcept;
    ~Tmpfs();
    Tmpfs &operator=(Tmpfs &&) = delete;
    const std::string &path() const { return dir_; }
    void remount_read_only() const;
    // Fills the free space with a file of that name, to the last byte.
    void fill(const std::string &name) const;

private:
    explicit Tmpfs(std::string dir) : dir_(std::move(dir)) {}
    std::string dir_;
    std::string options_;
};

} // namespace orvessa::testing
