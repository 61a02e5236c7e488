/*
 * Exercises the light manager and the free culling functions on real game objects, from list order
 * through main light choice and light collection to jobbed sphere culling. The fixture creates
 * lights that enter the global manager and destroys them after each test, so list expectations
 * start from an empty list. The culling tests share one synthetic camera and place lights at
 * measured distances from its right plane. They build the sphere array by hand, run the jobs, wait
 * for the fence, and only then read the results or turn them into ActiveLights.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"

namespace
{
// A camera at the origin looking down -z: 60 degrees, square, near 0.3, far 100.
LightCullData MakeCameraData()
{
    LightCullData data;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    data.worldToClip = projection;  // the view is the identity
    const Matrix4x4f& m = data.worldToClip;
    const Vector4f r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // A point is inside when -w <= x <= w in clip space, so each sum or difference of rows gives a
    // plane whose positive side faces into the view. The order is left, right, bottom, top, near,
    // far; the tests below rely on index 1 being the right plane.
    const Vector4f rows[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i)
    {
        data.cullingPlanes[i] = Plane(rows[i].x, rows[i].y, rows[i].z, rows[i].w);
        // Distances are compared with light radii, so the normals need unit length. The right
        // plane starts as about (-1.732, 0, -1, 0), of length 2: the point (0, 0, -20) would
        // measure 20 from it instead of the true 10.
        data.cullingPlanes[i].Normalize();
    }
    data.cullingPlaneCount = 6;
    data.cameraPosition = Vector3f(0, 0, 0);
    data.cameraForward = Vector3f(0, 0, -1);
    data.nearDistance = 0.3f;
    data.farDistance = 100.0f;
    data.shadowDistance = 50.0f;
    return data;
}

// Owns the game objects a test creates. The manager outlives a single test, so a light left behind
// would show up in the next test's list.
class LightManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyGameObjectHierarchy(*go);
    }

    // Creates an enabled light and records its object for TearDown. The fields are written
    // directly, so TransformChanged and Precalc are called by hand afterwards; a test that changes
    // the range later may have to call Precalc again.
    Light& MakeLight(int type, const Vector3f& position, float intensity = 1.0f,
                     const Quaternionf& rotation = Quaternionf::identity())
    {
        GameObject& go = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
        m_Objects.push_back(&go);
        Light& light = *go.QueryComponent<Light>();
        light.m_Type = type;
        light.m_Intensity = intensity;
        Transform& t = *go.QueryComponent<Transform>();
        t.SetPosition(position);
        t.SetRotation(rotation);
        light.TransformChanged();
        light.Precalc();
        return light;
    }

    // Snapshot of the manager's list as pointers, in visiting order. The const_cast only lets the
    // result compare equal to vectors of Light*; nothing is modified through it.
    std::vector<Light*> ManagerOrder()
    {
        std::vector<Light*> order;
        GetLightManager().ForEachLight([&](const Light& l) { order.push_back(const_cast<Light*>(&l)); });
        return order;
    }

    // In creation order, and holding live objects only: TearDown destroys each entry.
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(LightManagerTest, ListKeepsAddOrderAndFollowsEnableAndDestroy)
{
    Light& a = MakeLight(Light::kPoint, Vector3f(0, 0, 0));
    Light& b = MakeLight(Light::kPoint, Vector3f(0, 0, 0));
    Light& c = MakeLight(Light::kPoint, Vector3f(0, 0, 0));
    EXPECT_EQ((std::vector<Light*>{&a, &b, &c}), ManagerOrder());

    GetLightManager().AddLight(&a);  // moves to the end
    EXPECT_EQ((std::vector<Light*>{&b, &c, &a}), ManagerOrder());

    b.SetEnabled(false);
    EXPECT_EQ((std::vector<Light*>{&c, &a}), ManagerOrder());
    EXPECT_FALSE(b.IsInList());
    // Enabling again appends the light at the end; its former place between the others is not
    // restored.
    b.SetEnabled(true);
    EXPECT_EQ((std::vector<Light*>{&c, &a, &b}), ManagerOrder());

    DestroyGameObjectHierarchy(*c.GetGameObjectPtr());
    // The third light made is entry 2. It is already destroyed, so leaving it here would make
    // TearDown destroy it a second time.
    m_Objects.erase(m_Objects.begin() + 2);
    EXPECT_EQ((std::vector<Light*>{&a, &b}), ManagerOrder());
}

TEST_F(LightManagerTest, CameraValidityTable)
{
    // One row per rule. Rows differ from the plain "point" row mainly in the values that decide
    // the outcome, and a single light is reused, so each row has to set every field listed here.
    struct Case
    {
        const char* what;
        int type;
        float intensity, range, spotAngle;
        bool lightmapped;
        int lightmapping;
        uint32_t lightMask, cameraMask;
        bool valid;
    };
    const Case cases[] = {
        {"point", Light::kPoint, 1, 10, 30, false, 4, ~0u, ~0u, true},
        {"area", Light::kArea, 1, 10, 30, false, 4, ~0u, ~0u, false},
        {"baked only", Light::kPoint, 1, 10, 30, true, 2, ~0u, ~0u, false},
        {"baked mixed", Light::kPoint, 1, 10, 30, true, 1, ~0u, ~0u, true},
        {"masks apart", Light::kPoint, 1, 10, 30, false, 4, 0x2u, 0x1u, false},
        {"dim", Light::kPoint, 0.0009f, 10, 30, false, 4, ~0u, ~0u, false},
        {"thin spot", Light::kSpot, 1, 10, 0.0005f, false, 4, ~0u, ~0u, false},
        {"short spot", Light::kSpot, 1, 0.0005f, 30, false, 4, ~0u, ~0u, false},
        {"point range 0", Light::kPoint, 1, 0, 30, false, 4, ~0u, ~0u, false},
        {"directional", Light::kDirectional, 1, 0, 30, false, 4, ~0u, ~0u, true},
    };
    Light& light = MakeLight(Light::kPoint, Vector3f(0, 0, 0));
    for (const Case& c : cases)
    {
        light.m_Type = c.type;
        light.m_Intensity = c.intensity;
        light.m_Range = c.range;
        light.m_SpotAngle = c.spotAngle;
        light.m_ActuallyLightmapped = c.lightmapped;
        light.m_Lightmapping = c.lightmapping;
        light.m_CullingMask.m_Bits = c.lightMask;
        EXPECT_EQ(c.valid, IsLightValidForCamera(light, c.cameraMask)) << c.what;
    }
}

// Covers the scoring, the manager's own search and the resulting ActiveLights order with the same
// four lights. Default colour gives a luminance of 1, so a score is the intensity, times 16 with
// shadows.
TEST_F(LightManagerTest, MainLightSelection)
{
    Light& dimShadowed = MakeLight(Light::kDirectional, Vector3f(0, 0, 0), 0.1f);
    dimShadowed.m_Shadows.m_Type = 1;
    Light& bright = MakeLight(Light::kDirectional, Vector3f(0, 0, 0), 1.5f);
    Light& brightest = MakeLight(Light::kDirectional, Vector3f(0, 0, 0), 5.0f);
    brightest.m_RenderMode = kLightRenderModeNotImportant;
    Light& equal = MakeLight(Light::kDirectional, Vector3f(0, 0, 0), 1.5f);

    Light* lights[] = {&bright, &dimShadowed, &brightest, &equal};
    EXPECT_EQ(1, SelectMainLight(lights, 4));  // 0.1 x 16 = 1.6 beats 1.5
    Light* unshadowed[] = {&bright, &brightest, &equal};
    EXPECT_EQ(0, SelectMainLight(unshadowed, 3));  // first of equal scores; never the not-important one
    Light* none[] = {&brightest};
    EXPECT_EQ(-1, SelectMainLight(none, 1));
    // The manager holds these lights in creation order, not in the order of the array above, and
    // still arrives at the same winner.
    EXPECT_EQ(&dimShadowed, GetLightManager().FindMainDirectionalLight(true));

    ActiveLights active;
    AddDirectionalActiveLights(lights, 4, active);
    ASSERT_EQ(4, active.numDirLights);
    EXPECT_TRUE(active.hasMainLight);
    EXPECT_TRUE(active.hasDirectionalShadows);
    // The main light, second in the input, comes first; the other three follow in input order.
    const Light* order[] = {&dimShadowed, &bright, &brightest, &equal};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(order[i], active.lights[i].light);
        EXPECT_TRUE(active.lights[i].onScreen);
        EXPECT_EQ(1.0f, active.lights[i].fade);
        EXPECT_EQ(Rectf(0, 0, 1, 1).width, active.lights[i].screenRect.width);
    }
    // Being "not important" bars a light from becoming the main light but does not lower its
    // importance: 5.0 × 1 stays 5.
    EXPECT_FLOAT_EQ(5.0f, active.lights[2].importance);

    ActiveLights onlyUnimportant;
    AddDirectionalActiveLights(none, 1, onlyUnimportant);
    // A directional light can be present without a main light, so numDirLights above zero does not
    // imply hasMainLight.
    EXPECT_FALSE(onlyUnimportant.hasMainLight);
    EXPECT_EQ(1, onlyUnimportant.numDirLights);
}

// The area light is made only to show that it lands in neither list. The local arrays run in
// parallel: entry i of the lights, spheres and shadow flags describes the same light.
TEST_F(LightManagerTest, CollectSplitsByTypeWithSpotSpheresReachingTheCone)
{
    Light& dir = MakeLight(Light::kDirectional, Vector3f(0, 0, 0));
    Light& spot = MakeLight(Light::kSpot, Vector3f(1, 2, 3));
    spot.m_Shadows.m_Type = 2;
    Light& point = MakeLight(Light::kPoint, Vector3f(4, 5, 6));
    MakeLight(Light::kArea, Vector3f(0, 0, 0));
    dynamic_array<Light*> directional, local;
    dynamic_array<Vector4f> spheres;
    dynamic_array<uint8_t> shadows;
    GetLightManager().CollectLights(directional, local, spheres, shadows, ~0u);
    ASSERT_EQ(1u, directional.size());
    EXPECT_EQ(&dir, directional[0]);
    ASSERT_EQ(2u, local.size());
    EXPECT_EQ(&spot, local[0]);
    EXPECT_EQ(&point, local[1]);
    // The rim of a spot's cone lies farther out than its range along the axis. With range 10 and a
    // 30 degree cone the rim is at 10 / cos(15°), about 10.35, which the sphere has to reach; a
    // point light's radius is just its range.
    EXPECT_FLOAT_EQ(10.0f * 1.0352762f, spheres[0].w);
    EXPECT_FLOAT_EQ(3.0f, spheres[0].z);
    EXPECT_FLOAT_EQ(10.0f, spheres[1].w);
    // The output is a 0 or 1 flag, not the shadow type, which is 2 here.
    EXPECT_EQ(1, shadows[0]);
    EXPECT_EQ(0, shadows[1]);
}

TEST_F(LightManagerTest, LocalLightsOnScreenOffScreenWithFadeAndDropped)
{
    const LightCullData data = MakeCameraData();
    const Plane& right = data.cullingPlanes[1];
    const float r = 2.0f;
    const Vector3f axisPoint(0, 0, -20);
    // Moving along the right plane's outward normal puts the centre behind that plane only.
    auto outside = [&](float distance) {
        // Subtracting the signed distance lands on the plane, and the extra distance goes beyond
        // it. The axis point is 10 inside, so outside(3) moves it by 13 and ends 3 behind.
        return axisPoint - right.normal * (right.GetDistanceToPoint(axisPoint) + distance);
    };
    struct Case
    {
        Vector3f position;
        int type;
    };
    const Case cases[] = {
        {axisPoint, Light::kPoint},            // inside
        {outside(1.5f * r), Light::kPoint},   // off screen, fade 0.5
        {outside(2.01f * r), Light::kPoint},  // dropped from two radii on
        {outside(0.5f * r), Light::kPoint},   // touches the view: on screen
        {Vector3f(0, 0, -10), Light::kSpot},  // looks away down -z, in view
    };
    dynamic_array<Light*> lights;
    dynamic_array<Vector4f> spheres;
    for (const Case& c : cases)
    {
        Light& light = MakeLight(c.type, c.position);
        light.m_Range = r;
        // The range changed after MakeLight had already run Precalc, so it runs again before the
        // spot's inverse cosine is read.
        light.Precalc();
        lights.push_back(&light);
        const float radius = c.type == Light::kSpot ? r * light.GetSpotInverseCosine() : r;
        spheres.push_back(Vector4f(c.position.x, c.position.y, c.position.z, radius));
    }
    // Turn the spot toward -z.
    lights[4]->GetGameObjectPtr()->QueryComponent<Transform>()->SetRotation(
        AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f));
    lights[4]->TransformChanged();

    LocalLightCullResults results;
    JobGroupRef fence;
    CullLocalLights(fence, data, spheres.data(), lights.data(), (int)lights.size(), results, JobGroupRef());
    // The jobs fill results, so nothing may read them before this wait returns.
    WaitForJobGroup(fence);
    ASSERT_EQ(3u, results.visible.size());
    EXPECT_EQ(0, results.visible[0]);
    EXPECT_EQ(3, results.visible[1]);
    EXPECT_EQ(4, results.visible[2]);
    ASSERT_EQ(1u, results.offScreen.size());
    EXPECT_EQ(1, results.offScreen[0]);
    // Fades run parallel to offScreen, so entry 0 belongs to light 1. Its centre is 3 behind the
    // plane with radius 2: halfway between touching the view at one radius and being dropped at
    // two.
    EXPECT_NEAR(0.5f, results.offScreenFades[0], 1e-4f);
    // Unlike the fades, rects and rectValid are indexed by light, not by position in visible.
    EXPECT_TRUE(results.rectValid[0]);
    // Centred on the axis: the rectangle is symmetric about the middle of the view.
    EXPECT_NEAR(0.5f, results.rects[0].x + results.rects[0].width * 0.5f, 1e-4f);
    EXPECT_NEAR(0.5f, results.rects[0].y + results.rects[0].height * 0.5f, 1e-4f);

    ActiveLights active;
    AddLocalActiveLights(data, lights.data(), spheres.data(), results, active);
    // Spot before point in each group: on-screen spot 4, on-screen points 0 and 3, off-screen point 1.
    EXPECT_EQ(1, active.numOnScreenSpotLights);
    EXPECT_EQ(2, active.numOnScreenPointLights);
    EXPECT_EQ(0, active.numOffScreenSpotLights);
    EXPECT_EQ(1, active.numOffScreenPointLights);
    ASSERT_EQ(4u, active.lights.size());
    EXPECT_EQ(lights[4], active.lights[0].light);
    EXPECT_EQ(lights[0], active.lights[1].light);
    EXPECT_EQ(lights[3], active.lights[2].light);
    EXPECT_EQ(lights[1], active.lights[3].light);
    EXPECT_TRUE(active.lights[1].onScreen);
    EXPECT_FALSE(active.lights[1].offScreen);
    // The light is 20 from the camera, within the shadow distance of 50, and no fade sphere is set
    // that could exclude it.
    EXPECT_TRUE(active.lights[1].shadowVisible);
    EXPECT_TRUE(active.lights[3].offScreen);
    EXPECT_NEAR(0.5f, active.lights[3].fade, 1e-4f);
    EXPECT_EQ(0.0f, active.lights[3].screenRect.width);
    // The index refers to the input array, so it still identifies light 3 after the regrouping.
    EXPECT_EQ(3, active.lights[2].index);
    EXPECT_EQ(Vector3f(r, r, r), active.lights[1].bounds.GetExtent());
}

// Both lights have range 10. The first encloses the camera, so part of its volume lies behind the
// near plane, yet the rectangle must cover the full 0 to 1 view. The second spans z from 20 to 40,
// entirely behind a camera that looks down -z, so there is no rectangle.
TEST_F(LightManagerTest, ScreenRectOfALightAroundTheCameraCoversTheView)
{
    const LightCullData data = MakeCameraData();
    Light& around = MakeLight(Light::kPoint, Vector3f(0, 0, 0));
    Light& behind = MakeLight(Light::kPoint, Vector3f(0, 0, 30));
    Rectf rect;
    Matrix4x4f toWorld;
    toWorld.SetTranslate(around.GetWorldPosition());
    EXPECT_TRUE(CalculateLightScreenRect(data, around, toWorld, rect));
    EXPECT_NEAR(0.0f, rect.x, 1e-5f);
    EXPECT_NEAR(1.0f, rect.width, 1e-5f);
    EXPECT_NEAR(1.0f, rect.height, 1e-5f);
    toWorld.SetTranslate(behind.GetWorldPosition());
    EXPECT_FALSE(CalculateLightScreenRect(data, behind, toWorld, rect));
}

// Seventy lights leave room for several ranges of at least 16, so results of separate jobs have to
// be joined in light order. The three outcomes alternate, so a misplaced range would break the
// expected sequences.
TEST_F(LightManagerTest, ManyLightsCulledInRangesKeepLightOrder)
{
    const LightCullData data = MakeCameraData();
    dynamic_array<Light*> lights;
    dynamic_array<Vector4f> spheres;
    std::vector<int> expectVisible, expectOff;
    for (int i = 0; i < 70; ++i)
    {
        // Alternate inside, far outside and just outside the right plane.
        const Plane& right = data.cullingPlanes[1];
        Vector3f p(0, 0, -30.0f - i * 0.5f);
        // A negative value marks a light that stays on the axis. With radius 1, being 10 behind is
        // past the two radii limit and appears in neither list, while 1.5 falls in the fading
        // band.
        float behind = (i % 3 == 0) ? -1.0f : (i % 3 == 1) ? 10.0f : 1.5f;
        if (behind > 0)
            p = p - right.normal * (right.GetDistanceToPoint(p) + behind);
        Light& light = MakeLight(Light::kPoint, p);
        light.m_Range = 1.0f;
        lights.push_back(&light);
        spheres.push_back(Vector4f(p.x, p.y, p.z, 1.0f));
        if (i % 3 == 0)
            expectVisible.push_back(i);
        else if (i % 3 == 2)
            expectOff.push_back(i);
    }
    LocalLightCullResults results;
    JobGroupRef fence;
    CullLocalLights(fence, data, spheres.data(), lights.data(), (int)lights.size(), results, JobGroupRef());
    WaitForJobGroup(fence);
    EXPECT_EQ(expectVisible, std::vector<int>(results.visible.begin(), results.visible.end()));
    EXPECT_EQ(expectOff, std::vector<int>(results.offScreen.begin(), results.offScreen.end()));
}

// Neither TransformChanged nor Precalc is called here, unlike in MakeLight: setting the position
// alone has to reach the light. Without rotation the inverse matrix simply carries the negated
// position.
TEST_F(LightManagerTest, LightsFollowTheirTransforms)
{
    GameObject& go = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
    m_Objects.push_back(&go);
    Light& light = *go.QueryComponent<Light>();
    go.QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 2, 3), light.GetWorldPosition());
    EXPECT_EQ(Vector3f(-1, -2, -3), light.GetWorldToLightMatrix().GetPosition());
}
