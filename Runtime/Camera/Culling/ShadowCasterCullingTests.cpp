// Shadow caster culling: the caster planes a light gets from a frustum, the fade sphere of stable
// fit, and the caster lists a camera's cull fills for a shadowed directional light.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/QualitySettings.h"

namespace
{
// An orthographic box: x and y in [-10, 10], view down -z from the origin, depth 1 to 100.
void BoxFrustum(Plane planes[kFrustumPlaneCount], Matrix4x4f& clipToWorld)
{
    Matrix4x4f clip;
    clip.SetOrtho(-10, 10, -10, 10, 1, 100);
    ExtractFrustumPlanes(clip, planes);
    InvertMatrix4x4Full(clip, clipToWorld);
}

// Normal and distance must each agree to within 1e-4 (the normals are compared by squared length,
// hence 1e-8), because a plane rebuilt from an edge need not match bit for bit. The same plane
// facing the other way does not match.
bool HasPlane(const CasterPlaneSet& set, const Plane& plane)
{
    for (int i = 0; i < set.count; ++i)
        if (SqrMagnitude(set.planes[i].normal - plane.normal) < 1e-8f && std::fabs(set.planes[i].distance - plane.distance) < 1e-4f)
            return true;
    return false;
}

// Ignores the distance, so it also finds a plane that was moved along its normal.
bool HasNormal(const CasterPlaneSet& set, const Vector3f& normal)
{
    for (int i = 0; i < set.count; ++i)
        if (SqrMagnitude(set.planes[i].normal - normal) < 1e-8f)
            return true;
    return false;
}
} // namespace

TEST(ShadowCasterPlanesTest, DirectionalAndPointLightsAgainstTheFrustumPlanes)
{
    Plane planes[kFrustumPlaneCount];
    Matrix4x4f clipToWorld;
    BoxFrustum(planes, clipToWorld);
    const bool none[kFrustumPlaneCount] = {};
    CasterPlaneSet set;

    // Along +x: the light leaves through the right plane. Bottom, top, near and far lie along it
    // and are no candidates; each comes back once, as the plane of its silhouette edge with the
    // right plane. The left plane faces the light and is dropped.
    CalculateShadowCasterPlanes(true, planes, clipToWorld, Vector3f(0, 0, 0), 1, Vector3f(1, 0, 0), set, none, 1, 1);
    // HasPlane stops at its first match and cannot see duplicates; the count is what shows that no
    // plane came twice.
    EXPECT_EQ(set.count, 5);
    EXPECT_TRUE(HasPlane(set, planes[kFrustumRight]));
    for (int i : {kFrustumBottom, kFrustumTop, kFrustumNear, kFrustumFar})
        EXPECT_TRUE(HasPlane(set, planes[i])) << "plane " << i;
    EXPECT_FALSE(HasNormal(set, planes[kFrustumLeft].normal));

    // A point light 0.005 outside the left plane uses it, moved through the light; 0.02 outside
    // it does not.
    const Vector3f leftNormal = planes[kFrustumLeft].normal;
    struct Case
    {
        // Distance from the left plane at x = -10, negative for a light inside: 0.005 puts the
        // light at x = -10.005 and -3 puts it at x = -7.
        float outside;
        bool used;
    };
    for (const Case& c : {Case{0.005f, true}, Case{0.02f, false}, Case{-3.0f, true}})
    {
        const Vector3f light = Vector3f(-10.0f - c.outside, 0, -50);
        CalculateShadowCasterPlanes(true, planes, clipToWorld, Vector3f(0, 0, 0), 2, light, set, none, 1, 1);
        // The set is reused from case to case, so the 0.02 case, which follows one that did use
        // the plane, also needs the call to start from an empty set.
        EXPECT_EQ(HasNormal(set, leftNormal), c.used) << c.outside;
        if (c.used && c.outside > 0.0f)
        {
            // This plane's distance is zero at the light itself. It lies 0.005 from the frustum's
            // own left plane, well over HasPlane's 1e-4, so an unmoved plane would fail here.
            EXPECT_TRUE(HasPlane(set, Plane(leftNormal, -Dot(leftNormal, light)))) << "moved through the light";
        }
        if (c.used && c.outside < 0.0f)
        {
            EXPECT_TRUE(HasPlane(set, planes[kFrustumLeft])) << "a light inside keeps the plane";
        }
    }

    // Skip flags keep a plane out.
    bool skipRight[kFrustumPlaneCount] = {};
    skipRight[kFrustumRight] = true;
    CalculateShadowCasterPlanes(true, planes, clipToWorld, Vector3f(0, 0, 0), 1, Vector3f(1, 0, 0), set, skipRight, 1, 1);
    EXPECT_FALSE(HasPlane(set, planes[kFrustumRight]));
}

TEST(ShadowCasterPlanesTest, AnEdgeAlongTheLightAddsNoPlaneAndNoSetPassesTen)
{
    Plane planes[kFrustumPlaneCount];
    Matrix4x4f clipToWorld;
    BoxFrustum(planes, clipToWorld);
    // A silhouette plane is spanned by the edge and the light direction. Where the two are
    // parallel, as with (0, 0, 1) below, they span no plane and the call has to return false.
    Plane plane;
    // The left-bottom edge runs along the view axis.
    EXPECT_FALSE(AddSilhouetteEdgePlane(true, planes, clipToWorld, Vector3f(0, 0, 0), kFrustumLeft, kFrustumBottom,
                                        kFrustumFar, 1, 1, 1, Vector3f(0, 0, 1), plane));
    ASSERT_TRUE(AddSilhouetteEdgePlane(true, planes, clipToWorld, Vector3f(0, 0, 0), kFrustumLeft, kFrustumBottom,
                                       kFrustumFar, 1, 1, 1, NormalizeSafe(Vector3f(1, 1, 0.3f)), plane));
    // Edge and light fix the plane but not which way it faces, so its side is checked against the
    // left plane's normal.
    EXPECT_GE(Dot(plane.normal, planes[kFrustumLeft].normal), 0.0f) << "turned to face like the first plane";
    EXPECT_NEAR(plane.GetDistanceToPoint(Vector3f(-10, -10, -50)), 0.0f, 1e-3f) << "through the edge";

    // Perspective frusta and lights all around: never more than ten planes.
    Matrix4x4f projection, view, clip, inverse;
    projection.SetPerspective(60, 1.5f, 0.3f, 50);
    view.SetTranslate(Vector3f(0, 0, 0));
    clip = projection * view;
    InvertMatrix4x4Full(clip, inverse);
    Plane frustum[kFrustumPlaneCount];
    ExtractFrustumPlanes(clip, frustum);
    std::mt19937 random(7);
    // At depth 50 the frustum reaches 28.9 up (50 * tan 30) and 43.3 sideways (times 1.5), so
    // coordinates up to 60 place point lights both inside and outside it.
    std::uniform_real_distribution<float> u(-60, 60);
    const bool none[kFrustumPlaneCount] = {};
    int most = 0;
    for (int i = 0; i < 2000; ++i)
    {
        CasterPlaneSet set;
        const Vector3f v(u(random), u(random), u(random));
        const int type = i % 2 == 0 ? 1 : 2;
        CalculateShadowCasterPlanes(false, frustum, inverse, Vector3f(0, 0, 0), type, type == 1 ? NormalizeSafe(v) : v,
                                    set, none, 1, 0.5f);
        // kMaxCullingPlanes is also the size of the planes array, so a larger count would mean
        // writes past its end.
        ASSERT_LE(set.count, int(kMaxCullingPlanes));
        most = std::max(most, set.count);
    }
    // The frustum has six planes, so a set of seven needs at least one silhouette plane. Without
    // this check the limit above would also pass if none were ever added.
    EXPECT_GE(most, 7) << "silhouette planes are added";
}

namespace
{
// Gives a test its own camera registry, one camera, and quality settings with shadows on out to a
// distance of 40. The settings sit in the global manager slot for the length of the test, and the
// previous manager is put back afterwards. Objects added to m_Objects are destroyed in TearDown.
class ShadowCullingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CameraRegistry::Create();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 64, 64));
        m_Quality = Object::Produce<QualitySettings>();
        m_Quality->Reset();
        m_Quality->GetCurrentMutable().shadows = 1;
        m_Quality->GetCurrentMutable().shadowDistance = 40.0f;
        m_Saved = GetManagerByIndexPtr(kQualitySettingsSlot);
        SetManagerPtrByIndex(kQualitySettingsSlot, m_Quality);
        GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        m_Objects.push_back(&go);
        m_Camera = go.QueryComponent<Camera>();
    }
    void TearDown() override
    {
        RendererScene& scene = GetRendererScene();
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
        for (GameObject* go : m_Objects)
            DestroyGameObjectHierarchy(*go);
        // The old manager goes back before m_Quality is deleted, so the slot never points at a
        // deleted object.
        SetManagerPtrByIndex(kQualitySettingsSlot, m_Saved);
        DeleteObject(m_Quality);
        CameraRegistry::Destroy();
    }
    QualitySettings* m_Quality = nullptr;
    GameManager* m_Saved = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_Objects;
};

// A renderer with bounds set by hand: a box reaching 1 unit from its centre along each axis. It
// has no materials and draws nothing, which is enough for culling.
struct BoxRenderer : BaseRenderer
{
    explicit BoxRenderer(const Vector3f& center) : BaseRenderer(kRendererUnknown)
    {
        m_TransformInfo.worldMatrix.SetTranslate(center);
        m_TransformInfo.worldAABB = AABB(center, Vector3f(1, 1, 1));
        m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        // With both flags clear and UpdateTransformInfo left empty, the bounds written above stay
        // as they are.
        m_TransformDirty = m_BoundsDirty = false;
    }
    void Render(int, const ShaderChannelBindings&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    int32_t GetMaterialID(int) const override { return 0; }
    void UpdateTransformInfo() override {}
};
} // namespace

TEST_F(ShadowCullingTest, FadeSphereByFitAndFieldOfView)
{
    struct Case
    {
        bool orthographic;
        float fov;
        // Expected share of the shadow distance, 0.4 * (1 - fov / 180): 60 degrees gives 0.267. At
        // 200 degrees the formula would give -0.044, but 0 is expected. The orthographic camera
        // gets the full 0.4 despite its 60 degrees.
        float offset;
    };
    for (const Case& c : {Case{false, 60, 0.4f * (1.0f - 60.0f / 180.0f)}, Case{false, 180, 0}, Case{false, 200, 0},
                          Case{true, 60, 0.4f}})
    {
        m_Camera->SetOrthographic(c.orthographic);
        m_Camera->SetFov(c.fov);
        EXPECT_NEAR(GetShadowFadeSphereOffset(*m_Camera), c.offset, 1e-5f) << c.fov;
    }
    m_Camera->SetOrthographic(false);
    m_Camera->SetFov(60);
    CullingParameters parameters;
    ShadowCullData data;
    // Close fit has to run first, while data is fresh: the checks expect the initial values of
    // ShadowCullData, which a stable-fit call would have overwritten.
    m_Quality->GetCurrentMutable().shadowProjection = 0;
    CullDirectionalShadowCasters(*m_Camera, m_Camera->GetPosition(), nullptr, -1, parameters, data);
    EXPECT_EQ(data.fadeSphereCenter, Vector3f(0, 0, 0));
    EXPECT_EQ(data.fadeSphereRadius, 1e15f);
    EXPECT_FLOAT_EQ(data.fadeSphereRadiusSquared, 1e30f);
    EXPECT_FALSE(data.fadeSphereValid);

    m_Quality->GetCurrentMutable().shadowProjection = 1;
    CullDirectionalShadowCasters(*m_Camera, m_Camera->GetPosition(), nullptr, -1, parameters, data);
    // With f = 0.267 the centre lies 10.67 ahead and the radius is 29.33. They add up to 40, so
    // the sphere's farthest point ahead still touches the shadow distance.
    const float f = 0.4f * (1.0f - 60.0f / 180.0f);
    EXPECT_TRUE(data.fadeSphereValid);
    EXPECT_NEAR(data.fadeSphereCenter.z, f * 40.0f, 1e-3f) << "forward by the offset";
    EXPECT_NEAR(data.fadeSphereRadius, (1 - f) * 40.0f, 1e-3f);
    EXPECT_NEAR(data.shadowDistance, 40.0f, 1e-5f);
    EXPECT_NEAR(data.shadowFrustumPlanes[kFrustumFar].GetDistanceToPoint(Vector3f(0, 0, 39.9f)), 0.1f, 1e-3f)
        << "the shadow far plane at the shadow distance";
}

TEST_F(ShadowCullingTest, ADirectionalLightsCastersIncludeObjectsUpLightOfTheViewOnly)
{
    // The light shines straight down.
    GameObject& lightObject = CreateGameObjectWithComponents("Sun", "Transform", "Light", nullptr);
    m_Objects.push_back(&lightObject);
    // A quarter turn about x takes the forward axis from +z to -y.
    lightObject.GetTransform().SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.14159265f / 2));
    Light& light = *lightObject.QueryComponent<Light>();
    light.m_Type = Light::kDirectional;
    light.m_Shadows.m_Type = 1;
    light.Precalc();

    // In view, far above the view, far below it, and to the side beyond any shadow reach.
    std::vector<std::unique_ptr<BoxRenderer>> boxes;
    for (const Vector3f& p : {Vector3f(0, 0, 10), Vector3f(0, 30, 10), Vector3f(0, -30, 10), Vector3f(80, 0, 10)})
    {
        boxes.push_back(std::make_unique<BoxRenderer>(p));
        GetRendererScene().AddRenderer(boxes.back().get());
    }
    CameraCullingResults results;
    m_Camera->Cull(results);
    ASSERT_NE(results.shadowCullData, nullptr);
    ASSERT_EQ(results.shadowedLights.size(), 1u);
    ShadowedLight& shadowed = results.shadowedLights[0];
    // Jobs fill the caster lists, so sizes and indices may be read only after this wait.
    WaitForJobGroup(shadowed.fence);
    // A caster is stored as an index into the nodes of the culling list with the same number, so
    // both arrays must be read with the same l.
    std::vector<BaseRenderer*> casters;
    for (int l = 0; l < kCullingListCount; ++l)
        for (int32_t i = 0; i < shadowed.casters[l].size; ++i)
            casters.push_back(shadowed.parameters.cullingLists[l].nodes[shadowed.casters[l].indices[i]].renderer);
    const auto has = [&](int box) { return std::find(casters.begin(), casters.end(), boxes[size_t(box)].get()) != casters.end(); };
    EXPECT_TRUE(has(0));
    EXPECT_TRUE(has(1)) << "above the view, its shadow falls into it";
    EXPECT_FALSE(has(2)) << "below the view, its shadow falls away";
    EXPECT_FALSE(has(3));
    EXPECT_LE(shadowed.parameters.cullingPlaneCount, int(kMaxCullingPlanes));

    // A renderer that casts no shadows is no caster.
    boxes[1]->m_CastShadows = 0;
    CameraCullingResults again;
    m_Camera->Cull(again);
    WaitForJobGroup(again.shadowedLights[0].fence);
    bool found = false;
    for (int l = 0; l < kCullingListCount; ++l)
        for (int32_t i = 0; i < again.shadowedLights[0].casters[l].size; ++i)
            found |= again.shadowedLights[0].parameters.cullingLists[l].nodes[again.shadowedLights[0].casters[l].indices[i]].renderer == boxes[1].get();
    EXPECT_FALSE(found);
}
