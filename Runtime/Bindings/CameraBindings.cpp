// Script API bindings of VeltoEngine.Camera, Light, RenderSettings, QualitySettings and the
// spherical-harmonics record: camera settings and conversions, the main camera and the camera
// lists, the ray picks of the mouse events through the physics modules' interfaces.
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Modules/IPhysics2D.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptApi/Camera/Camera.h"

namespace
{
// Gives script the native camera's settings, coordinate conversions, camera lists and mouse-event
// picks, along with light colour, fog, colour space and spherical harmonics. Most bodies turn the
// wrapper into its native object and forward one call. The camera lists come from the camera
// registry, while the main camera is found through the tagged game objects. Both picks prepare
// their ray in PrepareRaycast and then ask the 3D or the 2D physics interface, either of which may
// be absent.
static_assert(sizeof(VeltoEngine::Rendering::SphericalHarmonicsL2) == sizeof(::SphericalHarmonicsL2),
              "the script record crosses as the engine's coefficients");
// Sizes alone are compared, so the order of the fields has to be kept equal on both sides by hand.
static_assert(sizeof(VeltoEngine::Ray) == sizeof(::Ray) && sizeof(VeltoEngine::Rect) == sizeof(Rectf),
              "rays and rectangles cross as the engine's");

// Layer 2, "Ignore Raycast", is never picked.
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;
// The tag is compared as a number, so GetMain reads no tag names while it walks the list.
constexpr uint16_t kMainCameraTag = 5;

::Camera& Self(ScriptingObjectPtr self) { return ScriptingObjectToNative<::Camera>(self); }

float GetFieldOfView(ScriptingObjectPtr self) { return Self(self).GetFov(); }
float GetNear(ScriptingObjectPtr self) { return Self(self).GetNear(); }
float GetFar(ScriptingObjectPtr self) { return Self(self).GetFar(); }
ScriptingBool GetHDR(ScriptingObjectPtr self) { return Self(self).CalculateUsingHDR(); }
float GetOrthographicSize(ScriptingObjectPtr self) { return Self(self).GetOrthographicSize(); }
void SetOrthographicSize(ScriptingObjectPtr self, float size) { Self(self).SetOrthographicSize(size); }
ScriptingBool GetOrthographic(ScriptingObjectPtr self) { return Self(self).GetOrthographic(); }
void SetTransparencySortMode(ScriptingObjectPtr self, int32_t mode) { Self(self).SetTransparencySortMode(mode); }
float GetDepth(ScriptingObjectPtr self) { return Self(self).GetDepth(); }
float GetAspect(ScriptingObjectPtr self) { return Self(self).GetAspect(); }
// The cast keeps the bits: a mask of all 32 layers, 0xFFFFFFFF, reads as -1 in script, and -1
// passed to SetCullingMask sets all 32 again.
int32_t GetCullingMask(ScriptingObjectPtr self) { return int32_t(Self(self).GetCullingMask()); }
void SetCullingMask(ScriptingObjectPtr self, int32_t mask) { Self(self).SetCullingMask(uint32_t(mask)); }
int32_t GetEventMask(ScriptingObjectPtr self) { return int32_t(Self(self).GetEventMask()); }
void GetPixelRect(ScriptingObjectPtr self, Rectf& out) { out = Self(self).GetPixelRect(true); }
ScriptingObjectPtr GetTargetTexture(ScriptingObjectPtr self)
{
    // The camera refers to its target by instance identifier, which is resolved to a loaded object
    // before a wrapper is fetched. An identifier of 0, or that of a destroyed texture, resolves to
    // null.
    return GetScriptingObject(ScriptingInstanceIDToObject(Self(self).GetTargetTexture().GetInstanceID()));
}
void SetTargetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // Hands over the texture's identifier, not its address, so the native texture is not looked up
    // here.
    Self(self).SetTargetTexture(PPtr<RenderTextureReference>(GetManagedInstanceID(texture)));
}
void GetWorldToCameraMatrix(ScriptingObjectPtr self, Matrix4x4f& out) { out = Self(self).GetWorldToCameraMatrix(); }
void GetProjectionMatrix(ScriptingObjectPtr self, Matrix4x4f& out) { out = Self(self).GetProjectionMatrix(); }
int32_t GetClearFlags(ScriptingObjectPtr self) { return Self(self).GetClearFlags(); }
void SetClearFlags(ScriptingObjectPtr self, int32_t flags) { Self(self).SetClearFlags(flags); }

Vector3f WorldToScreenPoint(ScriptingObjectPtr self, const Vector3f& p) { return Self(self).WorldToScreenPoint(p); }
Vector3f WorldToViewportPoint(ScriptingObjectPtr self, const Vector3f& p) { return Self(self).WorldToViewportPoint(p); }
Vector3f ScreenToWorldPoint(ScriptingObjectPtr self, const Vector3f& p) { return Self(self).ScreenToWorldPoint(p); }
Vector3f ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f& p) { return Self(self).ScreenToViewportPoint(p); }
// The point's z is dropped: (100, 200, 5) and (100, 200, 0) give the same ray.
Ray ScreenPointToRay(ScriptingObjectPtr self, const Vector3f& p) { return Self(self).ScreenPointToRay(Vector2f(p.x, p.y)); }

// The first enabled camera of the active objects tagged "MainCamera", in the tagged list's order.
ScriptingObjectPtr GetMain()
{
    const ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    const GameObjectListNode& head = lists->tagged;
    // The list is a ring closed by the head node, which owns no game object: the walk ends on
    // coming back to the head, and an empty ring ends it at once.
    for (const GameObjectListNode* node = head.next; node && node != &head; node = node->next)
    {
        const GameObject* go = node->owner;
        if (go == nullptr || go->GetTag() != kMainCameraTag)
            continue;
        ::Camera* camera = go->QueryComponent<::Camera>();
        // A tagged object with no camera, or with a disabled one, does not end the search; the
        // next tagged object is tried.
        if (camera && camera->GetEnabled())
            return GetScriptingObject(camera);
    }
    return nullptr;
}

int32_t CameraCount()
{
    const CameraRegistry& registry = GetCameraRegistry();
    // GetAllCameras checks its array against this sum and GetAllCamerasArray allocates by it, so
    // both must count the same two lists that FillFrom is given.
    return int32_t(registry.GetOnscreenCameras().size() + registry.GetOffscreenCameras().size());
}

// Writes the cameras of the list from index first, then nulls every element after them.
uint64_t FillFrom(ScriptingArrayPtr array, uint64_t first, const std::list<int32_t>& cameras)
{
    const uint64_t length = GetScriptingArrayLength(array);
    uint64_t i = first;
    // Cameras past the end of the array are skipped, and i moves on only when an element is
    // written.
    for (int32_t id : cameras)
        if (i < length)
            ScriptingArraySetRef(array, i++, GetScriptingObject(ScriptingInstanceIDToObject(id)));
    // Clears what an earlier use of the array left behind. With five elements, first 0 and two
    // cameras, elements 0 and 1 are written, 2 to 4 become null and 2 is returned.
    for (uint64_t k = i; k < length; ++k)
        ScriptingArraySetRef(array, k, nullptr);
    return i;
}

int32_t GetAllCameras(ScriptingArrayPtr array)
{
    if (array == nullptr)
        RaiseNullException("%s", "");
    const int32_t count = CameraCount();
    // Tested before the first write, so an array that is too short is left as it was. A longer one
    // is accepted and its spare elements become null.
    if (GetScriptingArrayLength(array) < uint64_t(count))
        RaiseArgumentException("%s", "Passed in array to fill with cameras is to small to hold the number of cameras. "
                                     "Use Camera.allCamerasCount to get the needed size.");
    const CameraRegistry& registry = GetCameraRegistry();
    const uint64_t onscreen = FillFrom(array, 0, registry.GetOnscreenCameras());
    // Has to follow the on-screen pass, because it starts at the index that pass returned and
    // overwrites the nulls left there. Two on-screen cameras and one off-screen camera fill
    // elements 0, 1 and 2.
    FillFrom(array, onscreen, registry.GetOffscreenCameras());
    // The number of cameras, not the length of the array, so script knows where the valid elements
    // end.
    return count;
}
ScriptingArrayPtr GetAllCamerasArray()
{
    // Allocated at exactly the current count, so the length test in GetAllCameras passes and no
    // null elements trail the cameras.
    ScriptingArrayPtr array = ScriptingArrayNew(ManagedClassOf<VeltoEngine::Camera>(), CameraCount());
    GetAllCameras(array);
    return array;
}

void RenderWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader, ManagedStringArg tag)
{
    ::Camera& camera = Self(self);
    // A null shader is passed on as a null pointer. The tag's temporary string lives until this
    // call returns, so its characters are valid only that long.
    camera.StandaloneRender(::Camera::kRenderFlagSetRenderTarget, ScriptingObjectToNativeOrNull<Shader>(shader),
                            tag.AsString().c_str());
}

void CopyFrom(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    ::Camera& camera = Self(self);
    ::Camera* source = ScriptingObjectToNativeOrNull<::Camera>(other);
    // A missing source is logged, not raised as an exception, and the camera keeps its settings.
    if (source == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    camera.CopyFrom(source);
}
int32_t GetDepthTextureMode(ScriptingObjectPtr self) { return Self(self).GetDepthTextureMode(); }
void SetDepthTextureMode(ScriptingObjectPtr self, int32_t mode) { Self(self).SetDepthTextureMode(mode); }

// The ray with a unit direction and the camera's pick layers, or false when nothing can be cast.
bool PrepareRaycast(const ::Camera& camera, const Ray& ray, float distance, Ray& unit, int& layers)
{
    // Zero, negative and vanishingly small distances cast nothing.
    if (distance < 1.1920929e-7f)
        return false;
    const Vector3f& d = ray.m_Direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negated comparison so that a NaN length is refused too; testing for length <=
    // 1e-5f would let it through to the division.
    if (!(length > 1e-5f))
        return false;
    // A direction of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The distance is not
    // rescaled, so it counts units along the ray, not multiples of the direction passed in.
    unit = Ray(ray.m_Origin, d / length);
    // A layer must be both drawn by the camera and open to its events. With every layer drawn and
    // an event mask of 7 (layers 0 to 2), the result is 3: layers 0 and 1.
    layers = int(camera.GetCullingMask() & camera.GetEventMask() & ~kIgnoreRaycastLayerBit);
    return true;
}

// The last parameter is unnamed and ignored: the layers come from the camera's own masks. It stays
// in the signature because the body must accept what script passes.
ScriptingObjectPtr RaycastTry(ScriptingObjectPtr self, const Ray& ray, float distance, int32_t)
{
    ::Camera& camera = Self(self);
    IRaycast* physics = GetIRaycast();
    Ray unit;
    int layers = 0;
    // No physics module, an unusable ray and a cast that hits nothing all give script the same
    // null.
    if (physics == nullptr || !PrepareRaycast(camera, ray, distance, unit, layers))
        return nullptr;
    RaycastHit hit;
    if (!physics->Raycast(unit, distance, layers, hit))
        return nullptr;
    return GetScriptingObject(physics->GetHitGameObject(hit));
}

// Follows the same steps as RaycastTry, with the ray tested against the 2D physics.
ScriptingObjectPtr RaycastTry2D(ScriptingObjectPtr self, const Ray& ray, float distance, int32_t)
{
    ::Camera& camera = Self(self);
    IPhysics2D* physics = GetIPhysics2D();
    Ray unit;
    int layers = 0;
    if (physics == nullptr || !PrepareRaycast(camera, ray, distance, unit, layers))
        return nullptr;
    RaycastHit2D hit;
    // The distance comes last here, after the hit record, unlike in the 3D call.
    if (!physics->GetRayIntersection(unit, layers, hit, distance))
        return nullptr;
    return GetScriptingObject(physics->GetHitGameObject(hit));
}

void GetLightColor(ScriptingObjectPtr self, ColorRGBA& out) { out = ScriptingObjectToNative<Light>(self).m_Color; }
// Goes through SetColor, though the getter reads m_Color directly, so that the light's own setter
// is not bypassed.
void SetLightColor(ScriptingObjectPtr self, const ColorRGBA& color) { ScriptingObjectToNative<Light>(self).SetColor(color); }

// Without a scene's settings the reset values answer.
const RenderSettings& SceneRenderSettings()
{
    // Made on the first call, even when the scene has settings of its own, and shared by later
    // calls.
    static const RenderSettings* const s_Defaults = [] {
        RenderSettings* defaults = Object::Produce<RenderSettings>(MemoryLabel::BaseObject, 0, kCreateObjectFromNonMainThread);
        // Puts the reset values in place before the object is first read; the fog getters return
        // them when no scene settings exist.
        defaults->Reset();
        return defaults;
    }();
    // Looked up afresh on each call, so the getters follow whichever settings are current.
    const RenderSettings* settings = GetRenderSettings();
    return settings ? *settings : *s_Defaults;
}
int32_t GetFogMode() { return SceneRenderSettings().m_FogMode; }
float GetFogDensity() { return SceneRenderSettings().m_FogDensity; }
float GetFogStart() { return SceneRenderSettings().m_LinearFogStart; }
float GetFogEnd() { return SceneRenderSettings().m_LinearFogEnd; }

// Anything other than linear is reported as gamma, so script sees only these two values.
int32_t GetActiveColorSpaceBody() { return GetActiveColorSpace() == kLinearColorSpace ? kLinearColorSpace : kGammaColorSpace; }

// Works on the caller's coefficients in place, through the reference, as do the two functions
// below. Those add to what the record already holds, so a new sum has to start with this call.
void ClearSH(::SphericalHarmonicsL2& sh) { sh.Clear(); }
void AddAmbientSH(const ColorRGBA& color, ::SphericalHarmonicsL2& sh) { sh.AddAmbientLight(color); }
void AddDirectionalSH(const Vector3f& direction, const ColorRGBA& color, ::SphericalHarmonicsL2& sh)
{
    sh.AddDirectionalLight(direction, color);
}
} // namespace

void RegisterBindings_Camera()
{
    // One table serves five script classes, and its entries have to agree with
    // kInternalCallsPerClass: 35 for Camera, 2 for Light, 4 for RenderSettings, 1 for
    // QualitySettings and 3 for SphericalHarmonicsL2.
    static const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_fieldOfView", &GetFieldOfView),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_nearClipPlane", &GetNear),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_farClipPlane", &GetFar),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_hdr", &GetHDR),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_orthographicSize", &GetOrthographicSize),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::set_orthographicSize", &SetOrthographicSize),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_orthographic", &GetOrthographic),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::set_transparencySortMode", &SetTransparencySortMode),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_depth", &GetDepth),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_aspect", &GetAspect),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_cullingMask", &GetCullingMask),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::set_cullingMask", &SetCullingMask),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_eventMask", &GetEventMask),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::INTERNAL_get_pixelRect", &GetPixelRect),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_targetTexture", &GetTargetTexture),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::set_targetTexture", &SetTargetTexture),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::INTERNAL_get_worldToCameraMatrix", &GetWorldToCameraMatrix),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::INTERNAL_get_projectionMatrix", &GetProjectionMatrix),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_clearFlags", &GetClearFlags),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::set_clearFlags", &SetClearFlags),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &WorldToScreenPoint),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::INTERNAL_CALL_WorldToViewportPoint", &WorldToViewportPoint),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", &ScreenToWorldPoint),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint", &ScreenToViewportPoint),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &ScreenPointToRay),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_main", &GetMain),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_allCameras", &GetAllCamerasArray),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_allCamerasCount", &CameraCount),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::GetAllCameras", &GetAllCameras),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::RenderWithShader", &RenderWithShader),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::CopyFrom", &CopyFrom),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::get_depthTextureMode", &GetDepthTextureMode),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::set_depthTextureMode", &SetDepthTextureMode),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::INTERNAL_CALL_RaycastTry", &RaycastTry),
        VELTO_INTERNAL_CALL("VeltoEngine.Camera::INTERNAL_CALL_RaycastTry2D", &RaycastTry2D),
        VELTO_INTERNAL_CALL("VeltoEngine.Light::INTERNAL_get_color", &GetLightColor),
        VELTO_INTERNAL_CALL("VeltoEngine.Light::INTERNAL_set_color", &SetLightColor),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderSettings::get_fogMode", &GetFogMode),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderSettings::get_fogDensity", &GetFogDensity),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderSettings::get_fogStartDistance", &GetFogStart),
        VELTO_INTERNAL_CALL("VeltoEngine.RenderSettings::get_fogEndDistance", &GetFogEnd),
        VELTO_INTERNAL_CALL("VeltoEngine.QualitySettings::get_activeColorSpace", &GetActiveColorSpaceBody),
        VELTO_INTERNAL_CALL("VeltoEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_ClearInternal", &ClearSH),
        VELTO_INTERNAL_CALL("VeltoEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddAmbientLightInternal", &AddAmbientSH),
        VELTO_INTERNAL_CALL("VeltoEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddDirectionalLightInternal",
                            &AddDirectionalSH),
    };
    RegisterInternalCallList(kCalls);
}
