#pragma once

// The results file of --results: the --json line of each file, one a line,
// with what a later run needs to skip the file: which command wrote it, the
// file's size and modification time when it was read, and its status. Each
// line goes in with one write to a file opened for appending, so that a run
// that is killed leaves whole lines and at most one cut last line, which the
// next run drops before it appends.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvessa::cli {

// What a file was when it was read; exists is false for a name that stat
// could not reach.
struct Stamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const Stamp &) const = default;
};

Stamp stamp_of(const std::string &path);

struct Answer {
    Stamp stamp;
    int status = 0;
};

// The json line of one file with the results file's keys added at its end:
// "command", "size" and "mtime_ns" (null for a name that is no file),
// "status", and "path_hex", the name's bytes, when they are no UTF-8.
std::string results_line(std::string_view json, std::string_view command, const std::string &path,
                         const Stamp &stamp, int status);

// Reads the lines of a results file as they come, in pieces of any size.
class ResultsReader {
public:
    explicit ResultsReader(std::string command) : command_(std::move(command)) {}

    // Throws orvessa::Error, naming the line, for one that no run of this
    // command wrote: a line of another command, or not one of these lines.
    void feed(std::string_view bytes);
    // After the last piece: the lines' answers, the last of each file.
    void finish();

    const std::unordered_map<std::string, Answer> &answers() const { return answers_; }
    // Bytes of whole lines, and after them, those of a write that was cut:
    // a last line without its line break, or lines that a power cut filled
    // with NUL bytes.
    std::uint64_t kept() const { return kept_; }
    std::uint64_t cut() const { return read_ - kept_; }

private:
    void line(std::string_view text);
    [[noreturn]] void refuse(std::uint64_t number, const std::string &why) const;

    std::string command_;
    std::unordered_map<std::string, Answer> answers_;
    std::string pending_;  // a line not ended yet
    std::uint64_t read_ = 0, consumed_ = 0, kept_ = 0, number_ = 0;
    std::uint64_t damaged_ = 0;  // the first line with a NUL after the last good one; 0: none
};

// The results file of one run, open for appending and locked against any
// other run. Throws orvessa::Error when it cannot be read, written or
// locked, or holds a line that ResultsReader refuses; a cut last line is
// dropped, with a note on stderr.
class ResultsFile {
public:
    ResultsFile(const std::string &path, const std::string &command);
    ~ResultsFile();
    ResultsFile(const ResultsFile &) = delete;
    ResultsFile &operator=(const ResultsFile &) = delete;

    // The answer of the file at path, when the file has one.
    const Answer *answer(const std::string &path) const;

    // Appends the line and a line break, whole or not at all; thread-safe.
    // Returns false once a write has failed, and then writes nothing more.
    bool append(const std::string &line);
    // Empty, or why a write failed.
    std::string failure() const;
    // Flushes what was appended to the disk; false, with failure(), when it
    // could not.
    bool sync();

private:
    std::string path_;
    int fd_ = -1;
    std::unordered_map<std::string, Answer> answers_;
    mutable std::mutex m_;
    std::uint64_t size_ = 0;
    std::string failure_;
    std::int64_t last_sync_ns_ = 0;
};

} // namespace orvessa::cli
