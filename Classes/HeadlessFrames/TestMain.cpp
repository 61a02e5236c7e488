// Test entry of the drawn-frame checks: writes the minimal bundle with the data-folder writer,
// starts the player on it with graphics (headless, or in an SDL2 window with "--windowed" on a
// display) and runs it to its first frame, so every test meets a running, drawing player.
#include <gtest/gtest.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Classes/EngineBridge.h"
#include "Classes/HeadlessFrames/HeadlessFramesSupport.h"
#include "Classes/LinkedRegistrations.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"

extern char** environ;

namespace
{
DrawingPlayer* g_Player = nullptr;
SentinelCallCounts g_SentinelCalls;

void CountUnwalkedCall() { ++g_SentinelCalls.unwalked; }
void CountDidLoadLevel() { ++g_SentinelCalls.didLoadLevel; }

bool WriteBundle(const std::string& folder)
{
    const char* arguments[] = {VELTO_WRITE_DATA_FOLDER, folder.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, VELTO_WRITE_DATA_FOLDER, nullptr, nullptr, const_cast<char**>(arguments), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

DrawingPlayer& Player()
{
    return *g_Player;
}

SentinelCallCounts& SentinelCalls()
{
    return g_SentinelCalls;
}

int main(int argc, char** argv)
{
    bool windowed = false;
    for (int i = 1; i < argc; ++i)
    {
        // Listing the tests (CTest's discovery) needs no running player.
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
        {
            testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
        windowed = windowed || std::strcmp(argv[i], "--windowed") == 0;
    }
    testing::InitGoogleTest(&argc, argv);
    ReferenceLinkedRegistrations();
    char pattern[] = "/tmp/velto-frames-bundle-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string bundle = pattern;
    if (!WriteBundle(bundle))
    {
        std::fprintf(stderr, "The data-folder writer failed on %s\n", bundle.c_str());
        return 1;
    }
    setenv("XDG_CONFIG_HOME", (bundle + "/config").c_str(), 1);
    const char* arguments[] = {"velto_headless_frames_tests", "-bundlePath", bundle.c_str(), "-headless"};
    EngineParseCommandLine(windowed ? 3 : 4, arguments);

    // Registered before the launch so the start-up, every frame, level load and the quit pass them.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.unused1.Register(&CountUnwalkedCall);
    callbacks.unused16.Register(&CountUnwalkedCall);
    callbacks.unused17.Register(&CountUnwalkedCall);
    callbacks.didLoadLevel.Register(&CountDidLoadLevel);

    g_Player = new DrawingPlayer();
    DrawingPlayer& player = *g_Player;
    player.backend = windowed ? CreateSDLBackend() : CreateHeadlessBackend();
    if (!player.backend)
    {
        std::fprintf(stderr, "No display for the windowed run\n");
        return 1;
    }
    player.windowed = windowed;
    player.controller = std::make_unique<VeltoAppController>();
    player.application = std::make_unique<ShellApplication>(*player.backend, *player.controller);
    player.application->Launch();
    // The first activation, then the second start-up stage it scheduled.
    player.application->GetRunLoop().RunTurn();
    player.application->GetRunLoop().RunTurn();

    const int result = RUN_ALL_TESTS();
    player.application->Send(ShellEvent::Terminate);
    player.application.reset();
    player.controller.reset();
    player.backend.reset();
    delete g_Player;
    // The quit is past every test: checked here.
    int checked = result;
    if (g_SentinelCalls.unwalked != 0)
    {
        std::fprintf(stderr, "A callback in list 1, 16 or 17 was called %d times through the player's run and quit\n",
                     g_SentinelCalls.unwalked);
        checked = 1;
    }
    callbacks.unused1.Unregister(&CountUnwalkedCall);
    callbacks.unused16.Unregister(&CountUnwalkedCall);
    callbacks.unused17.Unregister(&CountUnwalkedCall);
    callbacks.didLoadLevel.Unregister(&CountDidLoadLevel);
    std::error_code ignored;
    std::filesystem::remove_all(bundle, ignored);
    return checked;
}
