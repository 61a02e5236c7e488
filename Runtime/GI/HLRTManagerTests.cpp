#include <gtest/gtest.h>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/HLRTThreadGroup.h"
#include "Runtime/GI/VeltoGPUTexture.h"
#include "Runtime/Graphics/Texture/Cubemap.h"

namespace
{
// Update, wait for its solve, and commit it with the next update's first step.
void SolveAndCommit(HLRTManager& manager)
{
    manager.Update();
    manager.Flush();
    manager.Update();
    manager.Flush();
}

const float kEnvironment[4] = { 0.5f, 0.25f, 1.0f, 1.0f };
std::vector<float> FlatEnvironment()
{
    std::vector<float> texels;
    for (int i = 0; i < 8 * 8 * 6; ++i)
        texels.insert(texels.end(), kEnvironment, kEnvironment + 4);
    return texels;
}
}  // namespace

TEST(HLRTManagerTest, SolvesReachOutputsAndCubeMapsAfterAFlush)
{
    // No console capture: the update and worker threads print as they start.
    VeltoGPUTextureAllocator allocator;
    HLRTManager* manager = CreateHLRTManager(&allocator, 2);
    EXPECT_EQ(2, manager->GetProperties().threadGroup->GetNumThreads());
    EXPECT_EQ(6, manager->GetProperties().irradianceOutputFormat);

    const Hash128 system(1, 1), probes(2, 2), cube(3, 3), sky(9, 9), sun(7, 7);
    const std::vector<float> environment = FlatEnvironment();
    manager->SetEnvironment(sky, 8, environment.data());
    manager->AddSystem(manager->AllocateSystem(system, nullptr, nullptr, nullptr));
    manager->AddProbeSet(manager->AllocateProbeSet(probes, nullptr));
    GIKit::CubeMap* cubeMap = manager->AllocateCubeMap(cube, 4);
    ASSERT_NE(nullptr, cubeMap);
    Cubemap* engineCube = GetEngineCubemap(cubeMap->GetGpuTexture());
    const int32_t cubeID = engineCube->GetInstanceID();
    manager->AddCubeMap(cubeMap);
    const float albedo[3] = { 0.5f, 1, 1 };
    manager->SetSystemAlbedo(system, albedo);
    manager->SetEnvironmentOf(system, sky);
    GIKit::InputLight light;
    light.type = 2;
    light.direction[2] = 1;
    light.color[0] = 0.25f;
    light.color[1] = light.color[2] = 0;
    light.intensity = 2;
    manager->SetLight(sun, light);
    EXPECT_TRUE(manager->HasSystem(system));
    EXPECT_FALSE(manager->IsUpdateThreadRunning());

    SolveAndCommit(*manager);
    EXPECT_TRUE(manager->IsUpdateThreadRunning());
    GIKit::SolvedOutput output;
    ASSERT_TRUE(manager->GetSystemOutput(system, output));
    EXPECT_TRUE(output.updated);
    // A system whose core carries no texels knows no surface to light: the sky alone.
    EXPECT_NEAR(0.5f, output.irradiance[0], 1e-5f);
    EXPECT_NEAR(0.25f, output.irradiance[1], 1e-5f);
    EXPECT_TRUE(output.texels.empty());
    ASSERT_TRUE(manager->GetProbeSetOutput(probes, output));
    EXPECT_FLOAT_EQ(0.5f, output.irradiance[0]);  // the light only: no environment given to it
    EXPECT_FLOAT_EQ(0, output.irradiance[1]);
    EXPECT_TRUE(manager->TakeProbeSetOutputChanged(probes));
    EXPECT_FALSE(manager->TakeProbeSetOutputChanged(probes));
    // The light alone fills the cube map: 0.5 red.
    EXPECT_EQ(128, engineCube->GetTextureData()->GetImageData(2)[0]);

    manager->RemoveLight(sun);
    manager->RemoveSystem(system);
    manager->RemoveCubeMap(cube);
    EXPECT_FALSE(manager->HasSystem(system));
    EXPECT_FALSE(manager->HasCubeMap(cube));
    EXPECT_EQ(nullptr, PPtr<Cubemap>(cubeID).Get());
    EXPECT_FALSE(manager->GetSystemOutput(system, output));

    // Stopped and started again by the next update.
    manager->StopUpdateThread();
    EXPECT_FALSE(manager->IsUpdateThreadRunning());
    manager->SetAllUpdateCounters(-1);
    SolveAndCommit(*manager);
    EXPECT_TRUE(manager->IsUpdateThreadRunning());
    manager->Flush();
    manager->StopUpdateThread();
    manager->Cleanup();
    EXPECT_FALSE(manager->HasProbeSet(probes));
    manager->Release();
}

TEST(HLRTManagerTest, CommandsRunAtOnceWithoutTheUpdateThread)
{
    HLRTManager* manager = CreateHLRTManager(nullptr, 1);
    EXPECT_EQ(nullptr, manager->AllocateCubeMap(Hash128(1, 0), 4));  // no allocator
    manager->AddProbeSet(manager->AllocateProbeSet(Hash128(5, 0), nullptr));
    manager->Flush();
    EXPECT_TRUE(manager->HasProbeSet(Hash128(5, 0)));
    GIKit::SolvedOutput output;
    ASSERT_TRUE(manager->GetProbeSetOutput(Hash128(5, 0), output));
    EXPECT_FALSE(output.updated);
    manager->Release();
}

TEST(HLRTManagerTest, CopyInputLightingTakesTheLatestSolveOfAHeldSystem)
{
    const Hash128 system(1, 1), sun(7, 7);
    // Two input points: one facing the light head-on, one turned away from it.
    const GIKit::SurfacePoint points[2] = { { { 0, 0, 0 }, { 0, 0, -1 } }, { { 1, 0, 0 }, { 0, 0, 1 } } };
    std::vector<uint8_t> block(GIKit::WriteSurfacePointBlock(points, 2, nullptr));
    GIKit::WriteSurfacePointBlock(points, 2, block.data());
    GIKit::InputWorkspace workspace{};
    workspace.blocks[0] = { block.data(), int32_t(block.size()), 0, 5 };
    for (bool threaded : { false, true })
    {
        HLRTManager* manager = CreateHLRTManager(nullptr, 1);
        manager->AddSystem(manager->AllocateSystem(system, nullptr, &workspace, nullptr));
        GIKit::InputLight light;
        light.type = 2;
        light.direction[2] = 1;
        light.color[1] = 0.5f;
        light.intensity = 2;
        manager->SetLight(sun, light);
        if (threaded)
            manager->Update();  // starts the update thread and queues a solve
        manager->Flush();

        GIKit::InputLightingBuffer lit, missing;
        missing.copied = true;
        manager->CopyInputLighting({ system, &lit });
        manager->CopyInputLighting({ Hash128(4, 4), &missing });
        manager->CopyInputLighting({ system, nullptr });
        manager->Flush();
        EXPECT_EQ(threaded, manager->IsUpdateThreadRunning());
        EXPECT_TRUE(lit.copied);
        // Without the thread nothing was solved yet (both points dark); the solve gives the
        // facing point the light's colour x intensity and the other nothing.
        ASSERT_EQ(6u, lit.points.size());
        EXPECT_FLOAT_EQ(threaded ? 1.0f : 0.0f, lit.points[1]);
        EXPECT_FLOAT_EQ(0.0f, lit.points[4]);
        EXPECT_FALSE(missing.copied);
        manager->StopUpdateThread();
        manager->Release();
    }
}
