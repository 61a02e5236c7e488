// The SDL2 back end: a real window and its events. Window focus stands for the application being
// active, minimising for the background, closing the window for termination.
#include <SDL.h>

#include <cstring>
#include <vector>

#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellSDLInput.h"
#include "Platform/Shell/ShellViews.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
class SDLBackend : public ShellBackend
{
public:
    ~SDLBackend() override
    {
        CloseWindow();
        ShellSDLShutdownInput();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    const char* GetName() const override { return "sdl2"; }
    ShellClock& GetClock() override { return m_Clock; }
    bool HasNativeWindow() const override { return m_Window != nullptr; }
    bool HasEventSource() const override { return true; }

    bool OpenWindow(ShellWindow& window, const char* title) override
    {
        if (m_Window)
            return true;
        const int width = window.frame.width > 0 ? int(window.frame.width) : 320;
        const int height = window.frame.height > 0 ? int(window.frame.height) : 568;
        // Frames reach the window through a plain surface: the engine's GL context is not the
        // window's, and a GL-backed surface would fight it for the display.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m_Window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                    height, SDL_WINDOW_SHOWN);
        return m_Window != nullptr;
    }

    // The frames are drawn off screen; each is copied into the window's surface.
    bool PresentPixels(const uint8_t* rgba, int width, int height) override
    {
        if (!m_Window || !rgba || width <= 0 || height <= 0)
            return false;
        SDL_Surface* target = SDL_GetWindowSurface(m_Window);
        if (!target)
            return false;
        const size_t row = size_t(width) * 4;
        m_TopFirst.resize(row * size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(&m_TopFirst[size_t(y) * row], rgba + size_t(height - 1 - y) * row, row);
        SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(m_TopFirst.data(), width, height, 32, int(row),
                                                                SDL_PIXELFORMAT_RGBA32);
        if (!frame)
            return false;
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        const bool drawn = SDL_BlitScaled(frame, nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(m_Window) == 0;
        SDL_FreeSurface(frame);
        return drawn;
    }

    void CloseWindow() override
    {
        if (m_Window)
            SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
    }

    void PumpEvents(ShellApplication& application) override
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
        {
            if (event.type == SDL_QUIT)
            {
                // The run's log says why it ends, before the termination's own line.
                PrintConsole("The window was closed\n");
                application.Send(ShellEvent::Terminate);
            }
            else if (event.type == SDL_WINDOWEVENT)
                switch (event.window.event)
                {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    application.Send(ShellEvent::Activate);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    ShellSDLReleaseKeys();
                    application.Send(ShellEvent::ResignActive);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    application.Send(ShellEvent::EnterBackground);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    application.Send(ShellEvent::EnterForeground);
                    break;
                default:
                    break;
                }
            else
                ShellSDLHandleInputEvent(event);
        }
    }

private:
    RealClock m_Clock;
    SDL_Window* m_Window = nullptr;
    std::vector<uint8_t> m_TopFirst;
};
} // namespace

std::unique_ptr<ShellBackend> CreateSDLBackend(std::string* whyNot)
{
    auto fail = [whyNot](const std::string& reason) {
        if (whyNot)
            *whyNot = reason;
        return nullptr;
    };
    // Without either variable there is no display to reach, and probing for one only makes the
    // display libraries print their own complaints; a driver asked for by name is still tried.
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((x11 == nullptr || x11[0] == '\0') && (wayland == nullptr || wayland[0] == '\0') &&
        (asked == nullptr || asked[0] == '\0'))
        return fail("neither DISPLAY nor WAYLAND_DISPLAY is set");
    // Only the kind of display that is named is tried.
    const bool x11Named = x11 && x11[0], waylandNamed = wayland && wayland[0];
    if ((asked == nullptr || asked[0] == '\0') && x11Named != waylandNamed)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11Named ? "x11" : "wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        if (x11Named == waylandNamed)
            return fail(SDL_GetError());
        return fail(std::string(x11Named ? "DISPLAY " : "WAYLAND_DISPLAY ") + (x11Named ? x11 : wayland) + ": " +
                    SDL_GetError());
    }
    // SDL falls back to drivers that draw nowhere; those are no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(std::string("SDL found only its \"") + (driver ? driver : "none") + "\" video driver");
    }
    ShellSDLInitInput();
    return std::make_unique<SDLBackend>();
}
