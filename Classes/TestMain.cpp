// Test entry of the player program: writes the minimal bundle, parses a command line that points
// the player at it (headless, no graphics), launches the application controller on the headless
// shell and runs it to the first frame, so that every test meets a running player. The handlers of
// the engine messages the tests watch are registered between the two start-up stages.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "Classes/ClassesTestSupport.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Classes/ControllerTestSupport.h"
#include "Classes/EngineBridge.h"
#include "Classes/LinkedRegistrations.h"
#include "Classes/VeltoAppController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Player/Input/InputManager.h"

namespace
{
PlayerHarness* g_Harness;
int g_CleanupMoments;
bool g_CleanupSawManagers;
} // namespace

void NoteCleanupMoment(bool managersPresent)
{
    ++g_CleanupMoments;
    g_CleanupSawManagers = managersPresent;
}

PlayerHarness& Harness()
{
    return *g_Harness;
}

void RecordMessage(Object* receiver, int messageID, MessageData& data)
{
    // Every active game object of the level hears the message; its root's transform counts it.
    Transform* transform = static_cast<Transform*>(receiver);
    if (!transform || std::string(transform->GetGameObject().GetName()) != "Level Root")
        return;
    PlayerHarness& harness = Harness();
    if (messageID == kOnApplicationQuit.messageID)
    {
        ++harness.quitMessages;
        if (harness.cancelQuit)
            GetInputManager().quitRequested = false;
    }
    else if (messageID == kOnApplicationFocus.messageID)
        harness.focusMessages.push_back(data.GetBool());
    else if (messageID == kOnApplicationPause.messageID)
        harness.pauseMessages.push_back(data.GetBool());
}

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
    TemporaryBundle bundle;
    if (!bundle.Written())
        return 1;
    setenv("XDG_CONFIG_HOME", (bundle.Path() + "/config").c_str(), 1);
    static std::string bundlePath = bundle.Path();
    static const char* arguments[] = {"velto_classes_tests", "-bundlePath", bundlePath.c_str(), "-nographics"};
    EngineParseCommandLine(4, arguments);

    g_Harness = new PlayerHarness();
    PlayerHarness& harness = *g_Harness;
    auto backend = std::make_unique<TestWindowBackend>();
    harness.window = backend.get();
    harness.backend = std::move(backend);
    harness.controller = std::make_unique<VeltoAppController>();
    harness.application = std::make_unique<ShellApplication>(*harness.backend, *harness.controller);
    harness.application->Launch();
    for (const MessageIdentifier* message : {&kOnApplicationQuit, &kOnApplicationFocus, &kOnApplicationPause})
        RegisterMessageHandler(Transform::kClassID, *message, &RecordMessage,
                               message == &kOnApplicationQuit ? kMessageDataNone : kMessageDataBool);
    // The first activation, then the second start-up stage it scheduled.
    harness.application->GetRunLoop().RunTurn();
    harness.application->GetRunLoop().RunTurn();

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    harness.application->Send(ShellEvent::Terminate);
    harness.application.reset();
    harness.controller.reset();
    harness.backend.reset();
    delete g_Harness;
    if (GetIPhysics2D() != nullptr)
    {
        fprintf(stderr, "The 2D physics module's interface outlived shutdown\n");
        return 1;
    }
    if (g_CleanupMoments != 1 || !g_CleanupSawManagers)
    {
        fprintf(stderr, "The list before player clean-up ran %d times (managers present: %d)\n", g_CleanupMoments,
                int(g_CleanupSawManagers));
        return 1;
    }
    return result;
}
