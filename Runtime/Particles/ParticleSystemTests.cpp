// A particle system as the engine runs it: its life cycle and active list, the stored layout and
// its load clamps, the frame update with its sub-steps, jobs and collision budget, playback with
// delay, prewarm and the precision guard, and the closed-form rebuild.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Particles/ParticleTestSupport.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
using ParticleSystemLifecycle = ParticleTest;

// Checks particle systems from creation to retirement by setting module fields directly, playing
// or simulating them, and reading the particles and the run-time record afterwards. Many tests
// advance time with Frame, while some call the update's static stages one by one to look at the
// state between them. All systems share the manager's active list, so tests that put a system
// there by hand empty it and take it off again. Expected particle counts come from rate times
// time, and expected positions from speed times age.
TEST_F(ParticleSystemLifecycle, NewSystemIsStoppedAndUnlisted)
{
    ParticleSystem* system = Object::Produce<ParticleSystem>();
    EXPECT_EQ(0u, system->GetParticleCount());
    EXPECT_FALSE(system->GetRuntime().playing);
    EXPECT_TRUE(system->GetRuntime().needsRestart);
    EXPECT_EQ(-1, system->GetActiveIndex());
    EXPECT_TRUE(system->GetEmissionModule().enabled);
    EXPECT_FALSE(system->GetCollisionModule().enabled);
    DeleteObject(system);
}

// Nothing calls Play here: creating the object with its components is enough, because playOnAwake
// defaults to true.
TEST_F(ParticleSystemLifecycle, PlayOnAwakeListsTheSystemAndDestructionUnlistsIt)
{
    GameObject& gameObject = CreateGameObjectWithComponents("auto", "Transform", "ParticleSystem", nullptr);
    ParticleSystem* system = gameObject.QueryComponent<ParticleSystem>();
    ASSERT_TRUE(system != nullptr);
    EXPECT_TRUE(system->IsPlaying());
    EXPECT_GE(system->GetActiveIndex(), 0);
    // The rate is changed after playing has begun and still counts, since each step reads the
    // module anew. At 50 per second a frame of 0.1 s is worth about five particles.
    system->GetEmissionModule().rate.scalar = 50.0f;
    Frame(0.1f);
    EXPECT_GT(system->GetParticleCount(), 0u);
    DestroyGameObjectHierarchy(gameObject);
    EXPECT_EQ(0u, GetParticleSystemManagerPtr()->activeEmitters.size());
}

TEST_F(ParticleSystemLifecycle, RemovingListedSystemsKeepsEveryOtherIndexRight)
{
    ParticleSystem* systems[4];
    for (ParticleSystem*& system : systems)
    {
        system = &MakeSystem();
        system->Play();
    }
    // The first two go, not the last two, so the survivors have to take over lower slots. A
    // removal that forgot to rewrite the index of a moved system would fail the loop below, while
    // removing from the end would hide it.
    systems[0]->GetGameObject().SetActive(false);
    systems[1]->GetGameObject().SetActive(false);
    const dynamic_array<ParticleSystem*>& list = GetParticleSystemManagerPtr()->activeEmitters;
    ASSERT_EQ(2u, list.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(int(i), list[i]->GetActiveIndex());
    EXPECT_EQ(-1, systems[0]->GetActiveIndex());
}

TEST_F(ParticleSystemLifecycle, PlayStopAndRetireAtTheEndOfTheLastParticlesFrame)
{
    ParticleSystem& system = MakeSystem();
    system.GetInitialModule().startLifetime.scalar = 0.2f;
    system.GetEmissionModule().rate.scalar = 50.0f;
    system.Play();
    Frame(0.1f);
    EXPECT_GT(system.GetParticleCount(), 0u);
    system.Stop();
    // Stopping ends emission only. The system counts as playing, and stays listed, while it still
    // has live particles to move.
    EXPECT_TRUE(system.IsPlaying());
    const size_t before = system.GetParticleCount();
    Frame(0.05f);
    EXPECT_LE(system.GetParticleCount(), before) << "nothing is emitted after a stop";
    // The youngest particle was born by 0.1 s and lives 0.2 s. The 0.25 s simulated since the stop
    // outlast it, and the end of that same frame retires the system.
    Frame(0.2f);
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(-1, system.GetActiveIndex());
}

// No frame runs between Clear and the checks, so the stop, the removal from the active list and
// the reset of the bounds must all happen inside the call and not wait for EndUpdateAll.
TEST_F(ParticleSystemLifecycle, ClearAfterStopStopsAtOnce)
{
    ParticleSystem& system = MakeSystem();
    system.GetEmissionModule().rate.scalar = 100.0f;
    system.Play();
    Frame(0.1f);
    system.Stop();
    system.Clear();
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(-1, system.GetActiveIndex());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), system.GetRuntime().boundsMax);
}

using ParticleSystemLayout = ParticleTest;

TEST_F(ParticleSystemLayout, TypeTreeNamesTheSettingsAndSixteenModules)
{
    ParticleSystem* system = Object::Produce<ParticleSystem>();
    TypeTree tree;
    GenerateTypeTreeOfObject(*system, tree, 0);
    EXPECT_STREQ("ParticleSystem", tree.Root().Type());
    const char* const modules[] = {"InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule",
                                   "ColorModule", "UVModule", "VelocityModule", "ForceModule", "ExternalForcesModule",
                                   "ClampVelocityModule", "SizeBySpeedModule", "RotationBySpeedModule",
                                   "ColorBySpeedModule", "CollisionModule", "SubModule"};
    // Each module node carries its type name as its field name too, and its first child must be
    // the enabled flag. A new member placed ahead of that flag would change the stored layout and
    // fail here.
    for (const char* name : modules)
    {
        TypeTreeIterator node = FindTypeTreeNodeByPath(tree.Root(), name);
        ASSERT_FALSE(node.IsNull()) << name;
        EXPECT_STREQ(name, node.Type());
        EXPECT_STREQ("enabled", node.Children().Name());
    }
    EXPECT_STREQ("MinMaxCurve", FindTypeTreeNodeByPath(tree.Root(), "EmissionModule.rate").Type());
    EXPECT_STREQ("ColorRGBA", FindTypeTreeNodeByPath(tree.Root(), "InitialModule.startColor.maxColor").Type());
    // The colour is held as a Color32 of four bytes, yet its node is called ColorRGBA. The version
    // number is part of the stored layout, so it is checked along with the name.
    EXPECT_EQ(2, FindTypeTreeNodeByPath(tree.Root(), "InitialModule.startColor.maxColor").GetNode().m_Version);
    EXPECT_STREQ("BitField", FindTypeTreeNodeByPath(tree.Root(), "CollisionModule.collidesWith").Type());
    EXPECT_STREQ("PPtr<Mesh>", FindTypeTreeNodeByPath(tree.Root(), "ShapeModule.m_Mesh").Type());
    DeleteObject(system);
}

TEST_F(ParticleSystemLayout, WriteThenReadReproducesTheFieldsAndRebuildsCurves)
{
    ParticleSystem* stored = Object::Produce<ParticleSystem>();
    // Each value set here differs from what a new system has, at least where the default is shown,
    // so a field that the read skips cannot pass by chance. Length 3 stands against 5, for
    // example, and looping false against true.
    stored->GetSettings().lengthInSec = 3.0f;
    stored->GetSettings().randomSeed = 99;
    stored->GetSettings().looping = false;
    stored->GetInitialModule().maxNumParticles = 321;
    stored->GetInitialModule().startColor.maxColor = Color32(1, 2, 3, 4);
    stored->GetShapeModule().type = kShapeBox;
    stored->GetEmissionModule().burstCount = 2;
    stored->GetEmissionModule().burstParticleCount[1] = 77;
    stored->GetUVModule().tilesX = 4;
    stored->GetCollisionModule().collidesWith.m_Bits = 0x5;
    stored->GetColorBySpeedModule().range = Vector2f(2.0f, 8.0f);
    const std::vector<uint8_t> bytes = FuzzWriteObject(*stored);

    for (int kind : {0, 2})
    {
        ParticleSystem* read = Object::Produce<ParticleSystem>();
        // Cleared on purpose before the read: only a rebuild of the curve during the read can turn
        // it back to true for the check further down.
        read->GetEmissionModule().rate.isOptimized = false;
        FuzzReadInto(*read, kind, bytes.data(), bytes.size());
        EXPECT_EQ(3.0f, read->GetSettings().lengthInSec);
        EXPECT_EQ(99u, read->GetSettings().randomSeed);
        EXPECT_FALSE(read->GetSettings().looping);
        EXPECT_EQ(321, read->GetInitialModule().maxNumParticles);
        EXPECT_EQ(Color32(1, 2, 3, 4), read->GetInitialModule().startColor.maxColor);
        EXPECT_EQ(int(kShapeBox), read->GetShapeModule().type);
        EXPECT_EQ(77, read->GetEmissionModule().burstParticleCount[1]);
        EXPECT_EQ(4, read->GetUVModule().tilesX);
        EXPECT_EQ(0x5u, read->GetCollisionModule().collidesWith.m_Bits);
        EXPECT_EQ(Vector2f(2.0f, 8.0f), read->GetColorBySpeedModule().range);
        EXPECT_TRUE(read->GetEmissionModule().rate.isOptimized);
        EXPECT_TRUE(read->GetRuntime().proceduralBlocked) << "a read blocks the closed form until awake";
        DeleteObject(read);
    }
    DeleteObject(stored);
}

TEST_F(ParticleSystemLayout, LoadClampsAndAMissingModuleKeepsItsDefaults)
{
    ParticleSystem* stored = Object::Produce<ParticleSystem>();
    stored->GetSettings().lengthInSec = 0.01f;
    stored->GetSettings().speed = -2.0f;
    stored->GetSettings().startDelay = -1.0f;
    // Two thousand million still fits a signed 32-bit integer, so it reaches the load intact and
    // it is the clamp to kMaxParticleCount, one million, that is tested and not an overflow.
    stored->GetInitialModule().maxNumParticles = 2000000000;
    stored->GetColorBySpeedModule().enabled = true;
    stored->GetColorBySpeedModule().range = Vector2f(5.0f, 1.0f);
    stored->GetEmissionModule().rate.minMaxState = 9;
    TypeTree tree;
    GenerateTypeTreeOfObject(*stored, tree, 0);
    std::vector<uint8_t> bytes;
    {
        // This capture ends with the block, before the one around the read begins. The "out of
        // range" text looked for at the end therefore comes from the read and not from the write.
        TestConsoleCapture quiet;
        bytes = FuzzWriteObject(*stored);
    }
    // The stored data names the colour-by-speed module otherwise: the read finds no such module.
    tree.SetNameString(FindTypeTreeNodeByPath(tree.Root(), "ColorBySpeedModule").GetIndex(), "RenamedModule");

    ParticleSystem* read = Object::Produce<ParticleSystem>();
    // A range the wrong way round is planted in the target itself. No stored data reaches this
    // module, so the corrected 0.999 can only come from the check that runs after the read.
    read->GetColorBySpeedModule().range = Vector2f(3.0f, 1.0f);
    TestConsoleCapture console;
    FuzzConvertInto(*read, tree, bytes.data(), bytes.size());
    EXPECT_FLOAT_EQ(0.1f, read->GetSettings().lengthInSec);
    EXPECT_EQ(0.0f, read->GetSettings().speed);
    EXPECT_EQ(0.0f, read->GetSettings().startDelay);
    EXPECT_EQ(kMaxParticleCount, read->GetInitialModule().maxNumParticles);
    // The stored module had enabled set to true, so false here shows that none of its data was
    // taken over.
    EXPECT_FALSE(read->GetColorBySpeedModule().enabled);
    EXPECT_FLOAT_EQ(0.999f, read->GetColorBySpeedModule().range.x) << "the check still runs on the untouched module";
    EXPECT_EQ(kMMCScalar, read->GetEmissionModule().rate.minMaxState);
    EXPECT_TRUE(console.Contains("out of range"));
    DeleteObject(read);
    DeleteObject(stored);
}

using ParticleSystemStep = ParticleTest;

TEST_F(ParticleSystemStep, SubStepsAreEqualAndAtMostThreeHundredthsOfASecond)
{
    struct Case
    {
        // A frame up to 0.03 s is one step. Beyond that it is split into the smallest whole number
        // of equal steps that fit: 0.1 / 0.03 is 3.33, so four steps of 0.025, and 0.031 needs two
        // of 0.0155.
        float t;
        float step;
    } cases[] = {{0.1f, 0.025f}, {0.02f, 0.02f}, {0.03f, 0.03f}, {0.031f, 0.0155f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.step, ParticleSystem::StepLength(false, c.t)) << c.t;
    EXPECT_FLOAT_EQ(0.02f, ParticleSystem::StepLength(true, 5.0f));

    ParticleSystem& fast = MakeSystem("fast");
    ParticleSystem& slow = MakeSystem("slow");
    // Speed scales the frame before it is split: 0.1 s at speed 0.2 is 0.02 s of simulation, so
    // this system takes one step while the fast one takes four.
    slow.GetSettings().speed = 0.2f;
    ParticleSystem& still = MakeSystem("still");
    still.GetSettings().speed = 0.0f;
    for (ParticleSystem* system : {&fast, &slow, &still})
        system->Play();
    // A marker value no empty system would compute. It survives only if the update returns before
    // it reaches the bounds.
    still.GetRuntime().boundsMax = Vector3f(7.0f, 7.0f, 7.0f);
    Frame(0.1f);
    EXPECT_NEAR(0.1f, fast.GetRuntime().time, 1e-6f);
    EXPECT_NEAR(0.02f, slow.GetRuntime().time, 1e-6f);
    EXPECT_EQ(0.0f, still.GetRuntime().time);
    EXPECT_EQ(7.0f, still.GetRuntime().boundsMax.x) << "speed 0 does not even refresh the bounds";
}

// The frame of 0.00005 s is half of the smallest one BeginUpdateAll accepts. The object moves
// after Play, so a matrix still at 0 instead of 5 proves that PreUpdate never ran.
TEST_F(ParticleSystemStep, TinyFrameNeitherPreparesNorSteps)
{
    ParticleSystem& system = MakeSystem();
    system.GetSettings().moveWithTransform = false;
    system.Play();
    system.GetGameObject().GetTransform().SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Frame(0.00005f);
    EXPECT_EQ(0.0f, system.GetRuntime().time);
    EXPECT_EQ(0.0f, system.GetRuntime().localToWorld.GetPosition().x);
    EXPECT_FALSE(GetParticleSystemManagerPtr()->jobsScheduled);
}

TEST_F(ParticleSystemStep, BurstIsCutToTheParticleCap)
{
    ParticleSystem& system = MakeSystem();
    // Emit limits the new count to the smaller of the cap and live plus wanted particles, here
    // min(10, 0 + 30). The other 20 are dropped and not held over for a later frame.
    system.GetInitialModule().maxNumParticles = 10;
    system.GetEmissionModule().burstCount = 1;
    system.GetEmissionModule().burstParticleCount[0] = 30;
    system.Play();
    Frame(0.02f);
    EXPECT_EQ(10u, system.GetParticleCount());
}

TEST_F(ParticleSystemStep, StartDelayIsWaitedOutBeforeTheFirstStep)
{
    ParticleSystem& system = MakeSystem();
    system.GetSettings().startDelay = 1.0f;
    system.Play();
    Frame(0.4f);
    Frame(0.4f);
    // Two frames take 0.8 s off the delay of 1 s. All of that time is used up by the delay, so the
    // system's own clock has not started.
    EXPECT_EQ(0.0f, system.GetRuntime().time);
    Frame(0.4f);
    // 0.2 s left after the delay, in steps of 0.4 / 14 s.
    EXPECT_NEAR(0.2f, system.GetRuntime().time + system.GetRuntime().accumulatedTime, 1e-5f);
    // Six steps of 0.0286 s give 0.171 and seven give 0.2. Rounding decides whether the seventh
    // fits, so the check accepts either and the sum above covers the part still waiting.
    EXPECT_GT(system.GetRuntime().time, 0.17f);
    EXPECT_EQ(0.0f, system.GetRuntime().delayRemaining);
}

TEST_F(ParticleSystemStep, BurstParticlesMoveDieAndTheBoundsFollow)
{
    ParticleSystem& system = MakeSystem();
    InitialModule& initial = system.GetInitialModule();
    initial.startLifetime.scalar = 0.5f;
    initial.startSpeed.scalar = 2.0f;
    system.GetEmissionModule().burstCount = 1;
    system.GetEmissionModule().burstParticleCount[0] = 5;
    system.Play();
    // This frame is a single step that emits the burst at its end, so the particles begin the next
    // frame with their full lifetime and at their starting place.
    Frame(0.02f);
    ASSERT_EQ(5u, system.GetParticleCount());
    Frame(0.25f);
    const ParticleSystemParticles& particles = system.GetParticles();
    for (size_t i = 0; i < particles.GetParticleCount(); ++i)
    {
        // Emitted at the end of the first frame's step: a burst has no catch-up within it.
        EXPECT_NEAR(2.0f * 0.25f, particles.position[i].z, 1e-4f);
        EXPECT_NEAR(0.25f, particles.lifetime[i], 1e-4f);
    }
    // A system the closed form can rebuild is bounded by its whole possible travel (lifetime times
    // speed); the margin is 0.71 of the start size.
    EXPECT_NEAR(1.0f + 0.71f, system.GetRuntime().boundsMax.z, 1e-4f);
    // Setting the rate from script blocks the closed form, which switches UpdateBounds to the real
    // positions. After 0.25 + 0.05 s at speed 2 the particles are at 0.6, where the travel box had
    // reached 0.5 * 2 = 1.
    system.SetEmissionRate(0.0f);
    Frame(0.05f);
    EXPECT_NEAR(0.6f + 0.71f, system.GetRuntime().boundsMax.z, 1e-4f) << "otherwise the box of the positions";
    // The particles are 0.3 s old and live 0.5 s, so another 0.3 s kills them all.
    Frame(0.3f);
    EXPECT_EQ(0u, system.GetParticleCount());
}

TEST_F(ParticleSystemStep, NonLoopingSystemStopsEmittingAtTheEndOfItsCycle)
{
    ParticleSystem& system = MakeSystem();
    system.GetSettings().looping = false;
    system.GetSettings().lengthInSec = 0.5f;
    system.GetEmissionModule().rate.scalar = 20.0f;
    system.Play();
    Frame(0.3f);
    EXPECT_FALSE(system.GetRuntime().stopEmitting);
    Frame(0.3f);
    EXPECT_TRUE(system.GetRuntime().stopEmitting);
    // Exact equality is right here: the clock is cut to the length with min, so 0.3 + 0.3 lands on
    // 0.5 itself and not on a rounded sum.
    EXPECT_EQ(0.5f, system.GetRuntime().time);
    EXPECT_TRUE(system.IsPlaying()) << "the live particles are still simulated";
    // Long enough for the remaining particles to die, after which nothing keeps the stopped system
    // playing.
    Frame(6.0f);
    EXPECT_FALSE(system.IsPlaying());
}

TEST_F(ParticleSystemStep, JobsOfManySystemsAllRunAndSyncWaits)
{
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 130; ++i)
    {
        ParticleSystem& system = MakeSystem();
        system.GetEmissionModule().rate.scalar = 100.0f;
        // Every third system goes to the collision job list, 44 of the 130, and the other 86 to
        // the update list, so both job groups are exercised in one frame.
        if (i % 3 == 0)
            system.GetCollisionModule().enabled = true;
        system.Play();
        systems.push_back(&system);
    }
    m_Time->dynamicTime.deltaTime = 0.1f;
    ParticleSystem::BeginUpdateAll();
    // BeginUpdateAll has already waited for the collision jobs, yet the flag stays set: it stands
    // for the whole frame's work, including the post-update that SyncJobs still has to run.
    EXPECT_TRUE(GetParticleSystemManagerPtr()->jobsScheduled);
    ParticleSystem::SyncJobs();
    EXPECT_FALSE(GetParticleSystemManagerPtr()->jobsScheduled);
    for (ParticleSystem* system : systems)
        EXPECT_EQ(10u, system->GetParticleCount());
    ParticleSystem::EndUpdateAll();
}

// The loading thread reads a system no job advances; the frame's jobs are the main thread's to
// wait for, so a read there leaves them scheduled.
TEST_F(ParticleSystemStep, AReadOnTheLoadingThreadLeavesTheFramesJobsToTheMainThread)
{
    ParticleSystem& playing = MakeSystem();
    playing.GetEmissionModule().rate.scalar = 100.0f;
    playing.Play();
    ParticleSystem* stored = Object::Produce<ParticleSystem>();
    stored->GetSettings().lengthInSec = 3.0f;
    const std::vector<uint8_t> bytes = FuzzWriteObject(*stored);
    // Never played, so it is not on the active list and none of the scheduled jobs can be writing
    // to it while the other thread reads into it.
    ParticleSystem* read = Object::Produce<ParticleSystem>();
    m_Time->dynamicTime.deltaTime = 0.1f;
    ParticleSystem::BeginUpdateAll();
    ASSERT_TRUE(GetParticleSystemManagerPtr()->jobsScheduled);
    std::thread loader([&] { FuzzReadInto(*read, 0, bytes.data(), bytes.size()); });
    // Joined before anything on this thread syncs, so if the flag below were already cleared, the
    // read would have to be the cause.
    loader.join();
    EXPECT_EQ(3.0f, read->GetSettings().lengthInSec);
    EXPECT_TRUE(GetParticleSystemManagerPtr()->jobsScheduled);
    ParticleSystem::SyncJobs();
    EXPECT_FALSE(GetParticleSystemManagerPtr()->jobsScheduled);
    EXPECT_EQ(10u, playing.GetParticleCount());
    ParticleSystem::EndUpdateAll();
    DeleteObject(read);
    DeleteObject(stored);
}

TEST_F(ParticleSystemStep, CollisionBudgetIsSharedThenToppedUp)
{
    SetRaycastBudget(256);
    // An equal share of 256 among three is 85. The systems first get 85, 10 and 85, which leaves
    // 76. The first then takes the 15 it lacks, and the last gets the remaining 61, making 146.
    const size_t counts[] = {100, 10, 1000};
    ParticleSystem* systems[3];
    for (int i = 0; i < 3; ++i)
    {
        systems[i] = &MakeSystem();
        CollisionModule& collision = systems[i]->GetCollisionModule();
        collision.enabled = true;
        collision.type = CollisionModule::kTypeWorld;
        collision.quality = 1;
        // The count is set directly, without playing or emitting, because the distribution looks
        // only at how many particles each system holds.
        systems[i]->GetParticles().SetParticleCount(counts[i]);
        systems[i]->AddToActiveList();
    }
    ParticleSystem::DistributeCollisionBudget();
    EXPECT_EQ(100, systems[0]->GetCollisionBudget());
    EXPECT_EQ(10, systems[1]->GetCollisionBudget());
    EXPECT_EQ(146, systems[2]->GetCollisionBudget());
    for (ParticleSystem* system : systems)
    {
        system->GetParticles().SetParticleCount(0);
        system->RemoveFromActiveList();
    }
}

// Quality 2 sets a countdown of 4, and each call lowers it by one. Calls 1 to 4 find 4, 3, 2 and 1
// and give nothing; call 5 finds 0, gives a budget and sets the countdown back to 4, so the next
// turn is call 10.
TEST_F(ParticleSystemStep, LowQualityCollidesWithTheWorldEveryFifthFrame)
{
    ParticleSystem& system = MakeSystem();
    CollisionModule& collision = system.GetCollisionModule();
    collision.enabled = true;
    collision.type = CollisionModule::kTypeWorld;
    collision.quality = 2;
    SetRaycastBudget(256);
    system.GetParticles().SetParticleCount(20);
    system.AddToActiveList();
    std::vector<int> colliding;
    for (int frame = 1; frame <= 15; ++frame)
    {
        ParticleSystem::DistributeCollisionBudget();
        if (system.GetCollisionBudget() > 0)
            colliding.push_back(frame);
    }
    EXPECT_EQ((std::vector<int>{5, 10, 15}), colliding);
    system.GetParticles().SetParticleCount(0);
    system.RemoveFromActiveList();
}

using ParticleSystemPlayback = ParticleTest;

TEST_F(ParticleSystemPlayback, PrewarmedLoopStartsPopulatedAtTimeZero)
{
    ParticleSystem& system = MakeSystem();
    system.GetSettings().prewarm = true;
    system.GetInitialModule().startLifetime.scalar = 2.0f;
    system.GetEmissionModule().rate.scalar = 10.0f;
    system.Play();
    EXPECT_EQ(0.0f, system.GetRuntime().time);
    EXPECT_TRUE(system.IsPlaying());
    // Ten particles per second that live 2 s settle at 20. One either way is allowed for a
    // particle being born or dying right at the boundary. No frame has run, so Play itself must
    // have filled the system.
    EXPECT_GE(system.GetParticleCount(), 19u);
    EXPECT_LE(system.GetParticleCount(), 21u);
    EXPECT_GE(system.GetActiveIndex(), 0);
}

TEST_F(ParticleSystemPlayback, HugeLifetimeFailsThePrecisionGuard)
{
    ParticleSystem& system = MakeSystem();
    system.GetSettings().prewarm = true;
    system.GetInitialModule().startLifetime.scalar = 1000000.0f;
    system.GetEmissionModule().rate.scalar = 10.0f;
    TestConsoleCapture console;
    // Restarts with no extra time, so any work done here comes from prewarming alone.
    system.Simulate(true, 0.0f);
    EXPECT_TRUE(console.Contains("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' "
                                 "is likely a too large value."));
    // A refused prewarm must not leave half a result: the system ends stopped and empty, not
    // paused at some point on the way.
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(0u, system.GetParticleCount());
}

TEST_F(ParticleSystemPlayback, SimulatePastTheEndOfAOneShotFailsSilently)
{
    ParticleSystem& system = MakeSystem();
    system.GetSettings().looping = false;
    system.GetInitialModule().startLifetime.scalar = 2.0f;
    system.GetEmissionModule().rate.scalar = 10.0f;
    TestConsoleCapture console;
    // The cycle of 5 s and a lifetime of 2 s mean that the last particle is gone by 7 s. Asking
    // for 100 s is then an ordinary empty result, which is why no precision message may appear.
    system.Simulate(true, 100.0f);
    EXPECT_TRUE(system.IsStopped());
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_FALSE(console.Contains("Precision"));

    // With looping on, the same request has an answer: 10 per second times 2 s, about 20 live
    // particles, and the system is left paused there.
    system.GetSettings().looping = true;
    system.Simulate(true, 100.0f);
    EXPECT_TRUE(system.IsPaused());
    EXPECT_GE(system.GetParticleCount(), 19u);
    EXPECT_LE(system.GetParticleCount(), 21u);
    system.Play();
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_GT(system.GetParticleCount(), 0u) << "play after a simulation continues from it";
}

TEST_F(ParticleSystemPlayback, ClosedFormRebuildMatchesTheStepCount)
{
    ParticleSystem& system = MakeSystem();
    system.GetInitialModule().startLifetime.scalar = 1.0f;
    system.GetInitialModule().startSpeed.scalar = 3.0f;
    system.GetEmissionModule().rate.scalar = 20.0f;
    ASSERT_TRUE(system.ComputeSupportsProcedural());
    // Both flags are set by hand, because the fixture's system might otherwise be refused the
    // closed form and the test would quietly check ordinary stepping.
    system.GetRuntime().supportsProcedural = true;
    system.GetRuntime().proceduralBlocked = false;
    system.Simulate(true, 3.0f);
    ASSERT_TRUE(system.IsPaused());
    const ParticleSystemParticles& particles = system.GetParticles();
    EXPECT_GE(particles.GetParticleCount(), 19u);
    EXPECT_LE(particles.GetParticleCount(), 21u);
    for (size_t i = 0; i < particles.GetParticleCount(); ++i)
    {
        // Age is taken from the particle's own lifetimes, so the position is checked against the
        // same particle's age whatever order the rebuild made them in. At speed 3 an age of 0.5 s
        // must give 1.5.
        const float age = particles.startLifetime[i] - particles.lifetime[i];
        EXPECT_NEAR(3.0f * age, particles.position[i].z, 1e-3f);
        EXPECT_GE(particles.lifetime[i], 0.0f);
    }
}

TEST_F(ParticleSystemPlayback, ScriptChangesBlockTheClosedForm)
{
    ParticleSystem& system = MakeSystem();
    system.GetRuntime().proceduralBlocked = false;
    // Components are limited to 0 to 1 and then rounded to bytes: 0.5 * 255 is 127.5 and becomes
    // 128, 2 becomes 255 and -1 becomes 0.
    system.SetStartColor(ColorRGBA(1.0f, 0.5f, 2.0f, -1.0f));
    EXPECT_FALSE(system.GetRuntime().proceduralBlocked);
    EXPECT_EQ(Color32(255, 128, 255, 0), system.GetInitialModule().startColor.maxColor);
    // Unlike the colour, the rate decides how many particles exist at a given time, so changing it
    // midway rules out a rebuild from the settings alone.
    system.SetEmissionRate(12.0f);
    EXPECT_TRUE(system.GetRuntime().proceduralBlocked);
    EXPECT_EQ(12.0f, system.GetEmissionRate());
    EXPECT_FALSE(system.IsProcedural());
}
} // namespace

namespace
{
TEST_F(ParticleSystemPlayback, StretchedSystemIsSteppedWhileCulled)
{
    struct Case
    {
        int renderMode;
        bool procedural;
    };
    // The two cases differ in render mode alone. ComputeSupportsProcedural is true for both, so it
    // is IsProcedural that must take the stretched mode into account.
    for (const Case c : {Case{kParticleRenderBillboard, true}, Case{kParticleRenderStretch, false}})
    {
        SCOPED_TRACE(c.renderMode);
        ParticleSystem& system = MakeSystem();
        system.GetInitialModule().startLifetime.scalar = 5.0f;
        system.GetInitialModule().startSpeed.scalar = 2.0f;
        system.GetEmissionModule().rate.scalar = 20.0f;
        system.GetEmissionModule().rate.BuildPolynomials();
        Component* component = system.GetGameObject().FindComponentExact(ParticleSystemRenderer::kClassID);
        if (component == nullptr)
            component = GameObject::AddComponentByClassID(system.GetGameObject(), ParticleSystemRenderer::kClassID, nullptr);
        ASSERT_TRUE(component != nullptr);
        auto* renderer = static_cast<ParticleSystemRenderer*>(component);
        renderer->SetRenderMode(c.renderMode);
        ASSERT_TRUE(system.ComputeSupportsProcedural());
        system.Play();
        // Written after Play so that these are the values in force when IsProcedural is asked.
        system.GetRuntime().supportsProcedural = true;
        system.GetRuntime().proceduralBlocked = false;
        EXPECT_EQ(c.procedural, system.IsProcedural());

        // Half a second at 20 per second gives about ten particles. With a lifetime of 5 s none
        // dies during the test, so particle 0 remains the same one throughout.
        for (int frame = 0; frame < 10; ++frame)
            Frame(0.05f);
        const size_t before = system.GetParticleCount();
        ASSERT_GT(before, 0u);
        system.OnBecameInvisible();
        EXPECT_EQ(c.procedural, system.GetRuntime().culled);
        if (c.procedural)
        {
            EXPECT_EQ(0u, system.GetParticleCount()) << "a culled closed-form system is skipped ahead later";
            EXPECT_LT(system.GetActiveIndex(), 0);
        }
        else
        {
            const float oldest = system.GetParticles().position[0].z;
            Frame(0.05f);
            EXPECT_GT(system.GetParticleCount(), before) << "a stretched system keeps emitting while unseen";
            // One more frame of 0.05 s at speed 2 moves the particle by 0.1, which shows that it
            // was really stepped and not only kept.
            EXPECT_NEAR(oldest + 0.1f, system.GetParticles().position[0].z, 1e-3f);
            EXPECT_GE(system.GetActiveIndex(), 0);
        }
        // Leaves nothing playing before the next case creates its own system.
        system.Stop();
        system.Clear();
    }
}
} // namespace
