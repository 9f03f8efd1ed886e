#pragma once
// The trace lines a movie's scripts wrote, each ended by "\n": what the player tests compare.

#include <string>

#include "engine/player/player_services.h"

namespace sonavel::test_support {

class TTraceLines : public player::TTraceSink {
public:
    void Trace(const std::string& line) override { Lines += line + "\n"; }
    std::string Lines;
};

} // namespace sonavel::test_support
