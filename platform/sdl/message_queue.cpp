// The thread's message queue: SDL events become window messages here.
//
// Order of retrieval, as on Windows: queued (posted and input) messages in
// arrival order, then the quit message, then paints. Sent messages (WM_SIZE
// from a resize) go straight to the window procedure while events are pumped.
#include "platform/sdl/backend.h"

namespace sdl_backend {

static std::deque<QueuedMessage> queue;
static bool quitPosted = false;
static int quitCode = 0;

// The key press most recently retrieved, for TranslateMessage.
static QueuedMessage lastKeyPress;
static bool lastKeyPressPending = false;

void DiscardMessagesFor(HWND window)
{
    for (auto it = queue.begin(); it != queue.end();) {
        it = (it->msg.hwnd == window) ? queue.erase(it) : it + 1;
    }
}

static MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = SDL_GetTicks();
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    msg.pt.x = x;
    msg.pt.y = y;
    return msg;
}

static void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    queue.push_back(QueuedMessage{MakeMessage(window, message, wParam, lParam), {}});
}

void PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Post(window, message, wParam, lParam);
}

static WPARAM MouseKeyFlags(Uint32 buttons)
{
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK) {
        flags |= MK_LBUTTON;
    }
    if (buttons & SDL_BUTTON_RMASK) {
        flags |= MK_RBUTTON;
    }
    if (buttons & SDL_BUTTON_MMASK) {
        flags |= MK_MBUTTON;
    }
    const SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT) {
        flags |= MK_SHIFT;
    }
    if (mods & KMOD_CTRL) {
        flags |= MK_CONTROL;
    }
    return flags;
}

// Pointer messages go to the capturing window, otherwise to the one under it.
static HWND PointerTarget(Uint32 windowId)
{
    const HWND captured = CaptureWindow();
    return captured != nullptr ? captured : WindowFromSdlId(windowId);
}

// Keys go to the window with the keyboard focus; SDL reports none right after
// a dialog, when our active window is still the one to have it.
static HWND KeyTarget(Uint32 windowId)
{
    const HWND focused = WindowFromSdlId(windowId);
    return focused != nullptr ? focused : ActiveWindow();
}

static WPARAM VirtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + (key - SDLK_a);
    }
    if ((key >= SDLK_0 && key <= SDLK_9) || key == SDLK_SPACE) {
        return (WPARAM)key;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return VK_F1 + (key - SDLK_F1);
    }
    switch (key) {
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    default:
        return 0;
    }
}

// The character a key press types when SDL reports no text for it: control
// characters, which SDL's text input leaves out. With Ctrl, the keys of
// letters and of [ \ ] type the ASCII control codes, and Return a line feed.
static std::string ControlCharacters(const SDL_Keysym& key)
{
    const bool control = (key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT);
    switch (key.sym) {
    case SDLK_ESCAPE:
        return std::string(1, '\x1B');
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return std::string(1, control ? '\n' : '\r');
    case SDLK_BACKSPACE:
        return std::string(1, '\b');
    case SDLK_TAB:
        return control ? std::string() : std::string(1, '\t');
    default:
        break;
    }
    if (!control) {
        return {};
    }
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
        return std::string(1, (char)(1 + (key.sym - SDLK_a)));
    }
    switch (key.sym) {
    case SDLK_LEFTBRACKET:
        return std::string(1, '\x1B');
    case SDLK_BACKSLASH:
        return std::string(1, '\x1C');
    case SDLK_RIGHTBRACKET:
        return std::string(1, '\x1D');
    default:
        return {};
    }
}

// A key pressed with Alt (without Ctrl, which with Alt is AltGr on many
// layouts), and F10, are system keys: WM_SYSKEYDOWN, WM_SYSKEYUP, and
// WM_SYSCHAR for what they type. Window procedures that read WM_CHAR never
// see them; default processing gives Alt+F4 its meaning.
static bool IsSystemKey(const SDL_Keysym& key)
{
    return ((key.mod & KMOD_ALT) && !(key.mod & KMOD_CTRL)) || key.sym == SDLK_F10;
}

static LPARAM KeyFlags(const SDL_Keysym& key)
{
    LPARAM flags = 1 | ((LPARAM)(key.scancode & 0xFF) << 16);
    if (key.mod & KMOD_ALT) {
        flags |= (LPARAM)KF_ALTDOWN << 16;
    }
    return flags;
}

static bool IsKeyPress(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

static void TranslateKeyDown(const SDL_KeyboardEvent& key)
{
    const HWND target = KeyTarget(key.windowID);
    if (target == nullptr) {
        return;
    }
    LPARAM flags = KeyFlags(key.keysym);
    if (key.repeat) {
        flags |= (LPARAM)1 << 30;
    }
    const UINT message = IsSystemKey(key.keysym) ? WM_SYSKEYDOWN : WM_KEYDOWN;
    QueuedMessage entry{MakeMessage(target, message, VirtualKey(key.keysym.sym), flags),
                        ControlCharacters(key.keysym)};
    queue.push_back(entry);
}

// Text arrives after its key press; it rides on that press until
// TranslateMessage turns it into WM_CHAR.
static void TranslateTextInput(const SDL_TextInputEvent& text)
{
    const std::string characters = Utf8ToCp1252(text.text);
    for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
        if (IsKeyPress(it->msg.message)) {
            if (it->chars.empty()) {
                it->chars = characters;
                return;
            }
            break;
        }
    }
    const HWND target = KeyTarget(text.windowID);
    if (target == nullptr) {
        return;
    }
    for (char c : characters) {
        Post(target, WM_CHAR, (WPARAM)(unsigned char)c, 1);
    }
}

static void TranslateMouseButton(const SDL_MouseButtonEvent& button)
{
    const HWND target = PointerTarget(button.windowID);
    if (target == nullptr) {
        return;
    }
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    UINT message;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    default:
        return;
    }
    Post(target, message, MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)),
         MAKELPARAM(button.x, button.y));
}

static void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    const HWND window = WindowFromSdlId(event.windowID);
    if (window == nullptr) {
        return;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED: // ShowWindow has invalidated a newly shown window
        InvalidateWindow(window);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        InvalidateWindow(window);
        SendToWindow(window, WM_SIZE, 0, MAKELPARAM(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        NoteActiveWindow(window);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Post(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

static void TranslateEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: // a signal: close every window as its frame would
        for (PlatformWindow* window : Windows()) {
            Post(window, WM_CLOSE, 0, 0);
        }
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
        TranslateKeyDown(event.key);
        break;
    case SDL_KEYUP: {
        const HWND target = KeyTarget(event.key.windowID);
        if (target != nullptr) {
            Post(target, IsSystemKey(event.key.keysym) ? WM_SYSKEYUP : WM_KEYUP,
                 VirtualKey(event.key.keysym.sym), KeyFlags(event.key.keysym) | ((LPARAM)3 << 30));
        }
        break;
    }
    case SDL_TEXTINPUT:
        TranslateTextInput(event.text);
        break;
    case SDL_MOUSEMOTION: {
        const HWND target = PointerTarget(event.motion.windowID);
        if (target != nullptr) {
            Post(target, WM_MOUSEMOVE, MouseKeyFlags(event.motion.state),
                 MAKELPARAM(event.motion.x, event.motion.y));
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateMouseButton(event.button);
        break;
    default:
        break;
    }
}

// Moves everything SDL has into the queue, without waiting.
static void PumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        TranslateEvent(event);
    }
}

static HWND WindowNeedingPaint()
{
    for (PlatformWindow* window : Windows()) {
        if (window->visible && window->needsPaint) {
            return window;
        }
    }
    return nullptr;
}

// The next message without removing anything; false when there is none.
static bool NextMessage(MSG* msg)
{
    if (!queue.empty()) {
        *msg = queue.front().msg;
        return true;
    }
    if (quitPosted) {
        *msg = MakeMessage(nullptr, WM_QUIT, (WPARAM)quitCode, 0);
        return true;
    }
    if (const HWND window = WindowNeedingPaint()) {
        *msg = MakeMessage(window, WM_PAINT, 0, 0);
        return true;
    }
    return false;
}

static void RemoveMessage(const MSG& msg)
{
    if (!queue.empty()) {
        lastKeyPressPending = IsKeyPress(queue.front().msg.message);
        if (lastKeyPressPending) {
            lastKeyPress = queue.front();
        }
        queue.pop_front();
    } else if (msg.message == WM_QUIT) {
        quitPosted = false;
    }
    // A paint stays until BeginPaint validates the window.
}

static bool TranslateKeyPress(const MSG& msg)
{
    if (!lastKeyPressPending || !IsKeyPress(msg.message) || msg.hwnd != lastKeyPress.msg.hwnd ||
        msg.time != lastKeyPress.msg.time || msg.lParam != lastKeyPress.msg.lParam) {
        return false;
    }
    lastKeyPressPending = false;
    const std::string& chars = lastKeyPress.chars;
    const UINT charMessage = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The characters come next, before anything queued after the key.
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
        queue.push_front(QueuedMessage{
            MakeMessage(msg.hwnd, charMessage, (WPARAM)(unsigned char)*it, msg.lParam), {}});
    }
    return !chars.empty();
}

static void PostQuit(int exitCode)
{
    quitPosted = true;
    quitCode = exitCode;
}

// True when the program shows windows and the window system shows none of
// them: all minimized, or unmapped by the window manager.
static bool ShownWindowsAllHidden()
{
    bool anyShown = false;
    for (PlatformWindow* window : Windows()) {
        if (!window->visible || window->sdl == nullptr) {
            continue; // hidden by the program itself
        }
        anyShown = true;
        if (!(SDL_GetWindowFlags(window->sdl) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))) {
            return false;
        }
    }
    return anyShown;
}

static bool Peek(MSG* msg, bool remove)
{
    PumpEvents();
    while (!NextMessage(msg)) {
        if (!ShownWindowsAllHidden()) {
            return false;
        }
        // Nobody can see a frame drawn now. Saying "nothing waits" would send
        // the caller's idle loop round drawing frames for nobody; wait for
        // the next event instead (a restore, input, a close, a signal), so
        // the process sleeps while its windows are minimized.
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) {
            return false;
        }
        TranslateEvent(event);
        PumpEvents();
    }
    if (remove) {
        RemoveMessage(*msg);
    }
    return true;
}

static int Get(MSG* msg)
{
    for (;;) {
        if (Peek(msg, true)) {
            return msg->message == WM_QUIT ? 0 : 1;
        }
        // Sleep in SDL's wait until something happens: no CPU while idle.
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) {
            return -1;
        }
        TranslateEvent(event);
    }
}

} // namespace sdl_backend

using namespace sdl_backend;

BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    // The program asks for every message of the thread; filters are not kept.
    (void)window;
    (void)filterMin;
    (void)filterMax;
    if (msg == nullptr) {
        return FALSE;
    }
    return Peek(msg, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    (void)window;
    (void)filterMin;
    (void)filterMax;
    if (msg == nullptr) {
        return -1;
    }
    return Get(msg);
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    return (msg != nullptr && TranslateKeyPress(*msg)) ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    if (msg == nullptr || !IsWindow(msg->hwnd)) {
        return 0;
    }
    return SendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void WINAPI PostQuitMessage(int exitCode)
{
    PostQuit(exitCode);
}
