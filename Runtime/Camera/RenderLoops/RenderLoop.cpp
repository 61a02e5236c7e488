/*
 * Renders one camera's view: it turns culling results into an opaque and a transparent queue and
 * runs the loops of the chosen rendering path over them. The camera overload of DoRenderLoop takes
 * a loop from a pool indexed by nesting depth, and the main overload prepares it, builds the
 * queues, draws opaque objects, skybox and opaque image filters, then the transparent objects. The
 * state classes at the end send per-object lighting values to a BatchRenderer and remember what
 * was sent last, so that unchanged values can be skipped.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Deferred/DeferredLightingRenderLoop.h"
#include "Runtime/Camera/Deferred/DeferredShadingRenderLoop.h"
#include "Runtime/Camera/Forward/ForwardRenderLoop.h"
#include "Runtime/Camera/Forward/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
enum { kShadowsOnly = 3 };

// What a material slot draws with under the loop's replacement settings.
struct SlotDrawing
{
    // The key of the one-entry cache in AppendRenderer; it counts just when resolved is true, so
    // material ID 0 can be cached too.
    int32_t materialID = 0;
    bool resolved = false;
    // False: the slot gets no entry.
    bool drawn = false;
    Velto::Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = kSubShaderNotChosen;
    int queue = 2000;
};

// Finds material, shader, sub-shader and queue for one material ID. A missing material falls back
// to the default one and a missing shader to the error shader; if the fallback is missing as well,
// the slot is not drawn.
void ResolveSlot(const RenderLoop& loop, int32_t materialID, SlotDrawing& out)
{
    // Resetting first and setting resolved early means that the early returns below also leave a
    // valid cached answer, namely "not drawn", and the lookup is not repeated for the next slot
    // with this ID.
    out = SlotDrawing();
    out.materialID = materialID;
    out.resolved = true;
    Velto::Material* material = PPtr<Velto::Material>(materialID).Get();
    if (material == nullptr)
        material = Velto::Material::GetDefault();
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    if (shader == nullptr)
        return;

    int subShader = kSubShaderNotChosen;
    int queue = material->GetCustomRenderQueue();
    if (loop.replacementShader != nullptr)
    {
        Prismor::ShaderData* replacementData = loop.replacementShader->GetShaderData();
        if (loop.replacementTag >= 0)
        {
            // The material's own tag value wins over the one of its shader. With no value in
            // either, or no sub-shader in the replacement carrying that value, the object is left
            // out of the replacement rendering.
            int32_t value = material->GetTag(loop.replacementTag);
            if (value < 0 && shader->GetShaderData() != nullptr)
                value = shader->GetShaderData()->GetTag(loop.replacementTag, true);
            subShader = value < 0 ? -1 : loop.replacementShader->FindSubShaderWithTagValue(loop.replacementTag, value);
            if (subShader < 0)
                return;
        }
        else
            subShader = 0;
        // A custom queue on the material survives the replacement; a negative one means none was
        // set. Otherwise the queue comes from the chosen replacement sub-shader, or is 2000 when
        // that sub-shader does not exist.
        if (queue < 0)
            queue = replacementData && size_t(subShader) < replacementData->subShaders.size()
                        ? replacementData->GetSubShaderRenderQueue(subShader)
                        : 2000;
        shader = loop.replacementShader;
    }
    else if (queue < 0)
        queue = material->GetActualRenderQueue();
    out.drawn = true;
    out.material = material;
    out.shader = shader;
    out.subShader = subShader;
    // The limit keeps the number inside the 16-bit queue field of the entry: a custom queue of
    // 40000 would not fit and becomes 5000.
    out.queue = std::clamp(queue, 0, 5000);
}

// lastSlot remembers the last material resolved in this build: consecutive renderers mostly share
// materials, and nothing runs between two renderers that could change or destroy one. values are the
// renderer's as its scene record holds them or as just read; slots beyond the record's are read from
// the renderer.
void AppendRenderer(RenderLoop& loop, const RendererRecord& values, BaseRenderer* renderer,
                    const TransformInfo& transform, float lodFade, int32_t visibleIndex, SlotDrawing& lastSlot)
{
    // Objects that just cast shadows are not visible themselves, so they get no entry in either
    // queue.
    if (values.castShadows == kShadowsOnly)
        return;
    const Vector3f center = transform.worldAABB.m_Center;
    const Matrix4x4f& view = loop.worldToCamera;
    // This is the third row of the view matrix applied to the centre of the bounds. It is negative
    // in front of the camera, which is why viewDepth stores it with the sign turned.
    const float viewZ = view.Get(2, 0) * center.x + view.Get(2, 1) * center.y + view.Get(2, 2) * center.z + view.Get(2, 3);
    float distance;
    if (loop.sortByViewDepth)
        distance = viewZ;
    else
    {
        const Vector3f d = center - loop.cameraPosition;
        // The squared distance avoids a root and keeps the order. Both branches make farther
        // objects more negative: 10 units straight ahead gives -10 by view depth and -100 here.
        distance = -(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    // A positive fudge makes the object count as farther away: -100 with a fudge of 5 becomes
    // -105.
    distance -= values.sortingFudge;

    const uint8_t rendererFlags =
        uint8_t(((values.flags & kRendererRecordCanJoinDynamicBatch) ? kRenderEntryCanJoinDynamicBatch : 0) |
                ((values.flags & kRendererRecordUsesReflectionProbes) ? kRenderEntryUsesReflectionProbes : 0) |
                ((values.flags & kRendererRecordHasInstanceValues) ? kRenderEntryHasInstanceValues : 0));
    const uint16_t mirror = (transform.transformType & kOddNegativeScaleTransform) ? kSubShaderMirrorBit : 0;
    for (int slot = 0; slot < values.materialCount; ++slot)
    {
        // The record has room for a fixed number of slots; material and subset of later slots are
        // asked from the renderer itself.
        const bool recorded = slot < kRendererRecordMaterials;
        const int32_t materialID = recorded ? values.materialIDs[slot] : renderer->GetMaterialID(slot);
        if (!lastSlot.resolved || lastSlot.materialID != materialID)
            ResolveSlot(loop, materialID, lastSlot);
        if (!lastSlot.drawn)
            continue;
        // Every field written straight into the list: an entry built aside and copied in is
        // read back in wider pieces than it was written, which stalls on each entry.
        RenderQueueEntry& entry = (lastSlot.queue <= kOpaqueQueueEnd ? loop.opaque : loop.transparent).emplace_back();
        entry.material = lastSlot.material;
        entry.shader = lastSlot.shader;
        entry.renderer = renderer;
        // The entry keeps a pointer, so the transform behind it, which for scene culling lives in
        // the results, must stay in place until the queues have been drawn.
        entry.transform = &transform;
        entry.lodFade = lodFade;
        entry.visibleIndex = visibleIndex;
        entry.queue = int16_t(lastSlot.queue);
        entry.subsetIndex = recorded ? values.subsetIndices[slot] : uint16_t(renderer->GetSubsetIndex(slot));
        // Sub-shader number and mirror bit share one field. The mask trims the number before the
        // mirror bit is added.
        entry.subShaderAndMirror = uint16_t((uint16_t(lastSlot.subShader) & kSubShaderNotChosen) | mirror);
        entry.materialSlot = uint16_t(slot);
        entry.rendererSortingValue = values.rendererSortingValue;
        entry.lightmapIndices = values.lightmapIndices;
        entry.staticBatchKey = values.staticBatchKey;
        entry.sortDistance = distance;
        entry.viewDepth = -viewZ;
        entry.sortingLayerKey = values.sortingKey;
        entry.propertyBlockHash = values.propertyBlockHash;
        entry.rendererType = values.rendererType;
        entry.rendererFlags = rendererFlags;
        entry.instanceValues = values.instanceValues;
    }
}

// Restores the device's wireframe state however the loop is left.
class WireframeRestore
{
public:
    // With no device the state reads as false and the destructor does nothing.
    explicit WireframeRestore(GfxDevice* device) : m_Device(device), m_Wireframe(device && device->GetWireframe()) {}
    ~WireframeRestore()
    {
        if (m_Device)
            m_Device->SetWireframe(m_Wireframe);
    }

private:
    GfxDevice* m_Device;
    bool m_Wireframe;
};

// Forgets the per-call pointers however the loop is left.
struct CallScope
{
    RenderLoop& loop;
    ~CallScope()
    {
        loop.cullingResults = nullptr;
        loop.shadowMapCache = nullptr;
    }
};

// The loops are held by pointer, so growing the vector for a nested camera does not move a loop
// that an outer call still refers to.
std::vector<std::unique_ptr<RenderLoop>>& LoopPool()
{
    static std::vector<std::unique_ptr<RenderLoop>> s_Loops;
    return s_Loops;
}
// Counts the camera loops now running, and so is also the pool index for the next one.
int s_LoopDepth = 0;
} // namespace

// Copies the camera's settings into the loop and empties its lists. It has to run before
// BuildRenderQueues, which appends to those lists and relies on the view matrix, sort mode and
// replacement set here.
void PrepareRenderLoop(RenderLoop& loop, Camera& camera, bool skipCustomRenderables, Shader* replacementShader,
                       int32_t replacementTag)
{
    loop.camera = &camera;
    loop.worldToCamera = camera.GetWorldToCameraMatrix();
    loop.pixelRect = camera.GetTargetViewport();
    loop.cameraPosition = camera.GetPosition();
    loop.transparencySortMode = camera.GetTransparencySortMode();
    loop.opaqueSortMode = camera.GetOpaqueSortMode();
    // Mode 2 asks for view depth outright; mode 0 leaves it to the projection, so an orthographic
    // camera sorts by depth and a perspective one by distance.
    loop.sortByViewDepth =
        loop.transparencySortMode == 2 || (loop.transparencySortMode == 0 && camera.GetOrthographic());
    loop.skipCustomRenderables = skipCustomRenderables;
    loop.replacementShader = replacementShader;
    // Without a replacement shader the tag is meaningless and is stored as -1, the value
    // ResolveSlot reads as "no tag".
    loop.replacementTag = replacementShader ? replacementTag : -1;
    loop.replacementInUse = replacementShader != nullptr;
    loop.opaque.clear();
    loop.transparent.clear();
    // This forgets the pointers and releases nothing; handing targets back is the work of
    // ReleaseBuiltinRenderTargets.
    std::fill(std::begin(loop.builtinTargets), std::end(loop.builtinTargets), nullptr);
}

// Index 1 is not stored, because GetBuiltinRenderTarget answers it with the active render texture.
// An index out of range is ignored here and reads as null there.
void SetBuiltinRenderTarget(RenderLoop& loop, int index, RenderTexture* texture)
{
    if (index >= 0 && index < kBuiltinRenderTargetCount && index != 1)
        loop.builtinTargets[index] = texture;
}

RenderTexture* GetBuiltinRenderTarget(const RenderLoop& loop, int index)
{
    if (index == 1)
        return RenderTexture::GetActive();
    return index >= 0 && index < kBuiltinRenderTargetCount ? loop.builtinTargets[index] : nullptr;
}

void ReleaseBuiltinRenderTargets(RenderLoop& loop)
{
    for (RenderTexture*& target : loop.builtinTargets)
        if (target != nullptr)
        {
            GetRenderBufferManager().ReleaseTempBuffer(target);
            // Clearing the pointer keeps a second call from releasing the same buffer twice.
            target = nullptr;
        }
}

// Fills both queues, unsorted, from the culling results. The list of visible nodes is used when it
// has entries; otherwise the index lists are walked in the order dynamic, scene intermediate,
// camera intermediate.
void BuildRenderQueues(RenderLoop& loop, const CameraCullingResults& results)
{
    SlotDrawing lastSlot;
    RendererScene& scene = GetRendererScene();
    const int colorSpace = GetActiveColorSpace();
    // Scratch space overwritten for each renderer that needs it. AppendRenderer copies the values
    // out, so nothing may keep a pointer to it.
    RendererRecord read;
    if (!results.visible.empty())
    {
        for (size_t i = 0; i < results.visible.size(); ++i)
        {
            const VisibleNode& node = results.visible[i];
            if (node.renderer == nullptr)
                continue;
            // The scene's stored record saves asking the renderer for its values; when there is no
            // current one, they are read fresh.
            const RendererRecord* values = scene.GetCurrentRecord(node.sceneHandle, node.renderer, colorSpace);
            if (values == nullptr)
            {
                ReadRendererRecord(*node.renderer, colorSpace, read);
                values = &read;
            }
            // The index is the node's place in the results, counting nodes skipped for a null
            // renderer, so it can be used to look the node up again.
            AppendRenderer(loop, *values, node.renderer, node.transform, node.lodFade, int32_t(i), lastSlot);
        }
        return;
    }
    // Results filled without the scene cull (tests, tools): the index lists.
    int32_t visibleIndex = 0;
    // The number runs on across the three lists: with 2 dynamic and 3 scene renderers, the first
    // camera renderer gets 5. These paths carry no LOD fade, so it is 0.
    auto append = [&](BaseRenderer* r) {
        ReadRendererRecord(*r, colorSpace, read);
        AppendRenderer(loop, read, r, r->GetTransformInfo(), 0.0f, visibleIndex++, lastSlot);
    };
    for (int32_t i : results.visibleDynamic)
        if (BaseRenderer* r = scene.GetDynamicNodes()[size_t(i)].renderer)
            append(r);
    for (int32_t i : results.visibleSceneIntermediate)
        if (BaseRenderer* r = scene.GetIntermediateRenderers().GetNodes()[size_t(i)].renderer)
            append(r);
    if (loop.camera != nullptr)
        for (int32_t i : results.visibleCameraIntermediate)
            if (BaseRenderer* r = loop.camera->GetIntermediateRenderers().GetNodes()[size_t(i)].renderer)
                append(r);
}

// Unlisted flag values clear everything. Limiting to colour can leave nothing: a depth-only camera
// with colorOnly gives mask 0.
int CameraClearMask(int clearFlags, bool colorOnly)
{
    int mask;
    switch (clearFlags)
    {
    case Camera::kDepthOnly: mask = kGfxClearDepth | kGfxClearStencil; break;
    case Camera::kDontClear: mask = 0; break;
    default: mask = kGfxClearAll; break;
    }
    return colorOnly ? mask & kGfxClearColor : mask;
}

void DoRenderLoop(RenderLoop& loop, int renderingPath, CameraCullingResults& results,
                  ShadowMapCache* shadowMapCache, bool skipCustomRenderables)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    loop.cullingResults = &results;
    loop.shadowMapCache = shadowMapCache;
    CallScope scope{loop};
    WireframeRestore wireframe(device);
    // Without a camera the loop keeps whatever setup its caller gave it, including entries already
    // in the queues.
    if (loop.camera != nullptr)
        PrepareRenderLoop(loop, *loop.camera, skipCustomRenderables, results.replacementShader, results.replacementTag);
    BuildRenderQueues(loop, results);
    if (device != nullptr)
        device->SetSRGBWrite(GetActiveColorSpace() == 1);

    // Path 0 is vertex lit, 2 and 3 are deferred, and other values draw forward. The deferred
    // paths need a device; without one they take the forward branch.
    const bool vertexLit = renderingPath == 0;
    // What a deferred path produced, for the objects drawn forward after it.
    DeferredLightingOutput deferred;
    loop.queueFirst = 0;
    loop.queueEnd = kOpaqueQueueEnd + 1;
    if (vertexLit)
        VertexLitRenderLoop(loop, loop.opaque, true);
    else if ((renderingPath == 2 || renderingPath == 3) && device != nullptr)
    {
        std::vector<RenderQueueEntry> leftovers;
        if (renderingPath == 2)
            DeferredLightingRenderLoop(loop, loop.opaque, leftovers, &results.lights, deferred);
        else
            DeferredShadingRenderLoop(loop, loop.opaque, leftovers, &results.lights, deferred);
        // Objects the deferred loop returned as leftovers are handed on together with its output,
        // before the skybox and the transparent objects.
        FinishDeferredRenderLoop(loop, renderingPath, leftovers, deferred);
    }
    else
        ForwardRenderLoop(loop, loop.opaque, true);
    if (loop.camera != nullptr)
    {
        // The skybox follows the opaque objects, so it is needed just where they left the
        // background open, and precedes the transparent ones, which blend over it.
        loop.camera->RenderSkybox();
        loop.camera->RenderImageFilters(true);
    }

    loop.queueFirst = kOpaqueQueueEnd + 1;
    loop.queueEnd = 5000;
    if (vertexLit)
        VertexLitRenderLoop(loop, loop.transparent, false);
    else
        ForwardRenderLoop(loop, loop.transparent, false);
    AddQueueToDepthTextures(loop, deferred, loop.transparent, false, false);
}

// Returns the loop a camera started at this moment would use. At depth 0 that is the first one;
// called while one camera is rendering, the depth is 1 and the pool grows to two if needed.
RenderLoop& GetCurrentRenderLoop()
{
    std::vector<std::unique_ptr<RenderLoop>>& pool = LoopPool();
    while (int(pool.size()) <= s_LoopDepth)
        pool.push_back(std::make_unique<RenderLoop>());
    return *pool[size_t(s_LoopDepth)];
}

void DoRenderLoop(Camera& camera, CameraCullingResults& results)
{
    // The loop must be fetched before the depth is raised, or this call would take the loop meant
    // for a nested camera.
    RenderLoop& loop = GetCurrentRenderLoop();
    // A camera rendered from inside another camera's loop gets the next loop of the pool.
    struct Depth
    {
        Depth() { ++s_LoopDepth; }
        ~Depth() { --s_LoopDepth; }
    } depth;
    loop.camera = &camera;
    DoRenderLoop(loop, results.parameters.renderingPath, results, &camera.GetShadowMapCache(), false);
}

// The sign chooses the keyword and the size is the amount: 0.25 enables crossfade, -0.25 enables
// percentage, both with 0.25 sent to the device, and 0 leaves both keywords off.
void SetObjectLODFade(GfxDevice& device, float fade)
{
    device.SetLODFade(fade < 0.0f ? -fade : fade);
    ShaderKeywordSet& keywords = GetGlobalShaderState().globalKeywords;
    // Both are switched off first, so the mode of the previously drawn object cannot remain on
    // beside the new one.
    keywords.Disable(kKeywordLodFadePercentage);
    keywords.Disable(kKeywordLodFadeCrossfade);
    if (fade > 0.0f)
        keywords.Enable(kKeywordLodFadeCrossfade);
    else if (fade < 0.0f)
        keywords.Enable(kKeywordLodFadePercentage);
}

// Sends zeros at once so that m_Current matches what the batch holds; without this, a first Set
// with zeros would be skipped and nothing would have been sent. The batch is kept by reference and
// must outlive this object.
SphericalHarmonicsState::SphericalHarmonicsState(BatchRenderer& batch) : m_Batch(batch)
{
    m_Current.Clear();
    Send();
}

// Rearranges nine coefficients for each of three colour channels into seven vectors: 0 to 2 hold
// the linear and constant terms, 3 to 5 four quadratic terms, and 6 the last quadratic term of all
// three channels.
void SphericalHarmonicsState::Pack(const SphericalHarmonicsL2& sh, float out[7][4])
{
    for (int c = 0; c < 3; ++c)
    {
        const float* s = &sh.sh[c * SphericalHarmonicsL2::kCoefficientCount];
        out[c][0] = s[3];
        out[c][1] = s[1];
        out[c][2] = s[2];
        // The term s[6] * (3z² - 1) is split: its constant part goes here and 3 * s[6] into the
        // quadratic vector. With s[0] = 1 and s[6] = 0.2 they are 0.8 and 0.6, and at z = 1 both
        // forms give 1.4.
        out[c][3] = s[0] - s[6];
        out[3 + c][0] = s[4];
        out[3 + c][1] = s[5];
        out[3 + c][2] = 3.0f * s[6];
        out[3 + c][3] = s[7];
    }
    out[6][0] = sh.sh[8];
    // The channels lie one after another, nine values each, so green's last coefficient is number
    // 17 and blue's is 26.
    out[6][1] = sh.sh[9 + 8];
    out[6][2] = sh.sh[18 + 8];
    out[6][3] = 1.0f;
}

void SphericalHarmonicsState::Set(const SphericalHarmonicsL2& sh)
{
    if (sh == m_Current)
        return;
    m_Current = sh;
    Send();
}

void SphericalHarmonicsState::Send()
{
    // Function-local statics build the names on the first call and reuse them afterwards.
    static const FastPropertyName s_Names[7] = {
        FastPropertyName("velto_SHAr"), FastPropertyName("velto_SHAg"), FastPropertyName("velto_SHAb"),
        FastPropertyName("velto_SHBr"), FastPropertyName("velto_SHBg"), FastPropertyName("velto_SHBb"),
        FastPropertyName("velto_SHC")};
    float packed[7][4];
    Pack(m_Current, packed);
    for (int i = 0; i < 7; ++i)
        m_Batch.SetVectorProperty(s_Names[i], Vector4f(packed[i][0], packed[i][1], packed[i][2], packed[i][3]));
}

// Compares exactly, field by field. ReflectionProbeState::Set skips sending on equality, so a
// field added to the binding has to be compared here too, or a change in it alone would not reach
// the shader.
bool operator==(const ReflectionProbeData& a, const ReflectionProbeData& b)
{
    if (a.blendWeight != b.blendWeight)
        return false;
    for (int i = 0; i < 2; ++i)
    {
        const ProbeBinding &p = a.bindings[i], &q = b.bindings[i];
        if (p.boxCenter != q.boxCenter || p.boxExtents != q.boxExtents || p.texture != q.texture ||
            p.decodeValues != q.decodeValues || p.position != q.position || p.boxProjection != q.boxProjection)
            return false;
    }
    return true;
}

// The default data is sent straight away, for the same reason as with the harmonics: Set compares
// against m_Current and trusts that the batch already has it.
ReflectionProbeState::ReflectionProbeState(BatchRenderer& batch) : m_Batch(batch)
{
    m_Current = ReflectionProbeData();
    Send();
}

void ReflectionProbeState::Set(const ReflectionProbeData& data)
{
    if (data == m_Current)
        return;
    m_Current = data;
    Send();
}

void ReflectionProbeState::Send()
{
    struct Names
    {
        FastPropertyName cube, hdr, boxMin, boxMax, position;
    };
    static const Names s_Names[2] = {
        {FastPropertyName("velto_SpecCube0"), FastPropertyName("velto_SpecCube0_HDR"),
         FastPropertyName("velto_SpecCube0_BoxMin"), FastPropertyName("velto_SpecCube0_BoxMax"),
         FastPropertyName("velto_SpecCube0_ProbePosition")},
        {FastPropertyName("velto_SpecCube1"), FastPropertyName("velto_SpecCube1_HDR"),
         FastPropertyName("velto_SpecCube1_BoxMin"), FastPropertyName("velto_SpecCube1_BoxMax"),
         FastPropertyName("velto_SpecCube1_ProbePosition")}};
    for (int i = 0; i < 2; ++i)
    {
        const ProbeBinding& b = m_Current.bindings[i];
        // The shader receives corners instead of centre and extents: centre 2 with extent 5 on an
        // axis gives -3 and 7.
        const Vector3f lo = b.boxCenter - b.boxExtents, hi = b.boxCenter + b.boxExtents;
        // Probe 0's box minimum carries the blend factor in w.
        const float minW = i == 0 ? m_Current.blendWeight : 1.0f;
        m_Batch.SetTextureProperty(s_Names[i].cube, kTexDimCUBE, b.texture);
        m_Batch.SetVectorProperty(s_Names[i].hdr, b.decodeValues);
        m_Batch.SetVectorProperty(s_Names[i].boxMin, Vector4f(lo.x, lo.y, lo.z, minW));
        m_Batch.SetVectorProperty(s_Names[i].boxMax, Vector4f(hi.x, hi.y, hi.z, 1.0f));
        // The w component, unused by a position, carries the box projection value.
        m_Batch.SetVectorProperty(s_Names[i].position, Vector4f(b.position.x, b.position.y, b.position.z, b.boxProjection));
    }
}

namespace
{
const FastPropertyName& LightmapSTName()
{
    static const FastPropertyName s_Name("velto_LightmapST");
    return s_Name;
}
const FastPropertyName& DynamicLightmapSTName()
{
    static const FastPropertyName s_Name("velto_DynamicLightmapST");
    return s_Name;
}
} // namespace

// Starts from scale 1 and offset 0 in both properties, so the flag is true from the beginning and
// objects without lightmaps need no further sends.
LightmapScaleOffsetState::LightmapScaleOffsetState(BatchRenderer& batch) : m_Batch(batch)
{
    m_Batch.SetVectorProperty(LightmapSTName(), Vector4f(1, 1, 0, 0));
    m_Batch.SetVectorProperty(DynamicLightmapSTName(), Vector4f(1, 1, 0, 0));
    m_IdentitySet = true;
}

void LightmapScaleOffsetState::Set(const BaseRenderer& renderer, bool forceIdentity)
{
    // Packs both indices into one number, static in the low half and dynamic in the high half:
    // static 3 and dynamic 1 give 0x00010003.
    Set(uint32_t(renderer.m_LightmapIndex) | (uint32_t(renderer.m_LightmapIndexDynamic) << 16), renderer, forceIdentity);
}

void LightmapScaleOffsetState::Set(uint32_t lightmapIndices, const BaseRenderer& renderer, bool forceIdentity)
{
    const uint32_t staticIndex = lightmapIndices & 0xFFFFu, dynamicIndex = lightmapIndices >> 16;
    // The two highest 16-bit values stand for "no lightmap". Identity is used when neither kind
    // has one; if just one has, both of the renderer's offsets are sent.
    const bool noStatic = staticIndex == 0xFFFE || staticIndex == 0xFFFF;
    const bool noDynamic = dynamicIndex == 0xFFFE || dynamicIndex == 0xFFFF;
    if (forceIdentity || (noStatic && noDynamic))
    {
        // Runs of objects without lightmaps stop here after the first, since the batch already
        // holds the identity.
        if (m_IdentitySet)
            return;
        m_Batch.SetVectorProperty(LightmapSTName(), Vector4f(1, 1, 0, 0));
        m_Batch.SetVectorProperty(DynamicLightmapSTName(), Vector4f(1, 1, 0, 0));
        m_IdentitySet = true;
        return;
    }
    m_Batch.SetVectorProperty(LightmapSTName(), renderer.m_LightmapTilingOffset);
    m_Batch.SetVectorProperty(DynamicLightmapSTName(), renderer.m_LightmapTilingOffsetDynamic);
    // Real offsets are sent without comparing them to the last ones; clearing the flag makes the
    // next object without lightmaps send the identity again.
    m_IdentitySet = false;
}
