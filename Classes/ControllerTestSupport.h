// The running player the in-process tests share, and what its message handlers recorded.
#pragma once

#include <memory>
#include <vector>

#include "Classes/VeltoAppController.h"
#include "Platform/Shell/ShellApplication.h"

// The headless back end with a window that tests can open: it keeps what it was shown.
class TestWindowBackend : public ShellBackend
{
public:
    TestWindowBackend() : m_Headless(CreateHeadlessBackend()) {}
    const char* GetName() const override { return m_Headless->GetName(); }
    ShellClock& GetClock() override { return m_Headless->GetClock(); }
    bool OpenWindow(ShellWindow&, const char*) override { return false; }
    void CloseWindow() override {}
    bool HasNativeWindow() const override { return windowShown; }
    void PumpEvents(ShellApplication& application) override { m_Headless->PumpEvents(application); }
    bool HasEventSource() const override { return m_Headless->HasEventSource(); }
    bool PresentPixels(const uint8_t* rgba, int width, int height) override
    {
        if (!windowShown)
            return false;
        shown.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
        shownWidth = width;
        shownHeight = height;
        return true;
    }

    bool windowShown = false;
    std::vector<uint8_t> shown; // bottom row first
    int shownWidth = 0, shownHeight = 0;

private:
    std::unique_ptr<ShellBackend> m_Headless;
};

struct PlayerHarness
{
    TestWindowBackend* window = nullptr;
    std::unique_ptr<ShellBackend> backend;
    std::unique_ptr<VeltoAppController> controller;
    std::unique_ptr<ShellApplication> application;
    bool cancelQuit = false;
    int quitMessages = 0;
    std::vector<bool> focusMessages;
    std::vector<bool> pauseMessages;
};

PlayerHarness& Harness();

// The list before player clean-up runs at shutdown, after every test: the test entry fails the run
// unless it ran once, while the managers were still there.
void NoteCleanupMoment(bool managersPresent);
