// Windows-1252 is what the program speaks; the platforms speak UTF-8.
#include <cstdint>

#include "platform/core/core.h"

namespace win32_core {

// 0x80..0x9F; the five unassigned bytes map to the C1 controls of the same
// value, as Windows does.
static const uint16_t highControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

static void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += (char)code;
    } else if (code < 0x800) {
        out += (char)(0xC0 | (code >> 6));
        out += (char)(0x80 | (code & 0x3F));
    } else {
        out += (char)(0xE0 | (code >> 12));
        out += (char)(0x80 | ((code >> 6) & 0x3F));
        out += (char)(0x80 | (code & 0x3F));
    }
}

std::string Cp1252ToUtf8(const char* text)
{
    std::string out;
    if (text == nullptr) {
        return out;
    }
    for (const unsigned char* p = (const unsigned char*)text; *p != 0; ++p) {
        const uint32_t code = (*p >= 0x80 && *p < 0xA0) ? highControls[*p - 0x80] : *p;
        AppendUtf8(out, code);
    }
    return out;
}

char CodePointToCp1252(uint32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        return (char)code;
    }
    for (int i = 0; i < 32; ++i) {
        if (highControls[i] == code) {
            return (char)(0x80 + i);
        }
    }
    return '?'; // not in the code page
}

} // namespace win32_core
