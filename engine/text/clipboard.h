#pragma once
// The desktop clipboard as text fields use it (copy, cut, paste). The host passes its own; the
// in-memory one serves tests and headless runs. UI thread; neither call blocks.

#include <string>

namespace sonavel::text {

class TClipboard {
public:
    virtual ~TClipboard() = default;
    // The clipboard's text (UTF-8); empty when it holds none.
    virtual std::string Text() const = 0;
    // Replaces the clipboard's content with `utf8`.
    virtual void SetText(const std::string& utf8) = 0;
};

class TMemoryClipboard final : public TClipboard {
public:
    std::string Text() const override { return FText; }
    void SetText(const std::string& utf8) override { FText = utf8; }

private:
    std::string FText;
};

} // namespace sonavel::text
