/*
 * Exercises the life of the 2D world and what a step writes back to transforms. The fixture
 * supplies the settings, the time manager and a world holding only its ground body, and its
 * TearDown expects such a world again. Tests that destroy the world therefore make it anew before
 * they end. The others build game objects, run steps by hand and compare transforms with their
 * Box2D bodies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Physics2D/Physics2DMath.h"
#include "Runtime/Physics2D/Physics2DTestSupport.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
// Goes over every slot rather than stopping at the first match, so a double registration shows up
// as 2.
int CountSlots(const CallbackArray<GlobalCallback>& array, GlobalCallback function)
{
    int found = 0;
    for (int i = 0; i < CallbackArray<GlobalCallback>::kSlotCount; ++i)
        found += array.GetSlot(i) == function;
    return found;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Does nothing; only its address matters, as a hook the world did not install.
void OtherOwnersStep() {}
} // namespace

typedef Physics2DTest Physics2DWorldTest;

TEST_F(Physics2DWorldTest, TheModuleRegistersOnceAndItsCallbacksOwnTheInterfaceSlot)
{
    ModuleCallbackArrays& modules = GetModuleCallbackArrays();
    // However often registration has run before, each callback may fill just one slot.
    RegisterPhysics2DModule();
    EXPECT_EQ(1, CountSlots(modules.initialize, &CreatePhysics2DModule));
    EXPECT_EQ(1, CountSlots(modules.cleanup, &DestroyPhysics2DModule));

    // Shutdown order: the settings class clean-up drops the world, then the module goes.
    Physics2DWorld::Destroy();
    EXPECT_EQ(nullptr, GetPlayerLoopHooks().Physics2DSimulate);
    EXPECT_EQ(nullptr, GetPlayerLoopHooks().Physics2DAfterFixedSteps);
    DestroyPhysics2DModule();
    EXPECT_EQ(nullptr, GetIPhysics2D());
    // A second destruction, with the interface already gone, has to pass without harm.
    DestroyPhysics2DModule();

    // Start-up order: the module first, then the world that stores its interface.
    CreatePhysics2DModule();
    ASSERT_NE(nullptr, GetIPhysics2D());
    Physics2DWorld::Create();
    EXPECT_EQ(GetIPhysics2D(), GetPhysics2DInterface());
    // Fatal checks, because the simulate hook is called through its pointer below.
    ASSERT_NE(nullptr, GetPlayerLoopHooks().Physics2DSimulate);
    ASSERT_NE(nullptr, GetPlayerLoopHooks().Physics2DAfterFixedSteps);

    // The loop's fixed-step hook steps the world.
    GameObject& ball = Make("ball", nullptr, 0.0f, 5.0f);
    Add<Rigidbody2D>(ball);
    GetPlayerLoopHooks().Physics2DSimulate();
    EXPECT_LT(Position2D(ball).y, 5.0f);
}

TEST_F(Physics2DWorldTest, TheWorldTakesNoStepAnotherOwnerFilled)
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // Frees the step the running world had filled, so that another owner can take it.
    Physics2DWorld::Destroy();
    INSTALL_PLAYER_LOOP_HOOK(Physics2DSimulate, &OtherOwnersStep);
    {
        TestConsoleCapture console;
        // With debug checks on, the statement runs and dies in a child process, so this process
        // still has no world afterwards. With NDEBUG it runs right here and leaves a world behind,
        // which is why the checks on its effects stand under the #ifdef.
        EXPECT_DEBUG_DEATH(Physics2DWorld::Create(), "installed twice");
#ifdef NDEBUG
        EXPECT_TRUE(console.Contains("The player loop step Physics2DSimulate already has an owner"));
        EXPECT_EQ(&OtherOwnersStep, hooks.Physics2DSimulate);
        EXPECT_NE(nullptr, hooks.Physics2DAfterFixedSteps);
        // Going, the world empties only the step it filled.
        Physics2DWorld::Destroy();
        EXPECT_EQ(nullptr, hooks.Physics2DAfterFixedSteps);
#endif
    }
    // Holds in both builds: neither the refused installation nor the world's removal touched the
    // other owner's hook.
    EXPECT_EQ(&OtherOwnersStep, hooks.Physics2DSimulate);
    // The step has to be empty before Create, which would otherwise meet the same conflict again.
    // The new world serves TearDown and the tests that follow.
    INSTALL_PLAYER_LOOP_HOOK(Physics2DSimulate, nullptr);
    Physics2DWorld::Create();
    EXPECT_NE(nullptr, hooks.Physics2DSimulate);
    EXPECT_NE(&OtherOwnersStep, hooks.Physics2DSimulate);
}

TEST_F(Physics2DWorldTest, WriteBackRunsParentsBeforeChildrenFromTheDepthLists)
{
    // A child body made before its parent: the lists, not the order of creation, decide.
    GameObject& parent = Make("parent", nullptr, 0.0f, 10.0f);
    GameObject& child = Make("child", &parent.GetTransform(), 3.0f, 0.0f);
    Rigidbody2D& childBody = Add<Rigidbody2D>(child);
    Rigidbody2D& parentBody = Add<Rigidbody2D>(parent);
    // Only the parent moves sideways. Were the child written first, the parent's later move would
    // drag it along in x, away from its own body.
    parentBody.SetVelocity(Vector2f(5.0f, 0.0f));
    const Physics2DManager& manager = *GetPhysics2DManager();
    EXPECT_EQ(&parentBody.GetDepthListNode(), manager.GetDepthList(0).First());
    EXPECT_EQ(&childBody.GetDepthListNode(), manager.GetDepthList(1).First());
    Step(5);
    // Written after its parent moved, the child stands where its own body is.
    const b2Vec2 body = childBody.GetBody()->GetPosition();
    EXPECT_NEAR(body.x, Position2D(child).x, 1e-5f);
    EXPECT_NEAR(body.y, Position2D(child).y, 1e-5f);
    EXPECT_NEAR(parentBody.GetBody()->GetPosition().x, Position2D(parent).x, 1e-5f);

    // Seventy levels deep: the last list.
    Transform* at = &child.GetTransform();
    // The child sits at depth 1, so seventy more levels reach depth 71. List 63 takes everything
    // that deep.
    for (int i = 0; i < 70; ++i)
        at = &Make("level", at).GetTransform();
    Rigidbody2D& deep = Add<Rigidbody2D>(at->GetGameObject());
    EXPECT_EQ(&deep.GetDepthListNode(), manager.GetDepthList(63).First());
    // Re-parenting to the root moves it to list 0, behind the parent.
    at->SetParent(nullptr);
    // The parent body is still first, so a body that changes lists joins behind those already
    // there.
    EXPECT_EQ(&deep.GetDepthListNode(), manager.GetDepthList(0).First()->GetNext());
    m_Created.push_back(at->GetGameObject().GetInstanceID());
}

TEST_F(Physics2DWorldTest, StepKeepsTiltAndZAndLeavesSleepingBodiesAlone)
{
    GameObject& tilted = Make("tilted", nullptr, 1.0f, 2.0f);
    Transform& transform = tilted.GetTransform();
    transform.SetLocalPosition(Vector3f(1.0f, 2.0f, 7.0f));
    // A tilt about x cannot be expressed by a 2D body, which has an angle about z alone; the step
    // has to combine the two.
    const Quaternionf tilt = AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 30.0f * kDegreesToRadians2D);
    transform.SetRotation(tilt);
    Rigidbody2D& body = Add<Rigidbody2D>(tilted);
    body.SetAngularVelocity(90.0f);
    Step(10);
    const Quaternionf rotation = transform.GetRotation();
    EXPECT_NEAR(body.GetBody()->GetAngle(), ZAngleOf(rotation), 1e-4f);
    // Turning the written rotation back about z leaves the tilt.
    const Quaternionf untilted = Conjugate(ZRotation(ZAngleOf(rotation))) * rotation;
    // A quaternion and its negative are the same rotation, hence the absolute value: 1 means equal
    // tilt.
    EXPECT_NEAR(std::fabs(Dot(tilt, untilted)), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(7.0f, transform.GetPosition().z);

    // A sleeping body's transform is not written, even where it differs from the body.
    body.SetSleeping(true);
    transform.SetPositionWithoutNotification(Vector3f(-4.0f, -4.0f, 7.0f));
    Step();
    // An exact comparison is right here, since the position must not have been written at all.
    EXPECT_EQ(Vector2f(-4.0f, -4.0f), Position2D(tilted));
}

TEST_F(Physics2DWorldTest, ANonFinitePoseReturnsToTheOrigin)
{
    GameObject& lost = Make("lost", nullptr, 3.0f, 4.0f);
    lost.GetTransform().SetLocalPosition(Vector3f(3.0f, 4.0f, 2.0f));
    Rigidbody2D& body = Add<Rigidbody2D>(lost);
    body.SetVelocity(Vector2f(1.0f, 1.0f));
    // Set on the Box2D body itself, so the bad value meets the step's write-back and not a setter
    // of the component.
    body.GetBody()->SetTransform(b2Vec2(kNaN, 1.0f), 0.5f);
    Step();
    // x and y return to 0 while z keeps its 2. The velocities are cleared too, so the body does
    // not drift off again.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 2.0f), lost.GetTransform().GetPosition());
    EXPECT_FLOAT_EQ(0.0f, ZAngleOf(lost.GetTransform().GetRotation()));
    EXPECT_EQ(Vector2f::zero, body.GetVelocity());
    EXPECT_EQ(0.0f, body.GetAngularVelocity());
}

TEST_F(Physics2DWorldTest, FramesBetweenStepsInterpolateOrExtrapolate)
{
    // Without gravity the motion is purely along x, so the expected positions are simple products
    // of speed and time.
    m_Settings->m_Gravity = Vector2f(0.0f, 0.0f);
    m_Settings->Awake(0);
    GameObject& interpolated = Make("interpolated");
    interpolated.GetTransform().SetLocalPosition(Vector3f(0.0f, 0.0f, 3.0f));
    Rigidbody2D& a = Add<Rigidbody2D>(interpolated);
    a.SetInterpolation(kInterpolatePose);
    a.SetVelocity(Vector2f(10.0f, 0.0f));
    GameObject& extrapolated = Make("extrapolated", nullptr, 0.0f, 5.0f);
    extrapolated.GetTransform().SetLocalPosition(Vector3f(0.0f, 5.0f, -2.0f));
    Rigidbody2D& b = Add<Rigidbody2D>(extrapolated);
    b.SetInterpolation(kExtrapolatePose);
    b.SetVelocity(Vector2f(10.0f, 0.0f));
    m_Time->fixedTime.deltaTime = 0.02f;
    m_Time->fixedTime.currentTime = 1.0;
    // The frame lies 0.005 s after the last fixed step, a quarter of the 0.02 s step.
    // Interpolation thus covers 0.25 of the way between two poses, and extrapolation adds 10 *
    // 0.005 = 0.05 to the latest one.
    m_Time->dynamicTime.currentTime = 1.005;

    // The first step lists them, the second gives them a history: only then are they placed.
    Step();
    EXPECT_FALSE(a.GetInterpolationState().m_HasHistory);
    GetPhysics2DManager()->Interpolate();
    // One step at speed 10 covers 10 * 0.02 = 0.2. Without a history the frame leaves the body's
    // written position as it is.
    EXPECT_NEAR(0.2f, Position2D(interpolated).x, 1e-5f);
    Step();
    const Rigidbody2DInterpolation& state = a.GetInterpolationState();
    ASSERT_TRUE(state.m_HasHistory);
    // Copied before the frame runs, so the expected values do not depend on what Interpolate does
    // to the state.
    const float previous = state.m_PreviousPosition.x;
    const float target = state.m_TargetPosition.x;
    const float extrapolatedTarget = b.GetInterpolationState().m_TargetPosition.x;
    GetPhysics2DManager()->Interpolate();
    EXPECT_NEAR(previous + 0.25f * (target - previous), Position2D(interpolated).x, 1e-5f);
    EXPECT_NEAR(extrapolatedTarget + 0.05f, Position2D(extrapolated).x, 1e-5f);
    EXPECT_NEAR(5.0f, Position2D(extrapolated).y, 1e-5f);
    // Placement between steps changes x and y and has to leave the depth of both objects alone.
    EXPECT_FLOAT_EQ(3.0f, interpolated.GetTransform().GetPosition().z);
    EXPECT_FLOAT_EQ(-2.0f, extrapolated.GetTransform().GetPosition().z);
    // The placement did not move the bodies.
    EXPECT_NEAR(target, a.GetBody()->GetPosition().x, 1e-5f);

    // Switched off, the next step resets its history and frames leave it alone.
    a.SetInterpolation(kNoInterpolation);
    Step();
    EXPECT_FALSE(a.GetInterpolationState().m_HasHistory);
    const float written = Position2D(interpolated).x;
    GetPhysics2DManager()->Interpolate();
    EXPECT_FLOAT_EQ(written, Position2D(interpolated).x);
}

TEST_F(Physics2DWorldTest, AnEmptiedWorldIsMadeAnewWithTheSettingsGravity)
{
    // Set without Awake, so the running world is not told of it here; the value shows up once a
    // new world reads the settings.
    m_Settings->m_Gravity = Vector2f(0.0f, -20.0f);
    GameObject& survivor = Make("survivor");
    // A collider without a rigidbody is enough to count as content and keep the world.
    Add<BoxCollider2D>(survivor);
    b2World* before = GetBox2DWorld();
    GlobalCallbacks::Get().didUnloadScene.Invoke();
    EXPECT_EQ(before, GetBox2DWorld());

    DestroyGameObjectHierarchy(survivor);
    GlobalCallbacks::Get().didUnloadScene.Invoke();
    ASSERT_NE(nullptr, GetBox2DWorld());
    // The gravity proves the exchange. Comparing pointers would not, as the new world may be
    // allocated at the old address.
    EXPECT_FLOAT_EQ(-20.0f, GetBox2DWorld()->GetGravity().y);
    EXPECT_EQ(1, GetBox2DWorld()->GetBodyCount());
    // The new world has to be stepped by the same hooks and manager as the old one, so a body in
    // it must fall.
    GameObject& after = Make("after", nullptr, 0.0f, 1.0f);
    Add<Rigidbody2D>(after);
    Step();
    EXPECT_LT(Position2D(after).y, 1.0f);
}

TEST_F(Physics2DWorldTest, BuildTimeTolerancesOfThisBox2DArePinned)
{
    // Left out of the run-time settings (docs/Physics2D.md): they are the library's constants.
    EXPECT_FLOAT_EQ(0.005f, Box2D::kLinearSlop);
    EXPECT_FLOAT_EQ(0.01f, Box2D::kPolygonRadius);
    EXPECT_FLOAT_EQ(2.0f, Box2D::kMaxTranslationPerStep);
    EXPECT_FLOAT_EQ(b2_pi * 0.5f, Box2D::kMaxRotationPerStep);
    m_Settings->m_Gravity = Vector2f(0.0f, 0.0f);
    m_Settings->Awake(0);
    GameObject& fast = Make("fast");
    Rigidbody2D& body = Add<Rigidbody2D>(fast);
    body.SetAngularDrag(0.0f);
    // Both speeds are far above the limits: 1000 units a second passes 2 units in any step longer
    // than 0.002 s, and 100000 degrees a second, about 1745 radians, passes a quarter turn in
    // under 0.001 s. The pose after one step is therefore the limit itself.
    body.SetVelocity(Vector2f(1000.0f, 0.0f));
    body.SetAngularVelocity(100000.0f);
    Step();
    EXPECT_NEAR(2.0f, Position2D(fast).x, 1e-4f);
    EXPECT_NEAR(b2_pi * 0.5f, body.GetBody()->GetAngle(), 1e-4f);

    // The velocity threshold does apply at run time, to existing fixtures as well.
    Add<CircleCollider2D>(fast);
    m_Settings->m_VelocityThreshold = 3.5f;
    m_Settings->ApplySolverSettings();
    // This fixture was made before the threshold changed, so the new value must have been carried
    // over to it.
    EXPECT_FLOAT_EQ(3.5f, body.GetBody()->GetFixtureList()->GetRestitutionThreshold());
    m_Settings->Reset();
}
