// The camera script API over native cameras: the main camera and the camera list, conversions,
// ray picks through a fake 3D ray-cast module, the pre-cull callback, and the light, fog,
// colour-space and spherical-harmonics members.
#include "ScriptApi/Camera/Camera.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Modules/IRaycast.h"

using namespace ScriptApiTesting;
namespace VE = VeltoEngine;

namespace
{
// Answers every cast with its game object and remembers what it was asked.
struct FakeRaycast : IRaycast
{
    int calls = 0;
    Ray lastRay;
    float lastDistance = 0;
    int lastMask = 0;
    // While this is null every cast reports a miss; once a test sets it, every cast hits this
    // object, whatever the ray or mask.
    GameObject* answer = nullptr;

    bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit& hit) override
    {
        // The arguments are recorded before the outcome is decided, so a miss counts as a call too
        // and its ray, distance and mask can be checked.
        ++calls;
        lastRay = ray;
        lastDistance = distance;
        lastMask = layerMask;
        // The collider slot carries the game object itself, not a collider. GetHitGameObject casts
        // it straight back, so the two have to change together.
        hit.collider = answer;
        return answer != nullptr;
    }
    GameObject* GetHitGameObject(const RaycastHit& hit) override { return static_cast<GameObject*>(hit.collider); }
};

// Counts the cameras a pre-cull handler saw.
struct PreCullCounter : VE::MonoBehaviour
{
    // The results are static, so they outlive a test. A test that reads the count must zero it
    // first.
    static inline int s_Calls = 0;
    static inline VE::Camera* s_Last = nullptr;
    void OnPreCull(Ref<VE::Camera> camera)
    {
        ++s_Calls;
        s_Last = camera.Get();
    }
};
// Makes the handler known to the managed class system by name. The string given to c.Method is the
// one the pre-cull test later looks up, with one parameter, to build its delegate.
ManagedClassRegistration<PreCullCounter> s_Counter("Assembly-CSharp.dll", "", "PreCullCounter",
                                                   [](ManagedClassBuilder<PreCullCounter>& c) {
                                                       c.Method("OnPreCull", &PreCullCounter::OnPreCull);
                                                   });

class CameraScriptTest : public ScriptApiTest
{
protected:
    // The camera registry has to exist before NewCamera uses it. The 800 by 600 window is what the
    // pixel rectangle and the screen coordinates in the conversion test are measured against.
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        CameraRegistry::Create();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 800, 600));
    }
    // The base teardown runs while the registry still exists. The ray-cast module and the pre-cull
    // delegate are global state: the module may be a local of the finished test, and a delegate
    // left set would be called in later tests.
    void TearDown() override
    {
        ScriptApiTest::TearDown();
        CameraRegistry::Destroy();
        SetIRaycast(nullptr);
        VE::Camera::onPreCull = nullptr;
    }
    // Builds a tracked game object with a native camera at the given depth and returns the
    // camera's script object. A tag of 0 leaves the object untagged.
    Ref<VE::Camera> NewCamera(const char* name, float depth, uint16_t tag = 0)
    {
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", "Camera", nullptr);
        Track(go);
        ::Camera* camera = go.QueryComponent<::Camera>();
        camera->SetDepth(depth);
        // Taking the camera out and adding it again files it under its new depth, which is what
        // the order of the camera list depends on.
        GetCameraRegistry().RemoveCamera(camera);
        GetCameraRegistry().AddCamera(camera);
        if (tag)
        {
            // The tagged list is ordered by activation.
            go.Deactivate(0);
            // The tag is set while the object is inactive, so the activation that follows already
            // sees it. Repeated calls therefore enter the tagged list in the order they were made.
            go.SetTag(tag);
            go.Activate();
        }
        return Ref<VE::Camera>(static_cast<VE::Camera*>(GetScriptingObject(camera)));
    }
    // Goes from the script object back to the native camera, for state the script camera has no
    // setter for, such as the orthographic flag and the event mask. The pointer is dereferenced
    // directly, so the native camera must still be alive.
    static ::Camera& Native(const Ref<VE::Camera>& camera)
    {
        return *static_cast<::Camera*>(GetCachedNativePointer(camera.Get()));
    }
};

TEST_F(CameraScriptTest, MainIsTheFirstEnabledTaggedCamera)
{
    EXPECT_EQ(VE::Camera::get_main().Get(), nullptr);
    NewCamera("Untagged", 0);
    EXPECT_EQ(VE::Camera::get_main().Get(), nullptr);
    // Created before the other tagged cameras, so it would be picked if the lookup ignored the
    // enabled flag.
    Ref<VE::Camera> disabled = NewCamera("Disabled", 0, 5);
    Native(disabled).SetEnabled(false);
    Ref<VE::Camera> first = NewCamera("First", 0, 5);
    Ref<VE::Camera> second = NewCamera("Second", 0, 5);
    EXPECT_EQ(VE::Camera::get_main().Get(), first.Get());
    // Deactivating the game object, rather than disabling the camera, must also take it out of the
    // running, leaving the next tagged one.
    Native(first).GetGameObject().Deactivate(0);
    EXPECT_EQ(VE::Camera::get_main().Get(), second.Get());
}

TEST_F(CameraScriptTest, GetAllCamerasChecksTheArrayAndEndsInNulls)
{
    Ref<VE::Camera> late = NewCamera("Late", 2);
    Ref<VE::Camera> early = NewCamera("Early", -1);
    ASSERT_EQ(VE::Camera::get_allCamerasCount(), 2);

    Ref<System::Array<Ref<VE::Camera>>> shortArray = System::Array<Ref<VE::Camera>>::New(1);
    shortArray->Elements()[0] = late;
    EXPECT_EQ(ScriptExceptionOf([&] { VE::Camera::GetAllCameras(shortArray); }),
              "System.ArgumentException: Passed in array to fill with cameras is to small to hold the number of "
              "cameras. Use Camera.allCamerasCount to get the needed size.");
    // The old element is still there, so the size check comes before any write to the array.
    EXPECT_EQ(shortArray->Elements()[0].Get(), late.Get());
    EXPECT_EQ(ScriptExceptionClassOf([&] { VE::Camera::GetAllCameras(nullptr); }), "System.NullReferenceException");

    Ref<System::Array<Ref<VE::Camera>>> longer = System::Array<Ref<VE::Camera>>::New(4);
    // A stale entry past the two cameras shows that the unused tail is cleared. The return value
    // is the number of cameras, 2, not the array's length of 4.
    longer->Elements()[3] = late;
    EXPECT_EQ(VE::Camera::GetAllCameras(longer), 2);
    // Depth -1 comes before depth 2, although that camera was created later.
    EXPECT_EQ(longer->Elements()[0].Get(), early.Get());
    EXPECT_EQ(longer->Elements()[1].Get(), late.Get());
    EXPECT_EQ(longer->Elements()[3].Get(), nullptr);
    Ref<System::Array<Ref<VE::Camera>>> all = VE::Camera::get_allCameras();
    ASSERT_EQ(all->m_Length, 2u);
    EXPECT_EQ(all->Elements()[0].Get(), early.Get());
}

TEST_F(CameraScriptTest, ConversionsRoundTripAndGuardTheCameraPlane)
{
    Ref<VE::Camera> camera = NewCamera("Eye", 0);
    // On the camera's plane the clip w is 0.
    EXPECT_EQ(camera->WorldToScreenPoint({3, 1, 0}), (VE::Vector3{0, 0, 0}));
    // A point behind the camera keeps a negative z, which is how a caller can tell it from one in
    // front.
    EXPECT_LT(camera->WorldToScreenPoint({0, 0, -5}).z, 0.0f);

    // x and y are pixels inside the 800 by 600 window and z is the distance from the camera. The
    // pixel values are in the hundreds, so they get a looser tolerance than z on the way back.
    const VE::Vector3 screen{200, 450, 7};
    const VE::Vector3 world = camera->ScreenToWorldPoint(screen);
    const VE::Vector3 back = camera->WorldToScreenPoint(world);
    EXPECT_NEAR(back.x, screen.x, 1e-2f);
    EXPECT_NEAR(back.y, screen.y, 1e-2f);
    EXPECT_NEAR(back.z, screen.z, 1e-3f);
    // Screen corner (0, 0), pushed out to depth 3 and projected again, must land on viewport
    // corner (0, 0).
    const VE::Vector3 viewport = camera->WorldToViewportPoint(camera->ScreenToWorldPoint({0, 0, 3}));
    EXPECT_NEAR(viewport.x, 0.0f, 1e-4f);
    EXPECT_NEAR(viewport.y, 0.0f, 1e-4f);

    // The z of a ray's screen point is ignored.
    const VE::Ray a = camera->ScreenPointToRay({100, 100, 0});
    const VE::Ray b = camera->ScreenPointToRay({100, 100, 50});
    EXPECT_EQ(a.m_Direction, b.m_Direction);
    const VE::Rect rect = camera->get_pixelRect();
    EXPECT_EQ(rect.m_Width, 800.0f);
    EXPECT_EQ(rect.m_Height, 600.0f);
}

TEST_F(CameraScriptTest, OrthographicSizeReachesTheProjection)
{
    Ref<VE::Camera> camera = NewCamera("Ortho", 0);
    Native(camera).SetOrthographic(true);
    camera->set_orthographicSize(2);
    // Element 5 is the vertical scale, the reciprocal of the orthographic size: 1/2 gives 0.5 here
    // and 1/4 gives 0.25 below. The second size is set after the matrix has been read once, so a
    // stale projection would show.
    EXPECT_NEAR(camera->get_projectionMatrix().m[5], 0.5f, 1e-6f);
    camera->set_orthographicSize(4);
    EXPECT_EQ(camera->get_orthographicSize(), 4.0f);
    EXPECT_NEAR(camera->get_projectionMatrix().m[5], 0.25f, 1e-6f);
}

TEST_F(CameraScriptTest, RaycastTryAsksThePhysicsOnlyForARealRay)
{
    Ref<VE::Camera> camera = NewCamera("Picker", 0);
    // The direction has length 2 on purpose, so the check on the recorded ray can tell whether it
    // was normalised.
    const VE::Ray ray{{0, 0, 0}, {0, 0, 2}};
    EXPECT_EQ(camera->RaycastTry(ray, 10, -1).Get(), nullptr); // no module

    FakeRaycast physics;
    SetIRaycast(&physics);
    // A zero direction and then a zero distance are both turned away before the module is asked,
    // hence the count of 0 below.
    EXPECT_EQ(camera->RaycastTry({{0, 0, 0}, {0, 0, 0}}, 10, -1).Get(), nullptr);
    EXPECT_EQ(camera->RaycastTry(ray, 0, -1).Get(), nullptr);
    EXPECT_EQ(physics.calls, 0);

    EXPECT_EQ(camera->RaycastTry(ray, 10, -1).Get(), nullptr); // a miss
    GameObject& target = CreateGameObjectWithComponents("Target", "Transform", nullptr);
    Track(target);
    physics.answer = &target;
    Native(camera).SetCullingMask(0xFF);
    Native(camera).SetEventMask(0x0F);
    // The mask comes from the camera, not from the 0 passed here: 0xFF & 0x0F is 0x0F, and
    // dropping bit 2 (0x04) leaves 0x0B.
    EXPECT_EQ(static_cast<ManagedObject*>(camera->RaycastTry(ray, 10, 0).Get()), GetScriptingObject(&target));
    EXPECT_EQ(physics.lastMask, 0x0B); // culling and event masks, without "Ignore Raycast"
    EXPECT_EQ(physics.lastRay.m_Direction, Vector3f(0, 0, 1));
    // Normalising the direction from length 2 to 1 does not rescale the distance, which arrives as
    // the 10 that was passed.
    EXPECT_EQ(physics.lastDistance, 10.0f);
    // No 2D module here.
    EXPECT_EQ(camera->RaycastTry2D(ray, 10, -1).Get(), nullptr);
}

TEST_F(CameraScriptTest, PreCullHandlerRunsOncePerCull)
{
    Ref<VE::Camera> camera = NewCamera("Culled", 0);
    Ref<PreCullCounter> counter = ManagedNew<PreCullCounter>();
    // Binds the delegate to this counter instance and to the one-parameter method registered under
    // that name above.
    VE::Camera::onPreCull = static_cast<VE::Camera::CameraCallback*>(ManagedDelegateCreate(
        ManagedClassOf<VE::Camera::CameraCallback>(), counter.Get(), ManagedClassFindMethod(counter->m_Class, "OnPreCull", 1)));
    PreCullCounter::s_Calls = 0;
    CameraCullingResults results;
    // Culling the native camera is what fires the callback; the test does not call the firer
    // itself until the delegate has been cleared.
    Native(camera).CullWithOwnSettings(results);
    EXPECT_EQ(PreCullCounter::s_Calls, 1);
    EXPECT_EQ(PreCullCounter::s_Last, camera.Get());
    VE::Camera::onPreCull = nullptr;
    VE::Camera::FireOnPreCull(camera); // nothing to call
}

TEST_F(CameraScriptTest, CopyFromNullLogsAndChangesNothing)
{
    Ref<VE::Camera> camera = NewCamera("Copy", 3);
    // Has to be in place before the copy, so that it catches the logged message.
    TestConsoleCapture console;
    camera->CopyFrom(nullptr);
    EXPECT_TRUE(console.Contains("Camera to copy from must not be null"));
    EXPECT_EQ(camera->get_depth(), 3.0f);
    Ref<VE::Camera> other = NewCamera("Other", 5);
    camera->CopyFrom(other);
    EXPECT_EQ(camera->get_depth(), 5.0f);
}

TEST_F(CameraScriptTest, LightFogAndColourSpace)
{
    GameObject& go = CreateGameObjectWithComponents("Lamp", "Transform", "Light", nullptr);
    Track(go);
    Ref<VE::Light> light(static_cast<VE::Light*>(GetScriptingObject(go.QueryComponent<Light>())));
    // These components are exact in binary floating point, so the round trip can be compared for
    // equality.
    light->set_color({0.25f, 0.5f, 0.75f, 1});
    EXPECT_EQ(light->get_color(), (VE::Color{0.25f, 0.5f, 0.75f, 1}));
    // The reset values stand without a scene's settings.
    EXPECT_EQ(VE::RenderSettings::get_fogMode(), VE::FogMode::ExponentialSquared);
    EXPECT_FLOAT_EQ(VE::RenderSettings::get_fogDensity(), 0.01f);
    EXPECT_EQ(VE::RenderSettings::get_fogStartDistance(), 0.0f);
    EXPECT_EQ(VE::RenderSettings::get_fogEndDistance(), 300.0f);
    EXPECT_EQ(VE::QualitySettings::get_activeColorSpace(), VE::ColorSpace::Gamma);
}

TEST_F(CameraScriptTest, SphericalHarmonicsDirectionalLightAndIndexer)
{
    // The braces zero all 27 coefficients. The light is added to what is already there, so the
    // values below rely on that start.
    VE::Rendering::SphericalHarmonicsL2 sh{};
    sh.AddDirectionalLight({0, 1, 0}, {1, 0, 0, 1}, 0.5f);
    // The expected values are 4/17 and 8/17. Coefficient 2 stays 0 because the direction has only
    // a y part, and green stays 0 because the light is pure red.
    EXPECT_NEAR(sh.get_Item(0, 0), 0.2352941f, 1e-6f);
    EXPECT_NEAR(sh.get_Item(0, 1), 0.4705882f, 1e-6f);
    EXPECT_EQ(sh.get_Item(0, 2), 0.0f);
    EXPECT_EQ(sh.get_Item(1, 0), 0.0f);
    // The channel index runs from 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(ScriptExceptionClassOf([&] { sh.get_Item(3, 0); }), "System.IndexOutOfRangeException");
    VE::Rendering::SphericalHarmonicsL2 twice = VE::Rendering::SphericalHarmonicsL2::op_Addition(sh, sh);
    // Exact comparison works because adding a float to itself and multiplying it by 2 give the
    // same result.
    EXPECT_TRUE(VE::Rendering::SphericalHarmonicsL2::op_Equality(twice, VE::Rendering::SphericalHarmonicsL2::op_Multiply(sh, 2)));
    EXPECT_NE(twice.GetHashCode(), sh.GetHashCode());
    sh.AddAmbientLight({0, 0, 1, 1});
    // The red light left blue at 0, so ambient blue of 1 shows up unscaled in blue's first
    // coefficient.
    EXPECT_EQ(sh.get_Item(2, 0), 1.0f);
    sh.Clear();
    EXPECT_TRUE(VE::Rendering::SphericalHarmonicsL2::op_Equality(sh, VE::Rendering::SphericalHarmonicsL2{}));
}

TEST_F(CameraScriptTest, RegistersTheCameraCalls)
{
    // Calls that pass or return a struct such as Rect, Matrix4x4, Vector3 or Ray are registered
    // under an INTERNAL_ name; those dealing in numbers, enums and object references keep the
    // member's own name.
    ExpectInternalCallsOfClass(
        "Camera", {"get_fieldOfView", "get_nearClipPlane", "get_farClipPlane", "get_hdr", "get_orthographicSize",
                   "set_orthographicSize", "get_orthographic", "set_transparencySortMode", "get_depth", "get_aspect",
                   "get_cullingMask", "set_cullingMask", "get_eventMask", "INTERNAL_get_pixelRect", "get_targetTexture",
                   "set_targetTexture", "INTERNAL_get_worldToCameraMatrix", "INTERNAL_get_projectionMatrix",
                   "get_clearFlags", "set_clearFlags", "INTERNAL_CALL_WorldToScreenPoint",
                   "INTERNAL_CALL_WorldToViewportPoint", "INTERNAL_CALL_ScreenToWorldPoint",
                   "INTERNAL_CALL_ScreenToViewportPoint", "INTERNAL_CALL_ScreenPointToRay", "get_main", "get_allCameras",
                   "get_allCamerasCount", "GetAllCameras", "RenderWithShader", "CopyFrom", "get_depthTextureMode",
                   "set_depthTextureMode", "INTERNAL_CALL_RaycastTry", "INTERNAL_CALL_RaycastTry2D"});
    ExpectInternalCallsOfClass("Light", {"INTERNAL_get_color", "INTERNAL_set_color"});
    ExpectInternalCallsOfClass("RenderSettings",
                               {"get_fogMode", "get_fogDensity", "get_fogStartDistance", "get_fogEndDistance"});
    ExpectInternalCallsOfClass("QualitySettings", {"get_activeColorSpace"});
    // The class name includes its nested namespace. The indexer, the operators and the hash are
    // not among the calls expected here.
    ExpectInternalCallsOfClass("Rendering.SphericalHarmonicsL2", {"INTERNAL_CALL_ClearInternal",
                                                                  "INTERNAL_CALL_AddAmbientLightInternal",
                                                                  "INTERNAL_CALL_AddDirectionalLightInternal"});
}
} // namespace
