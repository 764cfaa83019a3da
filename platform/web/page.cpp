// The page's half of the backend: the canvases, the box as a modal
// <dialog>, the waits that Asyncify turns into awaits, and what the page
// tells about the program (window.shellViewer) for whoever watches it, tests
// included: the swaps, and the time the page's thread spent on frames (from
// the animation frame that started one to its swap); the input events posted, and the swaps and
// waits for input at the last of them (a wait for input that began after an event, or a frame after
// it, means the program has taken it); whether it waits for input now; the boxes shown and
// dismissed.
#include <emscripten/emscripten.h>

#include "platform/web/backend.h"

// clang-format off
EM_JS(int, JsViewportPixels, (int vertical), {
    const ratio = window.devicePixelRatio || 1;
    return Math.round((vertical ? window.innerHeight : window.innerWidth) * ratio);
});

EM_JS(int, JsCreateCanvas, (int width, int height), {
    const page = window.shellViewer;
    page.canvases = (page.canvases || 0) + 1;
    const canvas = document.createElement("canvas");
    canvas.id = "shell-window-" + page.canvases;
    canvas.className = "shell-window";
    canvas.hidden = true;
    canvas.tabIndex = -1;
    document.body.appendChild(canvas);
    canvas.addEventListener("contextmenu", (event) => event.preventDefault());
    page.sizeCanvas(canvas, width, height);
    return page.canvases;
});

EM_JS(void, JsResizeCanvas, (int number, int width, int height), {
    const canvas = document.getElementById("shell-window-" + number);
    if (canvas) window.shellViewer.sizeCanvas(canvas, width, height);
});

EM_JS(int, JsPageHidden, (), {
    return document.hidden ? 1 : 0;
});

EM_JS(void, JsFocusCanvas, (int number), {
    const canvas = document.getElementById("shell-window-" + number);
    if (canvas) canvas.focus({preventScroll: true});
});

EM_JS(void, JsShowCanvas, (int number, int shown), {
    const canvas = document.getElementById("shell-window-" + number);
    if (canvas) canvas.hidden = !shown;
});

EM_JS(void, JsRemoveCanvas, (int number), {
    const canvas = document.getElementById("shell-window-" + number);
    if (canvas) canvas.remove();
});

EM_JS(void, JsSetTitle, (const char* title), {
    document.title = UTF8ToString(title);
});

EM_JS(void, JsCapturePointer, (int number, int captured), {
    const canvas = document.getElementById("shell-window-" + number);
    const id = window.shellViewer.pointerId;
    if (!canvas || id === undefined) return;
    try {
        if (captured) {
            canvas.setPointerCapture(id);
        } else if (canvas.hasPointerCapture(id)) {
            canvas.releasePointerCapture(id);
        }
    } catch (error) {
        // The press is already over: there is nothing to hold.
    }
});

EM_ASYNC_JS(void, JsAwaitInput, (), {
    const page = window.shellViewer;
    page.waits += 1;
    page.waiting = true;
    await new Promise((resolve) => { page.wake = resolve; });
});

EM_JS(void, JsInputCame, (), {
    const page = window.shellViewer;
    page.inputs += 1;
    page.swapsAtLastInput = page.swaps;
    page.waitsAtLastInput = page.waits;
    page.waiting = false;
    if (page.wake) {
        const wake = page.wake;
        page.wake = null;
        wake();
    }
});

EM_ASYNC_JS(void, JsAwaitAnimationFrame, (), {
    const page = window.shellViewer;
    page.swaps += 1;
    const handed = performance.now();
    if (page.resumed !== undefined) page.frameMilliseconds += handed - page.resumed;
    await new Promise((resolve) => requestAnimationFrame(resolve));
    page.resumed = performance.now();
});

EM_ASYNC_JS(void, JsShowBox, (const char* caption, const char* text, int error), {
    const page = window.shellViewer;
    const box = {caption: UTF8ToString(caption), text: UTF8ToString(text), error: !!error};
    page.boxes.push(box);
    await page.showBox(box);
    page.boxesDismissed += 1;
});
// clang-format on

namespace web_backend {

int ViewportWidth()
{
    return JsViewportPixels(0);
}

int ViewportHeight()
{
    return JsViewportPixels(1);
}

int CreateCanvas(int width, int height)
{
    return JsCreateCanvas(width, height);
}

void ResizeCanvas(int canvas, int width, int height)
{
    JsResizeCanvas(canvas, width, height);
}

bool PageHidden()
{
    return JsPageHidden() != 0;
}

void FocusCanvas(int canvas)
{
    JsFocusCanvas(canvas);
}

void ShowCanvas(int canvas, bool shown)
{
    JsShowCanvas(canvas, shown ? 1 : 0);
}

void RemoveCanvas(int canvas)
{
    JsRemoveCanvas(canvas);
}

std::string CanvasSelector(int canvas)
{
    return "#shell-window-" + std::to_string(canvas);
}

void SetPageTitle(const std::string& utf8)
{
    JsSetTitle(utf8.c_str());
}

void CapturePointer(int canvas, bool captured)
{
    JsCapturePointer(canvas, captured ? 1 : 0);
}

void AwaitInput()
{
    JsAwaitInput();
}

void InputCame()
{
    JsInputCame();
}

void AwaitAnimationFrame()
{
    JsAwaitAnimationFrame();
}

void ShowBox(const std::string& captionUtf8, const std::string& textUtf8, bool error)
{
    backend.boxShowing = true;
    JsShowBox(captionUtf8.c_str(), textUtf8.c_str(), error ? 1 : 0);
    backend.boxShowing = false;
}

bool BoxShowing()
{
    return backend.boxShowing;
}

} // namespace web_backend

using namespace web_backend;
using win32_core::Cp1252ToUtf8;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    (void)owner;
    ShowBox(Cp1252ToUtf8(caption != nullptr ? caption : "Error"),
            Cp1252ToUtf8(text != nullptr ? text : ""), (type & MB_ICONERROR) != 0);
    return IDOK;
}
