/*
 * Runs the CLI binary at `ORVESSA_CLI_PATH` as a child through fork and `execve`. Its environment
 * is the parent's with `CliEnv::set` replacing or adding entries, stdin comes from a file, stdout
 * goes to a pipe and stderr to a pipe or pseudo-terminal. Both outputs are read until each closes,
 * then the child is reaped. Helpers split stdout into lines, parse each as JSON, list an object's
 * keys and decode a picture to gray samples through MuPDF.
 */
#include "run_cli.h"

#include "json_reader.h"
#include "mupdf.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace orvessa::testing {

// Each '\n' ends a line and is dropped. A trailing piece without one is kept with "<no newline>"
// appended: "a\nb" gives "a", "b<no newline>"; "a\n" gives "a"; "" gives nothing.
std::vector<std::string> CliRun::out_lines() const
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(out.substr(start, nl - start));
    if (start != out.size())
        lines.push_back(out.substr(start) + "<no newline>");
    return lines;
}

namespace {

// The pointers point into `v`'s strings, so `v` must stay alive and unchanged until `execve`; the
// final null ends the list as `execve` requires.
std::vector<char *> c_strings(std::vector<std::string> &v)
{
    std::vector<char *> out;
    for (std::string &s : v)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

CliRun run_cli(const std::vector<std::string> &args, const CliEnv &env)
{
    // Everything the child needs is built before fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> argv{ORVESSA_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        // Names in `env.set` are dropped here so their new values replace rather than duplicate
        // them; an entry without '=' counts as a name as a whole.
        if (!env.set.contains(entry.substr(0, entry.find('='))))
            envp.push_back(entry);
    }
    for (const auto &[name, value] : env.set)
        envp.push_back(name + "=" + value);
    std::vector<char *> c_argv = c_strings(argv), c_envp = c_strings(envp);

    int out_pipe[2], err_pipe[2];
    // `O_CLOEXEC` keeps the original descriptors out of the executed program; the `dup2` copies on
    // 1 and 2 do not carry the flag and stay open.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    if (env.stderr_terminal) {
        // err_pipe[0] is the master side, err_pipe[1] the terminal itself.
        termios raw{};
        ::cfmakeraw(&raw);
        // Raw mode turns off output processing on the terminal, so bytes arrive as written, with
        // no "\r" added before newlines.
        if (::openpty(&err_pipe[0], &err_pipe[1], nullptr, &raw, nullptr) != 0)
            throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
        ::fcntl(err_pipe[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(err_pipe[1], F_SETFD, FD_CLOEXEC);
    } else if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    const std::string in_path = env.stdin_path.empty() ? "/dev/null" : env.stdin_path;
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        ::dup2(out_pipe[1], STDOUT_FILENO);
        ::dup2(err_pipe[1], STDERR_FILENO);
        const int null_in = ::open(in_path.c_str(), O_RDONLY);
        ::dup2(null_in, STDIN_FILENO);
        // Each setup step that fails exits with its own code (126, 125, 127) before the CLI runs.
        if (!env.cwd.empty() && ::chdir(env.cwd.c_str()) != 0)
            ::_exit(126);
        if (env.file_size_limit > 0) {
            // Soft and hard limits are both set, so the child cannot raise the soft one again.
            const rlimit limit{static_cast<rlim_t>(env.file_size_limit), static_cast<rlim_t>(env.file_size_limit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(125);
        }
        ::execve(c_argv[0], c_argv.data(), c_envp.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    CliRun run;
    // Both streams are read together, so a child blocked on a full pipe never waits on the parent
    // reading the other one. End of file only comes because the parent has closed its write ends.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&run.out, &run.err};
    for (int open = 2; open > 0;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            // A stream set to -1 is ignored by `poll`. Hang-up and error are read too, so that the
            // read reports the end.
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[65536];
            const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[k]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {  // a terminal's master ends with EIO
                ::close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    // The child is reaped only after both streams have closed.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // For example, death by signal 9 gives 137.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::vector<std::string> keys_of(const cli::Json &object)
{
    std::vector<std::string> keys;
    // For anything but an object the condition fails at once, so the list is empty.
    for (auto it = object.begin(); object.is_object() && it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

std::vector<cli::Json> json_lines(const CliRun &run)
{
    std::vector<cli::Json> out;
    // A last line without its newline arrives with the "<no newline>" marker appended.
    for (const std::string &line : run.out_lines())
        out.push_back(cli::parse_json(line));
    return out;
}

int Gray::darkest() const
{
    // A picture with no pixels gives 255.
    return pixels.empty() ? 255 : *std::min_element(pixels.begin(), pixels.end());
}

Gray decode_png(const std::string &path)
{
    using Image = mu::Handle<fz_image, fz_drop_image>;
    using Pixmap = mu::Handle<fz_pixmap, fz_drop_pixmap>;
    const mu::Context ctx;
    const auto image = mu::own<Image>(ctx, fz_new_image_from_file, path.c_str());
    const auto rgb = mu::own<Pixmap>(ctx, fz_get_pixmap_from_image, image.get(), static_cast<const fz_irect *>(nullptr),
                                     static_cast<fz_matrix *>(nullptr), static_cast<int *>(nullptr),
                                     static_cast<int *>(nullptr));
    // The last argument, 0, drops alpha, so each gray pixel is one byte.
    const auto gray = mu::own<Pixmap>(ctx, fz_convert_pixmap, rgb.get(), fz_device_gray(ctx),
                                      static_cast<fz_colorspace *>(nullptr), static_cast<fz_default_colorspaces *>(nullptr),
                                      fz_default_color_params, 0);
    Gray g;
    g.width = gray->w;
    g.height = gray->h;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            g.pixels.push_back(gray->samples[static_cast<std::ptrdiff_t>(y) * gray->stride + x]);
    return g;
}

} // namespace orvessa::testing
