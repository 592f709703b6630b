#pragma once

#include <sys/types.h>

/// The resident memory of process `pid` (VmRSS in /proc/PID/status), in KiB; -1 when it cannot
/// be read.
long long residentKiB(pid_t pid);
