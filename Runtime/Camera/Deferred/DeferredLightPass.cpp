/*
 * Draws the deferred lights: each visible light's volume or screen quad is rasterised against the
 * camera's depth and stencil and blended into one target. RenderDeferredLights fills a light
 * buffer it creates, while RenderDeferredShadingLights draws straight into the caller's lighting
 * target; both hand a LightPassState to DrawAllLights. From there each light goes through
 * RenderLightBuffer, which sets its values, gets its shadow map, marks its volume if planned and
 * draws its stages. PlanDeferredLight decides the shape, stencil, depth and cull state from plain
 * values alone. Shadow drawing switches target and matrices in the middle of a light, so the state
 * keeps what is needed to put them back.
 */
#include "Runtime/Camera/Deferred/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/HiddenShaderMaterial.h"

#include <algorithm>

#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/Culling/CullLights.h"
#include "Runtime/Camera/RenderLoops/MeshDrawing.h"
#include "Runtime/Camera/Settings/GraphicsSettings.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Instance IDs rather than pointers, 0 until the first lookup. GetLightVolumeMesh resolves the ID
// each time, so a mesh that has been unloaded is looked up again instead of leaving a dangling
// pointer.
int32_t s_VolumeMeshes[3] = {0, 0, 0};
const char* const kVolumeMeshNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};
// Indices into both arrays above; the order must match kVolumeMeshNames, and the bound of 2 in
// GetLightVolumeMesh and the preload loops of 3 must follow if a mesh is added.
enum { kMeshIcosahedron = 0, kMeshIcosphere = 1, kMeshPyramid = 2 };

struct LightPassNames
{
    FastPropertyName lightPos{"_LightPos"}, lightDir{"_LightDir"}, lightColor{"_LightColor"},
        lightAsQuad{"_LightAsQuad"}, cameraDepth{"_CameraDepthTexture"}, cameraNormals{"_CameraNormalsTexture"};
};
// The names are built on the first call, not during static initialisation of the program.
const LightPassNames& Names()
{
    static const LightPassNames s_Names;
    return s_Names;
}

// Writes a built-in shader value by name. A name that is not a built-in vector is dropped
// silently, so a typing error shows up as a stale value and not as a failure.
void SetVector(GfxDevice& device, const char* name, const Vector4f& v)
{
    InitBuiltinShaderParamNames();
    int index = -1;
    if (FindBuiltinVectorParam(name, &index) && index >= 0)
        device.GetBuiltinParamValues().SetVectorParam(index, v);
}
void SetMatrix(GfxDevice& device, const char* name, const Matrix4x4f& m)
{
    InitBuiltinShaderParamNames();
    int index = -1;
    if (FindBuiltinMatrixParam(name, &index) && index >= 0)
        device.GetBuiltinParamValues().SetMatrixParam(index, m);
}

// Goes to the global property sheet, unlike SetVector, which writes the device's built-in values.
// Without a sheet the value is dropped.
void SetGlobalVector(FastPropertyName name, const Vector4f& v)
{
    if (Prismor::PropertySheet* sheet = GetGlobalShaderState().globalProperties)
        sheet->SetVector(name, v.GetPtr());
}
void SetGlobalFloat(FastPropertyName name, float f)
{
    if (Prismor::PropertySheet* sheet = GetGlobalShaderState().globalProperties)
        sheet->SetFloat(name, f);
}

// Index handed to SetPass along with the pass number; 0 when the material has no shader or the
// shader has no data.
int ActiveSubShader(const Velto::Material& material)
{
    const Shader* shader = material.GetShader();
    const Prismor::ShaderData* data = shader ? shader->GetShaderData() : nullptr;
    return data ? data->activeSubShaderIndex : 0;
}

// What all lights of one camera share. Both entry points fill it by position in a braced list, so
// fields up to savedProjection must keep their order; the two after it have defaults and are set
// by name.
struct LightPassState
{
    RenderLoop* loop;
    Velto::Material* material;
    RenderTexture* cameraTarget;
    // Null until the first light of the lighting path is drawn; stays null on the shading path.
    RenderTexture* lightBuffer;
    const LightLayerStencilMap* layers;
    // Null until DrawAllLights creates it. It takes the previous light's stencil test off before
    // shadows are drawn.
    const DeviceStencilState* disabledStencil;
    Vector4f fade;
    const ShadowReceiverBounds* receivers;
    bool forwardReceivers;
    // 0 turns shadows off, 1 reduces any shadow type to type 1, and higher values keep the light's
    // own type.
    int qualityShadows;
    // The camera's matrices, put back by PrepareDeferredShadows after shadow drawing has replaced
    // them.
    Matrix4x4f savedView, savedProjection;
    // Deferred shading: the lights draw into its lighting target (the camera target in HDR).
    bool shading = false;
    // Null makes BindLightTarget fall back to the camera target.
    RenderTexture* lightingTarget = nullptr;
};

void BindLightTarget(LightPassState& state);

// The light's cookie, or the render settings' spot cookie for a spot light without one; other
// lights leave the material's texture alone.
void SetLightCookie(const Light& light, Velto::Material& material)
{
    // An ID of 0 stands for no cookie. The material is shared by all lights, so whatever is set
    // here stays until a later light replaces it.
    static const FastPropertyName kLightTexture("_LightTexture0");
    int32_t cookie = light.m_Cookie.GetInstanceID();
    if (cookie == 0 && light.GetType() == Light::kSpot)
        if (const RenderSettings* settings = GetRenderSettings())
            if (Texture2D* spot = settings->GetSpotCookie())
                cookie = spot->GetInstanceID();
    if (cookie != 0)
        material.SetTexture(kLightTexture, cookie);
}

// The light's shadow map for this camera, from the cache or drawn now; null without shadows.
// Sets the receiver values; owned tells whether the caller hands the map back after the light.
RenderTexture* PrepareDeferredShadows(LightPassState& state, const ActiveLight& active, bool& owned)
{
    owned = false;
    RenderLoop& loop = *state.loop;
    const Light& light = *active.light;
    GfxDevice& device = *GetGfxDevice();
    const ShadowCullData* cullData = loop.cullingResults ? loop.cullingResults->shadowCullData : nullptr;
    // Leaves before any device state is touched, so this path needs no restoring. Empty receiver
    // bounds mean the base pass drew nothing that could show a shadow.
    if (active.shadowedLight == nullptr || cullData == nullptr || state.receivers->IsEmpty() || state.qualityShadows == 0)
        return nullptr;
    int shadowType = light.m_Shadows.m_Type;
    // A light without shadows keeps type 0; for example type 2 becomes 1 at this quality, while 0
    // stays 0.
    if (state.qualityShadows == 1 && shadowType != 0)
        shadowType = 1;
    SetShadowKeywords(light.GetType(), shadowType, false, AreSoftShadowsEnabled());
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    // The previous light's last stage leaves its stencil test set, and it would reject shadow map
    // pixels.
    device.SetStencilState(state.disabledStencil, 0);

    ShadowCascadeParams params;
    params.cullData = *cullData;
    Matrix4x4f worldToShadow[4];
    RenderTexture* map = nullptr;
    bool fresh = false;
    // A cached map brings its matrices, splits and cascade count along, because the receiver
    // values below are computed from them in the same way as for a new map.
    if (const CachedShadowMap* cached = loop.shadowMapCache ? loop.shadowMapCache->Find(&light) : nullptr)
    {
        map = cached->shadowMap;
        std::copy(cached->shadowMatrices, cached->shadowMatrices + 4, worldToShadow);
        std::copy(cached->splitDistances, cached->splitDistances + 5, params.splitDistances);
        std::copy(cached->splitSpheres, cached->splitSpheres + 4, params.splitSpheres);
        params.cascadeCount = cached->cascadeCount;
    }
    else
    {
        device.ClearCurrentTargetsRenderedFlags();
        map = RenderShadowMap(params, active, state.receivers->min, state.receivers->max, worldToShadow);
        fresh = map != nullptr;
    }
    if (map != nullptr)
    {
        if (light.GetType() == Light::kDirectional)
        {
            SetCascadedShadowParams(worldToShadow, params);
            // A map from the cache is not collected again: what this function stores for a
            // directional light is the map as it stands after this step.
            if (fresh)
                if (RenderTexture* screen = CollectScreenSpaceShadows(*loop.camera, light, map, shadowType))
                {
                    // The collected term replaces the map, which nothing reads afterwards.
                    GetRenderBufferManager().ReleaseTempBuffer(map);
                    map = screen;
                }
        }
        float shadowDistance = 0.0f, fadeEnd = 0.0f;
        CalculateShadowFadeCenterAndType(*loop.camera, shadowDistance, fadeEnd);
        SetupShadowReceiverParams(*loop.camera, light, *map, worldToShadow[0], shadowDistance, fadeEnd);
        static const FastPropertyName kShadowMap("_ShadowMapTexture");
        state.material->SetTexture(kShadowMap, map->GetInstanceID());
        // From here the map either passes to the cache or stays with the caller. A cached map
        // skips this and leaves owned false, so nobody here releases it.
        if (fresh)
        {
            // Sharing pays only if forward objects will receive the shadow. A directional record
            // may hold the collected screen-space term, so it is shared only where forward drawing
            // uses screen-space shadows.
            const bool share = loop.shadowMapCache != nullptr && state.forwardReceivers &&
                               (light.GetType() != Light::kDirectional || GetGfxCaps().useForwardScreenSpaceShadows);
            CachedShadowMap record;
            record.shadowMap = map;
            std::copy(worldToShadow, worldToShadow + 4, record.shadowMatrices);
            std::copy(params.splitDistances, params.splitDistances + 5, record.splitDistances);
            std::copy(params.splitSpheres, params.splitSpheres + 4, record.splitSpheres);
            record.cascadeCount = params.cascadeCount;
            // Insert runs only when sharing is wanted. If it accepts the record, the cache keeps
            // the map and owned is false; if it refuses, or sharing is off, owned is true and
            // RenderLightBuffer releases the map after the last stage.
            owned = !(share && loop.shadowMapCache->Insert(record, &light));
            // Drawing the shadow map bound other surfaces, so the light target must be bound again
            // before the volume is drawn. A cached map caused no such switch.
            BindLightTarget(state);
        }
    }
    else
        DisableShadowKeywords();
    // Runs with or without a map, since the view matrix was replaced above in both cases. The clip
    // planes are updated after the matrices because they are derived from them.
    device.SetProjectionMatrix(state.savedProjection);
    device.SetViewMatrix(state.savedView.GetPtr());
    UpdateCameraWorldClipPlanes(device);
    device.SetOddNegativeScale(false);
    return map;
}

// Depth comes from the camera target, or the back buffer, even when colour goes to the light
// buffer: the lights test the depth and the stencil values that the base pass left there. The
// colour target falls back to the camera target and then to the back buffer.
void BindLightTarget(LightPassState& state)
{
    GfxDevice& device = *GetGfxDevice();
    RenderSurfaceBase* depth =
        state.cameraTarget ? state.cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderTexture* target = state.shading ? (state.lightingTarget ? state.lightingTarget : state.cameraTarget)
                                          : (state.lightBuffer ? state.lightBuffer : state.cameraTarget);
    RenderSurfaceBase* colors[1] = {target ? target->GetColorSurface() : device.GetBackBufferColorSurface()};
    RenderTexture::SetActiveSurfaces(1, colors, depth, target, 0, -1, 0);
}

void CreateLightBuffer(LightPassState& state)
{
    const RenderLoop& loop = *state.loop;
    GfxDevice& device = *GetGfxDevice();
    const bool hdr = loop.camera->GetUsingHDR();
    // Rounds to the nearest pixel and keeps at least one: 799.6 gives 800, and 0.2 gives 1 instead
    // of an empty buffer.
    const int width = std::max(1, int(loop.pixelRect.width + 0.5f));
    const int height = std::max(1, int(loop.pixelRect.height + 0.5f));
    RenderTexture* buffer = GetRenderBufferManager().GetTempBuffer(
        width, height, 0, hdr ? device.GetDefaultHDRRTFormat() : 0, 0, RenderBufferManager::kReadWriteLinear, 1);
    // Leaves lightBuffer null. EnsureLightBuffer then reports failure, the light is skipped and
    // the next light tries again.
    if (buffer == nullptr)
        return;
    buffer->SetName("Light Buffer");
    buffer->Create();
    buffer->SetFilterMode(0);
    state.lightBuffer = buffer;
    // Cleared at once; not marked as discarded (this device would drop the lights gathered so far
    // when a shadow map is drawn in between).
    BindLightTarget(state);
    // The neutral value of the blending: 0 where lights are added in HDR, 1 where they are
    // multiplied in. A pixel no light reaches keeps it.
    const float color[4] = {hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f};
    GraphicsHelper::Clear(kGfxClearColor, color, 0, nullptr, 1.0f);
}

// The light's volume: a sphere or pyramid mesh, or a screen quad. Without the mesh the quad over
// the light's screen rectangle lights the same pixels, only less tightly.
void DrawLightShape(LightPassState& state, const ActiveLight& active, const Matrix4x4f& lightMatrix, bool asQuad,
                    const ShaderChannelBindings& channels)
{
    const Light& light = *active.light;
    Camera& camera = *state.loop->camera;
    Mesh* mesh = nullptr;
    Matrix4x4f matrix;
    if (!asQuad && active.type == Light::kPoint)
    {
        // The 0.25 threshold is repeated in PlanLight, which asks whether this same mesh exists.
        // Change both together, or the plan may describe a volume while the quad below is drawn.
        mesh = GetLightVolumeMesh(active.screenRect.height > 0.25f ? kMeshIcosphere : kMeshIcosahedron);
        matrix.SetTranslate(light.GetWorldPosition());
        Matrix4x4f scale;
        scale.SetScale(Vector3f(light.m_Range, light.m_Range, light.m_Range));
        // Scale first, then translation, so the sphere grows around the light and not around the
        // world origin.
        matrix = matrix * scale;
    }
    else if (!asQuad && active.type == Light::kSpot)
    {
        mesh = GetLightVolumeMesh(kMeshPyramid);
        // The pyramid's half width at full range: range 10 with a cotangent of 2 gives 5. The
        // lower limit on the cotangent avoids a division by zero.
        const float r = light.m_Range / std::max(light.GetSpotCotangent(), 1e-6f);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(r, r, light.m_Range));
        matrix = lightMatrix * scale;
    }
    if (mesh != nullptr)
    {
        DrawMeshNow(channels, *mesh, matrix, -1);
        return;
    }
    // Directional lights, and lights whose screen rectangle has no width, cover the whole
    // viewport. Both branches yield a temporary, which the reference keeps alive to the end of the
    // function.
    const Rectf& rect = active.type == Light::kDirectional || active.screenRect.width <= 0.0f
                            ? Rectf(0, 0, 1, 1)
                            : active.screenRect;
    // The factor places the quad's depth just beyond the near plane.
    DrawLightQuad(*state.loop, channels, rect.x, rect.x + rect.width, rect.y, rect.y + rect.height,
                  camera.GetProjectionNear() * 1.001f);
}

// The light buffer of the lighting path, made on the first light; false when none can be had.
bool EnsureLightBuffer(LightPassState& state)
{
    if (!state.shading && state.lightBuffer == nullptr)
        CreateLightBuffer(state);
    return state.shading || state.lightBuffer != nullptr;
}

// How the light is drawn: its volume (or a quad), whether its pixels are marked first and its
// stages, from the volume meshes at hand and the light's layers.
DeferredLightDrawPlan PlanLight(const LightPassState& state, const ActiveLight& active, int bakeType)
{
    const Light& light = *active.light;
    const bool hasMesh =
        active.type == Light::kPoint
            ? GetLightVolumeMesh(active.screenRect.height > 0.25f ? kMeshIcosphere : kMeshIcosahedron) != nullptr
            : GetLightVolumeMesh(kMeshPyramid) != nullptr;
    const bool local = active.type == Light::kSpot || active.type == Light::kPoint;
    // Only point and spot lights test layer bits; for the other types 0 is passed, so the plan
    // compares no layers.
    return PlanDeferredLight(active.type, bakeType, active.crossesNearPlane, active.crossesFarPlane, hasMesh,
                             local ? state.layers->GetLightStencilBits(light.m_CullingMask.m_Bits) : 0);
}

// The light's values the pass reads: position, direction, colour, whether it is drawn as a quad,
// its cookie and the attenuation texture.
void SetLightValues(LightPassState& state, const Light& light, const Matrix4x4f& lightMatrix, bool asQuad)
{
    const Vector3f p = light.GetWorldPosition();
    const Vector3f d = lightMatrix.GetAxisZ();
    const LightPassNames& names = Names();
    SetGlobalFloat(names.lightAsQuad, asQuad ? 1.0f : 0.0f);
    // Keeps the inverse square finite for a range of 0. A range of 10 puts 0.01 in the w
    // component.
    const float range = std::max(light.m_Range, 1e-6f);
    SetGlobalVector(names.lightPos, Vector4f(p.x, p.y, p.z, 1.0f / (range * range)));
    SetGlobalVector(names.lightDir, Vector4f(d.x, d.y, d.z, 0.0f));
    const ColorRGBA& c = light.GetFinalColor();
    SetGlobalVector(names.lightColor, Vector4f(c.r, c.g, c.b, c.a));
    SetLightCookie(light, *state.material);
    static const FastPropertyName kAttenuation("_LightTextureB0");
    if (Texture2D* attenuation = GetAttenuationTexture())
        state.material->SetTexture(kAttenuation, attenuation->GetInstanceID());
}

// Marks the pixels whose scene depth lies inside the volume (stencil bit 4).
void MarkLightVolume(LightPassState& state, const ActiveLight& active, const Matrix4x4f& lightMatrix,
                     const DeferredLightDrawPlan& plan, const GlobalShaderState& global)
{
    GfxDevice& device = *GetGfxDevice();
    // Pass 0 serves here for its vertex work and channel bindings; its colour is masked off below.
    // If it cannot be set nothing is marked, and the stages, which test the mark, then light no
    // pixel.
    const ShaderChannelBindings* channels = state.material->SetPass(0, global, ActiveSubShader(*state.material));
    if (channels == nullptr)
        return;
    BlendStateDesc blend;
    // Only the stencil may change here. DrawLightStage sets no blend state of its own and leaves
    // that to SetPass.
    blend.colorWriteMask = 0;
    device.SetBlendState(device.CreateBlendState(blend), 0.0f);
    RasterStateDesc raster;
    // Both faces must be drawn, as the mark depends on how many of them lie behind the surface. A
    // surface inside the volume hides just the back face and is inverted once, which sets the bit;
    // one in front of the volume hides both and is inverted twice, which clears it; one behind it
    // hides none.
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    DepthStateDesc depth;
    depth.depthWrite = false;
    depth.depthFunc = kFuncLEqual;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetStencilState(device.CreateStencilState(plan.markStencil), plan.markRef);
    DrawLightShape(state, active, lightMatrix, false, *channels);
}

// A stage's lightmap fade and shadow values: the first stage, and each of a realtime light, takes
// the fade's last two values in the shadow data; a baked light's second stage in the lightmap fade.
void SetStageFade(const LightPassState& state, bool shadowFade, float shadowStrength)
{
    GfxDevice& device = *GetGfxDevice();
    const Vector4f& f = state.fade;
    if (shadowFade)
    {
        SetVector(device, "velto_LightmapFade", Vector4f(f.x, f.y, 0, 0));
        // The first component is the light left in full shadow: strength 0.8 gives 0.2, and
        // without a shadow map strength 0 gives 1, so nothing is darkened.
        SetVector(device, "_LightShadowData", Vector4f(1.0f - shadowStrength, f.y, f.z, f.w));
    }
    else
    {
        SetVector(device, "velto_LightmapFade", f);
        SetVector(device, "_LightShadowData", Vector4f(1.0f - shadowStrength, f.y, 0, 0));
    }
}

// The cookie is sampled at the sharpest level: screen-space derivatives of the light projection
// are meaningless at volume edges.
void SampleCookieAtSharpestLevel(Velto::Material& material)
{
    if (Prismor::PropertySheet* sheet = material.GetPropertySheet())
    {
        static const FastPropertyName kLightTexture("_LightTexture0");
        const Prismor::PropertySheet::TexEnvMap& envs = sheet->GetTexEnvs();
        const auto found = envs.find(kLightTexture);
        // The light may have no cookie entry in the material, in which case there is nothing to
        // bias.
        if (found != envs.end() && found->second.texEnv != nullptr)
            found->second.texEnv->SetMipBias(-8.0f);
    }
}

// The light pass of the path and range: on the shading path added in HDR and multiplied into the
// lighting target otherwise.
int ChooseLightPass(LightPassState& state)
{
    const Camera& camera = *state.loop->camera;
    // On the lighting path the blending is chosen by pass index; on the shading path pass 0 is
    // used in both cases and the two material values below select it.
    if (!state.shading)
        return camera.GetUsingHDR() ? 1 : 0;
    static const FastPropertyName kSrcBlend("_SrcBlend"), kDstBlend("_DstBlend");
    state.material->SetFloat(kSrcBlend, camera.GetUsingHDR() ? 1.0f : 2.0f);
    state.material->SetFloat(kDstBlend, camera.GetUsingHDR() ? 1.0f : 0.0f);
    return 0;
}

void DrawLightStage(LightPassState& state, const ActiveLight& active, const Matrix4x4f& lightMatrix,
                    const DeferredLightDrawPlan& plan, int stage, bool shadowFade, float shadowStrength,
                    const GlobalShaderState& global)
{
    GfxDevice& device = *GetGfxDevice();
    SetStageFade(state, shadowFade, shadowStrength);
    SampleCookieAtSharpestLevel(*state.material);
    // Must come before SetPass, because on the shading path it changes material values that the
    // pass picks up.
    const int pass = ChooseLightPass(state);
    const ShaderChannelBindings* channels = state.material->SetPass(pass, global, ActiveSubShader(*state.material));
    if (channels == nullptr)
        return;
    // The plan's states are set after SetPass, so that they stand over whatever the pass sets
    // itself.
    device.SetStencilState(device.CreateStencilState(plan.stageStencil), plan.stageRef[stage]);
    device.SetDepthState(device.CreateDepthState(plan.depth));
    device.SetRasterState(device.CreateRasterState(plan.raster));
    DrawLightShape(state, active, lightMatrix, plan.asQuad, *channels);
}

// One light into the light buffer (or the lighting target): its values and shadows, the marking
// of its volume, then each of its stages.
void RenderLightBuffer(LightPassState& state, const ActiveLight& active)
{
    Light& light = *active.light;
    // Area lights are treated as baked whatever their own setting, which gives them two stages.
    const int bakeType = light.m_Type == Light::kArea ? kLightBakeBaked : active.bakeType;
    Matrix4x4f lightMatrix;
    // Light-to-world: its z axis is the light's direction, and it places the spot pyramid.
    InvertMatrix4x4Full(light.GetWorldToLightMatrix(), lightMatrix);
    // Comes first because creating the buffer binds and clears it, which must not happen between
    // this light's set-up and its draws.
    if (!EnsureLightBuffer(state))
        return;
    SetLightKeyword(light);
    if (light.GetLightTextureMode() != 3)
    {
        Matrix4x4f m;
        light.ComputeLightMatrix(light.GetWorldToLightMatrix(), m);
        SetMatrix(*GetGfxDevice(), "_LightMatrix0", m);
    }
    const DeferredLightDrawPlan plan = PlanLight(state, active, bakeType);
    SetLightValues(state, light, lightMatrix, plan.asQuad);
    bool ownsShadowMap = false;
    // Shadows are prepared before the marking, since a new shadow map switches the target and the
    // matrices in which the volume is drawn.
    RenderTexture* shadowMap = PrepareDeferredShadows(state, active, ownsShadowMap);
    const float shadowStrength = shadowMap != nullptr ? light.m_Shadows.m_Strength : 0.0f;
    const GlobalShaderState& global = GetGlobalShaderState();
    // On this path EnsureLightBuffer binds nothing, so this is what binds the lighting target when
    // no shadow map was drawn. On the lighting path CreateLightBuffer has bound it already.
    if (state.shading)
        BindLightTarget(state);
    if (plan.marked)
        MarkLightVolume(state, active, lightMatrix, plan, global);
    // Only the second stage of a baked light gets false for shadowFade: realtime and mixed lights
    // have a single stage, and stage 0 passes true.
    for (int stage = 0; stage < plan.stages; ++stage)
        DrawLightStage(state, active, lightMatrix, plan, stage, stage == 0 || bakeType == kLightBakeRealtime,
                       shadowStrength, global);
    if (shadowMap != nullptr && ownsShadowMap)
        GetRenderBufferManager().ReleaseTempBuffer(shadowMap);
}
} // namespace

// Works from its arguments alone and touches no device, so the same input gives the same plan.
// layerBits are the stencil bits of the layers the light leaves out, 0 for none.
DeferredLightDrawPlan PlanDeferredLight(int lightType, int bakeType, bool crossesNear, bool crossesFar,
                                        bool hasVolumeMesh, int layerBits)
{
    DeferredLightDrawPlan plan;
    const bool local = lightType == Light::kSpot || lightType == Light::kPoint;
    // Keeps the index into kStageRefs within its three rows.
    bakeType = std::clamp(bakeType, 0, 2);
    // With both planes cut, neither the front nor the back faces cover the light's pixels
    // completely, so a quad is drawn in place of the volume.
    plan.asQuad = (crossesNear && crossesFar) || lightType == Light::kDirectional || (local && !hasVolumeMesh);
    // Counting faces needs the whole volume between the near and far planes; a clipped face would
    // leave the mark wrong.
    plan.marked = local && bakeType == kLightBakeRealtime && !crossesNear && !crossesFar && !plan.asQuad;
    plan.stages = bakeType == kLightBakeBaked ? 2 : 1;

    plan.markStencil.enabled = true;
    plan.markStencil.readMask = 255;
    // 16 is bit 4, which the base pass stencil leaves alone. The object bits in the same byte must
    // survive for the later lights.
    plan.markStencil.writeMask = 16;
    // With layer bits the test skips pixels equal to the reference, for example 200 for layer bit
    // 8. Other values carrying that bit, such as 136, are turned away by the read mask of the
    // stage.
    plan.markStencil.front.comp = plan.markStencil.back.comp = layerBits != 0 ? kFuncNotEqual : kFuncAlways;
    plan.markStencil.front.zFail = plan.markStencil.back.zFail = kStencilOpInvert;
    plan.markRef = layerBits | 192;

    static const int kStageRefs[3][2] = {{0, 0}, {64, 0}, {64, 0}};
    StencilStateDesc& stencil = plan.stageStencil;
    stencil.enabled = true;
    // The layer bits are in the mask but not in the reference, so a pixel with one of them set
    // fails. With layer bit 8 the mask is 136: an object stamped 136 compares 136 with 128 and
    // fails, one stamped 128 passes. Bit 64 is compared for mixed lights only; for the others the
    // mask removes it from the reference.
    stencil.readMask = uint8_t((bakeType == kLightBakeMixed ? 192 : 128) | layerBits);
    stencil.writeMask = 255;
    stencil.front.comp = stencil.back.comp = kFuncEqual;
    // 128 is on every object the base pass stamps, so pixels it did not draw, such as background,
    // stay unlit.
    for (int i = 0; i < 2; ++i)
        plan.stageRef[i] = kStageRefs[bakeType][i] + 128;
    if (plan.marked)
    {
        // The lighting draw clears the volume mark it tests.
        stencil.writeMask = 16;
        // The pixel must now also carry the mark: 128 for the object plus 16 makes 144.
        stencil.readMask |= 16;
        for (int& ref : plan.stageRef)
            ref |= 16;
        // Zero in all outcomes, limited to bit 4 by the write mask, so the pixels this draw covers
        // are unmarked whether or not they were lit and the next light starts from a clear bit.
        stencil.front.pass = stencil.back.pass = stencil.front.fail = stencil.back.fail = kStencilOpZero;
        stencil.front.zFail = stencil.back.zFail = kStencilOpZero;
    }
    plan.depth.depthWrite = false;
    plan.depth.depthFunc = kFuncLEqual;
    plan.raster.cullMode = kCullBack;
    // A volume cut by the near plane is never marked, so this case replaces the cull and depth
    // state of an unmarked draw.
    if (local && !plan.asQuad && crossesNear && !crossesFar)
    {
        // The volume's front faces are behind the camera: its back faces beyond the surface light it.
        plan.raster.cullMode = kCullFront;
        plan.depth.depthFunc = kFuncGreater;
    }
    return plan;
}

Mesh* GetLightVolumeMesh(int which)
{
    // Callers must cope with null, which is also the result when the built-in mesh cannot be
    // found; the light then falls back to the quad.
    if (which < 0 || which > 2)
        return nullptr;
    Object* object = PPtrToObject(s_VolumeMeshes[which]);
    if (object == nullptr)
    {
        s_VolumeMeshes[which] = GetBuiltinResources().GetResourceInstanceID(43, kVolumeMeshNames[which]);
        object = PPtrToObject(s_VolumeMeshes[which]);
    }
    return ObjectCast<Mesh>(object);
}

// Draws a quad given in viewport coordinates from 0 to 1. The normal of each corner carries its
// camera-space position at the given depth, from which a pixel's view ray can be interpolated.
void DrawLightQuad(RenderLoop& loop, const ShaderChannelBindings& channels, float x0, float x1, float y0, float y1,
                   float depth)
{
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *loop.camera;
    // Holds the camera's matrices while the orthographic ones are loaded, so it has to live until
    // the quad is finished.
    SavedViewProjectionMatrices saved(device);
    LoadFullScreenOrthoMatrix(false, device, 0.0f, camera.GetProjectionFar());
    device.ImmediateBegin(kPrimitiveQuads, &channels);
    // Corners run around the rectangle: (x0,y0), (x0,y1), (x1,y1), (x1,y0). Any other order would
    // twist the quad.
    const float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y1, y0};
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f cxy = camera.ViewportToCameraXY(xs[i], ys[i], depth);
        device.ImmediateNormal(cxy.x, cxy.y, depth);
        device.ImmediateVertex(xs[i], ys[i], 0.0f);
    }
    device.ImmediateEnd();
}

namespace
{
// Every other visible light, then the main light last; the stencil test off afterwards.
void DrawAllLights(LightPassState& state)
{
    GfxDevice& device = *GetGfxDevice();
    device.SetOddNegativeScale(false);
    StencilStateDesc disabledDesc;
    const DeviceStencilState* disabled = device.CreateStencilState(disabledDesc);
    SavedDeviceMatrices savedMatrices(device);
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());

    state.disabledStencil = disabled;
    // Taken before the first light, while the device still holds the camera's matrices;
    // PrepareDeferredShadows puts these back after each light that gets that far.
    state.savedView = device.GetViewMatrix();
    state.savedProjection = device.GetProjectionMatrix();
    RenderLoop& loop = *state.loop;
    const ActiveLights* lights = loop.cullingResults ? &loop.cullingResults->lights : nullptr;
    loop.camera->ExecuteCommandBuffers(kCameraEventBeforeLighting);
    if (lights != nullptr)
    {
        // The main light, when there is one, sits at index 0. With four lights the order is 1, 2,
        // 3, 0. Unlike the others it is drawn without the onScreen test.
        const size_t first = lights->hasMainLight ? 1 : 0;
        for (size_t i = first; i < lights->lights.size(); ++i)
            if (lights->lights[i].onScreen && lights->lights[i].light != nullptr)
                RenderLightBuffer(state, lights->lights[i]);
        if (lights->hasMainLight && !lights->lights.empty() && lights->lights[0].light != nullptr)
            RenderLightBuffer(state, lights->lights[0]);
    }
    // The last light may have left its shadow keywords and stencil test on, and later draws must
    // not inherit them.
    DisableShadowKeywords();
    device.SetStencilState(disabled, 0);
}
} // namespace

// Returns null without settings, a light shader or its material, and then neither runs the
// camera's lighting events nor publishes the target slot. Otherwise the buffer is a temporary one
// that is not released here, so that falls to the caller, as does binding the next target. normals
// must not be null.
RenderTexture* RenderDeferredLights(RenderLoop& loop, RenderTexture* cameraTarget, int32_t depthTextureHandle,
                                    RenderTexture* normals, const Vector4f& fade, const LightLayerStencilMap& layers,
                                    ShadowReceiverBounds& receivers, bool forwardReceivers)
{
    // Gives flat receivers some thickness: a ground plane with y from 0 to 0 becomes -0.01 to
    // 0.01. The caller's bounds are changed too.
    if (!receivers.IsEmpty())
        receivers.Grow(receivers.min - Vector3f(0.01f, 0.01f, 0.01f), receivers.max + Vector3f(0.01f, 0.01f, 0.01f));
    static Velto::Material* s_Material = nullptr;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    // Built-in mode without a shader of its own takes the engine's light pass shader.
    PPtr<Shader> lightShader = settings->m_LegacyDeferred.m_Shader;
    if (static_cast<Shader*>(lightShader) == nullptr && settings->m_LegacyDeferred.m_Mode == 1)
        if (Shader* builtin = FindShaderOrBuiltin("Hidden/Internal-PrePassLighting"))
            lightShader = PPtr<Shader>(builtin->GetInstanceID());
    // A material cached for a shader that is gone is not used.
    if (static_cast<Shader*>(lightShader) == nullptr)
        return nullptr;
    GetCustomShaderMaterial(lightShader, s_Material, 2);
    if (s_Material == nullptr || s_Material->GetShader() != static_cast<Shader*>(lightShader))
        return nullptr;
    // The results are ignored; this gets the meshes looked up before any light is set up.
    for (int i = 0; i < 3; ++i)
        GetLightVolumeMesh(i);

    GfxDevice& device = *GetGfxDevice();
    const LightPassNames& names = Names();
    if (Prismor::PropertySheet* sheet = GetGlobalShaderState().globalProperties)
    {
        if (GetGfxCaps().hasDepthStencilTexture && depthTextureHandle != 0)
            {
            // The texel size follows the camera target when there is one and the normals texture
            // otherwise: a width of 800 gives 0.00125.
            const float tw = cameraTarget ? 1.0f / float(std::max(1, cameraTarget->GetWidth())) : 1.0f / float(normals->GetWidth());
            const float th = cameraTarget ? 1.0f / float(std::max(1, cameraTarget->GetHeight())) : 1.0f / float(normals->GetHeight());
            sheet->SetTextureID(names.cameraDepth, TextureID(depthTextureHandle), normals->GetWidth(), normals->GetHeight(), tw, th, 1.0f, 1.0f);
        }
    }
    normals->SetGlobalProperty(names.cameraNormals);

    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the shadow level is 0, so no light gets shadows.
    LightPassState state{&loop,     s_Material, cameraTarget, nullptr, &layers, nullptr, fade, &receivers, forwardReceivers,
                         quality ? quality->GetCurrent().shadows : 0, device.GetViewMatrix(), device.GetProjectionMatrix()};
    const bool wireframe = device.GetWireframe();
    // Volumes and quads must be filled to cover their pixels; as wireframe they would light only
    // their edges. The previous setting returns after the camera's events.
    device.SetWireframe(false);
    DrawAllLights(state);
    // Replaces the value the last light's stage left behind.
    SetVector(device, "velto_LightmapFade", Vector4f(fade.x, fade.y, 1, 1));

    // No light was drawn, but readers of the slot still expect a texture. A small one cleared to
    // the neutral value of CreateLightBuffer gives them no light at all.
    if (state.lightBuffer == nullptr)
    {
        RenderTexture* fake = GetRenderBufferManager().GetTempBuffer(16, 16, 0, 0, 0, RenderBufferManager::kReadWriteLinear, 1);
        if (fake != nullptr)
        {
            fake->SetName("Fake Light Buffer");
            RenderTexture::SetActive(fake);
            const float v = loop.camera->GetUsingHDR() ? 0.0f : 1.0f;
            const float color[4] = {v, v, v, v};
            GraphicsHelper::Clear(kGfxClearColor, color, 0, nullptr, 1.0f);
        }
        state.lightBuffer = fake;
    }
    // Published before the event below, so that command buffers run there can already read it.
    SetBuiltinRenderTarget(loop, kBuiltinTargetLightBuffer, state.lightBuffer);
    loop.camera->ExecuteCommandBuffers(kCameraEventAfterLighting);
    device.SetWireframe(wireframe);
    return state.lightBuffer;
}

void RenderDeferredShadingLights(RenderLoop& loop, Velto::Material& material, RenderTexture* cameraTarget,
                                 RenderTexture* lightingTarget, const Vector4f& fade, const LightLayerStencilMap& layers,
                                 ShadowReceiverBounds& receivers, bool forwardReceivers)
{
    if (!receivers.IsEmpty())
        receivers.Grow(receivers.min - Vector3f(0.01f, 0.01f, 0.01f), receivers.max + Vector3f(0.01f, 0.01f, 0.01f));
    for (int i = 0; i < 3; ++i)
        GetLightVolumeMesh(i);
    GfxDevice& device = *GetGfxDevice();
    const QualitySettings* quality = GetQualitySettingsPtr();
    LightPassState state{&loop,     &material, cameraTarget, nullptr, &layers, nullptr, fade, &receivers, forwardReceivers,
                         quality ? quality->GetCurrent().shadows : 0, device.GetViewMatrix(), device.GetProjectionMatrix()};
    // Must be set before DrawAllLights: it selects the target, the light pass and whether a light
    // buffer is created.
    state.shading = true;
    state.lightingTarget = lightingTarget;
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    DrawAllLights(state);
    loop.camera->ExecuteCommandBuffers(kCameraEventAfterLighting);
    device.SetWireframe(wireframe);
}
