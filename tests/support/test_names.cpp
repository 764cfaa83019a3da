/*
 * Builds the name in one pass over the bytes, so "Ctrl+[ x" gives Ctrl_x.
 */
#include "tests/support/test_names.h"

std::string TestNameFrom(const char* what)
{
    std::string name;
    for (const char* p = what; *p != '\0'; ++p) {
        const char ch = *p;
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
            name += ch;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    // Empty when the description has no ASCII letter or digit.
    return name;
}
