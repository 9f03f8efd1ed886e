#pragma once
// Runs one corpus case folder by its test.toml: frames or ticks, image comparisons at their
// triggers, the trace compared with output.txt; writes what it produced beside a copy of what was
// expected into an output folder.

#include <string>

namespace sonavel::swfrun {

struct TCaseOutcome {
    bool Pass = false;
    std::string Why; // empty on a pass
};

TCaseOutcome RunCase(const std::string& caseDir, const std::string& outDir);

// The default output folder for a case: <build>/corpus-out/<the case's path below "corpus">.
std::string DefaultOutDir(const std::string& caseDir, const std::string& executablePath);

} // namespace sonavel::swfrun
