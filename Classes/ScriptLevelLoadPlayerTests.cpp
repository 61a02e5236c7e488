// Level loading from scripts in the running player: Application.LoadLevel replaces the level in
// the next frames, LoadLevelAsync hands back its operation, and the unused-asset sweep a load
// queues follows the script heap, so an asset that only a script's static field holds survives
// the load while an asset nothing holds is freed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Classes/ControllerTestSupport.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "ScriptApi/Application/Application.h"

// A script class whose static field holds an engine object.
struct TestLevelAssetHolder : ManagedObject
{
    static inline Ref<VeltoEngine::Object> s_Held;
};

namespace
{
ManagedClassRegistration<TestLevelAssetHolder> s_Holder(
    "Assembly-CSharp.dll", "", "TestLevelAssetHolder", [](ManagedClassBuilder<TestLevelAssetHolder>& c) {
        c.StaticField("s_Held", &TestLevelAssetHolder::s_Held);
    });

// A script object that stands for the native one, as a wrapper bound elsewhere would.
Ref<VeltoEngine::Object> WrapperOf(Object& native)
{
    VeltoEngine::Object* wrapper =
        static_cast<VeltoEngine::Object*>(ManagedObjectNew(ManagedClassOf<VeltoEngine::Object>()));
    wrapper->m_InstanceID = native.GetInstanceID();
    wrapper->m_CachedPtr = &native;
    return wrapper;
}
}

TEST(ScriptLevelLoadPlayerTest, LoadLevelKeepsAnAssetOnlyAScriptStaticHolds)
{
    ShellApplication& application = *Harness().application;
    if (application.GetState() != ShellAppState::Active)
        application.Send(ShellEvent::Activate);
    SetPlayerPause(kPlayerRunning);
    ASSERT_GT(VeltoEngine::Application::get_levelCount(), 0);
    Ref<ManagedString> firstLevel = ManagedStringNew("First");

    Mesh* held = Object::Produce<Mesh>();
    Mesh* loose = Object::Produce<Mesh>();
    const int32_t heldID = held->GetInstanceID();
    const int32_t looseID = loose->GetInstanceID();
    TestLevelAssetHolder::s_Held = WrapperOf(*held);

    VeltoEngine::Application::LoadLevel(firstLevel);
    ShellRunLoop& loop = application.GetRunLoop();
    for (int turn = 0; turn < 20 && PPtrToObject(looseID); ++turn)
    {
        loop.GetClock().WaitUntil(loop.Now() + 1.0 / 60.0);
        loop.RunTurn();
    }
    EXPECT_EQ(PPtrToObject(looseID), nullptr) << "nothing holds it";
    EXPECT_EQ(PPtrToObject(heldID), held) << "a script's static field holds it";
    EXPECT_EQ(VeltoEngine::Application::get_loadedLevel(), 0);
    EXPECT_EQ(ManagedStringToCpp(VeltoEngine::Application::get_loadedLevelName().Get()), "First");

    // The asynchronous form hands back the operation, done once the frames have integrated it.
    Ref<VeltoEngine::AsyncOperation> operation = VeltoEngine::Application::LoadLevelAsync(firstLevel);
    ASSERT_TRUE(operation);
    // Not completed at once: the loading thread reads the level while the frames go on. A busy
    // machine slows the thread, not the frames, so the wait is bounded in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!operation->get_isDone() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loop.GetClock().WaitUntil(loop.Now() + 1.0 / 60.0);
        loop.RunTurn();
    }
    EXPECT_TRUE(operation->get_isDone());
    EXPECT_EQ(PPtrToObject(heldID), held);

    TestLevelAssetHolder::s_Held = nullptr;
    DeleteObject(held);
    // The frames after a load hold the clock still; the tests after this one start past them.
    for (int turn = 0; turn < 6; ++turn)
    {
        loop.GetClock().WaitUntil(loop.Now() + 1.0 / 60.0);
        loop.RunTurn();
    }
}
