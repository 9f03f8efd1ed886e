#pragma once
// The desktop clipboard for text fields, through QGuiApplication::clipboard(). UI thread.

#include "engine/text/clipboard.h"

namespace sonavel::platform {

class TQtTextClipboard final : public text::TClipboard {
public:
    std::string Text() const override;
    void SetText(const std::string& utf8) override;
};

} // namespace sonavel::platform
