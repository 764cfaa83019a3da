// Makes the application icon from the viewer's own picture: the built-in shell,
// drawn by the program's RenderFrame with its lights and material on a window of
// the platform layer, read back from the X server, cut out where the depth
// buffer says the shell is, scaled down and quantised.
//
// Writes into OUTPUT_DIR:
//   shell-viewer.ico        two 32x32 DIB images: 16 colours (4 bpp, standard
//                           VGA palette, dithered) and 256 colours (8 bpp, own
//                           palette), each with its AND mask
//   shell-viewer-N.pam      RGBA renders at the theme sizes (N = 16 ... 256);
//                           the 32 one is the 256-colour icon image itself
//
// Needs an X display at least kRenderSize pixels square (tools/make-icon.sh
// starts one).
//
// Usage: make_shell_icon OUTPUT_DIR

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/platform.h"
#include "platform/sdl/backend.h"
#include "render/frame_rendering.h"
#include "render/pixel_format.h"
#include "render/scene_setup.h"
#include "state/viewer_state.h"

namespace {

constexpr int kRenderSize = 2048; // supersampled: 64 samples a side per icon pixel
constexpr int kIconSize = 32;
constexpr int kThemeSizes[] = {16, 24, 32, 48, 64, 128, 256};

// How the shell is shown: its outside, the whorls' seams clear at 32 pixels,
// the axis along the square's diagonal with the wide end at the top right.
// (Views into the cut look like a heap of bubbles at this size.)
constexpr float kTurnAboutAxis = -40.0f; // degrees about the shell's own axis (y)
constexpr float kLean = -42.0f;          // degrees about the view axis (z)
constexpr float kTip = 18.0f;            // degrees about the horizontal (x)

struct Rgb {
    int r, g, b;
};

// A picture: top row first, straight (not premultiplied) colour, coverage 0..1.
struct Picture {
    int size = 0;
    std::vector<Rgb> colour;
    std::vector<double> coverage;
};

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
    }
}

// The viewer's frame at a fixed orientation, as colour and coverage, top row first.
bool RenderShell(std::vector<Rgb>& colour, std::vector<bool>& covered)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.lpszClassName = "ShellIcon";
    RegisterClassA(&windowClass);

    viewerState = initialViewerState;
    viewerState.windowWidth = kRenderSize;
    viewerState.windowHeight = kRenderSize;
    HWND window = CreateWindowExA(0, "ShellIcon", "shell icon", 0, 0, 0, kRenderSize, kRenderSize,
                                  nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        std::cerr << "make_shell_icon: cannot create a window\n";
        return false;
    }
    viewerState.deviceContext = GetDC(window);
    ConfigurePixelFormat(viewerState.deviceContext);
    viewerState.renderContext = wglCreateContext(viewerState.deviceContext);
    wglMakeCurrent(viewerState.deviceContext, viewerState.renderContext);
    InitializeScene();

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(kTip, 1.0f, 0.0f, 0.0f);
    glRotatef(kLean, 0.0f, 0.0f, 1.0f);
    glRotatef(kTurnAboutAxis, 0.0f, 1.0f, 0.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, viewerState.modelRotation);
    glPopMatrix();
    viewerState.rotationActive = 0;

    ShowWindow(window, SW_SHOW);
    // The window must be on the screen and drawn before its pixels can be read.
    for (int i = 0; i < 20; ++i) {
        PumpMessages();
        RenderFrame();
        SDL_Delay(20);
    }
    glFinish();

    // Only colour buffers swap: the depth of the frame on the screen is still there.
    std::vector<GLfloat> depth(kRenderSize * kRenderSize);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kRenderSize, kRenderSize, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());

    // The colours as the X server shows them.
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    XImage* image = nullptr;
    if (SDL_GetWindowWMInfo(window->sdl, &wm) && wm.subsystem == SDL_SYSWM_X11) {
        XSync(wm.info.x11.display, False);
        image = XGetImage(wm.info.x11.display, wm.info.x11.window, 0, 0, kRenderSize, kRenderSize,
                          AllPlanes, ZPixmap);
    }
    if (image == nullptr) {
        std::cerr << "make_shell_icon: cannot read the window back from the X server\n";
        return false;
    }
    auto component = [](unsigned long pixel, unsigned long mask) {
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            pixel >>= 1;
        }
        return (int)(pixel & mask);
    };

    colour.assign(kRenderSize * kRenderSize, {0, 0, 0});
    covered.assign(kRenderSize * kRenderSize, false);
    long background = 0;
    long wrongBackground = 0;
    for (int row = 0; row < kRenderSize; ++row) {
        const int from = (kRenderSize - 1 - row) * kRenderSize; // GL rows go up
        for (int x = 0; x < kRenderSize; ++x) {
            const int i = from + x;
            const unsigned long pixel = XGetPixel(image, x, row);
            const Rgb c = {component(pixel, image->red_mask), component(pixel, image->green_mask),
                           component(pixel, image->blue_mask)};
            colour[row * kRenderSize + x] = c;
            covered[row * kRenderSize + x] = depth[i] < 1.0f;
            if (depth[i] >= 1.0f) {
                ++background;
                // The viewer's purple background, (0.4, 0, 0.5) in 8 bits.
                if (c.r != 102 || c.g != 0 || c.b != 128) {
                    ++wrongBackground;
                }
            }
        }
    }

    XDestroyImage(image);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(viewerState.renderContext);
    ReleaseDC(window, viewerState.deviceContext);
    DestroyWindow(window);

    // The server keeps only what is on the screen: the window must lie wholly on it.
    if (background == 0 || wrongBackground > 0) {
        std::cerr << "make_shell_icon: the frame read back is not the viewer's ("
                  << wrongBackground << " of " << background
                  << " background pixels are not purple; is the screen at least " << kRenderSize
                  << " pixels square?)\n";
        return false;
    }
    return true;
}

// Scales the square around the covered samples down to size x size pixels:
// each pixel averages the covered samples inside it; its coverage is their share.
Picture ScaleDown(const std::vector<Rgb>& colour, const std::vector<bool>& covered, int size,
                  double marginPixels)
{
    int left = kRenderSize, top = kRenderSize, right = -1, bottom = -1;
    for (int y = 0; y < kRenderSize; ++y) {
        for (int x = 0; x < kRenderSize; ++x) {
            if (covered[y * kRenderSize + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    const double extent = std::max(right - left + 1, bottom - top + 1);
    const double side = extent * size / (size - 2.0 * marginPixels);
    const double originX = (left + right + 1) / 2.0 - side / 2.0;
    const double originY = (top + bottom + 1) / 2.0 - side / 2.0;
    const double step = side / size;

    Picture picture;
    picture.size = size;
    picture.colour.assign(size * size, {0, 0, 0});
    picture.coverage.assign(size * size, 0.0);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Samples whose centres lie in the pixel's square.
            const int x0 = (int)std::ceil(originX + px * step - 0.5);
            const int x1 = (int)std::ceil(originX + (px + 1) * step - 0.5);
            const int y0 = (int)std::ceil(originY + py * step - 0.5);
            const int y1 = (int)std::ceil(originY + (py + 1) * step - 0.5);
            long total = 0, hits = 0;
            double r = 0, g = 0, b = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    ++total;
                    if (x < 0 || y < 0 || x >= kRenderSize || y >= kRenderSize ||
                        !covered[y * kRenderSize + x]) {
                        continue;
                    }
                    const Rgb& c = colour[y * kRenderSize + x];
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++hits;
                }
            }
            if (hits > 0) {
                picture.colour[py * size + px] = {(int)std::lround(r / hits),
                                                  (int)std::lround(g / hits),
                                                  (int)std::lround(b / hits)};
                picture.coverage[py * size + px] = (double)hits / total;
            }
        }
    }
    return picture;
}

// --- Quantising -------------------------------------------------------------

// The standard 16 colours of 4-bit icons, in their usual order.
const std::array<Rgb, 16> kVgaPalette = {{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
    {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

double Distance(double r, double g, double b, const Rgb& c)
{
    // Weighted roughly as the eye weighs the channels.
    const double dr = r - c.r, dg = g - c.g, db = b - c.b;
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

int Nearest(const std::vector<Rgb>& palette, double r, double g, double b)
{
    int best = 0;
    double bestDistance = Distance(r, g, b, palette[0]);
    for (int i = 1; i < (int)palette.size(); ++i) {
        const double d = Distance(r, g, b, palette[i]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Half of the error is passed on: at full strength the pale shell comes out
// speckled with the palette's pure yellow; at half, dithering still marks the
// whorls' seams.
constexpr double kDitherStrength = 0.5;

// Floyd-Steinberg error diffusion over the opaque pixels only: what a
// transparent pixel would show never reaches its neighbours.
std::vector<int> Dither(const Picture& picture, const std::vector<bool>& opaque,
                        const std::vector<Rgb>& palette)
{
    const int n = picture.size;
    std::vector<std::array<double, 3>> work(n * n);
    for (int i = 0; i < n * n; ++i) {
        const Rgb& c = picture.colour[i];
        work[i] = {(double)c.r, (double)c.g, (double)c.b};
    }
    std::vector<int> indices(n * n, 0);
    auto spread = [&](int x, int y, const std::array<double, 3>& error, double share) {
        if (x < 0 || x >= n || y >= n || !opaque[y * n + x]) {
            return;
        }
        for (int k = 0; k < 3; ++k) {
            work[y * n + x][k] += error[k] * share;
        }
    };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (!opaque[y * n + x]) {
                continue;
            }
            std::array<double, 3> want = work[y * n + x];
            for (double& v : want) {
                v = std::clamp(v, 0.0, 255.0);
            }
            const int index = Nearest(palette, want[0], want[1], want[2]);
            indices[y * n + x] = index;
            const Rgb& got = palette[index];
            const std::array<double, 3> error = {(want[0] - got.r) * kDitherStrength,
                                                 (want[1] - got.g) * kDitherStrength,
                                                 (want[2] - got.b) * kDitherStrength};
            spread(x + 1, y, error, 7.0 / 16);
            spread(x - 1, y + 1, error, 3.0 / 16);
            spread(x, y + 1, error, 5.0 / 16);
            spread(x + 1, y + 1, error, 1.0 / 16);
        }
    }
    return indices;
}

// Median cut: splits the box of colours with the widest channel range at its
// median until there are `count` boxes; each box's mean is a palette entry.
std::vector<Rgb> MedianCutPalette(std::vector<Rgb> colours, int count)
{
    struct Box {
        int begin, end;
    };
    std::vector<Box> boxes = {{0, (int)colours.size()}};
    auto channel = [](const Rgb& c, int k) { return k == 0 ? c.r : (k == 1 ? c.g : c.b); };
    auto widest = [&](const Box& box, int& range) {
        int best = 0;
        range = -1;
        for (int k = 0; k < 3; ++k) {
            int lo = 255, hi = 0;
            for (int i = box.begin; i < box.end; ++i) {
                lo = std::min(lo, channel(colours[i], k));
                hi = std::max(hi, channel(colours[i], k));
            }
            if (hi - lo > range) {
                range = hi - lo;
                best = k;
            }
        }
        return best;
    };
    while ((int)boxes.size() < count) {
        int split = -1, splitChannel = 0, splitRange = 0;
        for (int i = 0; i < (int)boxes.size(); ++i) {
            int range = 0;
            const int k = widest(boxes[i], range);
            if (boxes[i].end - boxes[i].begin > 1 && range > splitRange) {
                split = i;
                splitChannel = k;
                splitRange = range;
            }
        }
        if (split < 0) {
            break; // every box holds one colour
        }
        Box box = boxes[split];
        std::sort(colours.begin() + box.begin, colours.begin() + box.end,
                  [&](const Rgb& a, const Rgb& b) {
                      return channel(a, splitChannel) < channel(b, splitChannel);
                  });
        const int middle = (box.begin + box.end) / 2;
        boxes[split] = {box.begin, middle};
        boxes.push_back({middle, box.end});
    }
    std::vector<Rgb> palette;
    for (const Box& box : boxes) {
        double r = 0, g = 0, b = 0;
        for (int i = box.begin; i < box.end; ++i) {
            r += colours[i].r;
            g += colours[i].g;
            b += colours[i].b;
        }
        const double n = box.end - box.begin;
        palette.push_back({(int)std::lround(r / n), (int)std::lround(g / n), (int)std::lround(b / n)});
    }
    std::sort(palette.begin(), palette.end(), [](const Rgb& a, const Rgb& b) {
        return a.r + a.g + a.b < b.r + b.g + b.b;
    });
    return palette;
}

// --- Writing ----------------------------------------------------------------

void PutU16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back((value >> (8 * i)) & 0xFF);
    }
}

// One icon image as it sits in an .ico file or an RT_ICON resource: a
// BITMAPINFOHEADER whose height counts the colour and the mask bitmaps, the
// palette, the colour (XOR) bitmap and the AND mask, both bottom row first,
// rows padded to 4 bytes. A mask bit of 1 is a transparent pixel.
std::vector<uint8_t> IconImage(int size, int bitsPerPixel, const std::vector<Rgb>& palette,
                               const std::vector<int>& indices, const std::vector<bool>& opaque)
{
    const int colourRow = (size * bitsPerPixel + 31) / 32 * 4;
    const int maskRow = (size + 31) / 32 * 4;
    const int paletteEntries = 1 << bitsPerPixel;
    std::vector<uint8_t> out;
    PutU32(out, 40);       // biSize
    PutU32(out, size);     // biWidth
    PutU32(out, 2 * size); // biHeight: colour bitmap and mask
    PutU16(out, 1);        // biPlanes
    PutU16(out, bitsPerPixel);
    PutU32(out, 0); // biCompression: BI_RGB
    PutU32(out, (colourRow + maskRow) * size);
    PutU32(out, 0); // biXPelsPerMeter
    PutU32(out, 0); // biYPelsPerMeter
    PutU32(out, 0); // biClrUsed: all 2^bits
    PutU32(out, 0); // biClrImportant
    for (int i = 0; i < paletteEntries; ++i) {
        const Rgb c = i < (int)palette.size() ? palette[i] : Rgb{0, 0, 0};
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(colourRow, 0);
        for (int x = 0; x < size; ++x) {
            const int index = opaque[y * size + x] ? indices[y * size + x] : 0;
            const int bit = x * bitsPerPixel;
            row[bit / 8] |= index << (8 - bitsPerPixel - bit % 8);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskRow, 0);
        for (int x = 0; x < size; ++x) {
            if (!opaque[y * size + x]) {
                row[x / 8] |= 0x80 >> (x % 8);
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

struct IconEntry {
    int size;
    int bitsPerPixel;
    std::vector<uint8_t> image;
};

// An .ico file: ICONDIR, one ICONDIRENTRY per image, then the images.
std::vector<uint8_t> IconFile(const std::vector<IconEntry>& entries)
{
    std::vector<uint8_t> out;
    PutU16(out, 0); // reserved
    PutU16(out, 1); // type: icon
    PutU16(out, entries.size());
    uint32_t offset = 6 + 16 * entries.size();
    for (const IconEntry& entry : entries) {
        out.push_back(entry.size == 256 ? 0 : entry.size); // width
        out.push_back(entry.size == 256 ? 0 : entry.size); // height
        out.push_back(entry.bitsPerPixel < 8 ? 1 << entry.bitsPerPixel : 0); // colour count
        out.push_back(0);                                                    // reserved
        PutU16(out, 1);                                                      // planes
        PutU16(out, entry.bitsPerPixel);
        PutU32(out, entry.image.size());
        PutU32(out, offset);
        offset += entry.image.size();
    }
    for (const IconEntry& entry : entries) {
        out.insert(out.end(), entry.image.begin(), entry.image.end());
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!file) {
        std::cerr << "make_shell_icon: cannot write " << path << "\n";
        return false;
    }
    return true;
}

// A PAM with straight alpha.
bool WritePam(const std::string& path, int size, const std::vector<Rgb>& colour,
              const std::vector<int>& alpha)
{
    std::string header = "P7\nWIDTH " + std::to_string(size) + "\nHEIGHT " + std::to_string(size) +
                         "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (int i = 0; i < size * size; ++i) {
        const bool visible = alpha[i] > 0;
        bytes.push_back(visible ? colour[i].r : 0);
        bytes.push_back(visible ? colour[i].g : 0);
        bytes.push_back(visible ? colour[i].b : 0);
        bytes.push_back(alpha[i]);
    }
    return WriteFile(path, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_shell_icon OUTPUT_DIR\n";
        return 2;
    }
    const std::string outputDir = argv[1];

    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::cerr << "make_shell_icon: needs an X display: " << SDL_GetError() << "\n";
        return 1;
    }
    std::vector<Rgb> rendered;
    std::vector<bool> covered;
    const bool ok = RenderShell(rendered, covered);
    SDL_Quit();
    if (!ok) {
        return 1;
    }

    // The icon: a one-pixel margin, a pixel is opaque when the shell covers half of it.
    const Picture icon = ScaleDown(rendered, covered, kIconSize, 1.0);
    std::vector<bool> opaque(kIconSize * kIconSize);
    std::vector<Rgb> shellColours;
    for (int i = 0; i < kIconSize * kIconSize; ++i) {
        opaque[i] = icon.coverage[i] >= 0.5;
        if (opaque[i]) {
            shellColours.push_back(icon.colour[i]);
        }
    }

    const std::vector<Rgb> vga(kVgaPalette.begin(), kVgaPalette.end());
    const std::vector<int> indices16 = Dither(icon, opaque, vga);

    // Index 0 stays black for the transparent pixels; the shell gets the other 255.
    std::vector<Rgb> palette256 = {{0, 0, 0}};
    for (const Rgb& c : MedianCutPalette(shellColours, 255)) {
        palette256.push_back(c);
    }
    // Nearest among the shell's entries only, never the transparent black.
    const std::vector<Rgb> shellEntries(palette256.begin() + 1, palette256.end());
    std::vector<int> indices256(kIconSize * kIconSize, 0);
    for (int i = 0; i < kIconSize * kIconSize; ++i) {
        if (opaque[i]) {
            const Rgb& c = icon.colour[i];
            indices256[i] = 1 + Nearest(shellEntries, c.r, c.g, c.b);
        }
    }

    const std::vector<IconEntry> entries = {
        {kIconSize, 4, IconImage(kIconSize, 4, vga, indices16, opaque)},
        {kIconSize, 8, IconImage(kIconSize, 8, palette256, indices256, opaque)},
    };
    if (!WriteFile(outputDir + "/shell-viewer.ico", IconFile(entries))) {
        return 1;
    }

    for (int size : kThemeSizes) {
        std::vector<Rgb> colour(size * size);
        std::vector<int> alpha(size * size);
        if (size == kIconSize) {
            // The theme's 32x32 is the 256-colour icon image.
            for (int i = 0; i < size * size; ++i) {
                colour[i] = palette256[indices256[i]];
                alpha[i] = opaque[i] ? 255 : 0;
            }
        } else {
            // The smallest sizes keep a one-pixel margin, like the icon.
            const Picture picture = ScaleDown(rendered, covered, size, std::max(1.0, size / 32.0));
            for (int i = 0; i < size * size; ++i) {
                colour[i] = picture.colour[i];
                alpha[i] = (int)std::lround(255 * picture.coverage[i]);
            }
        }
        if (!WritePam(outputDir + "/shell-viewer-" + std::to_string(size) + ".pam", size, colour,
                      alpha)) {
            return 1;
        }
    }
    return 0;
}
