#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/backend.h"

namespace {

using sdl_backend::Cp1252ToUtf8;
using sdl_backend::Utf8ToCp1252;

TEST(TextConversion, Cp1252ToUtf8)
{
    struct Case {
        const char* cp1252;
        const char* utf8;
    };
    const Case cases[] = {
        {"plain ASCII", "plain ASCII"},
        {" press \xB4p\xB4 key ", " press \xC2\xB4p\xC2\xB4 key "}, // acute accent
        {"\x80", "\xE2\x82\xAC"},                                   // euro sign
        {"\x9F", "\xC5\xB8"},                                       // Y with diaeresis
        {"\x81", "\xC2\x81"}, // unassigned: the C1 control of the same value
        {"\xFF", "\xC3\xBF"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8) << c.cp1252;
    }
    EXPECT_EQ(Cp1252ToUtf8(nullptr), "");
}

TEST(TextConversion, Utf8ToCp1252)
{
    struct Case {
        const char* utf8;
        std::string cp1252;
    };
    const Case cases[] = {
        {"f", "f"},
        {"F", "F"},
        {"\xC2\xB4", "\xB4"},
        {"\xE2\x82\xAC", "\x80"},
        {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},
        {"\xE4\xB8\xAD", "?"},     // not in the code page
        {"\xF0\x9F\x90\x9A", "?"}, // four-byte sequence (a shell emoji)
        {"\x80z", "?z"},           // stray continuation byte
        {"\xC3", "?"},             // truncated sequence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(TextConversion, EveryCp1252ByteSurvivesTheRoundTrip)
{
    for (int byte = 1; byte < 256; ++byte) {
        const char text[2] = {(char)byte, 0};
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(text).c_str()), std::string(text)) << byte;
    }
}

} // namespace
