// Test entry of the in-process bundle tests: has the game's writer program write the golf bundle
// into a folder of its own,
// points the player at it (headless, no graphics, the play scene as the first level, a save of its
// own), launches the application controller on the headless shell and runs it until the play
// scene's stage has started its first game, so that every test meets the loaded play scene.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Classes/EngineBridge.h"
#include "Classes/LinkedRegistrations.h"
#include "Classes/VeltoAppController.h"
#include "Game/GameLiterals.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/StageManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/Shell/ShellApplication.h"

int main(int argc, char** argv)
{
    // Listing the tests (CTest's discovery) needs no running player.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--gtest_list_tests")
        {
            testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    ReferenceLinkedRegistrations();
    char pattern[] = "/tmp/velto-gamebundle-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string work = pattern;
    static std::string bundle = work + "/bundle";
    const std::string write = std::string("'") + VELTO_WRITE_GAME_DATA + "' '" + bundle + "'";
    if (std::system(write.c_str()) != 0)
    {
        fprintf(stderr, "The golf bundle could not be written into %s\n", bundle.c_str());
        return 1;
    }
    setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (work + "/data").c_str(), 1);
    setenv("HOME", work.c_str(), 1);
    static const char* arguments[] = {"velto_gamebundle_tests", "-bundlePath", bundle.c_str(), "-nographics", "-headless",
                                      "-startLevel", GameLiterals::kPlayScene};
    EngineParseCommandLine(7, arguments);

    // The null output keeps the newest second of the mix for the tests that listen to it.
    AudioKit::GetKitSettings().captureFrames = 48000;
    std::unique_ptr<ShellBackend> backend = CreateHeadlessBackend();
    VeltoAppController controller;
    std::unique_ptr<ShellApplication> application = std::make_unique<ShellApplication>(*backend, controller);
    application->Launch();
    // The first activation, the start-up stage it schedules, then frames until the stage has
    // placed the first ground (its game manager's start runs the new stage).
    ShellRunLoop& loop = application->GetRunLoop();
    for (int turn = 0; turn < 600; ++turn)
    {
        loop.RunTurn();
        Golf::GameManager* game = Golf::GameManager::instance.Get();
        if (game && game->stageManager && game->stageManager->groups)
            break;
    }

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    application->Send(ShellEvent::Terminate);
    application.reset();
    backend.reset();
    std::error_code ignored;
    if (result == 0)
        std::filesystem::remove_all(work, ignored);
    return result;
}
