/*
 * Both reporters print under one process-wide mutex, which also guards the set of seen keys.
 */
#include "engine/base/diagnostics.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace sonavel {

namespace {
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
} // namespace

bool ReportOnce(const std::string& key, const std::string& line) {
    static std::set<std::string> seen;
    std::lock_guard guard(Lock());
    // The key alone decides: a different line under a known key is dropped.
    if (!seen.insert(key).second) return false;
    std::fprintf(stderr, "sonavel: %s\n", line.c_str());
    return true;
}

void Report(const std::string& line) {
    std::lock_guard guard(Lock());
    std::fprintf(stderr, "sonavel: %s\n", line.c_str());
}

} // namespace sonavel
