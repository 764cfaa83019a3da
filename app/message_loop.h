// The message loop: dispatches messages and, whenever the queue is empty,
// runs the idle handler. The only place frames are drawn.
#pragma once

#include "platform/platform.h"

// Runs until GetMessageA returns anything but 1 and returns that result:
// 0 after the quit message (msg->wParam then holds its code), -1 on failure.
BOOL RunMessageLoop(MSG* msg);
