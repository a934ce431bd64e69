#pragma once

// How many CPUs this process may run on. The machine's count is wrong under
// a scheduler or in a container: Slurm, Kubernetes and taskset pin a process
// to some of the cores, and a cgroup may cap the CPU time it gets.

#include <string_view>

namespace orvessa {

// The CPUs of the process's affinity mask, lowered to its cgroup's CPU
// quota (v2 cpu.max, v1 cpu.cfs_quota_us) where one is set; 1 at least.
// Every default count of threads comes from here.
int usable_cores();

// The cores a quota gives, rounded up: quota and period as the cgroup files
// write them ("max" or "-1" for none); 0 when there is no valid quota.
int quota_cores(std::string_view quota, std::string_view period);

} // namespace orvessa
