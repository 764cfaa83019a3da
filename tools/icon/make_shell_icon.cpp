// Makes the application icon from the viewer's own picture: the built-in shell,
// drawn by the program's RenderFrame with its lights and material on a window of
// the platform layer, read back from its GL buffers, cut out where the depth
// buffer says the shell is, scaled down and quantised.
//
// Writes into OUTPUT_DIR:
//   shell-viewer.ico        two 32x32 DIB images: 16 colours (4 bpp, standard
//                           VGA palette, dithered) and 256 colours (8 bpp, own
//                           palette), each with its AND mask
//   shell-viewer-N.pam      RGBA renders at the theme sizes (N = 16 ... 256);
//                           the 32 one is the 256-colour icon image itself
//
// Needs an X display (tools/make-icon.sh starts one), which it reaches
// through the platform's one start-up, as the program does.
//
// Usage: make_shell_icon OUTPUT_DIR
//
// The steps have files of their own: shell_capture (the picture), scaling,
// quantising (palettes and dithering), ico_file (the .ico format).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/sdl/platform_start.h"
#include "tools/icon/ico_file.h"
#include "tools/icon/picture.h"
#include "tools/icon/quantising.h"
#include "tools/icon/scaling.h"
#include "tools/icon/shell_capture.h"

namespace {

constexpr int iconSize = 32;
constexpr int themeSizes[] = {16, 24, 32, 48, 64, 128, 256};

// A square icon image; transparent where not opaque.
IcoImage IconImage(int size, int bitsPerPixel, const std::vector<Rgb>& palette,
                   const std::vector<int>& indices, const std::vector<bool>& opaque)
{
    IcoImage image;
    image.width = size;
    image.height = size;
    image.bitsPerPixel = bitsPerPixel;
    for (const Rgb& c : palette) {
        image.palette.push_back({(uint8_t)c.r, (uint8_t)c.g, (uint8_t)c.b});
    }
    image.indices = indices;
    for (bool shown : opaque) {
        image.transparent.push_back(!shown);
    }
    return image;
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

    // The platform as the program finds it; its exit handler takes it down.
    if (!sdl_backend::StartPlatform("x11")) {
        std::cerr << "make_shell_icon: needs an X display\n";
        return 1;
    }
    Samples rendered;
    if (!CaptureShell(&rendered)) {
        return 1;
    }

    // The icon: a one-pixel margin, a pixel is opaque when the shell covers half of it.
    const Picture icon = ScaleDown(rendered, iconSize, 1.0);
    std::vector<bool> opaque(iconSize * iconSize);
    std::vector<Rgb> shellColours;
    for (int i = 0; i < iconSize * iconSize; ++i) {
        opaque[i] = icon.coverage[i] >= 0.5;
        if (opaque[i]) {
            shellColours.push_back(icon.colour[i]);
        }
    }

    const std::vector<Rgb> vga(vgaPalette.begin(), vgaPalette.end());
    const std::vector<int> indices16 = Dither(icon, opaque, vga);

    // Index 0 stays black for the transparent pixels; the shell gets the other 255.
    std::vector<Rgb> palette256 = {{0, 0, 0}};
    for (const Rgb& c : MedianCutPalette(shellColours, 255)) {
        palette256.push_back(c);
    }
    // Nearest among the shell's entries only, never the transparent black.
    const std::vector<Rgb> shellEntries(palette256.begin() + 1, palette256.end());
    std::vector<int> indices256(iconSize * iconSize, 0);
    for (int i = 0; i < iconSize * iconSize; ++i) {
        if (opaque[i]) {
            const Rgb& c = icon.colour[i];
            indices256[i] = 1 + Nearest(shellEntries, c.r, c.g, c.b);
        }
    }

    const std::vector<IcoImage> images = {
        IconImage(iconSize, 4, vga, indices16, opaque),
        IconImage(iconSize, 8, palette256, indices256, opaque),
    };
    if (!WriteFile(outputDir + "/shell-viewer.ico", EncodeIcoFile(images))) {
        return 1;
    }

    for (int size : themeSizes) {
        std::vector<Rgb> colour(size * size);
        std::vector<int> alpha(size * size);
        if (size == iconSize) {
            // The theme's 32x32 is the 256-colour icon image.
            for (int i = 0; i < size * size; ++i) {
                colour[i] = palette256[indices256[i]];
                alpha[i] = opaque[i] ? 255 : 0;
            }
        } else {
            // The smallest sizes keep a one-pixel margin, like the icon.
            const Picture picture = ScaleDown(rendered, size, std::max(1.0, size / 32.0));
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
