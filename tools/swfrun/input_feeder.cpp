#include "tools/swfrun/headless.h"

namespace sonavel::swfrun {

// Recorded input (input.json) is fed by the scripting side once buttons and keys exist.
std::unique_ptr<TInputFeeder> MakeInputFeeder(const std::string& caseDir) { return std::make_unique<TInputFeeder>(); }

} // namespace sonavel::swfrun
