// Script API: the camera component (projection settings, conversions between screen, viewport and
// world, the main camera and the list of cameras, ray picks for the mouse events, and the three
// render callbacks), the light's colour, the scene's fog and the active colour space. Every member
// forwards to one internal call, except the callback firers.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "Runtime/ScriptMath/Vector.h"

namespace VeltoEngine
{
struct Shader;

enum class CameraClearFlags : int32_t
{
    Skybox = 1,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};
enum class DepthTextureMode : int32_t
{
    None = 0,
    Depth = 1,
    DepthNormals = 2,
};
enum class TransparencySortMode : int32_t
{
    Default = 0,
    Perspective = 1,
    Orthographic = 2,
};
enum class FogMode : int32_t
{
    Linear = 1,
    Exponential = 2,
    ExponentialSquared = 3,
};
enum class ColorSpace : int32_t
{
    Gamma = 0,
    Linear = 1,
};

struct Camera : Behaviour
{
    struct CameraCallback : System::MulticastDelegate {};

    static inline Ref<CameraCallback> onPreCull;
    static inline Ref<CameraCallback> onPreRender;
    static inline Ref<CameraCallback> onPostRender;

    float get_fieldOfView();
    float get_nearClipPlane();
    float get_farClipPlane();
    bool get_hdr();
    float get_orthographicSize();
    void set_orthographicSize(float value);
    bool get_orthographic();
    void set_transparencySortMode(TransparencySortMode value);
    float get_depth();
    float get_aspect();
    int32_t get_cullingMask();
    void set_cullingMask(int32_t value);
    int32_t get_eventMask();
    Rect get_pixelRect();
    Ref<RenderTexture> get_targetTexture();
    void set_targetTexture(Ref<RenderTexture> value);
    Matrix4x4 get_worldToCameraMatrix();
    Matrix4x4 get_projectionMatrix();
    CameraClearFlags get_clearFlags();
    void set_clearFlags(CameraClearFlags value);
    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 WorldToViewportPoint(Vector3 position);
    Vector3 ScreenToWorldPoint(Vector3 position);
    Vector3 ScreenToViewportPoint(Vector3 position);
    Ray ScreenPointToRay(Vector3 position);
    static Ref<Camera> get_main();
    static Ref<System::Array<Ref<Camera>>> get_allCameras();
    static int32_t get_allCamerasCount();
    static int32_t GetAllCameras(Ref<System::Array<Ref<Camera>>> cameras);
    void RenderWithShader(Ref<Shader> shader, Ref<ManagedString> replacementTag);
    void CopyFrom(Ref<Camera> other);
    DepthTextureMode get_depthTextureMode();
    void set_depthTextureMode(DepthTextureMode value);
    Ref<GameObject> RaycastTry(Ray ray, float distance, int32_t layerMask);
    Ref<GameObject> RaycastTry2D(Ray ray, float distance, int32_t layerMask);

    // Called by the engine around each camera's cull and render.
    static void FireOnPreCull(Ref<Camera> camera);
    static void FireOnPreRender(Ref<Camera> camera);
    static void FireOnPostRender(Ref<Camera> camera);
};

struct Light : Behaviour
{
    Color get_color();
    void set_color(Color value);
};

struct RenderSettings : Object
{
    static FogMode get_fogMode();
    static float get_fogDensity();
    static float get_fogStartDistance();
    static float get_fogEndDistance();
};

struct QualitySettings : Object
{
    static ColorSpace get_activeColorSpace();
};

namespace Rendering
{
// Ambient and directional light as second-order spherical harmonics: 27 coefficients, the red
// channel's nine first, then green, then blue.
struct SphericalHarmonicsL2
{
    float shr0, shr1, shr2, shr3, shr4, shr5, shr6, shr7, shr8;
    float shg0, shg1, shg2, shg3, shg4, shg5, shg6, shg7, shg8;
    float shb0, shb1, shb2, shb3, shb4, shb5, shb6, shb7, shb8;

    float* Coefficients() { return &shr0; }
    const float* Coefficients() const { return &shr0; }
    float get_Item(int32_t rgb, int32_t coefficient);
    void set_Item(int32_t rgb, int32_t coefficient, float value);
    void Clear();
    void AddAmbientLight(Color color);
    void AddDirectionalLight(Vector3 direction, Color color, float intensity);
    int32_t GetHashCode() const;
    bool Equals(Ref<ManagedObject> other) const;
    static bool op_Equality(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b);
    static bool op_Inequality(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b) { return !op_Equality(a, b); }
    static SphericalHarmonicsL2 op_Multiply(SphericalHarmonicsL2 a, float b);
    static SphericalHarmonicsL2 op_Division(SphericalHarmonicsL2 a, float b);
    static SphericalHarmonicsL2 op_Addition(SphericalHarmonicsL2 a, SphericalHarmonicsL2 b);
};

// One reflection probe and the weight it is blended with.
struct ReflectionProbeBlendInfo
{
    Ref<Object> probe;
    float weight;
};
}
}
