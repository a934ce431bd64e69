/*
 * Reads the list of --files-from and turns each name into an input, marking those that cannot be
 * read as files. read_all gathers the raw bytes and parse_file_list splits them. listed_inputs
 * stats every name up front so it can look at a name's neighbours when it explains a missing file.
 */
#include "file_list.h"

#include "error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace orvessa::cli {

namespace {

enum class Kind { file, folder, missing, other };

Kind kind_of(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Kind::missing : Kind::other;
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::file;
}

std::string shown(const std::string &name)
{
    std::string out;
    for (const char c : name)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

} // namespace

FileList parse_file_list(std::string_view bytes)
{
    FileList list;
    // A single NUL anywhere switches the whole list to NUL separators; e.g. "a\0b\nc" gives a and
    // "b\nc", while "a\n\nb" gives a and b.
    list.by_nul = bytes.find('\0') != std::string_view::npos;
    const char sep = list.by_nul ? '\0' : '\n';
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t end = std::min(bytes.find(sep, from), bytes.size());
        if (end > from)
            list.names.emplace_back(bytes.substr(from, end - from));
        from = end + 1;
    }
    return list;
}

std::string read_all(const std::string &path, const std::string &what)
{
    const bool stdin_ = path == "-";
    std::FILE *f = stdin_ ? stdin : std::fopen(path.c_str(), "rb");
    std::string bytes;
    bool read = f != nullptr;
    for (char buf[65536]; read;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        bytes.append(buf, n);
        if (n < sizeof buf) {
            // A short read means end of file or an error, and ferror tells them apart, so an empty
            // or short input is not a failure.
            read = !std::ferror(f);
            break;
        }
    }
    // errno is saved before fclose, which could change it; standard input is never closed.
    const int error = errno;
    if (f && !stdin_)
        std::fclose(f);
    if (!read)
        throw Error("no se puede leer " + what + " " + (stdin_ ? "de la entrada estándar" : path) + ": " +
                    std::strerror(error));
    return bytes;
}

FileList read_file_list(const std::string &path)
{
    return parse_file_list(read_all(path, "la lista"));
}

std::vector<Input> listed_inputs(const FileList &list)
{
    const std::vector<std::string> &names = list.names;
    std::vector<Kind> kinds;
    kinds.reserve(names.size());
    for (const std::string &n : names)
        kinds.push_back(kind_of(n));

    std::vector<Input> out;
    out.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        Input in{names[i], std::nullopt};
        if (kinds[i] == Kind::folder) {
            in.error = "es una carpeta: la lista nombra archivos, uno por línea (find CARPETA -name '*.pdf')";
        } else if (kinds[i] == Kind::missing) {
            // A name with a line break, in a list of lines, comes as two
            // entries that name nothing; joined again they name the file.
            std::string whole;
            // Only lists of lines can split a name, and only into two pieces that both name
            // nothing. The next piece is tried first, then the previous one, so both pieces of
            // "a\nb.pdf" get the same message.
            if (!list.by_nul && i + 1 < names.size() && kinds[i + 1] == Kind::missing &&
                kind_of(names[i] + "\n" + names[i + 1]) == Kind::file)
                whole = names[i] + "\n" + names[i + 1];
            else if (!list.by_nul && i > 0 && kinds[i - 1] == Kind::missing &&
                     kind_of(names[i - 1] + "\n" + names[i]) == Kind::file)
                whole = names[i - 1] + "\n" + names[i];
            in.error = whole.empty()
                           ? std::string("no existe el archivo")
                           : "no existe; es un trozo de «" + shown(whole) +
                                 "», cuyo nombre tiene un salto de línea: nómbrelo en una lista separada por NUL "
                                 "(find -print0)";
        }
        out.push_back(std::move(in));
    }
    return out;
}

} // namespace orvessa::cli
