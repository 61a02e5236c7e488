// Script API: the forwarders and registrations of Camera, Light, RenderSettings, QualitySettings
// and the two rendering records.
#include "ScriptApi/Camera/Camera.h"

#include "ScriptApi/Material/Material.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Adjacent string literals are joined by the compiler, so name has to be a literal: "get_main()"
// becomes "VeltoEngine.Camera::get_main()". The macro is undefined after the list to keep it out
// of the rest of the unit.
#define VELTO_CAMERA_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.Camera::" name)
// For instance calls the Camera* comes first in the function type but is not part of the signature
// text.
VELTO_CAMERA_CALL(s_GetFieldOfView, float (*)(Camera*), "get_fieldOfView()");
VELTO_CAMERA_CALL(s_GetNear, float (*)(Camera*), "get_nearClipPlane()");
VELTO_CAMERA_CALL(s_GetFar, float (*)(Camera*), "get_farClipPlane()");
// Booleans come back as int32_t; the forwarder turns them into bool.
VELTO_CAMERA_CALL(s_GetHDR, int32_t (*)(Camera*), "get_hdr()");
VELTO_CAMERA_CALL(s_GetOrthographicSize, float (*)(Camera*), "get_orthographicSize()");
VELTO_CAMERA_CALL(s_SetOrthographicSize, void (*)(Camera*, float), "set_orthographicSize(System.Single)");
VELTO_CAMERA_CALL(s_GetOrthographic, int32_t (*)(Camera*), "get_orthographic()");
// Enums cross as int32_t, while the signature text keeps the name of the enum type.
VELTO_CAMERA_CALL(s_SetTransparencySortMode, void (*)(Camera*, int32_t),
                  "set_transparencySortMode(VeltoEngine.TransparencySortMode)");
VELTO_CAMERA_CALL(s_GetDepth, float (*)(Camera*), "get_depth()");
VELTO_CAMERA_CALL(s_GetAspect, float (*)(Camera*), "get_aspect()");
VELTO_CAMERA_CALL(s_GetCullingMask, int32_t (*)(Camera*), "get_cullingMask()");
VELTO_CAMERA_CALL(s_SetCullingMask, void (*)(Camera*, int32_t), "set_cullingMask(System.Int32)");
VELTO_CAMERA_CALL(s_GetEventMask, int32_t (*)(Camera*), "get_eventMask()");
// The INTERNAL_get_ calls return nothing; they write the struct through the reference, so the
// caller has to supply the storage.
VELTO_CAMERA_CALL(s_GetPixelRect, void (*)(Camera*, Rect&), "INTERNAL_get_pixelRect(VeltoEngine.Rect&)");
VELTO_CAMERA_CALL(s_GetTargetTexture, ManagedObject* (*)(Camera*), "get_targetTexture()");
VELTO_CAMERA_CALL(s_SetTargetTexture, void (*)(Camera*, ManagedObject*), "set_targetTexture(VeltoEngine.RenderTexture)");
VELTO_CAMERA_CALL(s_GetWorldToCamera, void (*)(Camera*, Matrix4x4&), "INTERNAL_get_worldToCameraMatrix(VeltoEngine.Matrix4x4&)");
VELTO_CAMERA_CALL(s_GetProjection, void (*)(Camera*, Matrix4x4&), "INTERNAL_get_projectionMatrix(VeltoEngine.Matrix4x4&)");
VELTO_CAMERA_CALL(s_GetClearFlags, int32_t (*)(Camera*), "get_clearFlags()");
VELTO_CAMERA_CALL(s_SetClearFlags, void (*)(Camera*, int32_t), "set_clearFlags(VeltoEngine.CameraClearFlags)");
// In the INTERNAL_CALL_ names the camera is written out as the first parameter, unlike in the
// property calls above. The point goes in by reference and the result comes back by value.
VELTO_CAMERA_CALL(s_WorldToScreen, Vector3 (*)(Camera*, const Vector3&),
                  "INTERNAL_CALL_WorldToScreenPoint(VeltoEngine.Camera,VeltoEngine.Vector3&)");
VELTO_CAMERA_CALL(s_WorldToViewport, Vector3 (*)(Camera*, const Vector3&),
                  "INTERNAL_CALL_WorldToViewportPoint(VeltoEngine.Camera,VeltoEngine.Vector3&)");
VELTO_CAMERA_CALL(s_ScreenToWorld, Vector3 (*)(Camera*, const Vector3&),
                  "INTERNAL_CALL_ScreenToWorldPoint(VeltoEngine.Camera,VeltoEngine.Vector3&)");
VELTO_CAMERA_CALL(s_ScreenToViewport, Vector3 (*)(Camera*, const Vector3&),
                  "INTERNAL_CALL_ScreenToViewportPoint(VeltoEngine.Camera,VeltoEngine.Vector3&)");
VELTO_CAMERA_CALL(s_ScreenPointToRay, Ray (*)(Camera*, const Vector3&),
                  "INTERNAL_CALL_ScreenPointToRay(VeltoEngine.Camera,VeltoEngine.Vector3&)");
// The calls about the set of cameras have no receiver, so their function types start without a
// Camera*.
VELTO_CAMERA_CALL(s_GetMain, ManagedObject* (*)(), "get_main()");
VELTO_CAMERA_CALL(s_GetAllCameras, ManagedObject* (*)(), "get_allCameras()");
VELTO_CAMERA_CALL(s_GetAllCamerasCount, int32_t (*)(), "get_allCamerasCount()");
// The cell has a name of its own because the engine names are close: get_allCameras returns a new
// reference to an array, while GetAllCameras takes the caller's array and returns a count.
VELTO_CAMERA_CALL(s_FillAllCameras, int32_t (*)(ManagedObject*), "GetAllCameras(VeltoEngine.Camera[])");
VELTO_CAMERA_CALL(s_RenderWithShader, void (*)(Camera*, ManagedObject*, ManagedString*),
                  "RenderWithShader(VeltoEngine.Shader,System.String)");
VELTO_CAMERA_CALL(s_CopyFrom, void (*)(Camera*, ManagedObject*), "CopyFrom(VeltoEngine.Camera)");
VELTO_CAMERA_CALL(s_GetDepthTextureMode, int32_t (*)(Camera*), "get_depthTextureMode()");
VELTO_CAMERA_CALL(s_SetDepthTextureMode, void (*)(Camera*, int32_t), "set_depthTextureMode(VeltoEngine.DepthTextureMode)");
// Ray goes by reference, followed by the distance and the layer mask as plain values. The 2D
// variant has the same shape, so only the name in the text tells the two apart.
VELTO_CAMERA_CALL(s_RaycastTry, ManagedObject* (*)(Camera*, const Ray&, float, int32_t),
                  "INTERNAL_CALL_RaycastTry(VeltoEngine.Camera,VeltoEngine.Ray&,System.Single,System.Int32)");
VELTO_CAMERA_CALL(s_RaycastTry2D, ManagedObject* (*)(Camera*, const Ray&, float, int32_t),
                  "INTERNAL_CALL_RaycastTry2D(VeltoEngine.Camera,VeltoEngine.Ray&,System.Single,System.Int32)");
#undef VELTO_CAMERA_CALL

// Getter and setter both name the parameter Color& in the text; on the C++ side only the getter
// may write to it, and the setter takes it as const.
ManagedInternalCall<void (*)(Light*, Color&)> s_GetLightColor("VeltoEngine.Light::INTERNAL_get_color(VeltoEngine.Color&)");
ManagedInternalCall<void (*)(Light*, const Color&)> s_SetLightColor("VeltoEngine.Light::INTERNAL_set_color(VeltoEngine.Color&)");
// These settings are global: the calls take no object at all.
ManagedInternalCall<int32_t (*)()> s_GetFogMode("VeltoEngine.RenderSettings::get_fogMode()");
ManagedInternalCall<float (*)()> s_GetFogDensity("VeltoEngine.RenderSettings::get_fogDensity()");
ManagedInternalCall<float (*)()> s_GetFogStart("VeltoEngine.RenderSettings::get_fogStartDistance()");
ManagedInternalCall<float (*)()> s_GetFogEnd("VeltoEngine.RenderSettings::get_fogEndDistance()");
ManagedInternalCall<int32_t (*)()> s_GetActiveColorSpace("VeltoEngine.QualitySettings::get_activeColorSpace()");

// The same joining as for the camera calls, with the longer prefix of the nested namespace.
#define VELTO_SH_CALL(cell, type, name) ManagedInternalCall<type> cell("VeltoEngine.Rendering.SphericalHarmonicsL2::" name)
// The record is passed by reference and changed in place; in the calls that add light it is the
// last parameter, after the inputs.
VELTO_SH_CALL(s_ClearSH, void (*)(Rendering::SphericalHarmonicsL2&),
              "INTERNAL_CALL_ClearInternal(VeltoEngine.Rendering.SphericalHarmonicsL2&)");
VELTO_SH_CALL(s_AddAmbientSH, void (*)(const Color&, Rendering::SphericalHarmonicsL2&),
              "INTERNAL_CALL_AddAmbientLightInternal(VeltoEngine.Color&,VeltoEngine.Rendering.SphericalHarmonicsL2&)");
// The signature is split over two literals, which join without a gap. A space at the seam would
// change the name that is looked up.
VELTO_SH_CALL(s_AddDirectionalSH, void (*)(const Vector3&, const Color&, Rendering::SphericalHarmonicsL2&),
              "INTERNAL_CALL_AddDirectionalLightInternal(VeltoEngine.Vector3&,VeltoEngine.Color&,VeltoEngine.Rendering."
              "SphericalHarmonicsL2&)");
#undef VELTO_SH_CALL

// Wraps an engine result in a typed Ref. The cast is unchecked, so T has to match what the call
// returns; null passes through as a null Ref.
template<class T>
Ref<T> As(ManagedObject* object)
{
    return Ref<T>(static_cast<T*>(object));
}

void Fire(const Ref<Camera::CameraCallback>& callback, Ref<Camera> camera)
{
    // A callback field that nobody has set is null, and firing it then does nothing.
    if (callback)
        ManagedDelegateCall(Ref<System::Delegate>(callback.Get()), camera);
}
} // namespace

float Camera::get_fieldOfView() { return s_GetFieldOfView(this); }
float Camera::get_nearClipPlane() { return s_GetNear(this); }
float Camera::get_farClipPlane() { return s_GetFar(this); }
// Any non-zero answer is true.
bool Camera::get_hdr() { return s_GetHDR(this) != 0; }
float Camera::get_orthographicSize() { return s_GetOrthographicSize(this); }
void Camera::set_orthographicSize(float value) { s_SetOrthographicSize(this, value); }
bool Camera::get_orthographic() { return s_GetOrthographic(this) != 0; }
// The enum's number is passed on without a range check.
void Camera::set_transparencySortMode(TransparencySortMode value) { s_SetTransparencySortMode(this, int32_t(value)); }
float Camera::get_depth() { return s_GetDepth(this); }
float Camera::get_aspect() { return s_GetAspect(this); }
int32_t Camera::get_cullingMask() { return s_GetCullingMask(this); }
void Camera::set_cullingMask(int32_t value) { s_SetCullingMask(this, value); }
int32_t Camera::get_eventMask() { return s_GetEventMask(this); }
Rect Camera::get_pixelRect()
{
    // Zeroed before the call, so the struct has defined contents whatever the engine call writes
    // into it.
    Rect rect{};
    s_GetPixelRect(this, rect);
    return rect;
}
// No target texture shows as a null Ref, since the cast keeps null.
Ref<RenderTexture> Camera::get_targetTexture() { return As<RenderTexture>(s_GetTargetTexture(this)); }
// Null is handed on as a null pointer and not filtered here.
void Camera::set_targetTexture(Ref<RenderTexture> value) { s_SetTargetTexture(this, value.Get()); }
Matrix4x4 Camera::get_worldToCameraMatrix()
{
    // Same pattern as the pixel rectangle: a zeroed local is filled through the reference and
    // returned by value.
    Matrix4x4 matrix{};
    s_GetWorldToCamera(this, matrix);
    return matrix;
}
Matrix4x4 Camera::get_projectionMatrix()
{
    Matrix4x4 matrix{};
    s_GetProjection(this, matrix);
    return matrix;
}
// The integer is converted straight to the enum, so a number without a named value would still be
// carried through.
CameraClearFlags Camera::get_clearFlags() { return CameraClearFlags(s_GetClearFlags(this)); }
void Camera::set_clearFlags(CameraClearFlags value) { s_SetClearFlags(this, int32_t(value)); }
// The point is a by-value copy, and the call sees that copy through a const reference; the
// caller's vector is never touched. The other conversions below work the same way.
Vector3 Camera::WorldToScreenPoint(Vector3 position) { return s_WorldToScreen(this, position); }
Vector3 Camera::WorldToViewportPoint(Vector3 position) { return s_WorldToViewport(this, position); }
Vector3 Camera::ScreenToWorldPoint(Vector3 position) { return s_ScreenToWorld(this, position); }
Vector3 Camera::ScreenToViewportPoint(Vector3 position) { return s_ScreenToViewport(this, position); }
Ray Camera::ScreenPointToRay(Vector3 position) { return s_ScreenPointToRay(this, position); }
// Callers have to test the result, because a null answer from the engine becomes a null Ref.
Ref<Camera> Camera::get_main() { return As<Camera>(s_GetMain()); }
Ref<System::Array<Ref<Camera>>> Camera::get_allCameras() { return As<System::Array<Ref<Camera>>>(s_GetAllCameras()); }
int32_t Camera::get_allCamerasCount() { return s_GetAllCamerasCount(); }
// Fills an array the caller owns and can reuse, where get_allCameras hands one out. The return
// value is the engine's count, and get_allCamerasCount can be used to size the array beforehand.
int32_t Camera::GetAllCameras(Ref<System::Array<Ref<Camera>>> cameras) { return s_FillAllCameras(cameras.Get()); }
void Camera::RenderWithShader(Ref<Shader> shader, Ref<ManagedString> replacementTag)
{
    // Both Refs are parameters of this method, so the objects stay referenced while the engine
    // works with the raw pointers. Neither is checked for null here.
    s_RenderWithShader(this, shader.Get(), replacementTag.Get());
}
void Camera::CopyFrom(Ref<Camera> other) { s_CopyFrom(this, other.Get()); }
DepthTextureMode Camera::get_depthTextureMode() { return DepthTextureMode(s_GetDepthTextureMode(this)); }
void Camera::set_depthTextureMode(DepthTextureMode value) { s_SetDepthTextureMode(this, int32_t(value)); }
Ref<GameObject> Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
{
    // The engine returns the hit object untyped; a null answer stays null, so the caller tests the
    // Ref to learn whether there is an object.
    return As<GameObject>(s_RaycastTry(this, ray, distance, layerMask));
}
Ref<GameObject> Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
{
    return As<GameObject>(s_RaycastTry2D(this, ray, distance, layerMask));
}
// The camera is the argument of the callback and not the receiver. The static field is read at
// each call, so a callback assigned later is used from the next call on.
void Camera::FireOnPreCull(Ref<Camera> camera) { Fire(onPreCull, camera); }
void Camera::FireOnPreRender(Ref<Camera> camera) { Fire(onPreRender, camera); }
void Camera::FireOnPostRender(Ref<Camera> camera) { Fire(onPostRender, camera); }

Color Light::get_color()
{
    // The engine writes the colour through the reference, so a local is needed to hold it.
    Color color{};
    s_GetLightColor(this, color);
    return color;
}
void Light::set_color(Color value) { s_SetLightColor(this, value); }

// Reads a global setting, so no object is passed; the integer is turned into the enum by a plain
// conversion.
FogMode RenderSettings::get_fogMode() { return FogMode(s_GetFogMode()); }
float RenderSettings::get_fogDensity() { return s_GetFogDensity(); }
float RenderSettings::get_fogStartDistance() { return s_GetFogStart(); }
float RenderSettings::get_fogEndDistance() { return s_GetFogEnd(); }
ColorSpace QualitySettings::get_activeColorSpace() { return ColorSpace(s_GetActiveColorSpace()); }

namespace Rendering
{
// Reads one of 27 values, laid out as three runs of nine, one run for each value of rgb.
float SphericalHarmonicsL2::get_Item(int32_t rgb, int32_t coefficient)
{
    // For example, (1, 4) gives 1 * 9 + 4 = 13, and the last valid pair, (2, 8), gives 26.
    const int32_t index = rgb * 9 + coefficient;
    // The range test is on the combined index, not on each argument. The raise has to leave the
    // method, since the read below follows without an else.
    if (index < 0 || index >= 27)
        ManagedRaiseFormat("System", "IndexOutOfRangeException", "Invalid index!");
    return Coefficients()[index];
}
void SphericalHarmonicsL2::set_Item(int32_t rgb, int32_t coefficient, float value)
{
    // Has to stay the same formula as in get_Item, or a value written to a pair would not be read
    // back from it.
    const int32_t index = rgb * 9 + coefficient;
    if (index < 0 || index >= 27)
        ManagedRaiseFormat("System", "IndexOutOfRangeException", "Invalid index!");
    Coefficients()[index] = value;
}
// Changes this record in place through the reference.
void SphericalHarmonicsL2::Clear() { s_ClearSH(*this); }
void SphericalHarmonicsL2::AddAmbientLight(Color color) { s_AddAmbientSH(color, *this); }
// The engine call has no intensity parameter, so intensity is folded into the colour before the
// call.
void SphericalHarmonicsL2::AddDirectionalLight(Vector3 direction, Color color, float intensity)
{
    // An intensity of 0.5 gives a scale of 1 and leaves the colour as it is; 1.5 gives 3, which
    // turns a red of 0.25 into 0.75. Alpha is scaled along with the other channels.
    const float scale = 2.0f * intensity;
    const Color scaled{color.r * scale, color.g * scale, color.b * scale, color.a * scale};
    s_AddDirectionalSH(direction, scaled, *this);
}
int32_t SphericalHarmonicsL2::GetHashCode() const
{
    // Unsigned on purpose of the arithmetic: the product overflows within a few rounds, which
    // wraps for uint32_t but would be undefined for a signed type.
    uint32_t h = 17;
    for (int i = 0; i < 27; ++i)
        h = h * 23u + uint32_t(FloatHash(Coefficients()[i]));
    return int32_t(h);
}
bool SphericalHarmonicsL2::Equals(Ref<ManagedObject> other) const
{
    // Yields a pointer into the boxed value, or null when there is none of this type to compare
    // with; the test of sh then makes the answer false before anything is dereferenced.
    const SphericalHarmonicsL2* sh = UnboxedValueOf<SphericalHarmonicsL2>(other);
    return sh && op_Equality(*this, *sh);
}
// Compares exactly, without a tolerance, and stops at the first difference. By the rules for
// floats, 0 equals -0, and a record that holds a NaN is not even equal to itself.
bool SphericalHarmonicsL2::op_Equality(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b)
{
    for (int i = 0; i < 27; ++i)
        if (a.Coefficients()[i] != b.Coefficients()[i])
            return false;
    return true;
}
// The record arrives by value, so the loop scales a copy and the caller's record keeps its
// numbers. The two operators below use their first parameter in the same way.
SphericalHarmonicsL2 SphericalHarmonicsL2::op_Multiply(SphericalHarmonicsL2 a, float b)
{
    for (int i = 0; i < 27; ++i)
        a.Coefficients()[i] *= b;
    return a;
}
SphericalHarmonicsL2 SphericalHarmonicsL2::op_Division(SphericalHarmonicsL2 a, float b)
{
    for (int i = 0; i < 27; ++i)
        a.Coefficients()[i] /= b;
    return a;
}
SphericalHarmonicsL2 SphericalHarmonicsL2::op_Addition(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b)
{
    for (int i = 0; i < 27; ++i)
        a.Coefficients()[i] += b.Coefficients()[i];
    return a;
}
} // namespace Rendering

namespace
{
// The slash marks a class nested in Camera. The null builder means that no members are added here;
// being a MulticastDelegate is what lets Fire call it.
ManagedClassRegistration<Camera::CameraCallback, System::MulticastDelegate> s_CameraCallback(
    kManagedEngineImageName, "VeltoEngine", "Camera/CameraCallback", nullptr);
// These enum types appear in the method signatures registered below and in the texts of the engine
// calls above.
ManagedEnumRegistration<CameraClearFlags> s_ClearFlags(kManagedEngineImageName, "VeltoEngine", "CameraClearFlags");
ManagedEnumRegistration<DepthTextureMode> s_DepthTextureMode(kManagedEngineImageName, "VeltoEngine", "DepthTextureMode");
ManagedEnumRegistration<TransparencySortMode> s_SortMode(kManagedEngineImageName, "VeltoEngine", "TransparencySortMode");
ManagedEnumRegistration<FogMode> s_FogMode(kManagedEngineImageName, "VeltoEngine", "FogMode");
ManagedEnumRegistration<ColorSpace> s_ColorSpace(kManagedEngineImageName, "VeltoEngine", "ColorSpace");

ManagedClassRegistration<Camera, Behaviour> s_Camera(kManagedEngineImageName, "VeltoEngine", "Camera", [](ManagedClassBuilder<Camera>& c) {
    // These three static fields are the ones the FireOn methods read, so a script that assigns one
    // of them changes what gets called. Static and instance methods are added through the same
    // Method call; the kind of pointer tells them apart.
    c.StaticField("onPreCull", &Camera::onPreCull)
        .StaticField("onPreRender", &Camera::onPreRender)
        .StaticField("onPostRender", &Camera::onPostRender)
        .Method("get_fieldOfView", &Camera::get_fieldOfView)
        .Method("get_nearClipPlane", &Camera::get_nearClipPlane)
        .Method("get_farClipPlane", &Camera::get_farClipPlane)
        .Method("get_hdr", &Camera::get_hdr)
        .Method("get_orthographicSize", &Camera::get_orthographicSize)
        .Method("set_orthographicSize", &Camera::set_orthographicSize)
        .Method("get_orthographic", &Camera::get_orthographic)
        .Method("set_transparencySortMode", &Camera::set_transparencySortMode)
        .Method("get_depth", &Camera::get_depth)
        .Method("get_aspect", &Camera::get_aspect)
        .Method("get_cullingMask", &Camera::get_cullingMask)
        .Method("set_cullingMask", &Camera::set_cullingMask)
        .Method("get_eventMask", &Camera::get_eventMask)
        .Method("get_pixelRect", &Camera::get_pixelRect)
        .Method("get_targetTexture", &Camera::get_targetTexture)
        .Method("set_targetTexture", &Camera::set_targetTexture)
        .Method("get_worldToCameraMatrix", &Camera::get_worldToCameraMatrix)
        .Method("get_projectionMatrix", &Camera::get_projectionMatrix)
        .Method("get_clearFlags", &Camera::get_clearFlags)
        .Method("set_clearFlags", &Camera::set_clearFlags)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
        .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
        .Method("ScreenPointToRay", &Camera::ScreenPointToRay)
        .Method("get_main", &Camera::get_main)
        .Method("get_allCameras", &Camera::get_allCameras)
        .Method("get_allCamerasCount", &Camera::get_allCamerasCount)
        .Method("GetAllCameras", &Camera::GetAllCameras)
        .Method("RenderWithShader", &Camera::RenderWithShader)
        .Method("CopyFrom", &Camera::CopyFrom)
        .Method("get_depthTextureMode", &Camera::get_depthTextureMode)
        .Method("set_depthTextureMode", &Camera::set_depthTextureMode)
        .Method("RaycastTry", &Camera::RaycastTry)
        .Method("RaycastTry2D", &Camera::RaycastTry2D)
        .Method("FireOnPreCull", &Camera::FireOnPreCull)
        .Method("FireOnPreRender", &Camera::FireOnPreRender)
        .Method("FireOnPostRender", &Camera::FireOnPostRender);
});
ManagedClassRegistration<Light, Behaviour> s_Light(kManagedEngineImageName, "VeltoEngine", "Light", [](ManagedClassBuilder<Light>& c) {
    // Only the colour is offered here; what else a light has in common with other components comes
    // from its base, Behaviour.
    c.Method("get_color", &Light::get_color).Method("set_color", &Light::set_color);
});
// Derives from Object and not from Behaviour, as its members are static and belong to no
// component.
ManagedClassRegistration<RenderSettings, Object> s_RenderSettings(kManagedEngineImageName, "VeltoEngine", "RenderSettings",
                                                                  [](ManagedClassBuilder<RenderSettings>& c) {
    c.Method("get_fogMode", &RenderSettings::get_fogMode)
        .Method("get_fogDensity", &RenderSettings::get_fogDensity)
        .Method("get_fogStartDistance", &RenderSettings::get_fogStartDistance)
        .Method("get_fogEndDistance", &RenderSettings::get_fogEndDistance);
});
ManagedClassRegistration<QualitySettings, Object> s_QualitySettings(kManagedEngineImageName, "VeltoEngine", "QualitySettings",
                                                                    [](ManagedClassBuilder<QualitySettings>& c) {
    c.Method("get_activeColorSpace", &QualitySettings::get_activeColorSpace);
});

using Rendering::SphericalHarmonicsL2;
// Registered as a value type, so scripts hold the 27 numbers directly and pass the record by copy;
// Equals therefore has to unbox its argument.
ManagedValueTypeRegistration<SphericalHarmonicsL2> s_SH(kManagedEngineImageName, "VeltoEngine.Rendering", "SphericalHarmonicsL2",
                                                        [](ManagedClassBuilder<SphericalHarmonicsL2>& c) {
// The # operator turns the member's name into the registered text, so the two can't differ: shr0
// expands to .Field("shr0", &SphericalHarmonicsL2::shr0).
#define VELTO_SH_FIELD(name) .Field(#name, &SphericalHarmonicsL2::name)
    // One statement that runs on to the last Method call; the #undef in its middle is a directive
    // and does not end it. The fields come in three runs of nine, shr, shg and shb, which makes
    // the 27 that the loops above go through.
    c VELTO_SH_FIELD(shr0) VELTO_SH_FIELD(shr1) VELTO_SH_FIELD(shr2) VELTO_SH_FIELD(shr3) VELTO_SH_FIELD(shr4)
        VELTO_SH_FIELD(shr5) VELTO_SH_FIELD(shr6) VELTO_SH_FIELD(shr7) VELTO_SH_FIELD(shr8) VELTO_SH_FIELD(shg0)
            VELTO_SH_FIELD(shg1) VELTO_SH_FIELD(shg2) VELTO_SH_FIELD(shg3) VELTO_SH_FIELD(shg4) VELTO_SH_FIELD(shg5)
                VELTO_SH_FIELD(shg6) VELTO_SH_FIELD(shg7) VELTO_SH_FIELD(shg8) VELTO_SH_FIELD(shb0) VELTO_SH_FIELD(shb1)
                    VELTO_SH_FIELD(shb2) VELTO_SH_FIELD(shb3) VELTO_SH_FIELD(shb4) VELTO_SH_FIELD(shb5)
                        VELTO_SH_FIELD(shb6) VELTO_SH_FIELD(shb7) VELTO_SH_FIELD(shb8)
#undef VELTO_SH_FIELD
        .Method("get_Item", &SphericalHarmonicsL2::get_Item)
        .Method("set_Item", &SphericalHarmonicsL2::set_Item)
        .Method("Clear", &SphericalHarmonicsL2::Clear)
        .Method("AddAmbientLight", &SphericalHarmonicsL2::AddAmbientLight)
        .Method("AddDirectionalLight", &SphericalHarmonicsL2::AddDirectionalLight)
        .Method("GetHashCode", &SphericalHarmonicsL2::GetHashCode)
        .Method("Equals", &SphericalHarmonicsL2::Equals)
        .Method("op_Equality", &SphericalHarmonicsL2::op_Equality)
        .Method("op_Inequality", &SphericalHarmonicsL2::op_Inequality)
        .Method("op_Multiply", &SphericalHarmonicsL2::op_Multiply)
        .Method("op_Division", &SphericalHarmonicsL2::op_Division)
        .Method("op_Addition", &SphericalHarmonicsL2::op_Addition);
});
ManagedValueTypeRegistration<Rendering::ReflectionProbeBlendInfo> s_BlendInfo(
    kManagedEngineImageName, "VeltoEngine.Rendering", "ReflectionProbeBlendInfo",
    [](ManagedClassBuilder<Rendering::ReflectionProbeBlendInfo>& c) {
        // A plain record with two fields and no methods, so registering the fields is all it
        // needs.
        c.Field("probe", &Rendering::ReflectionProbeBlendInfo::probe).Field("weight", &Rendering::ReflectionProbeBlendInfo::weight);
    });
} // namespace
}

VELTO_SCRIPT_API_UNIT(Camera)
