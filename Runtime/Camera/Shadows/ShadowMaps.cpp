/*
 * Renders a light's shadow casters into a pooled map and hands receivers the matrices and
 * parameters to sample it. RenderShadowMap is the main path: it sets up cascades, picks format and
 * size, takes a map, gathers the culled casters and draws them by light type. Directional lights
 * fit up to four cascades into tiles of one atlas, spot lights use one view and point lights six
 * cube faces, and all of them draw through RenderShadowCasters. Results travel in
 * ShadowCascadeParams and worldToShadow, which SetCascadedShadowParams and
 * SetupShadowReceiverParams pass to the device.
 */
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Camera/RenderLoops/CommandBufferExecution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DepthPasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Geometry/Frustum.h"
#include "Runtime/Foundation/Geometry/HullClipping.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
const int kSpot = 0, kDirectional = 1, kPoint = 2;

// Null without quality settings or levels, so each caller has to bring its own fallback.
const QualitySetting* Quality()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetLevelCount() > 0 ? &quality->GetCurrent() : nullptr;
}

// The index starts at -1 and the setters below skip a negative one, so a name the lookup does not
// find is ignored instead of writing to a wrong slot.
int VectorIndex(const char* name)
{
    InitBuiltinShaderParamNames();
    int index = -1;
    FindBuiltinVectorParam(name, &index);
    return index;
}
int MatrixIndex(const char* name)
{
    InitBuiltinShaderParamNames();
    int index = -1;
    FindBuiltinMatrixParam(name, &index);
    return index;
}
void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& v)
{
    const int index = VectorIndex(name);
    if (index >= 0)
        device.GetBuiltinParamValues().SetVectorParam(index, v);
}
void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& m)
{
    const int index = MatrixIndex(name);
    if (index >= 0)
        device.GetBuiltinParamValues().SetMatrixParam(index, m);
}
// The name is built once, on the first call. InitShadowPropertyNames calls this just to make that
// happen ahead of the first shadow map.
const FastPropertyName& ShadowProjectionParamsName()
{
    static const FastPropertyName s_Name("_ShadowProjectionParams");
    return s_Name;
}
void SetShadowProjectionParams(float nearClip, float farClip)
{
    if (Prismor::PropertySheet* global = GetGlobalShaderState().globalProperties)
    {
        const float v[4] = {0.0f, nearClip, farClip, 0.0f};
        global->SetVector(ShadowProjectionParamsName(), v);
    }
}

// Smallest power of two not below v: 1000 gives 1024, and 1024 stays 1024. The search stops at
// 0x80000000, because one more shift would give 0 and the loop would never end.
uint32_t NextPowerOfTwoOrZero(uint32_t v)
{
    if (v == 0)
        return 0;
    uint32_t p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

// (x, y, depth) scaled by 0.5 and offset by 0.5 after the light's projection.
Matrix4x4f TextureScaleBias()
{
    // Takes -1..1 to 0..1 on each axis: -1 * 0.5 + 0.5 is 0, and 1 * 0.5 + 0.5 is 1.
    Matrix4x4f b = Matrix4x4f::identity;
    b.Get(0, 0) = b.Get(1, 1) = b.Get(2, 2) = 0.5f;
    b.Get(0, 3) = b.Get(1, 3) = b.Get(2, 3) = 0.5f;
    return b;
}


// Flattens the culling result into two arrays. Each caster owns the range from firstPart up to,
// but not including, endPart in parts, with one part per material slot that has a shadow caster
// pass, and a renderer without such a slot gets no entry. For a directional light it also gathers
// the box around the casters in the camera's view.
void CollectCasters(ShadowedLight& shadowed, const ShadowCullData& data, std::vector<ShadowCasterInfo>& casters,
                    std::vector<ShadowCasterPart>& parts, bool directional, AABB& inViewBox, bool& anyInView)
{
    // The caster lists are complete only once this fence is done, so the wait has to come before
    // the callbacks and the loop that read them.
    WaitForJobGroup(shadowed.fence);
    GlobalCallbacks::Get().afterCulling.Invoke((const IndexList*)shadowed.casters,
                                               (const CullingList*)shadowed.parameters.cullingLists);
    casters.reserve(64);
    parts.reserve(64);
    for (int l = 0; l < kCullingListCount; ++l)
    {
        const CullingList& list = shadowed.parameters.cullingLists[l];
        const IndexList& indices = shadowed.casters[l];
        for (int32_t k = 0; k < indices.size; ++k)
        {
            const int32_t i = indices.indices[k];
            const SceneNode& node = list.nodes[i];
            BaseRenderer* renderer = node.renderer;
            if (renderer == nullptr)
                continue;
            const AABB& bounds = list.bounds[i];
            const int32_t first = int32_t(parts.size());
            for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
            {
                Velto::Material* material = PPtr<Velto::Material>(renderer->GetMaterialID(slot)).Get();
                if (material == nullptr || material->GetShader() == nullptr)
                    continue;
                Shader* shader = material->GetShader();
                int subShader;
                // With a replacement shader the material only helps to choose the sub-shader, and
                // the part is then drawn with the replacement. A negative index drops the slot.
                if (data.replacementShader != nullptr)
                {
                    subShader = FindReplacementSubShader(*material, *data.replacementShader, data.replacementTag);
                    shader = data.replacementShader;
                }
                else
                    subShader = shader->GetActiveSubShaderIndex();
                if (subShader < 0 || shader->GetShadowCasterPassToUse(subShader).first == nullptr)
                    continue;
                parts.push_back(ShadowCasterPart{renderer->GetSubsetIndex(slot), subShader, shader, material});
            }
            if (int32_t(parts.size()) == first)
                continue;
            // The entry points at the culling list's own bounds, so those lists must outlive the
            // casters array. The mask starts at 1, the first cascade alone, and is rewritten later
            // where that is not enough.
            casters.push_back(ShadowCasterInfo{renderer, &bounds, first, int32_t(parts.size()), 1u, 0.0f});
            if (directional && IntersectAABBPlaneBounds(bounds, data.cameraFrustumPlanes, kFrustumPlaneCount))
            {
                // The first box is copied, since encapsulating it would also take in whatever
                // inViewBox held before.
                if (!anyInView)
                    inViewBox = bounds;
                else
                {
                    inViewBox.Encapsulate(bounds.GetMin());
                    inViewBox.Encapsulate(bounds.GetMax());
                }
                anyInView = true;
            }
        }
    }
}

// Draws the parts of the casters whose mask has this cascade's bit, into the target, viewport and
// matrices the caller has already set. Records arrive sorted by state, so neighbours with equal
// state share one pass set-up and go into one batch. The view and world matrices are put back at
// the end, and the depth bias and the cull override are reset.
void RenderShadowCasters(int cascade, const std::vector<ShadowCasterInfo>& casters,
                         const std::vector<ShadowCasterPart>& parts, const ShadowCullData& data)
{
    GfxDevice& device = *GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix(), savedWorld = device.GetWorldMatrix();
    std::vector<ShadowCasterSortRecord> records;
    SortShadowCasters(cascade, casters, parts, data.cullingWorldToClip, records);
    device.GetFrameStats().furtherCount += int32_t(records.size());
    if (!records.empty())
    {
        device.SetGlobalDepthBias(1.0f, 1.0f);
        SetObjectLODFade(device, 0.0f);
        BatchRenderer batch;
        const int biasIndex = VectorIndex("velto_LightShadowBias");
        // The caller's bias is read once here, so that it can be put back after each renderer that
        // is set up without the normal part.
        const Vector4f bias = biasIndex >= 0 ? device.GetBuiltinParamValues().GetVectorParam(biasIndex) : Vector4f(0, 0, 0, 0);
        const GlobalShaderState& global = GetGlobalShaderState();
        bool havePrevious = false;
        uint32_t previousHigh = 0, previousHash = 0;
        float previousFade = 0.0f;
        // Matches the -1 the device is reset to at the end, so the cull mode is touched only once
        // a two-sided caster comes up.
        int cullMode = -1;
        const ShaderChannelBindings* channels = nullptr;
        for (const ShadowCasterSortRecord& r : records)
        {
            const ShadowCasterInfo& caster = casters[size_t(r.caster)];
            const ShadowCasterPart& part = parts[size_t(r.part)];
            BaseRenderer& renderer = *caster.renderer;
            const TransformInfo& info = renderer.GetTransformInfo();
            const ShaderPropertyBlock* block = renderer.GetCustomProperties();
            const uint32_t hash = block ? block->GetHash() : 0u;
            // The upper half of the key holds the state hash and the two-sided bit. Mesh and depth
            // sit in the lower half, so a change there alone does not break a batch.
            const uint32_t high = uint32_t(r.key >> 32);
            // The property block's hash and the LOD fade are not part of the sort key, so they are
            // compared separately before the last pass is used again.
            if (havePrevious && high == previousHigh && hash == previousHash && SameLODFadeState(caster.lodFade, previousFade))
            {
                // Such a shader still shares the applied pass, but flushing first keeps this
                // record from joining the draws queued before it.
                if (part.shader->IsBatchingDisabled(caster.lodFade))
                    batch.Flush();
            }
            else
            {
                // The queued draws belong to the previous state, so they have to go out before the
                // fade, the cull mode or the pass changes.
                batch.Flush();
                SetObjectLODFade(device, caster.lodFade);
                const int wanted = renderer.m_CastShadows == 2 ? 0 : -1;
                if (wanted != cullMode)
                {
                    device.SetForceCullMode(wanted);
                    cullMode = wanted;
                }
                // For these renderer types z, the normal bias, is zero only while the pass is
                // applied. It is put back right after, so the next renderer starts from the
                // caller's value again.
                const bool noNormalBias = renderer.GetRendererType() >= 5 && renderer.GetRendererType() <= 8;
                if (noNormalBias && biasIndex >= 0)
                    device.GetBuiltinParamValues().SetVectorParam(biasIndex, Vector4f(bias.x, bias.y, 0.0f, bias.w));
                channels = part.material->SetShadowCasterPassWithShader(part.shader, global, part.subShaderIndex);
                if (noNormalBias && biasIndex >= 0)
                    device.GetBuiltinParamValues().SetVectorParam(biasIndex, bias);
                previousHigh = high;
                previousHash = hash;
                previousFade = caster.lodFade;
                havePrevious = true;
            }
            // When the pass gave no channels the part is skipped, and so are the following records
            // with the same state, because the pass is not applied again for them.
            if (channels != nullptr)
                batch.Add(&renderer, info, part.subsetIndex, channels);
        }
        batch.Flush();
    }
    // Outside the block above, so the device state is also reset when the cascade had no casters.
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(-1);
}

void RunLightEvent(const Light& light, int event)
{
    ExecuteCommandBuffers(light.GetCommandBuffers(), event, GetGlobalShaderState().globalProperties);
}

void ClearShadowTarget()
{
    const float white[4] = {1, 1, 1, 1};
    GraphicsHelper::Clear(kGfxClearAll, white, 0, GetGlobalShaderState().globalProperties, 1.0f);
}

// A directional light's atlas and what each of its cascades is fitted to.
struct DirectionalShadowFit
{
    // The light's axes in world space, each normalised, so that dot products with them are world
    // distances.
    Vector3f right, up, forward;
    // The atlas grid and the size of one tile in pixels.
    int count = 1, columns = 1, rows = 1, tileW = 0, tileH = 0;
    // The bounding sphere of the casters in view (else of the receivers).
    Vector3f sceneCenter;
    float sceneRadius = 0.0f;
    // Receivers and casters in view together: the depth range every cascade covers.
    AABB unionBox;
    // Stable fit: each cascade is a sphere around its slice of the camera frustum, snapped to texels.
    bool stable = true;
    Matrix4x4f inverseStandard;
    // Depth factor of the fade sphere for stable fit.
    float fadeDepthFactor = 1.0f;
    Matrix4x4f cameraToWorld;
};

// What fitting one cascade yields. While valid is false the cascade covers nothing or its
// rectangle is degenerate, and masking and drawing pass over it.
struct ShadowCascadeFit
{
    bool valid = false;
    // worldToShadow ends in 0..1 over the cascade alone. The move into its atlas tile is added
    // only in DrawCascade.
    Matrix4x4f view, projection, worldToShadow;
    Vector3f sphereCenter = Vector3f(0, 0, 0);
    float sphereRadius = -1e9f;
    // Texel sizes are in world units, the splits are depths from the camera, and projNear and
    // projFar bound the light's projection.
    float texelX = 0, texelY = 0, splitNear = 0, splitFar = 0, projNear = 0, projFar = 0;
};

// A cascade's extent across the light: along its right (x) and up (y) axes from the light's origin.
struct CascadeRect
{
    float x0, x1, y0, y1;
};

// The camera's projection without the culling's oblique or custom parts, inverted.
float FadeSphereDepthFactor(const Camera& camera, const ShadowCullData& data, bool stable, Matrix4x4f& inverseStandard)
{
    Matrix4x4f standardProjection;
    if (camera.GetOrthographic())
    {
        const float h = camera.GetOrthographicSize(), w = h * camera.GetAspect();
        standardProjection.SetOrtho(-w, w, -h, h, data.projectionNear, data.projectionFar);
    }
    else
        standardProjection.SetPerspective(camera.GetFov(), camera.GetAspect(), data.projectionNear, data.projectionFar);
    InvertMatrix4x4Full(standardProjection, inverseStandard);
    float O = 1.0f;
    // Finds where the ray to a far corner meets the fade sphere. In units of the distance the
    // sphere's centre lies f ahead of the camera with radius 1 - f, q is the corner's squared
    // length over the far plane's square, and O is the larger root of q*O*O - 2*f*O + f*f = (1 -
    // f)*(1 - f). With f = 0 and q = 2, O is about 0.707: along the corner ray the sphere ends at
    // that share of the depth it has straight ahead.
    if (stable)
    {
        const Vector4f v4 = inverseStandard.MultiplyVector4(Vector4f(1, 1, 1, 1));
        // A w this close to zero cannot be divided by. The zero vector makes q 0, which leaves the
        // factor at 1.
        const Vector3f V = std::fabs(v4.w) <= 1e-7f ? Vector3f(0, 0, 0) : Vector3f(v4.x, v4.y, v4.z) / v4.w;
        const float q = data.projectionFar != 0.0f ? SqrMagnitude(V) / (data.projectionFar * data.projectionFar) : 0.0f;
        const float f = GetShadowFadeSphereOffset(camera);
        if (q > 0.0f)
            O = (f + std::sqrt(std::max(0.0f, f * f + q * (1 - f) * (1 - f) - q * f * f))) / q;
    }
    return O;
}

DirectionalShadowFit DirectionalLightAxes(const Light& light)
{
    DirectionalShadowFit fit;
    const Matrix4x4f& l2w = light.GetLightToWorldMatrix();
    fit.right = NormalizeSafe(l2w.MultiplyVector3(Vector3f(1, 0, 0)));
    fit.up = NormalizeSafe(l2w.MultiplyVector3(Vector3f(0, 1, 0)));
    fit.forward = NormalizeSafe(l2w.MultiplyVector3(Vector3f(0, 0, 1)));
    return fit;
}

// Fills in what all cascades share, after DirectionalLightAxes has set the axes. The scene sphere
// follows the casters in view when there are some, while the union box always contains the
// receivers, so that both ends of a shadow lie in the depth range.
void FitToView(DirectionalShadowFit& fit, const ShadowCascadeParams& params, const AABB& receivers,
               const AABB& inViewBox, bool anyInView, int width, int height)
{
    fit.count = params.cascadeCount;
    // The same grid rule as in GetShadowAtlasLayout, and the two must stay in step. Tile sizes
    // come from the final width and height, since the map may have been halved to fit into memory.
    fit.columns = fit.count == 2 || fit.count == 4 ? 2 : 1;
    fit.rows = fit.count == 4 ? 2 : 1;
    fit.tileW = width / fit.columns;
    fit.tileH = height / fit.rows;
    const AABB scene = anyInView ? inViewBox : receivers;
    fit.sceneCenter = scene.m_Center;
    fit.sceneRadius = Magnitude(scene.m_Extent);
    fit.unionBox = receivers;
    if (anyInView)
    {
        fit.unionBox.Encapsulate(inViewBox.GetMin());
        fit.unionBox.Encapsulate(inViewBox.GetMax());
    }
    // Without quality settings the fit is stable, the same default the split-sphere keyword uses.
    fit.stable = Quality() ? Quality()->shadowProjection == 1 : true;
    const Camera& camera = *params.cullData.camera;
    fit.fadeDepthFactor = FadeSphereDepthFactor(camera, params.cullData, fit.stable, fit.inverseStandard);
    fit.cameraToWorld = camera.GetCameraToWorldMatrix();
}

// Cascade k's slice of the camera frustum and its split distances; with a close fit also the part
// of the slice inside the receivers and where rays from it toward the light leave them. False for
// a cascade that covers nothing.
bool CascadeSlice(const DirectionalShadowFit& fit, const ShadowCascadeParams& params, const AABB& receivers, int k,
                  FrustumCorners& slice, dynamic_array<Vector3f>& hull, ShadowCascadeFit& rec)
{
    const ShadowCullData& data = params.cullData;
    const float range = data.projectionFar - data.projectionNear;
    // The share of the near-to-far range that has shadows. With near 1, far 101, a shadow distance
    // of 51 and a factor of 1, t is (51 - 1) / 100 = 0.5, and a split fraction of 0.25 then lies
    // at depth 1 + 100 * 0.5 * 0.25 = 13.5.
    const float t = range != 0.0f ? (data.shadowDistance * fit.fadeDepthFactor - data.projectionNear) / range : 0.0f;
    // Shadows that end at or before the near plane leave no slice to fit.
    if (t <= 1e-5f)
        return false;
    rec.splitNear = data.projectionNear + range * t * params.splitFractions[k];
    rec.splitFar = data.projectionNear + range * t * params.splitFractions[k + 1];
    FrustumCorners corners;
    // The two fits work in different spaces. The inverted standard projection has no camera
    // transform, so the stable slice is in view space, while clipToWorld gives the close fit
    // world-space corners that can be clipped against the receivers. CascadeExtent relies on this
    // difference.
    GetFrustumCorners(fit.stable ? fit.inverseStandard : data.clipToWorld, corners);
    GetFrustumSlice(corners, t * params.splitFractions[k], t * params.splitFractions[k + 1], slice);
    if (fit.stable)
        return true;
    hull.clear();
    CalculateShadowCasterHull(slice, fit.forward, MinMaxAABB(receivers), hull);
    return !hull.empty();
}

// The slice's extent across the light: its bounding sphere (stable fit, which also gives the
// cascade's sphere and its far split) or the hull's extent.
CascadeRect CascadeExtent(const DirectionalShadowFit& fit, const ShadowCullData& data, const FrustumCorners& slice,
                          const dynamic_array<Vector3f>& hull, const Vector3f& P0, ShadowCascadeFit& rec)
{
    CascadeRect r;
    if (fit.stable)
    {
        Vector3f c;
        float radius;
        CalculateFrustumBoundingSphere(slice, c, radius);
        // The centre is still in view space here, so |c.z| + radius is the sphere's farthest
        // depth. This has to be read before c is moved to world space. A centre at depth 30 with
        // radius 25 reaches 55, which a shadow distance of 50 cuts to 50.
        rec.splitFar = std::min(data.shadowDistance, std::fabs(c.z) + radius);
        c = fit.cameraToWorld.MultiplyPoint3(c);
        rec.sphereCenter = c;
        rec.sphereRadius = radius;
        // The rectangle is two radii wide whichever way the camera turns, so the texel size does
        // not change with its rotation.
        r.x0 = Dot(c - P0, fit.right) - radius;
        r.x1 = Dot(c - P0, fit.right) + radius;
        r.y0 = Dot(c - P0, fit.up) - radius;
        r.y1 = Dot(c - P0, fit.up) + radius;
        return r;
    }
    // Starts inside out, so that the first point sets both ends. The hull has at least one point
    // here, because CascadeSlice reports false for an empty one.
    r.x0 = r.y0 = std::numeric_limits<float>::infinity();
    r.x1 = r.y1 = -r.x0;
    for (const Vector3f& p : hull)
    {
        r.x0 = std::min(r.x0, Dot(p - P0, fit.right));
        r.x1 = std::max(r.x1, Dot(p - P0, fit.right));
        r.y0 = std::min(r.y0, Dot(p - P0, fit.up));
        r.y1 = std::max(r.y1, Dot(p - P0, fit.up));
    }
    return r;
}

// The cascade's light view and orthographic projection over the rectangle and the union box's
// depth, its centre snapped to whole texels so the map does not shimmer as the camera moves.
bool PlaceCascade(const DirectionalShadowFit& fit, const Vector3f& P0, const CascadeRect& r, ShadowCascadeFit& rec)
{
    float zmin = std::numeric_limits<float>::infinity(), zmax = -zmin;
    // The bits of i choose the minimum or maximum per axis: 5 is binary 101, so it takes the
    // largest x, the smallest y and the largest z.
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f corner((i & 1) ? fit.unionBox.GetMax().x : fit.unionBox.GetMin().x,
                              (i & 2) ? fit.unionBox.GetMax().y : fit.unionBox.GetMin().y,
                              (i & 4) ? fit.unionBox.GetMax().z : fit.unionBox.GetMin().z);
        const float z = Dot(corner - P0, fit.forward);
        zmin = std::min(zmin, z);
        zmax = std::max(zmax, z);
    }
    const float h = (zmax - zmin) * 0.5f, m = (zmin + zmax) * 0.5f;
    float W = r.x1 - r.x0, H = r.y1 - r.y0;
    // With neighbours in the atlas the rectangle grows by about ten texels, five on each side, so
    // that filtering near its edge stays within the cascade's own tile. A width of 100 over 1024
    // pixels becomes about 100.98.
    if (fit.count > 1)
    {
        W += W / float(fit.tileW) * 10.0f;
        H += H / float(fit.tileH) * 10.0f;
    }
    // Written as negated comparisons so that NaN fails too. A union box with no depth along the
    // light makes the cascade invalid as well.
    if (!(W > 0.0f) || !(H > 0.0f) || !(h > 0.0f) || !std::isfinite(W + H + h))
        return false;
    rec.texelX = W / float(fit.tileW);
    rec.texelY = H / float(fit.tileH);
    Vector3f Q = P0 + fit.right * ((r.x0 + r.x1) * 0.5f) + fit.up * ((r.y0 + r.y1) * 0.5f) + fit.forward * m;
    // Takes off what the centre has beyond a whole number of texels: at 10.37 with texels of 0.25
    // it moves back by 0.12 to 10.25. The remainder is measured from the world's origin and not
    // from P0, because P0 moves with the scene and the grid would move with it.
    const double qr = Dot(Q, fit.right), qu = Dot(Q, fit.up);
    Q -= fit.right * float(std::fmod(qr, double(rec.texelX))) + fit.up * float(std::fmod(qu, double(rec.texelY)));
    // The eye stands 1.1 h behind the middle of the depth range. With near at 0.1 h and far at 2.2
    // h, the volume starts exactly at the box's nearest corner and ends 0.1 h beyond its farthest.
    const Vector3f position = Q - fit.forward * (h * 1.1f);
    rec.projNear = 0.1f * h;
    rec.projFar = 2.2f * h;
    rec.projection.SetOrtho(-W / 2, W / 2, -H / 2, H / 2, rec.projNear, rec.projFar);
    Matrix4x4f lightToWorld = Matrix4x4f::identity;
    for (int row = 0; row < 3; ++row)
    {
        lightToWorld.Get(row, 0) = fit.right[row];
        lightToWorld.Get(row, 1) = fit.up[row];
        // The projection looks down negative z, so the third axis is the light's direction
        // reversed.
        lightToWorld.Get(row, 2) = -fit.forward[row];
        lightToWorld.Get(row, 3) = position[row];
    }
    InvertMatrix4x4Full(lightToWorld, rec.view);
    rec.worldToShadow = TextureScaleBias() * (rec.projection * rec.view);
    return true;
}

// Fits every cascade on its own and publishes its sphere as centre and squared radius. A cascade
// that covers nothing is left with valid false and does not stop the others.
void FitCascades(const DirectionalShadowFit& fit, ShadowCascadeParams& params, const AABB& receivers,
                 ShadowCascadeFit records[4], Matrix4x4f worldToShadow[4])
{
    dynamic_array<Vector3f> hull(MemoryLabel::TempAlloc);
    for (int k = 0; k < fit.count; ++k)
    {
        ShadowCascadeFit& rec = records[k];
        FrustumCorners slice;
        if (!CascadeSlice(fit, params, receivers, k, slice, hull, rec))
            continue;
        // The point the rectangle is measured from, behind the scene as the light sees it.
        // CascadeExtent subtracts it and PlaceCascade adds it back, so both need the same one.
        const Vector3f P0 = fit.sceneCenter - fit.forward * (fit.sceneRadius * 1.2f);
        const CascadeRect r = CascadeExtent(fit, params.cullData, slice, hull, P0, rec);
        rec.valid = PlaceCascade(fit, P0, r, rec);
    }
    for (int k = 0; k < fit.count && k < 4; ++k)
    {
        // The identity only holds the place: DrawCascades gives a cascade that was not drawn the
        // matrix of one that was, if there is one.
        worldToShadow[k] = records[k].valid ? records[k].worldToShadow : Matrix4x4f::identity;
        params.splitSpheres[k] = Vector4f(records[k].sphereCenter.x, records[k].sphereCenter.y,
                                          records[k].sphereCenter.z, records[k].sphereRadius * records[k].sphereRadius);
    }
}

// Cascade masks: with one close-fit cascade every caster draws into it. With several, each
// cascade gets caster planes from the shadow frustum cut to its split distances; with stable fit
// a caster clear of a cascade's sphere across the light skips it.
void MaskCastersByCascade(const DirectionalShadowFit& fit, const ShadowCullData& data,
                          const ShadowCascadeFit records[4], std::vector<ShadowCasterInfo>& casters)
{
    const int count = fit.count;
    const Camera& camera = *data.camera;
    CasterPlaneSet cascadePlanes[4];
    if (count > 1)
        for (int k = 0; k < count; ++k)
        {
            if (!records[k].valid)
                continue;
            Plane frustum[kFrustumPlaneCount];
            std::copy(data.shadowFrustumPlanes, data.shadowFrustumPlanes + kFrustumPlaneCount, frustum);
            frustum[kFrustumNear].distance += records[k].splitNear - camera.GetNear();
            frustum[kFrustumFar].distance += records[k].splitFar - data.shadowDistance;
            bool skip[kFrustumPlaneCount] = {true, true, true, true, k == 0, k == count - 1};
            const float nearFraction = data.projectionNear != 0.0f ? records[k].splitNear / data.projectionNear : 1.0f;
            const float farFraction = data.projectionFar != 0.0f ? records[k].splitFar / data.projectionFar : 1.0f;
            CalculateShadowCasterPlanes(camera.GetOrthographic(), frustum, data.clipToWorld, data.cameraPosition,
                                        kDirectional, fit.forward, cascadePlanes[k], skip, nearFraction, farFraction);
        }
    if (count <= 1 && !fit.stable)
        return;
    for (ShadowCasterInfo& caster : casters)
    {
        // Every bit starts set, 15 for four cascades, and the tests below only clear bits. An
        // invalid cascade keeps its bit, which does no harm because it is never drawn.
        caster.cascadeMask = (1u << count) - 1u;
        for (int k = 0; k < count; ++k)
        {
            if (!records[k].valid)
                continue;
            if (fit.stable)
            {
                // Only the distance across the light counts, since a caster far up the light's
                // direction can still throw its shadow into the sphere. With dx 3, dy 4 and a
                // reach of 6, 25 is not above 36 and the caster stays.
                const Vector3f d = caster.bounds->m_Center - records[k].sphereCenter;
                const float dx = Dot(d, fit.right), dy = Dot(d, fit.up);
                const float reach = Magnitude(caster.bounds->m_Extent) + records[k].sphereRadius;
                if (dx * dx + dy * dy > reach * reach)
                    caster.cascadeMask &= ~(1u << k);
            }
            // The plane test runs only for casters that passed the sphere test, and a cascade
            // without planes rejects nobody.
            if (count > 1 && (caster.cascadeMask & (1u << k)) != 0 && cascadePlanes[k].count > 0 &&
                !IntersectAABBPlaneBounds(*caster.bounds, cascadePlanes[k].planes, cascadePlanes[k].count))
                caster.cascadeMask &= ~(1u << k);
        }
    }
}

// One cascade's tile of the atlas: the light's matrices and bias, then its casters.
void DrawCascade(GfxDevice& device, const Light& light, const DirectionalShadowFit& fit, const ShadowCascadeFit& rec,
                 int k, int row, int column, const std::vector<ShadowCasterInfo>& casters,
                 const std::vector<ShadowCasterPart>& parts, const ShadowCullData& data, Matrix4x4f& worldToShadow)
{
    device.SetProjectionMatrix(rec.projection);
    device.SetViewMatrix(rec.view.GetPtr());
    // Comes after both matrices, since the world clip planes follow from them.
    UpdateCameraWorldClipPlanes(device);
    float n = light.m_Shadows.m_NormalBias;
    // Type 2, shader level 30 and enabled soft shadows are also what ChooseCollectorSubShader asks
    // for before it looks for its filtered sub-shader, so the larger normal bias goes with that
    // filter.
    if (light.m_Shadows.m_Type == 2 && GetGfxCaps().shaderLevel >= 30 && GetGfxCaps().useForwardScreenSpaceShadows &&
        AreSoftShadowsEnabled())
        n *= 2.5f;
    const float p22 = device.GetDeviceProjectionMatrix().Get(2, 2);
    // The device projection's depth scale turns the light's bias from world units into device
    // depth. The normal bias is scaled by the longer texel side: 0.4 with texels of 0.05 by 0.1
    // gives 0.04.
    SetBuiltinVector(device, "velto_LightShadowBias",
                     Vector4f(-light.m_Shadows.m_Bias * p22, 1.0f, n * std::max(rec.texelX, rec.texelY), 0.0f));
    SetShadowProjectionParams(rec.projNear, rec.projFar);
    // Shrinks 0..1 to the cascade's tile. In a 2 by 2 atlas, row 1 and column 1 give scale 0.5 and
    // offset 0.5, so the cascade occupies 0.5..1 on both axes. It is multiplied from the left
    // because it applies to coordinates that are already 0..1.
    Matrix4x4f T = Matrix4x4f::identity;
    T.Get(0, 0) = 1.0f / float(fit.columns);
    T.Get(1, 1) = 1.0f / float(fit.rows);
    T.Get(0, 3) = float(column) / float(fit.columns);
    T.Get(1, 3) = float(row) / float(fit.rows);
    worldToShadow = T * rec.worldToShadow;
    // A lone cascade leaves a border one pixel wide that no caster is drawn into, so it keeps the
    // cleared value.
    if (fit.count == 1)
        device.SetViewport(RectInt{1, 1, fit.tileW - 2, fit.tileH - 2});
    else
        device.SetViewport(RectInt{column * fit.tileW, row * fit.tileH, fit.tileW, fit.tileH});
    RenderShadowCasters(k, casters, parts, data);
}

// Every valid cascade in atlas order; a cascade not drawn reads the lowest one drawn (else the last).
void DrawCascades(GfxDevice& device, const Light& light, const DirectionalShadowFit& fit,
                  const ShadowCascadeFit records[4], const std::vector<ShadowCasterInfo>& casters,
                  const std::vector<ShadowCasterPart>& parts, const ShadowCullData& data, Matrix4x4f worldToShadow[4])
{
    // Tracks which tiles received a map, so that the matrices of the others can be filled in
    // afterwards.
    int lowestDrawn = -1;
    bool drawn[4] = {};
    for (int row = 0; row < fit.rows; ++row)
        for (int column = 0; column < fit.columns; ++column)
        {
            const int k = row * fit.columns + column;
            if (k >= fit.count || !records[k].valid)
                continue;
            DrawCascade(device, light, fit, records[k], k, row, column, casters, parts, data, worldToShadow[k]);
            drawn[k] = true;
            if (lowestDrawn < 0)
                lowestDrawn = k;
        }
    // Receivers are given all four matrices whatever the cascade count. If only cascades 1 and 2
    // were drawn, 0 and 3 take the matrix of 1; with a single cascade, 1 to 3 become copies of 0.
    for (int k = 0; k < 4; ++k)
        if (!drawn[k])
            worldToShadow[k] = worldToShadow[lowestDrawn >= 0 ? lowestDrawn : 3];
}

// A directional light's cascaded map: the light's axes, each cascade fitted to its slice of the
// view, the casters masked per cascade, then the cascades drawn into their tiles.
void RenderDirectional(ShadowCascadeParams& params, const Light& light, const AABB& receivers, const AABB& inViewBox,
                       bool anyInView, RenderTexture* map, int width, int height,
                       std::vector<ShadowCasterInfo>& casters, const std::vector<ShadowCasterPart>& parts,
                       Matrix4x4f worldToShadow[4])
{
    GfxDevice& device = *GetGfxDevice();
    DirectionalShadowFit fit = DirectionalLightAxes(light);
    // A w of 0 marks a direction; spot and point lights pass their position with a w of 1.
    SetBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(fit.forward.x, fit.forward.y, fit.forward.z, 0.0f));
    // The whole atlas is cleared once, before the light's command buffers, so that the clear
    // cannot wipe out what they draw. The cascades then only draw into their tiles.
    RenderTexture::SetActive(map, 0, -1, 12);
    ClearShadowTarget();
    RunLightEvent(light, kLightEventBeforeShadowMap);
    FitToView(fit, params, receivers, inViewBox, anyInView, width, height);
    ShadowCascadeFit records[4];
    FitCascades(fit, params, receivers, records, worldToShadow);
    // Needs the fitted spheres and splits, and must come before drawing, which picks casters by
    // the masks set here.
    MaskCastersByCascade(fit, params.cullData, records, casters);
    DrawCascades(device, light, fit, records, casters, parts, params.cullData, worldToShadow);
}

// Draws the six faces of the cube, each as a 90 degree view from the light's position. No shadow
// matrix is written, as the position and inverse range describe the light instead.
void RenderPoint(const Light& light, RenderTexture* map, std::vector<ShadowCasterInfo>& casters,
                 const std::vector<ShadowCasterPart>& parts, const ShadowCullData& data)
{
    GfxDevice& device = *GetGfxDevice();
    const Vector3f p = light.GetWorldPosition();
    const float range = light.m_Range;
    // With 1 / range in w, a distance times w runs from 0 at the light to 1 at its range. A range
    // of zero gives 0 instead of a division by zero.
    SetBuiltinVector(device, "_LightPositionRange", Vector4f(p.x, p.y, p.z, range != 0.0f ? 1.0f / range : 0.0f));
    SetBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(p.x, p.y, p.z, 1.0f));
    // The rows of each face are its right, up and backward axes, in the order +x, -x, +y, -y, +z,
    // -z. The first face has (-1, 0, 0) as its backward row and so looks along +x.
    static const float kFaces[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    // The near plane never exceeds 0.01 and shrinks for ranges below 1: a range of 10 gives 0.01
    // and 10.1, a range of 0.5 gives 0.005 and 0.505.
    const float nearClip = std::min(0.01f * range, 0.01f), farClip = 1.01f * range;
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(map, 0, face, 12);
        ClearShadowTarget();
        // The event belongs to the light and not to a face, so it runs once, after the first face
        // is bound and cleared.
        if (face == 0)
            RunLightEvent(light, kLightEventBeforeShadowMap);
        Matrix4x4f basis = Matrix4x4f::identity, translate, view, projection;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                basis.Get(row, col) = kFaces[face][row][col];
        translate.SetTranslate(-p);
        view = basis * translate;
        projection.SetPerspective(90.0f, 1.0f, nearClip, farClip);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view.GetPtr());
        UpdateCameraWorldClipPlanes(device);
        SetShadowProjectionParams(nearClip, farClip);
        Plane planes[6];
        ExtractFrustumPlanes(projection * view, planes);
        // The masks are rewritten for each face, and bit 0 now says whether the caster touches
        // this face's first four planes. That is why every face draws as cascade 0.
        for (ShadowCasterInfo& caster : casters)
            caster.cascadeMask = IntersectAABBPlaneBounds(*caster.bounds, planes, 4) ? 1u : 0u;
        RenderShadowCasters(0, casters, parts, data);
    }
}

void RenderSpot(const Light& light, RenderTexture* map, std::vector<ShadowCasterInfo>& casters,
                const std::vector<ShadowCasterPart>& parts, const ShadowCullData& data, Matrix4x4f worldToShadow[4])
{
    GfxDevice& device = *GetGfxDevice();
    const Vector3f p = light.GetWorldPosition();
    SetBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(p.x, p.y, p.z, 1.0f));
    RenderTexture::SetActive(map, 0, -1, 12);
    ClearShadowTarget();
    RunLightEvent(light, kLightEventBeforeShadowMap);
    Matrix4x4f flip, view, projection;
    // The light's own space looks along positive z and the projection down negative z, so z is
    // flipped between them.
    flip.SetScale(Vector3f(1, 1, -1));
    view = flip * light.GetWorldToLightMatrix();
    const float range = light.m_Range;
    // The near plane is a fixed share of the range: a range of 25 starts at 1.
    projection.SetPerspectiveCotan(light.GetSpotCotangent(), 0.04f * range, range);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view.GetPtr());
    UpdateCameraWorldClipPlanes(device);
    float bias = light.m_Shadows.m_Bias;
    // The OpenGL clip depth runs from -1 to 1, twice the length of 0..1, so the same offset needs
    // twice the value.
    if (device.UsesOpenGLDepthRange())
        bias *= 2.0f;
    SetBuiltinVector(device, "velto_LightShadowBias", Vector4f(bias, 0, 0, 0));
    // Only the first matrix is written; a spot light has no cascades and the others stay as
    // SetUpCascades left them.
    worldToShadow[0] = TextureScaleBias() * (projection * view);
    SetShadowProjectionParams(0.04f * range, range);
    RenderShadowCasters(0, casters, parts, data);
}
} // namespace

// Derives the map's side from the pixels the light can affect, rounds it up to a power of two,
// halves it once per resolution step and keeps it within limits set by the device. For a
// directional light and a view 1920 pixels wide, 1920 * 3.8 is 7296, which rounds up to 8192, and
// a shift of 1 leaves 4096.
int CalculateShadowMapSize(int lightType, float pixelWidth, float pixelHeight, const Rectf& screenRect,
                           int resolutionShift, const GfxCaps& caps)
{
    const bool bigMemory = caps.videoMemoryMB >= 480.0f;
    int maximum, minimum;
    uint32_t p;
    switch (lightType)
    {
    case kDirectional:
        maximum = std::min(bigMemory ? 4096 : 2048, caps.maxRenderTextureSize);
        p = uint32_t(float(int(std::max(pixelWidth, pixelHeight))) * 3.8f);
        minimum = 32;
        break;
    case kSpot:
        maximum = std::min(bigMemory ? 2048 : 1024, caps.maxRenderTextureSize);
        // Twice the longer side of the light's screen rectangle: a rectangle 480 pixels wide and
        // less high gives 960, which rounds up to 1024.
        p = uint32_t(2.0f * std::max(screenRect.width * pixelWidth, screenRect.height * pixelHeight));
        minimum = 16;
        break;
    case kPoint:
        maximum = std::min(bigMemory ? 1024 : 512, caps.maxCubeMapSize);
        p = uint32_t(std::max(screenRect.width * pixelWidth, screenRect.height * pixelHeight));
        minimum = 16;
        break;
    // Other light types get a fixed size, without the shift or the device limits.
    default: return 128;
    }
    // Shifting a 32-bit value by 32 or more is undefined, so the shift stops at 31.
    const int shift = std::clamp(resolutionShift, 0, 31);
    const int s = int(NextPowerOfTwoOrZero(p) >> shift);
    // The minimum is tested first, so it also catches a light that covers no pixels, where the
    // size is 0.
    return s < minimum ? minimum : std::min(s, maximum);
}

// Two cascades sit side by side in a map of half height, so that their tiles stay square: a size
// of 2048 gives 2048 by 1024 with two tiles of 1024 by 1024. Four cascades divide the square map
// into 2 by 2.
void GetShadowAtlasLayout(int size, int cascades, int& width, int& height, int& columns, int& rows)
{
    width = size;
    height = cascades == 2 ? size / 2 : size;
    columns = cascades == 2 || cascades == 4 ? 2 : 1;
    rows = cascades == 4 ? 2 : 1;
}

// Halves both sides, which keeps the aspect ratio and the tile shape, until the estimated size is
// below the budget or the map is too small to go on.
void FitShadowMapToMemory(int& width, int& height, int format, bool cube, float videoMemoryMB, int64_t usedBytes)
{
    // Three tenths of the memory not yet used, in kilobytes: 512 MB with nothing used gives
    // 157286. If more is used than there is, the budget is negative and the loop runs down to its
    // smallest size.
    const double budget = std::floor(0.3 * (double(int64_t(videoMemoryMB)) * 1024.0 - double(usedBytes) / 1024.0));
    for (;;)
    {
        const int bytes = RenderTexture::EstimateMemorySize(width, height, 1, cube ? kTexDimCUBE : kTexDim2D, format, 1, false);
        if (double(bytes / 1024) < budget)
            return;
        const int widthBefore = width, heightBefore = height;
        width /= 2;
        height /= 2;
        // Tests the sides from before the halving, so the last halving is kept: an 8 by 8 map that
        // does not fit leaves as 4 by 4, which ChooseShadowMapExtent then refuses.
        if (widthBefore < 10 || heightBefore <= 9)
            return;
    }
}

// Writes the entries from 0 to count, with the fractions measured from the near plane to the
// shadow distance. Entries past count are not touched; SetUpCascades pads them.
void CalculateCascadeSplits(int count, float distances[5], float fractions[5], float nearClip, float shadowDistance)
{
    count = std::clamp(count, 1, 4);
    distances[0] = nearClip;
    distances[count] = shadowDistance;
    fractions[0] = 0.0f;
    fractions[count] = 1.0f;
    const QualitySetting* q = Quality();
    if (count == 4)
    {
        const Vector3f split = q ? q->shadowCascade4Split : Vector3f(1.0f / 15, 3.0f / 15, 7.0f / 15);
        fractions[1] = split.x;
        fractions[2] = split.y;
        fractions[3] = split.z;
    }
    else if (count == 2)
        fractions[1] = q ? q->shadowCascade2Split : 1.0f / 3.0f;
    if (count < 2)
        return;
    // With near 1, a shadow distance of 151 and the fallback fractions 1/15, 3/15 and 7/15, the
    // splits fall at 11, 31 and 71.
    for (int i = 1; i < count; ++i)
        distances[i] = nearClip + (shadowDistance - nearClip) * fractions[i];
}

namespace
{
// Bounds that begin inside out and never take in a receiver keep their infinities, and one
// untouched end is enough to tell.
bool NoReceivers(const Vector3f& receiverMin, const Vector3f& receiverMax)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (receiverMin.x == inf && receiverMin.y == inf && receiverMin.z == inf) ||
           (receiverMax.x == -inf && receiverMax.y == -inf && receiverMax.z == -inf);
}

// The light's resolution shift and cascades: several only for a perspective camera's directional
// light on a device that collects its shadows, their splits padded past the last one, no split
// spheres yet and the unused cascades' matrices zero.
void SetUpCascades(ShadowCascadeParams& params, const Light& light, Matrix4x4f worldToShadow[4])
{
    const ShadowCullData& data = params.cullData;
    const Camera& camera = *data.camera;
    // Resolution 3 gives shift 0 and the full size, resolution 0 gives shift 3 and an eighth of
    // it. Values outside 0 to 3 count as the nearer end.
    params.resolutionShift = 3 - std::clamp(light.GetShadowResolution(), 0, 3);
    const QualitySetting* quality = Quality();
    if (light.GetType() == kDirectional && !camera.GetOrthographic())
    {
        params.cascadeCount = GetGfxCaps().useForwardScreenSpaceShadows && quality ? quality->shadowCascades : 1;
        // The atlas has a layout for two and four cascades, so any other count falls back to one.
        if (params.cascadeCount != 2 && params.cascadeCount != 4)
            params.cascadeCount = 1;
        CalculateCascadeSplits(params.cascadeCount, params.splitDistances, params.splitFractions, camera.GetNear(),
                               data.shadowDistance);
    }
    else
    {
        params.cascadeCount = 1;
        params.splitDistances[0] = camera.GetNear();
        params.splitDistances[1] = data.shadowDistance;
        params.splitFractions[0] = 0.0f;
        params.splitFractions[1] = 1.0f;
    }
    // Keeps the distances rising past the last cascade. One cascade that ends at 100 is followed
    // by 101, 102.01 and so on, so the unused entries start beyond the shadow distance.
    for (int i = params.cascadeCount + 1; i < 5; ++i)
    {
        params.splitDistances[i] = params.splitDistances[i - 1] * 1.01f;
        params.splitFractions[i] = params.splitFractions[i - 1] * 1.01f;
    }
    // No squared distance is below minus infinity, so a comparison with such a sphere never finds
    // a point inside it.
    for (Vector4f& sphere : params.splitSpheres)
        sphere = Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity());
    Matrix4x4f zero;
    for (int i = 0; i < 16; ++i)
        zero.GetPtr()[i] = 0.0f;
    // For a directional light DrawCascades later replaces these zeros with a drawn cascade's
    // matrix; for spot and point lights they remain.
    for (int i = params.cascadeCount; i < 4; ++i)
        worldToShadow[i] = zero;
}

// The map's format: for a point light a colour cube of distances, floating point where the device
// renders one; else a native shadow map or depth. False when the device renders no cube.
bool ChooseShadowMapFormat(int type, const GfxCaps& caps, int& format)
{
    if (type != kPoint)
    {
        format = caps.hasNativeShadowMaps ? kRTFormatShadowMap : kRTFormatDepth;
        return true;
    }
    if (!GetRenderTextureCaps().renderToCubemap)
        return false;
    // The first format the device supports wins, so the order matters. The range check keeps the
    // index inside the support table.
    for (int f : {14, 12, 15})
        if (f < kRenderTextureFormatCount && caps.supportsRenderTextureFormat[f])
        {
            format = f;
            return true;
        }
    // Without a floating-point cube format the colour cube keeps the depth as RGBA.
    format = kRTFormatARGB32;
    return caps.supportsRenderTextureFormat[kRTFormatARGB32];
}

// The map's size in the atlas of its cascades, halved until it fits the video memory; false when
// it ends under 5 pixels.
bool ChooseShadowMapExtent(const ShadowCascadeParams& params, const ActiveLight& active, int format, const GfxCaps& caps,
                           int& width, int& height)
{
    const ShadowCullData& data = params.cullData;
    const int type = active.light->GetType();
    const int size =
        CalculateShadowMapSize(type, data.pixelWidth, data.pixelHeight, active.screenRect, params.resolutionShift, caps);
    int columns, rows;
    GetShadowAtlasLayout(size, params.cascadeCount, width, height, columns, rows);
    // Passing 0 as used bytes makes the budget three tenths of the whole video memory.
    FitShadowMapToMemory(width, height, format, type == kPoint, caps.videoMemoryMB, 0);
    return width >= 5 && height >= 5;
}

// The pooled map, named and created; a native map is filtered where its shadows are collected or
// soft. Null when refused.
RenderTexture* TakeShadowMap(const Light& light, int width, int height, int format, const GfxCaps& caps)
{
    const bool cube = light.GetType() == kPoint;
    RenderTexture* map = GetRenderBufferManager().GetTempBuffer(
        width, height, 1, format, cube ? uint32_t(RenderBufferManager::kFlagCubemap) : 0u, RenderBufferManager::kReadWriteLinear, 1);
    if (map == nullptr)
        return nullptr;
    map->SetName("Shadowmap");
    map->SetFilterMode(format == kRTFormatShadowMap && (caps.useForwardScreenSpaceShadows || light.m_Shadows.m_Type == 2) ? 1 : 0);
    map->ApplySettings();
    // A map that cannot be created goes back to the pool here, so on null the caller has nothing
    // to release.
    if (!map->Create())
    {
        GetRenderBufferManager().ReleaseTempBuffer(map);
        return nullptr;
    }
    return map;
}

// The casters the light's map draws, their parts, and the bounds of those in the camera's view.
struct ShadowMapCasters
{
    std::vector<ShadowCasterInfo> casters;
    std::vector<ShadowCasterPart> parts;
    AABB inViewBox;
    bool anyInView = false;
};

// Draws the casters into the map by the light's type, wireframe off and (for a point light's cube)
// back faces flipped, then runs the light's after-map event.
void DrawShadowMap(ShadowCascadeParams& params, const Light& light, const AABB& receivers, ShadowMapCasters& c,
                   RenderTexture* map, int width, int height, Matrix4x4f worldToShadow[4])
{
    GfxDevice& device = *GetGfxDevice();
    const int type = light.GetType();
    // Both device modes are saved before they are changed, since the caller's rendering goes on
    // with them afterwards.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    const bool backface = device.GetUserBackfaceMode();
    device.SetUserBackfaceMode(type == kPoint);
    if (type == kDirectional)
        RenderDirectional(params, light, receivers, c.inViewBox, c.anyInView, map, width, height, c.casters, c.parts,
                          worldToShadow);
    else if (type == kPoint)
        RenderPoint(light, map, c.casters, c.parts, params.cullData);
    else
        RenderSpot(light, map, c.casters, c.parts, params.cullData, worldToShadow);
    // The face mode is back to the caller's before the after-map commands run, whereas wireframe
    // stays off until they are done.
    device.SetUserBackfaceMode(backface);
    RunLightEvent(light, kLightEventAfterShadowMap);
    device.SetWireframe(wireframe);
}
} // namespace

// Returns a pooled map that the caller must release, or null when there is nothing to draw or no
// map to be had. On some of the null returns params and worldToShadow have already been changed by
// SetUpCascades, so their contents mean something only together with a map.
RenderTexture* RenderShadowMap(ShadowCascadeParams& params, const ActiveLight& active, const Vector3f& receiverMin,
                               const Vector3f& receiverMax, Matrix4x4f worldToShadow[4])
{
    if (NoReceivers(receiverMin, receiverMax))
        return nullptr;
    if (GetUncheckedGfxDevice() == nullptr || active.light == nullptr || active.shadowedLight == nullptr ||
        params.cullData.camera == nullptr)
        return nullptr;
    const Light& light = *active.light;
    const GfxCaps& caps = GetGfxCaps();
    SetUpCascades(params, light, worldToShadow);
    int format = 0, width = 0, height = 0;
    if (!ChooseShadowMapFormat(light.GetType(), caps, format) ||
        !ChooseShadowMapExtent(params, active, format, caps, width, height))
        return nullptr;
    RenderTexture* map = TakeShadowMap(light, width, height, format, caps);
    if (map == nullptr)
        return nullptr;
    ShadowMapCasters casters;
    CollectCasters(*active.shadowedLight, params.cullData, casters.casters, casters.parts, light.GetType() == kDirectional,
                   casters.inViewBox, casters.anyInView);
    // Whether anything casts is known only after the lists are gathered, when the map is already
    // taken, so it has to be given back.
    if (casters.casters.empty())
    {
        GetRenderBufferManager().ReleaseTempBuffer(map);
        return nullptr;
    }
    AABB receivers;
    receivers.SetMinMax(receiverMin, receiverMax);
    DrawShadowMap(params, light, receivers, casters, map, width, height, worldToShadow);
    return map;
}

// Speaks for the quality level alone; whether a light asks for soft shadows is a separate test on
// its type. Without quality settings soft shadows count as off.
bool AreSoftShadowsEnabled()
{
    const QualitySetting* q = Quality();
    return q != nullptr && q->shadows >= 2 && q->shadowDistance > 0.0f;
}

// Asks for cube rendering and for a depth or native shadow format together, so one answer serves
// all light types.
bool AreShadowsAvailable(bool requireDistance)
{
    const GfxCaps& caps = GetGfxCaps();
    const RenderTextureCaps& rt = GetRenderTextureCaps();
    if (!caps.hasRenderToTexture || !rt.renderToCubemap || rt.npotRenderTextures <= 0 ||
        !(caps.supportsRenderTextureFormat[kRTFormatDepth] || caps.supportsRenderTextureFormat[kRTFormatShadowMap]))
        return false;
    const QualitySetting* q = Quality();
    if (q == nullptr || q->shadows == 0)
        return false;
    return !requireDistance || q->shadowDistance > 0.0f;
}

Vector4f CalculateLightShadowData(const Camera& camera, float strength, float shadowDistance, float fadeEnd)
{
    if (fadeEnd > 0.0f)
    {
        // The fade covers the last fifth of the shadow distance, and z and w make it a line:
        // distance * z + w is 0 at e and 1 at fadeEnd. With both distances at 100, e is 80, z is
        // 0.05 and w is -4, so a point at 90 gets 0.5.
        const float e = fadeEnd - 0.2f * shadowDistance;
        const float z = 1.0f / (fadeEnd - e);
        return Vector4f(1.0f - strength, shadowDistance != 0.0f ? camera.GetFar() / shadowDistance : INFINITY, z, -e * z);
    }
    // Without a fade end the line is flat: z is 0 and w is 1, so the distance has no influence.
    // The first component is still what remains of the light in full shadow.
    return Vector4f(1.0f - strength, INFINITY, 0.0f, 1.0f);
}

// Both out parameters take the camera's shadow distance, so the fade ends where the shadows do.
// The returned w is 1 when CalculateShadowFadeSphere reports a sphere and 0 when it does not.
Vector4f CalculateShadowFadeCenterAndType(const Camera& camera, float& shadowDistance, float& fadeEnd)
{
    shadowDistance = fadeEnd = camera.GetShadowDistance();
    Vector3f center = camera.GetPosition();
    float radius = fadeEnd;
    const bool stable = CalculateShadowFadeSphere(camera, center, radius);
    return Vector4f(center.x, center.y, center.z, stable ? 1.0f : 0.0f);
}

// Publishes the matrices of cascades 1 to 3, the splits and the spheres. The first cascade's
// matrix has a name of its own and is set by SetupShadowReceiverParams, so receivers of a cascaded
// map need both calls.
void SetCascadedShadowParams(const Matrix4x4f worldToShadow[4], const ShadowCascadeParams& params)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    SetBuiltinMatrix(*device, "_World2Shadow1", worldToShadow[1]);
    SetBuiltinMatrix(*device, "_World2Shadow2", worldToShadow[2]);
    SetBuiltinMatrix(*device, "_World2Shadow3", worldToShadow[3]);
    // Cascade i runs from d[i] to d[i + 1], so four cascades need five distances, and the near and
    // far vectors are the same list shifted by one.
    const float* d = params.splitDistances;
    SetBuiltinVector(*device, "_LightSplitsNear", Vector4f(d[0], d[1], d[2], d[3]));
    SetBuiltinVector(*device, "_LightSplitsFar", Vector4f(d[1], d[2], d[3], d[4]));
    const char* names[4] = {"velto_ShadowSplitSpheres0", "velto_ShadowSplitSpheres1", "velto_ShadowSplitSpheres2",
                            "velto_ShadowSplitSpheres3"};
    for (int i = 0; i < 4; ++i)
        SetBuiltinVector(*device, names[i], params.splitSpheres[i]);
    SetBuiltinVector(*device, "velto_ShadowSplitSqRadii",
                     Vector4f(params.splitSpheres[0].w, params.splitSpheres[1].w, params.splitSpheres[2].w,
                              params.splitSpheres[3].w));
    float scales[4] = {1, 1, 1, 1};
    // The length of the matrix's first column: how far one world unit along x moves a point in
    // shadow space. A cascade over a larger area gives a smaller value.
    const auto length = [&](int i) {
        const Matrix4x4f& m = worldToShadow[i];
        return std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
    };
    // Relates each cascade to the first: lengths of 0.1 and 0.025 give a scale of about 4. The
    // small constant avoids dividing by zero when a matrix is all zeros.
    for (int i = 1; i < 4; ++i)
        scales[i] = (length(0) + 0.000001f) / (length(i) + 0.000001f);
    SetBuiltinVector(*device, "velto_ShadowCascadeScales", Vector4f(scales[0], scales[1], scales[2], scales[3]));
    // SetShadowKeywords leaves this keyword alone, so the cascade count is turned into a keyword
    // only here.
    ShaderKeywordSet& k = GetGlobalShaderState().globalKeywords;
    if (params.cascadeCount < 2)
        k.Enable(kKeywordShadowsSingleCascade);
    else
        k.Disable(kKeywordShadowsSingleCascade);
}

void InitShadowPropertyNames()
{
    (void)ShadowProjectionParamsName();
}

// Sets what receivers need to sample this one map: matrix, texture, fade data and filter offsets.
// It changes global device and shader state, so it has to run again before receivers of another
// light are drawn.
void SetupShadowReceiverParams(const Camera& camera, const Light& light, RenderTexture& shadowMap,
                               const Matrix4x4f& worldToShadow, float shadowDistance, float fadeEnd)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    SetBuiltinMatrix(*device, "_World2Shadow", worldToShadow);
    static const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
    if (Prismor::PropertySheet* global = GetGlobalShaderState().globalProperties)
        global->SetTexture(kShadowMapTexture, &shadowMap);
    // A point light's receivers work from the distance to the light, so they need the same
    // position and inverse range that RenderPoint gave the casters.
    if (light.GetType() == kPoint)
    {
        const Vector3f p = light.GetWorldPosition();
        SetBuiltinVector(*device, "_LightPositionRange",
                         Vector4f(p.x, p.y, p.z, light.m_Range != 0.0f ? 1.0f / light.m_Range : 0.0f));
    }
    const Vector4f data = CalculateLightShadowData(camera, light.m_Shadows.m_Strength, shadowDistance, fadeEnd);
    SetBuiltinVector(*device, "velto_LightmapFade", data);
    SetBuiltinVector(*device, "_LightShadowData", data);
    // Half a texel in texture coordinates, about 0.00049 for a width of 1024. The four offsets
    // below go to the corners of a texel around the sample point, and the lower limit of 1
    // prevents a division by zero.
    const float hx = 0.5f / float(std::max(1, shadowMap.GetWidth())), hy = 0.5f / float(std::max(1, shadowMap.GetHeight()));
    SetBuiltinVector(*device, "_ShadowOffsets0", Vector4f(-hx, -hy, 0, 0));
    SetBuiltinVector(*device, "_ShadowOffsets1", Vector4f(hx, -hy, 0, 0));
    SetBuiltinVector(*device, "_ShadowOffsets2", Vector4f(-hx, hy, 0, 0));
    SetBuiltinVector(*device, "_ShadowOffsets3", Vector4f(hx, hy, 0, 0));
}

// Builds the key from the top down: the two-sided flag, 31 bits of state hash, 16 bits of mesh key
// and 14 bits of depth. Sorting by it puts equal state together first, then equal meshes, and
// orders the rest from near to far in the culling view.
uint64_t ShadowCasterSortKey(const ShadowCasterInfo& caster, const ShadowCasterPart& part, const Matrix4x4f& clip)
{
    const Vector3f center = caster.bounds->m_Center;
    const float zc = clip.Get(2, 0) * center.x + clip.Get(2, 1) * center.y + clip.Get(2, 2) * center.z + clip.Get(2, 3);
    const float wc = clip.Get(3, 0) * center.x + clip.Get(3, 1) * center.y + clip.Get(3, 2) * center.z + clip.Get(3, 3);
    const float z = wc != 0.0f ? zc / wc : 0.0f;
    // Depth is squeezed into 14 bits: 0.5 becomes 8191, anything above 1 takes the largest value
    // and anything below 0 becomes 0. More bits would run towards the mesh key above.
    const uint32_t depth = z > 1.0f ? 16383u : uint32_t(std::max(z, 0.0f) * 16383.0f) & 0x3FFFu;
    // Placed in the upper half so that two-sided casters sort apart from the rest, and so that
    // RenderShadowCasters sees a new state where the cull mode has to change.
    const bool twoSided = caster.renderer->m_CastShadows == 2;
    const uint32_t hash = (part.material->GetStateKeyHash() & 0x7FFFFFFFu) | (twoSided ? 0x80000000u : 0u);
    const uint32_t low = (uint32_t(caster.renderer->GetMeshSortKey()) << 16) | depth;
    return (uint64_t(hash) << 32) | low;
}

// Fills records with one entry per part of each caster in the cascade, replacing what was there.
// Entries hold indices into casters and parts, so both arrays must stay unchanged until the
// records have been drawn.
void SortShadowCasters(int cascade, const std::vector<ShadowCasterInfo>& casters,
                       const std::vector<ShadowCasterPart>& parts, const Matrix4x4f& cullingWorldToClip,
                       std::vector<ShadowCasterSortRecord>& records)
{
    records.clear();
    records.reserve(parts.size());
    for (size_t c = 0; c < casters.size(); ++c)
    {
        const ShadowCasterInfo& caster = casters[c];
        if ((caster.cascadeMask & (1u << cascade)) == 0)
            continue;
        for (int32_t p = caster.firstPart; p < caster.endPart; ++p)
            records.push_back(ShadowCasterSortRecord{ShadowCasterSortKey(caster, parts[size_t(p)], cullingWorldToClip),
                                                     int32_t(c), p});
    }
    // Parts are sorted one by one, so those of a single caster may end up far apart. The order
    // among equal keys is unspecified, since std::sort is not stable.
    std::sort(records.begin(), records.end(),
              [](const ShadowCasterSortRecord& a, const ShadowCasterSortRecord& b) { return a.key < b.key; });
}
