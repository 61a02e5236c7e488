#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Camera/Culling/LODGroupManager.h"
#include "Runtime/Foundation/Math/MathUtility.h"

namespace
{
struct Step
{
    float size;  // orthographic size: scaled size 2 * size
    uint8_t mask;
    float fade;
};

// Runs one orthographic camera through the steps, 0.1 s apart with a frame time of 0.125 s
// (a quarter of the fade time per step).
void RunSteps(LODGroupManager& manager, int index, const Step* steps, int count)
{
    int camera = 0;
    LODCullingInput input;
    input.orthographic = true;
    for (int i = 0; i < count; ++i)
    {
        input.orthographicSize = steps[i].size;
        LODCullData data = manager.UpdateCamera(input, reinterpret_cast<Camera*>(&camera), 0.125f, 1.0 + 0.1 * i);
        EXPECT_EQ(steps[i].mask, data.activeMasks[index]) << "step " << i;
        EXPECT_FLOAT_EQ(steps[i].fade, data.fades[index]) << "step " << i;
    }
}
} // namespace

TEST(LODGroupManagerTest, SelectionFadesAndStaleCameras)
{
    LODGroupManager manager;
    LODCullingInput input;
    input.orthographic = true;
    input.orthographicSize = 4.5f;  // scaled size k = 2 * 4.5 / bias 1 = 9
    LODCullData empty = manager.UpdateCamera(input, nullptr, 0.0f, 0.0);
    ASSERT_EQ(1, empty.count);
    EXPECT_EQ(0, empty.activeMasks[0]);

    LODGroupRecord record;
    record.lodCount = 2;
    record.switchThresholds[0] = 10;
    record.switchThresholds[1] = 20;
    record.fadeWidths[0] = 2;
    int index = manager.AddRecord(record);
    int camA = 0, camB = 0;
    LODCullData data = manager.UpdateCamera(input, reinterpret_cast<Camera*>(&camA), 0.0f, 1.0);
    ASSERT_EQ(2, data.count);
    EXPECT_EQ(0b11, data.activeMasks[index]);
    EXPECT_FLOAT_EQ(0.5f, data.fades[index]);
    EXPECT_FLOAT_EQ(0.4999f, GetLODFade(index, 0b01, data.activeMasks, data.fades));
    EXPECT_FLOAT_EQ(0.4999f, GetLODFade(index, 0b10, data.activeMasks, data.fades));
    EXPECT_EQ(0.0f, GetLODFade(index, 0b11, data.activeMasks, data.fades));

    input.orthographicSize = 2.5f;  // k = 5
    data = manager.UpdateCamera(input, reinterpret_cast<Camera*>(&camA), 0.0f, 1.1);
    EXPECT_EQ(0b01, data.activeMasks[index]);
    EXPECT_EQ(0.0f, data.fades[index]);
    manager.m_MaximumLODLevel = 1;
    data = manager.UpdateCamera(input, reinterpret_cast<Camera*>(&camA), 0.0f, 1.2);
    EXPECT_EQ(0b10, data.activeMasks[index]);

    // Camera A, unused for 0.6 s, goes at B's update.
    manager.UpdateCamera(input, reinterpret_cast<Camera*>(&camB), 0.0f, 1.8);
    EXPECT_EQ(1, manager.GetCameraDataCount());
}

TEST(LODGroupManagerTest, AnimatedCrossFadeFromTheFinerLODAndFadeOutPastTheLast)
{
    LODGroupManager manager;
    LODGroupRecord record;
    record.lodCount = 2;
    record.switchThresholds[0] = 10;
    record.switchThresholds[1] = 20;
    record.fadeWidths[1] = BitsAsFloat(0x80000003u);
    const int index = manager.AddRecord(record);
    const Step steps[] = {
        {2.5f, 0b01, 0.0f},    // LOD 0
        {7.5f, 0b11, 1.0f},    // LOD 1 chosen: fades in from LOD 0
        {7.5f, 0b11, 0.75f},
        {7.5f, 0b11, 0.5f},
        {7.5f, 0b11, 0.25f},
        {7.5f, 0b10, 0.0f},    // done: LOD 1 alone
        {12.5f, 0b110, 1.0f},  // past the last LOD: fades out
        {12.5f, 0b110, 0.75f},
        {12.5f, 0b110, 0.5f},
        {12.5f, 0b110, 0.25f},
        {12.5f, 0b100, 0.0f},  // only the bit past the last LOD: nothing drawn
    };
    RunSteps(manager, index, steps, int(sizeof(steps) / sizeof(steps[0])));
}

TEST(LODGroupManagerTest, AnimatedFadeFromTheCoarserLODAndPlainSwitches)
{
    LODGroupManager manager;
    LODGroupRecord record;
    record.lodCount = 2;
    record.switchThresholds[0] = 10;
    record.switchThresholds[1] = 20;
    record.fadeWidths[0] = BitsAsFloat(0x80000001u);  // animates only when coming back from LOD 1
    const int index = manager.AddRecord(record);
    const Step steps[] = {
        {7.5f, 0b10, 0.0f},
        {2.5f, 0b11, 0.0f},  // back to LOD 0: the fade runs up from 0
        {2.5f, 0b11, 0.25f},
        {2.5f, 0b11, 0.5f},
        {2.5f, 0b11, 0.75f},
        {2.5f, 0b01, 0.0f},
        {12.5f, 0b100, 0.0f},  // last LOD not animated: culled at once
    };
    RunSteps(manager, index, steps, int(sizeof(steps) / sizeof(steps[0])));
}

TEST(LODGroupManagerTest, PerspectiveGroupBeyondItsCullDistanceGetsTheBitPastItsLastLOD)
{
    LODGroupManager manager;
    LODGroupRecord record;
    record.lodCount = 3;
    record.switchThresholds[0] = 10;
    record.switchThresholds[1] = 20;
    record.switchThresholds[2] = 30;
    record.cullThreshold = 100.0f;
    const int index = manager.AddRecord(record);
    LODCullingInput input;
    input.fieldOfView = 90.0f;  // k = 2
    input.cameraPosition = Vector3f(0, 0, -6);  // scaled squared distance 144 > 100
    LODCullData data = manager.UpdateCamera(input, nullptr, 0.0f, 1.0);
    EXPECT_EQ(0b1000, data.activeMasks[index]);
    input.cameraPosition = Vector3f(0, 0, -4);  // scaled distance 8: LOD 0
    data = manager.UpdateCamera(input, nullptr, 0.0f, 1.1);
    EXPECT_EQ(0b001, data.activeMasks[index]);
}

TEST(LODGroupManagerTest, EveryLiveManagerIsListedAtItsDataSetIndex)
{
    EXPECT_EQ(0, GetLODGroupManager().GetDataSetIndex());
    std::vector<LODGroupManager*> managers;
    int index;
    {
        LODGroupManager local;
        index = local.GetDataSetIndex();
        ASSERT_GT(index, 0);
        GetLODGroupManagers(nullptr, managers, 0);
        ASSERT_GT(managers.size(), size_t(index));
        EXPECT_EQ(&GetLODGroupManager(), managers[0]);
        EXPECT_EQ(&local, managers[(size_t)index]);
    }
    GetLODGroupManagers(nullptr, managers, 0);
    EXPECT_EQ(nullptr, managers[(size_t)index]);
    LODGroupManager next;  // the freed data set is handed out again
    EXPECT_EQ(index, next.GetDataSetIndex());
}
