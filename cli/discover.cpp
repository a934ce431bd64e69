/*
 * Turns the paths given on the command line into the inputs to read. collect_inputs expands each
 * folder through search_folder, which walks it depth first in name order and collects the files
 * ending in .pdf. unique_inputs then drops every input whose file_key matches an earlier one, so a
 * file reached by two paths is read once.
 */
#include "discover.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <system_error>

namespace orvessa::cli {

namespace fs = std::filesystem;

bool has_pdf_extension(std::string_view name)
{
    // Only ASCII letters are folded, so "a.PdF" passes, and the bare name ".pdf" passes too.
    if (name.size() < 4)
        return false;
    const std::string_view ext = name.substr(name.size() - 4);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return ext[0] == '.' && lower(ext[1]) == 'p' && lower(ext[2]) == 'd' && lower(ext[3]) == 'f';
}

std::string file_key(const std::string &path)
{
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists, symlinks included, and keeps the
    // rest as written; when it fails, the absolute, lexically normalised path serves as the key.
    fs::path p = fs::weakly_canonical(path, ec);
    if (ec)
        p = fs::absolute(path, ec).lexically_normal();
    return p.string();
}

namespace {

void search_folder(const fs::path &dir, std::vector<Input> &out)
{
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        out.push_back({dir.string(), "no se puede leer la carpeta: " + ec.message()});
        return;
    }
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        entries.push_back(*it);
    }
    // A listing that fails partway drops every entry read so far, so the folder yields one error
    // input instead of a partial set.
    if (ec) {
        out.push_back({dir.string(), "no se puede leer la carpeta: " + ec.message()});
        return;
    }
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.path().filename().native() < b.path().filename().native();
    });

    for (const fs::directory_entry &e : entries) {
        // A symlink to a folder is not entered (it may lead back up); a
        // symlink to a file counts like the file.
        const bool is_link = e.is_symlink(ec);
        if (!is_link && e.is_directory(ec))
            search_folder(e.path(), out);
        else if (has_pdf_extension(e.path().filename().native()) && e.is_regular_file(ec))
            out.push_back({e.path().string(), std::nullopt});
    }
}

} // namespace

std::vector<Input> collect_inputs(const std::vector<std::string> &paths)
{
    std::vector<Input> found;
    for (const std::string &p : paths) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            // A path that was named gets a line of its own, also when it
            // leads to nothing to read.
            const std::size_t before = found.size();
            search_folder(p, found);
            if (found.size() == before)
                found.push_back({p, std::string(kNoPdfInFolder)});
        } else
            found.push_back({p, std::nullopt});
    }
    return unique_inputs(std::move(found));
}

std::vector<Input> unique_inputs(std::vector<Input> found, std::vector<std::string> *repeated)
{
    std::unordered_set<std::string> seen;
    std::vector<Input> out;
    out.reserve(found.size());
    // Every input gets a key, including a path that does not exist or a folder that carries an
    // error, and they are compared alike; the first one seen with a key stays.
    for (Input &in : found)
        if (seen.insert(file_key(in.path)).second)
            out.push_back(std::move(in));
        else if (repeated)
            repeated->push_back(in.path);
    return out;
}

} // namespace orvessa::cli
