#pragma once
// Where the engine tells a person what it skipped or refused: one line on standard error,
// each distinct message once per process, so a broken movie does not flood the terminal.

#include <string>

namespace sonavel {

// Thread-safe. Returns true the first time this exact key was reported.
bool ReportOnce(const std::string& key, const std::string& line);

// Always prints (thread-safe); for messages that are already rare.
void Report(const std::string& line);

} // namespace sonavel
