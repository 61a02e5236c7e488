/*
 * Checks on a recording device that GLPushMatrix and GLPopMatrix bring back three different
 * matrices and leave the world stack at its starting level.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Lighting/MatrixStack.h"

TEST(MatrixStackTest, DrawingAPIPushAndPopPutTheDeviceMatricesBack)
{
    // The stacks outlive a single test, so they are reset here; the level check at the end counts
    // on starting from 1.
    GetWorldMatrixStack().Reset();
    GetViewMatrixStack().Reset();
    GetProjectionMatrixStack().Reset();
    RecordingGfxDevice device;
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 0, 0));
    view.SetTranslate(Vector3f(0, 2, 0));
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    device.SetWorldMatrix(world.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    device.SetProjectionMatrix(projection);

    GLPushMatrix(device);
    // Overwriting all three matrices makes the checks depend on what GLPopMatrix writes back.
    Matrix4x4f other;
    other.SetTranslate(Vector3f(9, 9, 9));
    device.SetWorldMatrix(other.GetPtr());
    device.SetViewMatrix(other.GetPtr());
    device.SetProjectionMatrix(other);
    GLPopMatrix(device);

    // Each matrix back in its own slot: a mixed-up stack order would swap them.
    EXPECT_EQ(1.0f, device.GetWorldMatrix().GetPosition().x);
    EXPECT_EQ(2.0f, device.GetViewMatrix().GetPosition().y);
    EXPECT_EQ(0, memcmp(&projection, &device.GetProjectionMatrix(), sizeof(projection)));
    EXPECT_EQ(1, GetWorldMatrixStack().GetLevel());
}
