// velto_capture_window: waits for a mapped X window of the given title and saves its contents.
//
//   velto_capture_window [--title TITLE] [--wait SECONDS] [--settle SECONDS] [--until X,Y,RRGGBB] OUT.png
//
// A window still of one colour after the settling time is read again until the waiting time is up.
// With --until the window is read again until its pixel at (X, Y) has the colour (each channel
// within 12), so a script waits for a screen instead of for a guessed time; when the time is up
// first, the last picture is still written and the exit code is 1. Exit code 0 when the picture
// was written, 1 when no such window showed up in time, the pixel never took the colour or the
// picture could not be read or written, 2 on a bad command line. The windowed player on a virtual
// display, captured while it runs:
//
//   xvfb-run -a sh -c 'build/bin/velto-player -bundlePath build/bundle -frames 100000 & p=$!;
//                      build/bin/velto_capture_window build/frames/window.png; kill $p'
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
bool HasTitle(Display* display, Window window, const std::string& title)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || name == nullptr)
        return false;
    const bool same = title == name;
    XFree(name);
    return same;
}

// Depth first from root; 0 when no mapped window has the title.
Window FindWindow(Display* display, Window root, const std::string& title, int depth = 0)
{
    if (depth > 8)
        return 0;
    Window parent, unusedRoot;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &unusedRoot, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            HasTitle(display, children[i], title))
            found = children[i];
        else
            found = FindWindow(display, children[i], title, depth + 1);
    }
    if (children)
        XFree(children);
    return found;
}

int Shift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1))
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The window's contents, RGBA top row first; false when they cannot be read.
bool Read(Display* display, Window window, std::vector<uint8_t>& rgba, int& w, int& h)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.width <= 0 || attributes.height <= 0)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                              ZPixmap);
    if (image == nullptr)
        return false;
    w = attributes.width;
    h = attributes.height;
    rgba.assign(size_t(w) * size_t(h) * 4, 0);
    const int rs = Shift(image->red_mask), gs = Shift(image->green_mask), bs = Shift(image->blue_mask);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const unsigned long p = XGetPixel(image, x, y);
            uint8_t* out = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            out[0] = uint8_t((p & image->red_mask) >> rs);
            out[1] = uint8_t((p & image->green_mask) >> gs);
            out[2] = uint8_t((p & image->blue_mask) >> bs);
            out[3] = 255;
        }
    XDestroyImage(image);
    return true;
}

// A window nothing has been drawn into yet is one colour.
bool IsOneColour(const std::vector<uint8_t>& rgba)
{
    for (size_t i = 4; i < rgba.size(); i += 4)
        if (std::memcmp(&rgba[i], &rgba[0], 4) != 0)
            return false;
    return true;
}

bool Write(const std::vector<uint8_t>& rgba, int w, int h, const char* path)
{
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(w);
    png.height = png_uint_32(h);
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path, 0, rgba.data(), 0, nullptr) != 0;
}

// The colour the --until pixel waits for.
struct PixelWait
{
    bool active = false;
    int x = 0, y = 0;
    uint8_t rgb[3] = {};
};

bool ParsePixelWait(const char* text, PixelWait& wait)
{
    unsigned colour = 0;
    char end = 0;
    if (std::sscanf(text, "%d,%d,%6x%c", &wait.x, &wait.y, &colour, &end) != 3 || wait.x < 0 || wait.y < 0)
        return false;
    wait.rgb[0] = uint8_t(colour >> 16);
    wait.rgb[1] = uint8_t(colour >> 8);
    wait.rgb[2] = uint8_t(colour);
    wait.active = true;
    return true;
}

bool HasPixel(const std::vector<uint8_t>& rgba, int w, int h, const PixelWait& wait)
{
    if (wait.x >= w || wait.y >= h)
        return false;
    const uint8_t* p = &rgba[(size_t(wait.y) * size_t(w) + size_t(wait.x)) * 4];
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(wait.rgb[c])) > 12)
            return false;
    return true;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: velto_capture_window [--title TITLE] [--wait SECONDS] [--settle SECONDS] [--until X,Y,RRGGBB] OUT.png\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::string title = "Velto";
    double wait = 20.0, settle = 1.0;
    PixelWait until;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc)
            title = argv[++i];
        else if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc)
            wait = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc)
            settle = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--until") == 0 && i + 1 < argc)
        {
            if (!ParsePixelWait(argv[++i], until))
                return Usage();
        }
        else if (argv[i][0] != '-' && out == nullptr)
            out = argv[i];
        else
            return Usage();
    }
    if (out == nullptr)
        return Usage();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "velto_capture_window: no X display\n");
        return 1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
    Window window = 0;
    while ((window = FindWindow(display, DefaultRootWindow(display), title)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int result = 1;
    if (window == 0)
        std::fprintf(stderr, "velto_capture_window: no window \"%s\" within %.1f s\n", title.c_str(), wait);
    else
    {
        // Let a few frames reach the window; a start-up slower than that leaves it empty for longer,
        // so an empty window is read again until the deadline.
        std::this_thread::sleep_for(std::chrono::duration<double>(settle));
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        bool read = Read(display, window, rgba, w, h);
        const auto waiting = [&] {
            return IsOneColour(rgba) || (until.active && !HasPixel(rgba, w, h, until));
        };
        while (read && waiting() && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(until.active ? 50 : 200));
            read = Read(display, window, rgba, w, h);
        }
        if (read && Write(rgba, w, h, out))
        {
            result = 0;
            if (until.active && !HasPixel(rgba, w, h, until))
            {
                std::fprintf(stderr, "velto_capture_window: the pixel at (%d, %d) did not turn %02x%02x%02x within %.1f s\n",
                             until.x, until.y, until.rgb[0], until.rgb[1], until.rgb[2], wait);
                result = 1;
            }
        }
        else
            std::fprintf(stderr, "velto_capture_window: the window could not be saved to %s\n", out);
    }
    XCloseDisplay(display);
    return result;
}
