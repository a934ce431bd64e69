/*
 * Writes the results file of --results and reads it back. results_line turns a file's --json line
 * into a results line by adding the command, the file's stamp, its status and, for a name that is
 * not UTF-8, the name's bytes in hex. ResultsFile opens the file for appending and takes an
 * exclusive flock. It then feeds the whole file in 1 MiB pieces through a ResultsReader, which
 * checks each line and keeps the last answer for each path. Any cut tail the reader reports is
 * truncated away before the first append; each append is then one write under a mutex, with
 * fdatasync at most once a second and again on sync or destruction.
 */
#include "results.h"

#include "error.h"
#include "json.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvessa::cli {

namespace {

// The opening bytes of a results line; cut_write accepts a tail that is a prefix of them, or that
// starts with them, as a cut write.
constexpr std::string_view kLineStart = "{\"file\":\"";
// A line in the file reaches the disk within this long of its write; a
// power cut loses at most the lines of the last moments, which the next
// run reads again.
constexpr std::int64_t kSyncEveryNs = 1'000'000'000;

// An empty string is valid; a sequence length of 0 at any position ends the scan as invalid.
bool valid_utf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_sequence_length(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Only lowercase digits are accepted, as results_line writes them: "E9" in path_hex gives -1 and
// the line is refused.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The steady clock is used only for the gap between syncs, so its epoch does not matter and
// changes to the wall clock do not move it.
std::int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether bytes, cut after a line, are what a cut write of a line leaves:
// the start of one of these lines, or the NUL bytes of blocks that a power
// cut left unwritten.
bool cut_write(std::string_view bytes)
{
    // A NUL anywhere in the tail is enough, wherever it sits.
    if (bytes.find('\0') != std::string_view::npos)
        return true;
    // At most the length of kLineStart is compared: "{\"fi" matches as a prefix,
    // "{\"file\":\"a.pdf\",\"sc" matches on its first nine bytes, and an empty tail matches too.
    const std::size_t n = std::min(bytes.size(), kLineStart.size());
    return bytes.substr(0, n) == kLineStart.substr(0, n);
}

} // namespace

// A failed stat gives a stamp with exists false; otherwise the time is in nanoseconds, so 1 s and
// 5 ns give 1000000005.
Stamp stamp_of(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true, static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

std::string results_line(std::string_view json, std::string_view command, const std::string &path,
                         const Stamp &stamp, int status)
{
    // Drops the json's last byte, its closing brace, so the keys below land inside the same
    // object; the json must end with '}'.
    std::string out(json.substr(0, json.size() - 1));
    out += ",\"command\":";
    append_json_string(out, command);
    if (stamp.exists)
        out += ",\"size\":" + std::to_string(stamp.size) + ",\"mtime_ns\":" + std::to_string(stamp.mtime_ns);
    else
        out += ",\"size\":null,\"mtime_ns\":null";
    out += ",\"status\":" + std::to_string(status);
    // Each byte becomes two lowercase hex digits, 0xE9 becoming "e9"; ResultsReader::line decodes
    // them back and uses them in place of "file".
    if (!valid_utf8(path)) {
        static const char digits[] = "0123456789abcdef";
        out += ",\"path_hex\":\"";
        for (const unsigned char c : path) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        out += '"';
    }
    out += '}';
    return out;
}

void ResultsReader::feed(std::string_view bytes)
{
    // read_ counts every byte fed, so cut() is whatever lies past the last accepted line.
    read_ += bytes.size();
    for (;;) {
        const std::size_t nl = bytes.find('\n');
        if (nl == std::string_view::npos) {
            pending_.append(bytes);
            return;
        }
        // consumed_ moves to just past this line break: with pieces "ab" and "c\nd" it grows by 2
        // + 1 + 1 = 4 for the line "abc", and "d" waits in pending_.
        consumed_ += pending_.size() + nl + 1;
        // A line wholly inside this piece is passed as a view, with no copy; a line begun in an
        // earlier piece is joined in pending_ first.
        if (pending_.empty()) {
            line(bytes.substr(0, nl));
        } else {
            pending_.append(bytes.substr(0, nl));
            const std::string whole = std::move(pending_);
            // A moved-from string has an unspecified value, so pending_ is cleared before it
            // gathers the next line.
            pending_.clear();
            line(whole);
        }
        bytes.remove_prefix(nl + 1);
    }
}

void ResultsReader::refuse(std::uint64_t number, const std::string &why) const
{
    throw Error("línea " + std::to_string(number) + ": " + why);
}

void ResultsReader::line(std::string_view text)
{
    // number_ counts every line, blank and NUL ones too, so the numbers in refusals match the
    // file's own lines.
    ++number_;
    // NUL lines are set aside unparsed and kept_ stays before them, so they end up in cut(); only
    // the first one's number is recorded.
    if (text.find('\0') != std::string_view::npos) {
        if (damaged_ == 0)
            damaged_ = number_;
        return;
    }
    // NUL lines are allowed only at the end of the file, where a power cut leaves them; any later
    // line, even a blank one, marks the file as damaged.
    if (damaged_ != 0)
        refuse(damaged_, "tiene bytes NUL y la siguen otras líneas: el archivo está dañado");
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) {
        // A blank line counts as kept, so a cut tail after it is measured from here.
        kept_ = consumed_;
        return;
    }
    // Parsing runs with exceptions off, so bad JSON comes back discarded and is refused with its
    // line number.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        refuse(number_, "no es una línea de resultados (un objeto JSON en UTF-8)");
    const auto file = j.find("file");
    if (file == j.end() || !file->is_string())
        refuse(number_, "le falta «file», la ruta del archivo");
    const auto command = j.find("command");
    const auto size = j.find("size");
    const auto mtime = j.find("mtime_ns");
    const auto status = j.find("status");
    if (command == j.end() || size == j.end() || mtime == j.end() || status == j.end() || !command->is_string())
        refuse(number_, "le faltan «command», «size», «mtime_ns» o «status»: no la escribió --results");
    // A results file serves one command only; a line from another command is refused, not skipped.
    if (command->get_ref<const std::string &>() != command_)
        refuse(number_, "es de «" + command->get<std::string>() + "», y esta orden es «" + command_ +
                            "»: use otro archivo de resultados");
    Answer a;
    if (!status->is_number_unsigned() || status->get<std::uint64_t>() > 2)
        refuse(number_, "«status» debe ser 0, 1 o 2");
    a.status = static_cast<int>(status->get<std::uint64_t>());
    // An unsigned size with an integer mtime_ns gives an existing stamp. Otherwise both must be
    // null, so a size of 5 with a null mtime_ns is refused.
    if (size->is_number_unsigned() && mtime->is_number_integer()) {
        a.stamp = {true, size->get<std::uint64_t>(), mtime->get<std::int64_t>()};
    } else if (!size->is_null() || !mtime->is_null()) {
        refuse(number_, "«size» y «mtime_ns» deben ser enteros, o null los dos");
    }
    std::string path = file->get<std::string>();
    // When path_hex is present, it replaces "file" as the key, decoded two digits to a byte:
    // "c3a9" gives the bytes 0xC3 0xA9.
    if (const auto hex = j.find("path_hex"); hex != j.end()) {
        const std::string *h = hex->get_ptr<const std::string *>();
        if (!h || h->size() % 2 != 0)
            refuse(number_, "«path_hex» debe dar los bytes de la ruta en hexadecimal");
        path.clear();
        for (std::size_t i = 0; i < h->size(); i += 2) {
            const int hi = hex_digit((*h)[i]), lo = hex_digit((*h)[i + 1]);
            if (hi < 0 || lo < 0)
                refuse(number_, "«path_hex» debe dar los bytes de la ruta en hexadecimal");
            path += static_cast<char>(hi * 16 + lo);
        }
    }
    // A later line for the same path replaces the earlier answer, so the last line read for each
    // file wins.
    answers_.insert_or_assign(std::move(path), a);
    // kept_ marks the end of the last accepted line; it advances only here and on blank lines.
    kept_ = consumed_;
}

void ResultsReader::finish()
{
    // With no NUL lines and no unterminated tail, everything read was whole lines and nothing is
    // cut.
    if (damaged_ == 0 && pending_.empty())
        return;
    // Only what a cut write leaves may go, and only after a line of these
    // or where it starts as one: anything else is no results file.
    std::string_view tail = pending_;
    // Without NUL lines, an unterminated tail must be a prefix of a results line or start like
    // one; anything else is refused as the line after the last one counted.
    if (damaged_ == 0 && !cut_write(tail))
        refuse(number_ + 1, "no termina y no es una línea de resultados");
    // With nothing kept before the tail, only a clean cut of a first line passes. A file of only
    // NUL lines is refused, while one holding just {"file":"a reads as empty with that tail cut.
    if (kept_ == 0 && !(damaged_ == 0 && cut_write(tail) && tail.find('\0') == std::string_view::npos))
        refuse(damaged_ ? damaged_ : number_ + 1, "no es una línea de resultados");
}

ResultsFile::ResultsFile(const std::string &path, const std::string &command) : path_(path)
{
    const std::string name = "el archivo de resultados " + path;
    // O_CREAT turns a missing file into an empty one. O_APPEND sends every write to the end, while
    // pread below reads at its own offset.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw Error("no se puede abrir " + name + ": " + std::strerror(errno));
    // fail closes the descriptor and sets fd_ to -1 before it throws; the catch below takes that
    // -1 as the sign of an error already worded with the file's name.
    auto fail = [&](const std::string &why) {
        ::close(fd_);
        fd_ = -1;
        throw Error(why);
    };
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        fail(name + " no es un archivo normal");
    // The lock does not wait, so a second run on the same file stops at once; the lock lasts as
    // long as the descriptor and is released when it is closed.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        fail(errno == EWOULDBLOCK ? "otra ejecución de orvessa-cli escribe en " + name + "; espere a que acabe"
                                  : "no se puede bloquear " + name + ": " + std::strerror(errno));
    ResultsReader reader(command);
    try {
        std::string buf(1 << 20, '\0');
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(fd_, buf.data(), buf.size(), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fail("no se puede leer " + name + ": " + std::strerror(errno));
            if (n == 0)
                break;
            // A piece may end in the middle of a line; the reader carries the rest over to the
            // next piece.
            reader.feed(std::string_view(buf.data(), static_cast<std::size_t>(n)));
            at += n;
        }
        reader.finish();
    } catch (const Error &e) {
        // A refusal from the reader names only the line, so the file's name goes in front; an
        // error from fail passes on unchanged.
        if (fd_ >= 0)
            fail(name + ", " + e.what());
        throw;
    }
    // size_ is the file's length after the truncation; append adds to it so that a failed write
    // can be cut back to it.
    size_ = reader.kept();
    if (reader.cut() > 0) {
        // The cut tail goes before any append, or the next line would be glued onto it; fsync
        // makes the shorter length reach the disk.
        if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0 || ::fsync(fd_) != 0)
            fail("no se puede quitar la última línea cortada de " + name + ": " + std::strerror(errno));
        std::fprintf(stderr,
                     "orvessa-cli: la última línea de %s estaba cortada (%llu bytes, de una ejecución "
                     "interrumpida); se ha quitado y su archivo se vuelve a leer\n",
                     path.c_str(), static_cast<unsigned long long>(reader.cut()));
    }
    answers_ = reader.answers();
    // Starting the clock here means the first append syncs only once a second has passed since
    // opening.
    last_sync_ns_ = now_ns();
}

ResultsFile::~ResultsFile()
{
    if (fd_ < 0)
        return;
    // Flushes appends from the last second that are not yet synced; the outcome goes to failure_
    // and is not reported here.
    sync();
    ::close(fd_);
}

const Answer *ResultsFile::answer(const std::string &path) const
{
    const auto it = answers_.find(path);
    return it == answers_.end() ? nullptr : &it->second;
}

bool ResultsFile::append(const std::string &line)
{
    // The line break is added before locking, so only the write itself is under the mutex; one
    // write per line keeps lines from different threads apart.
    const std::string whole = line + "\n";
    const std::lock_guard lock(m_);
    // After the first failure nothing more is written, so the file ends with at most one cut line.
    if (!failure_.empty())
        return false;
    ssize_t n;
    do
        n = ::write(fd_, whole.data(), whole.size());
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(whole.size())) {
        // A short write says why only when asked for the rest.
        if (n >= 0 && ::write(fd_, whole.data() + n, whole.size() - static_cast<std::size_t>(n)) >= 0)
            errno = EIO;
        failure_ = "no se puede escribir en el archivo de resultados " + path_ + ": " + std::strerror(errno);
        // Only when some bytes went in is the file cut back to size_, the end of the last whole
        // line.
        if (n > 0 && ::ftruncate(fd_, static_cast<off_t>(size_)) != 0)
            failure_ += "; su última línea quedó cortada y la próxima ejecución la quitará";
        return false;
    }
    // size_ follows the file's length: 120 bytes after opening plus a 40-byte line gives 160.
    size_ += whole.size();
    // With a sync at time t, an append at t + 0.4 s does not sync and one at t + 1.2 s does.
    if (const std::int64_t now = now_ns(); now - last_sync_ns_ >= kSyncEveryNs) {
        last_sync_ns_ = now;
        if (::fdatasync(fd_) != 0) {
            failure_ = "no se puede escribir en el archivo de resultados " + path_ + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::string ResultsFile::failure() const
{
    const std::lock_guard lock(m_);
    return failure_;
}

bool ResultsFile::sync()
{
    const std::lock_guard lock(m_);
    // Only the first failure is kept, and the result is false after an earlier failed write even
    // when this flush works.
    if (::fdatasync(fd_) != 0 && failure_.empty())
        failure_ = "no se puede escribir en el archivo de resultados " + path_ + ": " + std::strerror(errno);
    return failure_.empty();
}

} // namespace orvessa::cli
