/*
 * Renders reflection probes with one shared hidden camera and filters the results on the GPU. The
 * update hooks lead to RenderProbe, which fills a cubemap or a flat texture, to BlendCubemaps,
 * which mixes two textures, and to ConvolveCubemap, which builds blurred mips by passing levels
 * back and forth between two cubemaps. The cube filters draw through DrawCubemapFace, one face of
 * one mip at a time. Camera and filter materials are created on first use, remembered by instance
 * ID and released by DestroyReflectionProbeCamera.
 */
#include "Runtime/Camera/Probes/ReflectionProbeRendering.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/RenderLoops/HiddenShaderMaterial.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
int32_t g_ProbeCamera = 0;  // instance ID of the camera's game object
int32_t g_FilterMaterials[3] = {0, 0, 0};
const char* const kFilterShaders[3] = {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"};
// These values index both g_FilterMaterials and kFilterShaders, so the three orders must stay in
// step.
enum { kBlend = 0, kCopy = 1, kBlur = 2 };
// This is 1 - 1/65536; ConvolveCubemap lowers it by a further 1/65536 for each face it draws.
const float kFirstFaceDepth = 0.99998474f;

// Corner directions of each face for the quad corners (0, 0), (1, 0), (1, 1), (0, 1).
const float kFaceDirections[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

Velto::Material* FilterMaterial(int which)
{
    Object* object = g_FilterMaterials[which] ? PPtr<Object>(g_FilterMaterials[which]).Get() : nullptr;
    if (Velto::Material* m = ObjectCast<Velto::Material>(object))
        return m;
    Velto::Material* material = CreateHiddenShaderMaterial(kFilterShaders[which]);
    // A failed creation stores 0, so the next call tries again.
    g_FilterMaterials[which] = material ? material->GetInstanceID() : 0;
    return material;
}

int ProbeFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->frameCount : 0;
}

// One full-screen quad into one face and mip of destination; the material's pass 0 is set.
void DrawCubemapFace(GfxDevice& device, Velto::Material& material, RenderTexture& destination, int mip, int face,
                     float depth)
{
    RenderTexture::SetActive(&destination, mip, face);
    const GfxCaps& caps = GetGfxCaps();
    if (caps.clearBeforeRenderingWorkaround || caps.clearBeforeRenderingTiledWorkaround)
    {
        const float red[4] = {1, 0, 0, 0};
        device.Clear(kGfxClearColor, red, 1.0f, 0);
    }
    // This replaces the device matrices, which is why callers hold a SavedDeviceMatrices while
    // drawing.
    LoadFullScreenOrthoMatrix(false, device, -1.0f, 100.0f);
    // Textures and floats must already be on the material, since the pass is applied here.
    const ShaderChannelBindings* channels = material.SetPass(0, GetGlobalShaderState());
    static const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    static const int faceCorner[4] = {0, 3, 2, 1};  // table order (0,0), (1,0), (1,1), (0,1)
    device.ImmediateBegin(kPrimitiveQuads, channels);
    for (int c = 0; c < 4; ++c)
    {
        // Each corner carries a cube direction, interpolated across the quad for the lookup. For
        // face 0, c = 1 is position (0, 1), which maps to table entry 3, direction (1, -1, 1).
        const float* d = kFaceDirections[face][faceCorner[c]];
        device.ImmediateTexCoordAll(d[0], d[1], d[2]);
        device.ImmediateVertex(corners[c][0], corners[c][1], depth);
    }
    device.ImmediateEnd();
}

void RenderProbe(const ReflectionProbeInfo& probe, RenderTexture& target, int faceMask)
{
    // Other probe types draw nothing, and faceMask matters only for cubemaps.
    if (probe.type == 0)
        RenderProbeToCubemap(probe, target, faceMask);
    else if (probe.type == 1)
        RenderProbeFace(probe, target);
}

// The probe camera takes the probe's clip planes, clearing and layers; the shadow distance is
// the probe's while it renders.
class ProbeCameraSetup
{
public:
    // Only the shadow distance is put back at the end of the scope, as it belongs to the global
    // quality settings. The camera values stay, because each probe render sets them again through
    // this class.
    ProbeCameraSetup(Camera& camera, const ReflectionProbeInfo& probe) : m_Quality(GetQualitySettingsPtr())
    {
        if (m_Quality)
        {
            m_Saved = m_Quality->GetShadowDistance();
            m_Quality->SetShadowDistance(probe.shadowDistance);
        }
        camera.SetNear(probe.nearClip);
        camera.SetFar(probe.farClip);
        camera.SetClearFlags(probe.clearFlags);
        const Color32 c = HaloFlareSafe(probe.backgroundColor);
        camera.SetBackgroundColor(ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f));
        camera.SetCullingMask(probe.cullingMask);
        camera.SetUseOcclusionCulling(probe.occlusionCulling);
    }
    ~ProbeCameraSetup()
    {
        if (m_Quality)
            m_Quality->SetShadowDistance(m_Saved);
    }

private:
    static Color32 HaloFlareSafe(ColorRGBA c)
    {
        // Only NaN differs from itself, so NaN channels become 0 before the conversion to bytes.
        for (int i = 0; i < 4; ++i)
            if (c[i] != c[i])
                c[i] = 0.0f;
        c.a = 1.0f;
        return c.ToColorRGBA32();
    }
    QualitySettings* m_Quality;
    float m_Saved = 0.0f;
};
} // namespace

void InstallReflectionProbeRendering()
{
    ReflectionProbeUpdateHooks hooks;
    hooks.render = &RenderProbe;
    hooks.convolve = &ConvolveCubemap;
    hooks.blend = &BlendCubemaps;
    hooks.frameCount = &ProbeFrameCount;
    SetReflectionProbeUpdateHooks(hooks);
}

Camera* GetReflectionProbeCamera()
{
    GameObject* go = g_ProbeCamera ? ObjectCast<GameObject>(PPtr<Object>(g_ProbeCamera).Get()) : nullptr;
    if (go == nullptr)
    {
        go = &CreateGameObjectWithComponents("Reflection Probes Camera", "Transform", "Camera", nullptr);
        go->SetHideFlags(61);
        if (Camera* camera = go->QueryComponent<Camera>())
        {
            // The component stays disabled because the probe code renders with it by direct calls.
            camera->SetEnabled(false);
            camera->SetHideFlags(61);
        }
        g_ProbeCamera = go->GetInstanceID();
    }
    return go->QueryComponent<Camera>();
}

void DestroyReflectionProbeCamera()
{
    // Clearing the IDs as well lets the camera and materials be built again on their next use.
    if (GameObject* go = g_ProbeCamera ? ObjectCast<GameObject>(PPtr<Object>(g_ProbeCamera).Get()) : nullptr)
        DestroyGameObjectHierarchy(*go);
    g_ProbeCamera = 0;
    for (int32_t& id : g_FilterMaterials)
    {
        if (id)
            DeleteObjectFromInstanceID(id);
        id = 0;
    }
}

void RenderProbeToCubemap(const ReflectionProbeInfo& probe, RenderTexture& texture, int faceMask)
{
    Camera* camera = GetReflectionProbeCamera();
    if (camera == nullptr)
        return;
    const bool wasEnabled = RenderTexture::IsEnabled();
    RenderTexture::SetTemporarilyEnabled(true);
    // 63 is bits 0 to 5, all six faces. With a smaller mask the remaining faces are not redrawn by
    // this call.
    texture.DiscardContents(faceMask == 63, true);
    Transform& transform = *camera->GetGameObject().FindTransform();
    transform.SetRotation(Quaternionf::identity());
    transform.SetPosition(probe.position);
    // RenderProbeFace leaves the shared camera orthographic with its own aspect, so both are set
    // again here.
    camera->SetOrthographic(false);
    camera->SetAspect(1.0f);
    ++g_ReflectionProbeRenderDepth;
    {
        // The inner scope restores the shadow distance before the depth counter and the render
        // texture switch go back.
        ProbeCameraSetup setup(*camera, probe);
        camera->RenderToCubemap(&texture, faceMask);
    }
    --g_ReflectionProbeRenderDepth;
    RenderTexture::SetTemporarilyEnabled(wasEnabled);
}

void RenderProbeFace(const ReflectionProbeInfo& probe, RenderTexture& texture)
{
    Camera* camera = GetReflectionProbeCamera();
    if (camera == nullptr)
        return;
    // The lower limit of 0.01 keeps the aspect division away from zero. A scale of 4 by 2 gives
    // orthographic size 2 and aspect 2.
    const Vector3f scale(std::max(probe.lossyScale.x, 0.01f), std::max(probe.lossyScale.y, 0.01f),
                         std::max(probe.lossyScale.z, 0.01f));
    const Vector3f forward = RotateVectorByQuat(probe.rotation, Vector3f(0, 0, 1));
    const Vector3f up = RotateVectorByQuat(probe.rotation, Vector3f(0, 1, 0));
    Transform& transform = *camera->GetGameObject().FindTransform();
    // The camera stands nearClip in front of the probe and looks back, so its near plane passes
    // through the probe position: with nearClip 0.3 it is 0.3 ahead and the plane 0.3 before the
    // lens.
    transform.SetPosition(probe.position + forward * probe.nearClip);
    Quaternionf look;
    if (LookRotationToQuaternion(-forward, -up, look))
        transform.SetRotation(look);
    ProbeCameraSetup setup(*camera, probe);
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(scale.y);
    camera->SetAspect(scale.x / scale.y);
    camera->SetTargetBuffers(&texture);
    camera->StandaloneRender(2, nullptr, "");
    // The shared camera must not keep pointing at this probe's texture.
    camera->SetTargetBuffers(nullptr);
}

bool BlendCubemaps(Texture* a, Texture* b, RenderTexture* destination, float weight)
{
    static const FastPropertyName kTexA("_TexA"), kTexB("_TexB"), kValue("_value"), kLevel("_Level");
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && destination != nullptr && destination->GetDimension() != kTexDimCUBE)
    {
        // A planar probe's flat texture, which the cube filters cannot read: the manager only
        // blends a finished render into its result (weight 1), so it is a copy.
        Velto::Material* copy = GetBlitCopyMaterial();
        // No mixing happens on this path: weight 0.5 or more copies a, less copies b.
        Texture* source = weight >= 0.5f ? a : b;
        if (copy == nullptr || source == nullptr)
            return false;
        SavedDeviceMatrices saved(*device);
        GraphicsBlit(source, destination, *copy, 0, true, -1);
        RenderTexture::SetActive(nullptr);
        return true;
    }
    Velto::Material* material = FilterMaterial(kBlend);
    if (material == nullptr || device == nullptr || destination == nullptr)
        return false;
    material->SetTexture(kTexA, a ? a->GetInstanceID() : 0);
    material->SetTexture(kTexB, b ? b->GetInstanceID() : 0);
    material->SetFloat(kValue, std::clamp(weight, 0.0f, 1.0f));
    SavedDeviceMatrices saved(*device);
    const int faces = destination->GetDimension() == kTexDimCUBE ? 6 : 1;
    const int levels = destination->HasMipMap() ? 64 : 1;
    // 64 is only an upper cap; the width test ends the loop. Width 128 with mips draws levels 0 to
    // 7, each reading the same level of the sources.
    for (int i = 0; i < levels && (destination->GetWidth() >> i) >= 1; ++i)
    {
        material->SetFloat(kLevel, float(i));
        for (int face = 0; face < faces; ++face)
            DrawCubemapFace(*device, *material, *destination, i, faces == 6 ? face : -1, kFirstFaceDepth);
    }
    RenderTexture::SetActive(nullptr);
    return true;
}

// Builds levels from a up to lastLevel for the faces in mask m. Returns -1 if a texture, the
// device or a material is missing, and 1 only when the 1x1 level has been copied back to s and m
// includes face 5 (bit 32); otherwise 0. Work split over several calls therefore has to take face
// 5 last.
int ConvolveCubemap(RenderTexture* s, RenderTexture* c, int flags, int m, int a, int lastLevel, bool final)
{
    static const FastPropertyName kMainTex("_MainTex"), kTexel("_Texel"), kLevel("_Level"), kScale("_Scale"),
        kRadius("_Radius");
    GfxDevice* device = GetGfxDevice();
    if (s == nullptr || c == nullptr || device == nullptr)
        return -1;
    Velto::Material* copy = FilterMaterial(kCopy);
    Velto::Material* blur = FilterMaterial(kBlur);
    if (copy == nullptr || blur == nullptr)
        return -1;
    const unsigned b = (unsigned)lastLevel;  // -1: no limit
    s->SetFilterMode(0);
    c->SetFilterMode(0);
    SavedDeviceMatrices saved(*device);
    // Only a frame begun here is ended here, so a caller's open frame stays open.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
    {
        device->BeginFrame();
        device->IsValidState();
    }
    const int S = s->GetWidth();
    float depth = kFirstFaceDepth;
    auto draw = [&](Velto::Material& material, RenderTexture& source, RenderTexture& destination, float level,
                    int destinationLevel) {
        material.SetTexture(kMainTex, source.GetInstanceID());
        material.SetFloat(kLevel, level);
        for (int face = 0; face < 6; ++face)
            if (m & (1 << face))
            {
                // depth is captured by reference and keeps falling across all draw calls of one
                // convolution, so no two quads share a value.
                DrawCubemapFace(*device, material, destination, destinationLevel, face, depth);
                depth -= 1.0f / 65536.0f;
            }
    };
    bool reachedLast = false;
    float texel = 0.0f;
    for (int i = 1, n = S / 2; n >= 1; ++i, n /= 2)
    {
        // Computed before the skips below, so that it doubles for skipped levels too. With S = 128
        // it is 1/64 at level 1 and 1/32 at level 2, even if a is 2.
        texel = i == 1 ? 1.0f / float(n) : texel * 2.0f;
        if ((unsigned)i > b)
            continue;
        if (i < a)
        {
            // Seeds c when the first level to build is even, since even levels read from c. With a
            // = 4, level 3 is copied from s to c, and level 4 is then blurred from c into s. Flag
            // bit 0 skips the copy, in which case c must already hold that level.
            if (i == a - 1 && c != s && (i & 1) && !(flags & 1))
                draw(*copy, *s, *c, float(a - 1), a - 1);
            continue;
        }
        blur->SetFloat(kTexel, texel);
        blur->SetFloat(kScale, 1.0f);
        blur->SetFloat(kRadius, 3.0f);
        // Odd levels go from s to c and even ones from c to s, so each pass reads the level
        // written just before it and, with two textures, never samples its own target.
        if (i & 1)
            draw(*blur, *s, *c, float(i - 1), i);
        else
            draw(*blur, *c, *s, float(i - 1), i);
        if (n == 1)
            reachedLast = true;
    }
    int result = 0;
    int lmax = 0;
    while ((S >> (lmax + 1)) >= 1)
        ++lmax;
    if (reachedLast && final)
    {
        // Fills the levels c lacks: those below a and the even ones, which were written to s. With
        // S = 128 and a = 1 that is 0, 2, 4 and 6.
        for (int L = 0; (S >> L) >= 1; ++L)
            if (L < a || (L & 1) == 0)
                draw(*copy, *s, *c, float(L), L);
        c->SetFilterMode(2);
        // c must be complete before this loop, because ProbeRemapSourceLevel decides which level
        // of c is read while s is overwritten. Level 0 of s is left as it is.
        for (int o = 1; (S >> o) >= 1; ++o)
            draw(*copy, *c, *s, ProbeRemapSourceLevel(S, o), o);
        result = (m & 32) ? 1 : 0;
    }
    else if (c != s)
    {
        // Brings the odd levels built in this call back from c, so that s holds every level from a
        // to the limit and a later call can carry on from it.
        for (int i = 1; (S >> i) >= 1; i += 2)
            if (i >= a && (unsigned)i <= b)
            {
                draw(*copy, *c, *s, float(i), i);
                if ((S >> i) == 1 && (m & 32))
                    result = 1;
            }
    }
    RenderTexture::SetActive(nullptr);
    if (result == 1)
        s->SetFilterMode(2);
    if (beganFrame)
        device->EndFrame();
    return result;
}
