// The SDL2 back end: a real window and its events. Window focus stands for the application being
// active, minimising for the background, closing the window for termination.
#include <SDL.h>

#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellSDLInput.h"
#include "Platform/Shell/ShellViews.h"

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
        m_Window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                    height, SDL_WINDOW_SHOWN);
        return m_Window != nullptr;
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
                application.Send(ShellEvent::Terminate);
            else if (event.type == SDL_WINDOWEVENT)
                switch (event.window.event)
                {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    application.Send(ShellEvent::Activate);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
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
};
} // namespace

std::unique_ptr<ShellBackend> CreateSDLBackend()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    // SDL falls back to drivers that draw nowhere; those are no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    ShellSDLInitInput();
    return std::make_unique<SDLBackend>();
}
