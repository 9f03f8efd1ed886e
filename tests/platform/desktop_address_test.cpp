/*
 * Runs a table of addresses through IsWebAddress, which must accept http, https and mailto ones,
 * an upper-case scheme included, and refuse local paths, other schemes, prefixes with nothing
 * after them, and an address with a line break in it.
 */
#include <gtest/gtest.h>

#include "platform/desktop_web_address.h"

namespace sonavel {
namespace {

TEST(DesktopWebAddress, OnlyWebAndMailAddressesAreOpened) {
    struct TCase {
        const char* Address;
        bool Opened;
    } cases[] = {
        {"https://verbalto.example.com/download.html", true},
        {"HTTP://example.com", true},
        {"mailto:support@sonavel.example.com", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"https:", false},
        {"http:/example.com", false},
        {"mailto:", false},
        {"https://example.com/\nrm -rf", false},
        {"", false},
        {"C:\\WINDOWS\\notepad.exe", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWebAddress(c.Address), c.Opened) << c.Address;
}

} // namespace
} // namespace sonavel
