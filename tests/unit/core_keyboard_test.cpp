// What a key makes, as Windows makes it: the key message (system or not),
// its lParam, and the characters TranslateMessage posts after it, from what
// a platform tells of the key. Both kinds of platform are in the table: one
// that gives the key's unmodified symbol (SDL 2), to which Shift, Caps Lock
// and Ctrl are applied, and one that gives the character with them applied
// (a browser).
#include <gtest/gtest.h>

#include <string>

#include "platform/null/null_backend.h"
#include "tests/support/message_recorder.h"

namespace {

namespace np = null_backend;
namespace rec = message_recorder;
using win32_core::KeyStroke;

enum Mods : unsigned { None = 0, Shift = 1, Ctrl = 2, Alt = 4, Caps = 8 };

// Symbol: the platform gives the key's unmodified symbol. Typed: the
// character with the modifiers applied.
enum class Gives { Symbol, Typed };

KeyStroke Key(WPARAM virtualKey, BYTE scanCode, uint32_t character, unsigned mods,
              Gives gives = Gives::Symbol)
{
    KeyStroke key;
    key.virtualKey = virtualKey;
    key.scanCode = scanCode;
    key.character = character;
    key.characterModified = gives == Gives::Typed;
    key.shift = (mods & Shift) != 0;
    key.control = (mods & Ctrl) != 0;
    key.alt = (mods & Alt) != 0;
    key.capsLock = (mods & Caps) != 0;
    return key;
}

struct Made {
    UINT keyMessage;
    WPARAM virtualKey;
    LPARAM flags;
    UINT charMessage; // 0 when nothing is typed
    std::string typed;
};

class CoreKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        np::Reset();
        rec::Log().clear();
        window = rec::MakeWindow();
        ASSERT_NE(window, nullptr);
        rec::Log().clear();
    }
    void TearDown() override { np::Reset(); }

    // Presses the key and lets a program's loop take what it makes.
    Made Press(const KeyStroke& key)
    {
        if (!win32_core::IsWindow(window)) {
            window = rec::MakeWindow(); // Alt+F4 closed it
        }
        rec::Log().clear();
        np::Script({np::AtOnce({np::KeyPress(window, key)})});
        rec::Drain();
        Made made = {};
        for (const rec::Received& r : rec::Log()) {
            if (r.message == WM_KEYDOWN || r.message == WM_SYSKEYDOWN) {
                made.keyMessage = r.message;
                made.virtualKey = r.wParam;
                made.flags = r.lParam;
            } else if (r.message == WM_CHAR || r.message == WM_SYSCHAR) {
                EXPECT_TRUE(made.charMessage == 0 || made.charMessage == r.message);
                made.charMessage = r.message;
                made.typed += (char)r.wParam;
            }
        }
        return made;
    }

    HWND window = nullptr;
};

TEST_F(CoreKeyboard, KeysTypeWhatWindowsTypes)
{
    struct Case {
        const char* name;
        KeyStroke key;
        UINT keyMessage;
        std::string typed; // Windows-1252, as TranslateMessage posts it
        LPARAM flags;      // repeat count 1, scan code in bits 16-23, bit 29 for Alt
    };
    const Gives T = Gives::Typed;
    const Case cases[] = {
        // Letters: case from Shift and Caps Lock, which cancel each other.
        {"f", Key('F', 0x09, 'f', None), WM_KEYDOWN, "f", 0x00090001},
        {"Shift+f", Key('F', 0x09, 'f', Shift), WM_KEYDOWN, "F", 0x00090001},
        {"Caps+f", Key('F', 0x09, 'f', Caps), WM_KEYDOWN, "F", 0x00090001},
        {"Caps+Shift+f", Key('F', 0x09, 'f', Caps | Shift), WM_KEYDOWN, "f", 0x00090001},
        {"typed F", Key('F', 0x09, 'F', Shift, T), WM_KEYDOWN, "F", 0x00090001},
        {"1", Key('1', 0x1E, '1', None), WM_KEYDOWN, "1", 0x001E0001},
        // A symbol's shifted form is not in it: nothing rather than the wrong
        // character. A platform that gives it types it.
        {"Shift+1 symbol", Key('1', 0x1E, '1', Shift), WM_KEYDOWN, "", 0x001E0001},
        {"Shift+1 typed", Key('1', 0x1E, '!', Shift, T), WM_KEYDOWN, "!", 0x001E0001},
        {"Space", Key(VK_SPACE, 0x2C, ' ', None), WM_KEYDOWN, " ", 0x002C0001},
        {"Ctrl+Space", Key(VK_SPACE, 0x2C, ' ', Ctrl), WM_KEYDOWN, " ", 0x002C0001},
        // Letters of other layouts, in the code page and out of it.
        {"u umlaut", Key(0, 0x2F, 0xFC, None), WM_KEYDOWN, "\xFC", 0x002F0001},
        {"Shift+u umlaut", Key(0, 0x2F, 0xFC, Shift), WM_KEYDOWN, "\xDC", 0x002F0001},
        {"Caps+y diaeresis", Key(0, 0x04, 0xFF, Caps), WM_KEYDOWN, "\x9F", 0x00040001},
        {"Caps+s caron", Key(0, 0x16, 0x161, Caps), WM_KEYDOWN, "\x8A", 0x00160001},
        {"Shift+sharp s", Key(0, 0x2D, 0xDF, Shift), WM_KEYDOWN, "", 0x002D0001},
        {"Caps+division sign", Key(0, 0x38, 0xF7, Caps), WM_KEYDOWN, "\xF7", 0x00380001},
        // Outside the code page: '?', as Windows converts it, never the Latin
        // letter of the same key (a Cyrillic layout's F is no fog command).
        {"Cyrillic a", Key(0, 0x09, 0x430, None), WM_KEYDOWN, "?", 0x00090001},
        {"typed Cyrillic A", Key('F', 0x09, 0x410, Shift, T), WM_KEYDOWN, "?", 0x00090001},
        {"typed emoji", Key(0, 0x09, 0x1F600, None, T), WM_KEYDOWN, "?", 0x00090001},
        // Keys without a character type nothing.
        {"F1", Key(VK_F1, 0x3A, 0, None), WM_KEYDOWN, "", 0x003A0001},
        {"left Shift", Key(0, 0xE1, 0, Shift), WM_KEYDOWN, "", 0x00E10001},
        {"Delete", Key(0, 0x4C, 0x7F, None), WM_KEYDOWN, "", 0x004C0001},
        // Ctrl with a letter or [ \ ] types an ASCII control code: Ctrl+[ is Esc.
        {"Ctrl+a", Key('A', 0x04, 'a', Ctrl), WM_KEYDOWN, "\x01", 0x00040001},
        {"Ctrl+Shift+c", Key('C', 0x06, 'c', Ctrl | Shift), WM_KEYDOWN, "\x03", 0x00060001},
        {"typed Ctrl+Shift+C", Key('C', 0x06, 'C', Ctrl | Shift, T), WM_KEYDOWN, "\x03",
         0x00060001},
        {"Ctrl+[", Key(0xDB, 0x2F, '[', Ctrl), WM_KEYDOWN, "\x1B", 0x002F0001},
        {"typed Ctrl+[", Key(0xDB, 0x2F, '[', Ctrl, T), WM_KEYDOWN, "\x1B", 0x002F0001},
        {"Ctrl+\\", Key(0xDC, 0x31, '\\', Ctrl), WM_KEYDOWN, "\x1C", 0x00310001},
        {"Ctrl+]", Key(0xDD, 0x30, ']', Ctrl), WM_KEYDOWN, "\x1D", 0x00300001},
        {"typed Ctrl+{", Key(0xDB, 0x2F, '{', Ctrl | Shift, T), WM_KEYDOWN, "", 0x002F0001},
        {"Ctrl+1", Key('1', 0x1E, '1', Ctrl), WM_KEYDOWN, "", 0x001E0001},
        // Keys that type a control character by themselves.
        {"Esc", Key(VK_ESCAPE, 0x29, 0x1B, None), WM_KEYDOWN, "\x1B", 0x00290001},
        {"Shift+Esc", Key(VK_ESCAPE, 0x29, 0, Shift, T), WM_KEYDOWN, "\x1B", 0x00290001},
        {"Return", Key(VK_RETURN, 0x28, '\r', None), WM_KEYDOWN, "\r", 0x00280001},
        {"Ctrl+Return", Key(VK_RETURN, 0x28, '\r', Ctrl), WM_KEYDOWN, "\n", 0x00280001},
        {"typed Ctrl+Return", Key(VK_RETURN, 0x28, 0, Ctrl, T), WM_KEYDOWN, "\n", 0x00280001},
        {"Backspace", Key(VK_BACK, 0x2A, '\b', None), WM_KEYDOWN, "\b", 0x002A0001},
        {"Ctrl+Backspace", Key(VK_BACK, 0x2A, '\b', Ctrl), WM_KEYDOWN, "\x7F", 0x002A0001},
        {"Tab", Key(VK_TAB, 0x2B, '\t', None), WM_KEYDOWN, "\t", 0x002B0001},
        {"Ctrl+Tab", Key(VK_TAB, 0x2B, '\t', Ctrl), WM_KEYDOWN, "", 0x002B0001},
        // Alt makes system keys, whose characters are WM_SYSCHAR.
        {"Alt+a", Key('A', 0x04, 'a', Alt), WM_SYSKEYDOWN, "a", 0x20040001},
        {"Alt+Shift+f", Key('F', 0x09, 'f', Alt | Shift), WM_SYSKEYDOWN, "F", 0x20090001},
        {"Alt+F4", Key(VK_F4, 0x3D, 0, Alt), WM_SYSKEYDOWN, "", 0x203D0001},
        {"Alt+Esc", Key(VK_ESCAPE, 0x29, 0x1B, Alt), WM_SYSKEYDOWN, "\x1B", 0x20290001},
        // Ctrl+Alt is AltGr: no system key. Its level is not in a symbol; a
        // platform that gives the typed character types it.
        {"AltGr+q symbol", Key('Q', 0x14, 'q', Ctrl | Alt), WM_KEYDOWN, "", 0x20140001},
        {"AltGr+q typed @", Key('Q', 0x14, '@', Ctrl | Alt, T), WM_KEYDOWN, "@", 0x20140001},
        {"AltGr+e typed euro", Key('E', 0x08, 0x20AC, Ctrl | Alt, T), WM_KEYDOWN, "\x80",
         0x20080001},
        {"Ctrl+Alt+Return", Key(VK_RETURN, 0x28, '\r', Ctrl | Alt), WM_KEYDOWN, "\r", 0x20280001},
        // F10 is a system key by itself.
        {"F10", Key(VK_F10, 0x43, 0, None), WM_SYSKEYDOWN, "", 0x00430001},
        {"typed F10", Key(VK_F10, 0x43, 0, None, T), WM_SYSKEYDOWN, "", 0x00430001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Made made = Press(c.key);
        EXPECT_EQ(made.keyMessage, c.keyMessage);
        EXPECT_EQ(made.virtualKey, c.key.virtualKey);
        EXPECT_EQ(made.flags, c.flags);
        EXPECT_EQ(made.typed, c.typed);
        if (!c.typed.empty()) {
            EXPECT_EQ(made.charMessage,
                      (UINT)(c.keyMessage == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR));
        }
    }
}

// A repeated press says the key was down; a release says it goes up, as a
// system key when Alt is held, and types nothing.
TEST_F(CoreKeyboard, RepeatsAndReleasesCarryTheirFlags)
{
    KeyStroke held = Key('J', 0x0D, 'j', None);
    held.repeat = true;
    const KeyStroke altHeld = Key('J', 0x0D, 'j', Alt);
    np::Script({np::AtOnce({np::KeyPress(window, held), np::KeyRelease(window, held),
                            np::KeyRelease(window, altHeld)})});
    rec::Drain();
    const std::vector<rec::Received> expected = {
        {window, WM_KEYDOWN, 'J', 0x400D0001},
        {window, WM_CHAR, 'j', 0x400D0001},
        {window, WM_KEYUP, 'J', (LPARAM)0xC00D0001},
        {window, WM_SYSKEYUP, 'J', (LPARAM)0xE00D0001},
    };
    EXPECT_EQ(rec::Log(), expected);
}

// The characters come straight after their key, before what was queued after
// it; a loop that does not translate the key gets no characters.
TEST_F(CoreKeyboard, CharactersFollowTheirKeyOnlyWhenTranslated)
{
    np::Script({np::AtOnce(
        {np::KeyPress(window, Key('F', 0x09, 'f', None)), np::Post(window, WM_QUERYNEWPALETTE)})});
    rec::Drain();
    ASSERT_EQ(rec::Log().size(), 3u);
    EXPECT_EQ(rec::Log()[1].message, (UINT)WM_CHAR);
    EXPECT_EQ(rec::Log()[2].message, (UINT)WM_QUERYNEWPALETTE);

    rec::Log().clear();
    np::Script({np::AtOnce({np::KeyPress(window, Key('F', 0x09, 'f', None))})});
    MSG msg = {};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
    ASSERT_EQ(rec::Log().size(), 1u);
    EXPECT_EQ(rec::Log()[0].message, (UINT)WM_KEYDOWN);
}

// Alt+F4 reaches default processing as a system key, which closes a window
// with a system menu: WM_SYSCOMMAND SC_CLOSE, WM_CLOSE, then WM_DESTROY.
TEST_F(CoreKeyboard, AltF4ClosesTheWindowThroughDefaultProcessing)
{
    np::Script({np::AtOnce({np::KeyPress(window, Key(VK_F4, 0x3D, 0, Alt))})});
    rec::Drain();
    std::vector<UINT> messages;
    for (const rec::Received& r : rec::Log()) messages.push_back(r.message);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(win32_core::IsWindow(window));
}

} // namespace
