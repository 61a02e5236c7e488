// The 2D physics module in the running player: its creation callback ran before the classes were
// initialised (so the world holds the interface), the settings came from "mainData", and the
// display link's frames step the world. The test entry checks after shutdown that the module's
// slot is empty again.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Classes/ControllerTestSupport.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerStartup.h"

TEST(Physics2DPlayerTest, TheModuleIsCreatedBeforeTheWorldAndFramesStepIt)
{
    ShellApplication& application = *Harness().application;
    if (application.GetState() != ShellAppState::Active)
        application.Send(ShellEvent::Activate);
    SetPlayerPause(kPlayerRunning);
    ASSERT_NE(nullptr, GetIPhysics2D());
    EXPECT_EQ(GetIPhysics2D(), GetPhysics2DInterface());
    ASSERT_NE(nullptr, GetBox2DWorld());
    EXPECT_NE(nullptr, GetPlayerLoopHooks().Physics2DSimulate);
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    ASSERT_NE(nullptr, settings);
    EXPECT_TRUE(settings->IsPersistent());
    EXPECT_FLOAT_EQ(-9.81f, GetBox2DWorld()->GetGravity().y);

    GameObject& ball = CreateGameObjectWithComponents("ball", "Transform", "Rigidbody2D", nullptr);
    ball.GetTransform().SetPosition(Vector3f(0.0f, 10.0f, 0.0f));
    ShellRunLoop& loop = application.GetRunLoop();
    // Game time follows the real clock while the loop's clock is the test's: the frames run until
    // a fixed step has moved the ball, bounded in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ball.GetTransform().GetPosition().y >= 10.0f && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loop.GetClock().WaitUntil(loop.Now() + 2.0 / 60.0);
        loop.RunTurn();
        loop.RunTurn();
    }
    EXPECT_LT(ball.GetTransform().GetPosition().y, 10.0f);
    DestroyGameObjectHierarchy(ball);
    EXPECT_EQ(1, GetBox2DWorld()->GetBodyCount());
}
