// The core's one record, shared by the core's own files only. Each part is
// read and written by the file named beside it; other files, and backends,
// go through that file's functions (core.h).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"

struct PlatformPalette {
    std::vector<PALETTEENTRY> entries;
};

namespace win32_core {

struct QueuedMessage {
    MSG msg;
    std::string chars; // Windows-1252 characters typed with this key press
};

struct CoreState {
    // window_registry.cpp: live windows, oldest first, and the one that takes
    // keyboard input.
    std::vector<PlatformWindow*> windows;
    HWND activeWindow = nullptr;

    // windows.cpp: registered classes, and the system arrow, the one cursor
    // LoadCursorA gives.
    std::vector<std::unique_ptr<WindowClass>> classes;
    PlatformCursor arrowCursor = {32512};

    // mouse_capture.cpp: the window holding the capture, and the position
    // the last pointer message posted carried (to which window).
    HWND captureWindow = nullptr;
    HWND pointerWindow = nullptr;
    POINT pointer = {};

    // message_queue.cpp: the thread's queue, the quit message, and the key
    // press most recently retrieved, for TranslateMessage.
    std::deque<QueuedMessage> queue;
    bool quitPosted = false;
    int quitCode = 0;
    QueuedMessage lastKeyPress = {};
    bool lastKeyPressPending = false;

    // palettes.cpp: the logical palettes made.
    std::vector<std::unique_ptr<PlatformPalette>> palettes;

    // core_state.cpp: the module handle WinMain gets.
    PlatformModule programModule = {0};
};

// Never destroyed, so that what it holds is still there when the exit handler
// shuts the backend down after every static object has gone.
extern CoreState& core;

// A window made, and one that goes (window_registry.cpp).
void AddWindow(HWND window);
void RemoveWindow(HWND window);
// Told by DestroyWindow: a window that goes gives up the capture, and its
// queued messages go with it.
void ForgetCaptureOf(HWND window);
void DiscardMessagesFor(HWND window);
// Queues a key press with the characters it types, which TranslateMessage
// posts after it (message_queue.cpp).
void PostKeyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::string typed);
// Put back as a program first finds them.
void ResetWindows();
void ResetCapture();
void ResetQueue();
void ResetPalettes();

} // namespace win32_core
