/*
 * Scans the status file down to the VmRSS line, where atoll skips the padding and stops before the
 * unit.
 */
#include "bench/support/Memory.h"

#include <cstdlib>
#include <fstream>
#include <string>

long long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    }
    return -1;
}
