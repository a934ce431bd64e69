#include "cores.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace orvessa {

namespace {

std::vector<std::string> split(std::string_view text, char by)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == by) {
            out.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

std::string first_line(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

int affinity_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

// Where a cgroup hierarchy is mounted, and which of its cgroups the mount
// shows at its root (not "/" inside a cgroup namespace or a bind mount).
struct Mount {
    std::string root;
    std::string point;
};

// The cgroup2 mount (controller empty) or the v1 mount that carries the
// controller, from /proc/self/mountinfo.
bool find_mount(const std::string &controller, Mount &out)
{
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        const std::vector<std::string> before = split(std::string_view(line).substr(0, dash), ' ');
        const std::vector<std::string> after = split(std::string_view(line).substr(dash + 3), ' ');
        if (before.size() < 5 || after.size() < 3)
            continue;
        const bool v2 = after[0] == "cgroup2";
        if (controller.empty() ? !v2 : after[0] != "cgroup")
            continue;
        if (!controller.empty()) {
            const std::vector<std::string> options = split(after[2], ',');
            if (std::find(options.begin(), options.end(), controller) == options.end())
                continue;
        }
        out = {before[3], before[4]};
        return true;
    }
    return false;
}

// The folders of the process's cgroup and of each one above it, up to the
// mount's root: a quota set on a parent holds for its children too.
std::vector<std::string> cgroup_folders(const Mount &mount, const std::string &path)
{
    std::string rel = path;
    if (mount.root != "/" && rel.starts_with(mount.root))
        rel = rel.substr(mount.root.size());
    else if (mount.root != "/")
        rel.clear();
    std::vector<std::string> out;
    for (;;) {
        while (rel.size() > 1 && rel.back() == '/')
            rel.pop_back();
        out.push_back(mount.point + (rel == "/" ? "" : rel));
        const std::size_t slash = rel.rfind('/');
        if (rel.empty() || rel == "/" || slash == std::string::npos)
            break;
        rel = slash == 0 ? "/" : rel.substr(0, slash);
    }
    return out;
}

// The lowest quota of the cgroups above the process; 0 for none.
int cgroup_cores()
{
    int best = 0;
    auto take = [&best](int n) {
        if (n > 0 && (best == 0 || n < best))
            best = n;
    };
    std::ifstream in("/proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
        // hierarchy-ID:controller-list:cgroup-path
        const std::size_t a = line.find(':');
        const std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos)
            continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        const std::string path = line.substr(b + 1);
        Mount mount;
        if (line.compare(0, a, "0") == 0 && controllers.empty()) {
            if (!find_mount("", mount))
                continue;
            for (const std::string &dir : cgroup_folders(mount, path)) {
                const std::vector<std::string> max = split(first_line(dir + "/cpu.max"), ' ');
                if (max.size() == 2)
                    take(quota_cores(max[0], max[1]));
            }
        } else {
            const std::vector<std::string> names = split(controllers, ',');
            if (std::find(names.begin(), names.end(), "cpu") == names.end() || !find_mount("cpu", mount))
                continue;
            for (const std::string &dir : cgroup_folders(mount, path))
                take(quota_cores(first_line(dir + "/cpu.cfs_quota_us"), first_line(dir + "/cpu.cfs_period_us")));
        }
    }
    return best;
}

} // namespace

int quota_cores(std::string_view quota, std::string_view period)
{
    long long q = 0, p = 0;
    const auto qr = std::from_chars(quota.data(), quota.data() + quota.size(), q);
    const auto pr = std::from_chars(period.data(), period.data() + period.size(), p);
    if (qr.ec != std::errc() || qr.ptr != quota.data() + quota.size() || pr.ec != std::errc() ||
        pr.ptr != period.data() + period.size() || q <= 0 || p <= 0)
        return 0;
    return static_cast<int>(std::min<long long>((q + p - 1) / p, 1 << 20));
}

int usable_cores()
{
    // The quota's files are read once, as a batch asks for every file; the
    // affinity is one system call, and taskset may change it meanwhile.
    static const int quota = cgroup_cores();
    int cores = std::max(1, affinity_cores());
    if (quota > 0)
        cores = std::min(cores, quota);
    return cores;
}

} // namespace orvessa
