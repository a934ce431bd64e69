/*
 * Timing and reporting helpers shared by the benchmarks. Wall-clock times come from the steady
 * clock, and seconds_of and interleaved build their medians on them. run_self and run_program
 * start a program as a child with fork and execve and capture its standard output through a pipe.
 * peak_rss_bytes reads the process's own peak from /proc. The print functions write a markdown
 * table of figures and notes, and each flushes stdout after its line, so every line is out before
 * whatever runs next.
 */
#include "harness.h"

#include "cores.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Children get this process's whole environment, copied from environ, with any extra entries
// appended after it.
extern char **environ;

namespace orvessa::bench {

double now_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double seconds_of(const std::function<void()> &fn)
{
    const double t0 = now_seconds();
    fn();
    return now_seconds() - t0;
}

// The vector is taken by value, so sorting leaves the caller's copy alone. An empty list gives 0,
// and an even count averages the two middle values: {1, 4, 2, 3} sorts to 1 2 3 4 and gives 2.5.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each run times ref first and then ours. The ratio is the median of the per-run ratios, not the
// ratio of the medians. With runs (ref, ours) of (1, 2), (2, 2) and (4, 2), both medians are 2,
// but the ratios are 2, 1 and 0.5, so ratio is 1.
Paired interleaved(int runs, const std::function<void()> &ref, const std::function<void()> &ours)
{
    std::vector<double> r, o, q;
    for (int i = 0; i < runs; ++i) {
        r.push_back(seconds_of(ref));
        o.push_back(seconds_of(ours));
        q.push_back(o.back() / r.back());
    }
    return Paired{median(o), median(r), median(q)};
}

std::string self_path()
{
    char buf[4096];
    // readlink does not add a terminator, so the string is built from the returned length. A
    // failure (-1) or an empty result throws.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        throw std::runtime_error("cannot find the benchmark's own executable");
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string run_program(const std::string &program, const std::vector<std::string> &args,
                        const std::vector<std::string> &extra_env)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // env_store owns the strings that envp points into, so it has to stay alive until execve.
    std::vector<std::string> env_store;
    for (char **e = environ; *e; ++e)
        env_store.emplace_back(*e);
    env_store.insert(env_store.end(), extra_env.begin(), extra_env.end());
    // argv[0] is the program's own path. The const_casts only satisfy execve's char * parameters.
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (std::string &e : env_store)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // In the child, stdout becomes the pipe's write end and both original ends are closed. If
    // execve fails, the child exits with 127, which the parent reports as a failure.
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent closed its own write end just above, so read sees end of file once the child's
    // copy closes. Otherwise the loop below would never end.
    std::string out;
    char buf[4096];
    ssize_t n;
    // The whole output is drained before waitpid. A child writing more than a pipe buffer holds
    // therefore never blocks against a parent that is waiting for it.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal, or exiting non-zero, throws with whatever it printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " failed: " + out);
    return out;
}

std::string run_self(const std::vector<std::string> &args)
{
    return run_program(self_path(), args);
}

// VmHWM is given in kB. For "VmHWM:   123456 kB", atoll skips the spaces, stops at the next one,
// and the result is 123456 * 1024 bytes.
long long peak_rss_bytes()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    throw std::runtime_error("no VmHWM in /proc/self/status");
}

std::string on_cores()
{
    const int n = usable_cores();
    // One core reads " (1 core)", and any other count uses the plural.
    return " (" + std::to_string(n) + (n == 1 ? " core)" : " cores)");
}

std::string fixed(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

void print_header()
{
    std::printf("| figure | ours | reference | value | goal | result |\n");
    std::printf("|---|---|---|---|---|---|\n");
    std::fflush(stdout);
}

void print_row(const Row &row)
{
    // An empty ref prints as an em dash, and pass prints as PASS or MISS.
    std::printf("| %s | %s | %s | %s | %s | %s |\n", row.figure.c_str(), row.ours.c_str(),
                row.ref.empty() ? "—" : row.ref.c_str(), row.value.c_str(), row.goal.c_str(),
                row.pass ? "PASS" : "MISS");
    std::fflush(stdout);
}

void print_note(const std::string &line)
{
    std::printf("  %s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace orvessa::bench
