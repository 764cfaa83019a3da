#include <gtest/gtest.h>

#include <string>

#include "platform/core/core.h"

namespace {

using win32_core::CodePointToCp1252;
using win32_core::Cp1252ToUtf8;

// UTF-8 back to Windows-1252, '?' for what the code page lacks and for
// malformed sequences: the way back, to check the way there.
std::string Utf8ToCp1252(const char* text)
{
    std::string out;
    if (text == nullptr) {
        return out;
    }
    const unsigned char* p = (const unsigned char*)text;
    while (*p != 0) {
        uint32_t code;
        int more;
        if (*p < 0x80) {
            code = *p;
            more = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            code = *p & 0x1F;
            more = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            code = *p & 0x0F;
            more = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            code = *p & 0x07;
            more = 3;
        } else {
            out += '?'; // stray continuation or invalid lead byte
            ++p;
            continue;
        }
        ++p;
        bool valid = true;
        for (int i = 0; i < more; ++i) {
            if ((*p & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (*p & 0x3F);
            ++p;
        }
        out += valid ? CodePointToCp1252(code) : '?';
    }
    return out;
}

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
