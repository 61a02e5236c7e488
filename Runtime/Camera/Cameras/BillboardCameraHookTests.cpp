// Tests of the billboard manager's place among the cameras.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/BillboardCameraHook.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Renderer/BillboardBatchManager.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Pitching the camera by 90 degrees (1.5707964 radians) about x points its view axis straight
// along the world's vertical, where world up cannot serve to derive a sideways direction.
TEST(BillboardCameraHook, ACameraLookingDownTakesItsRightAxisForTheTangent)
{
    ASSERT_NE(GetBillboardBatchManager(), nullptr);
    bool registered = false;
    // First the static set-up is checked: the callback must sit in one of the slots scanned.
    for (int i = 0; i < 24; ++i)
        registered |= GlobalCallbacks::Get().beforeCameraRender.GetSlot(i) == &BillboardsBeforeCameraRender;
    EXPECT_TRUE(registered);

    GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    go.GetTransform().SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707964f));
    Camera& camera = *go.QueryComponent<Camera>();
    BillboardsBeforeCameraRender(camera);
    const Matrix4x4f m = camera.GetCameraToWorldMatrix();
    // Confirms the pose before the tangent is judged; fabs accepts either sign, as the camera's z
    // axis points backwards.
    ASSERT_NEAR(std::fabs(m.GetAxisZ().y), 1.0f, 1e-4f);
    const Vector3f right = Normalize(m.GetAxisX());
    const float* t = GetBillboardBatchManager()->GetCameraProperties().FindVector(FastPropertyName("_BillboardTangent"));
    // Stops the test here if the property was not set, since t is read next.
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t[0], right.x, 1e-4f);
    EXPECT_NEAR(t[1], right.y, 1e-4f);
    EXPECT_NEAR(t[2], right.z, 1e-4f);
    DestroyGameObjectHierarchy(go);
}
} // namespace
