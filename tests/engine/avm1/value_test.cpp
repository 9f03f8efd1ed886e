/*
 * Checks how script values convert: numbers to text, text to numbers, doubles to 32-bit integers,
 * primitives to booleans, and UTF-8 text to UTF-16 units. The conversion functions are called
 * directly, without a virtual machine, and take the SWF version as an argument where the rule
 * depends on it. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/avm1/value.h"

using namespace sonavel::avm1;

// Output carries at most 15 significant digits, which hides the binary error in 0.1 + 0.2.
// Exponent form starts at 1e15, while 123456789012345, just below it, prints in full.
TEST(Avm1NumberToString, PrintsAsFlashPlayer) {
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double In;
        const char* Out;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-42, "-42"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345, "123456789012345"},
        {1e15, "1e+15"},
        {1234567890123456, "1.23456789012346e+15"},
        {-8.64e15, "-8.64e+15"},
        {2e19, "2e+19"},
        {1e-98, "1e-98"},
        {1.010101e-13, "1.010101e-13"},
        {0.0001, "0.0001"},
        {0.5, "0.5"},
        {-1.5, "-1.5"},
        {3.14159, "3.14159"},
        {4294967296.5, "4294967296.5"},
        {std::nan(""), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    for (auto& c : cases) EXPECT_EQ(NumberToString(c.In), c.Out) << c.In;
}

TEST(Avm1StringToNumber, VersionRules) {
    EXPECT_EQ(StringToNumber("12", 7), 12);
    EXPECT_EQ(StringToNumber("  12", 7), 12);
    EXPECT_EQ(StringToNumber("1.5e3", 7), 1500);
    EXPECT_EQ(StringToNumber("0x1F", 7), 31);
    EXPECT_EQ(StringToNumber(".5", 7), 0.5);
    EXPECT_TRUE(std::isnan(StringToNumber("12abc", 7)));
    EXPECT_TRUE(std::isnan(StringToNumber("", 7)));
    EXPECT_TRUE(std::isnan(StringToNumber("abc", 5)));
    EXPECT_EQ(StringToNumber("", 4), 0);
}

TEST(Avm1Conversions, IntegerWrapAndBooleans) {
    EXPECT_EQ(ToInt32(4294967295.0), -1);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign applies.
    EXPECT_EQ(ToInt32(2147483648.0), -2147483647 - 1);
    EXPECT_EQ(ToInt32(std::nan("")), 0);
    EXPECT_EQ(ToUint32(-1), 4294967295u);
    // Strings are true by content from SWF 7, by their number before.
    EXPECT_TRUE(ToBooleanPrimitive(TValue("abc"), 7));
    // Before version 7 "abc" converts to NaN, which counts as false.
    EXPECT_FALSE(ToBooleanPrimitive(TValue("abc"), 6));
    EXPECT_TRUE(ToBooleanPrimitive(TValue("2"), 6));
    EXPECT_FALSE(ToBooleanPrimitive(TValue(""), 7));
}

TEST(Avm1Utf16, CountsCodeUnits) {
    EXPECT_EQ(Utf16Length("abc"), 3u);
    EXPECT_EQ(Utf16Length("\xe9\x9f\xb3"), 1u);         // one BMP character
    EXPECT_EQ(Utf16Length("\xf0\x9f\x98\x80"), 2u);     // a surrogate pair
    EXPECT_EQ(FromUtf16(ToUtf16("h\xc3\xa9llo")), "h\xc3\xa9llo");
}
