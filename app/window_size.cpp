/*
 * Reads the screen metrics afresh on each call, caching nothing.
 */
#include "app/window_size.h"

#include "platform/platform.h"

static const double sizeFactor = 0.8;

int WindowSideForScreen(void)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // 1366x768 gives 614: 614.4 truncated.
    return (int)(sizeFactor * (width < height ? width : height));
}
