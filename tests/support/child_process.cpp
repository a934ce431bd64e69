/*
 * Starts test programs from an argument vector, each in its own process group, either to run once
 * under a time limit or to talk to over pipes one line at a time. spawn does the fork and exec for
 * both cases. run_program polls the child until it exits or its deadline passes. LineProgram keeps
 * one piped child, its two pipe ends and the bytes read past the last answer; it starts the child
 * lazily and kills it on any failure, so the next ask starts it afresh.
 */
#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvessa::testing {

namespace {

using Clock = std::chrono::steady_clock;

struct Spawned {
    pid_t pid = -1;
    int in = -1, out = -1;  // ours: the child's standard input and output, when piped
};

// Everything the child needs is made before the fork: between fork and exec
// only async-signal-safe calls are made.
Spawned spawn(const std::vector<std::string> &argv, bool piped, std::size_t address_space,
              const std::string &error_log)
{
    // These pointers point into argv's strings, so argv must outlive the exec; building them here
    // keeps allocation out of the child.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const std::string log = error_log.empty() ? "/dev/null" : error_log;
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    // O_CLOEXEC closes the original pipe ends at exec. The copies that dup2 makes onto 0 and 1 do
    // not carry the flag and survive.
    if (piped && (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)) {
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0)
                ::close(fd);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(piped ? in[0] : null, 0);
        ::dup2(piped ? out[1] : null, 1);
        ::dup2(err >= 0 ? err : null, 2);
        if (address_space) {
            const rlimit cap{address_space, address_space};
            ::setrlimit(RLIMIT_AS, &cap);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    Spawned s;
    s.pid = pid;
    if (piped) {
        ::close(in[0]);
        ::close(out[1]);
        s.in = in[1];
        s.out = out[0];
        // A failed fork still leaves our two ends open here, so they are closed and an empty
        // Spawned with pid -1 is returned.
        if (pid < 0) {
            ::close(s.in);
            ::close(s.out);
            s = {};
        }
    }
    return s;
}

void kill_group(pid_t pid)
{
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

int run_program(const std::vector<std::string> &argv, double seconds, std::size_t address_space,
                const std::string &error_log)
{
    const Spawned s = spawn(argv, false, address_space, error_log);
    if (s.pid < 0)
        return -1;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child runs, so this loop checks every 2 ms until the child
        // exits or the deadline passes.
        const pid_t r = ::waitpid(s.pid, &status, WNOHANG);
        if (r == s.pid) {
            ::kill(-s.pid, SIGKILL);  // anything it left behind
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (r < 0 && errno != EINTR)
            return -1;
        if (Clock::now() > deadline) {
            kill_group(s.pid);
            return -1;
        }
        ::usleep(2000);
    }
}

LineProgram::LineProgram(std::vector<std::string> argv, std::string error_log)
    : argv_(std::move(argv)), error_log_(std::move(error_log))
{
}

LineProgram::~LineProgram()
{
    stop();
}

bool LineProgram::start()
{
    const Spawned s = spawn(argv_, true, 0, error_log_);
    if (s.pid < 0)
        return false;
    pid_ = s.pid;
    to_child_ = s.in;
    from_child_ = s.out;
    // Bytes left over from a previous child belong to no answer of this one.
    pending_.clear();
    return true;
}

void LineProgram::stop()
{
    if (pid_ < 0)
        return;
    ::close(to_child_);
    ::close(from_child_);
    kill_group(pid_);
    // Resetting pid_ to -1 makes a second stop do nothing, such as the destructor's call after a
    // failed ask.
    pid_ = -1;
}

std::optional<std::string> LineProgram::ask(const std::string &line, double seconds)
{
    if (pid_ < 0 && !start())
        return std::nullopt;
    // A child that died leaves a closed pipe: a write must fail, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string sent = line + "\n";
    for (std::size_t done = 0; done < sent.size();) {
        const ssize_t n = ::write(to_child_, sent.data() + done, sent.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            stop();
            return std::nullopt;
        }
        done += static_cast<std::size_t>(n);
    }
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // A line already buffered answers at once without reading; anything after it stays for the
        // next ask.
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string answer = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return answer;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{from_child_, POLLIN, 0};
        // Less than one millisecond left counts as a timeout. ready stays 0, n is 0, and the child
        // is stopped, just as on end of file or a read error.
        const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        char buf[4096];
        const ssize_t n = ready > 0 ? ::read(from_child_, buf, sizeof buf) : 0;
        if (n <= 0) {
            stop();
            return std::nullopt;
        }
        pending_.append(buf, static_cast<std::size_t>(n));
    }
}

} // namespace orvessa::testing
