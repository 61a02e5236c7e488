/*
 * Draws one queue list lit by per-vertex lights, in three stages. Preparation picks a sub-shader
 * for an entry, stores it in the entry, computes the entry's vertex light block and emits a 64-bit
 * key for a usable pass; a sort then orders the keys, and a walk turns them into batched draws.
 * Comparators and walk reach the entries through the index in the key, so the list must not be
 * reordered or resized in between. Light blocks are compared by content, which lets objects with
 * equal light lists share one set-up.
 */
#include "Runtime/Camera/Forward/VertexLitRenderLoop.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Culling/CullLights.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DrawHelpers.h"
#include "Runtime/Camera/RenderLoops/SortOrder.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

using namespace Prismor;

bool VertexLitDrawStateMatches(const VertexLitDrawStateKey& key, const VertexLitDrawStateKey& previous)
{
    // This comes before the null test, so a key without a light block still matches itself.
    if (&key == &previous)
        return true;
    // The pass index is compared too, because each pass needs its own SetPassWithShader call.
    if (!BatchStateSharedFieldsMatch(key.state, previous.state) || key.state.passIndex != previous.state.passIndex)
        return false;
    // A missing block matches no other key, not even one whose block is missing as well.
    if (key.vertexLights == nullptr || previous.vertexLights == nullptr)
        return false;
    if (key.vertexLights == previous.vertexLights)
        return true;
    const int count = key.vertexLights->count;
    if (count != previous.vertexLights->count)
        return false;
    // Compares pointers in order: {l1, l2} in two different blocks matches, {l2, l1} does not.
    return std::equal(key.vertexLights->GetLights(), key.vertexLights->GetLights() + count,
                      previous.vertexLights->GetLights());
}

// Each field is read only while all earlier ones tie, so the order of these tests is the sort
// priority. State fields stand between the coarse and the exact distance: depth decides roughly,
// then equal state is grouped, then depth decides finely.
bool VertexLitOpaqueLess::operator()(VertexLitPass pa, VertexLitPass pb) const
{
    const RenderQueueEntry& a = entries[size_t(pa.EntryIndex())];
    const RenderQueueEntry& b = entries[size_t(pb.EntryIndex())];
    int c = CompareOrder(a.sortingLayerKey, b.sortingLayerKey);
    if (!c)
        c = CompareOrder(a.queue, b.queue);
    // Negated because false sorts before true. Within a layer and queue, the first passes of all
    // entries precede any later pass.
    if (!c)
        c = CompareOrder(!pa.IsFirstPass(), !pb.IsFirstPass());
    // Keeps the sign and the upper seven exponent bits, so one bucket spans a factor of four: 1.0
    // gives 0x3F, while 2.0 and 4.0 both give 0x40. For negative distances -1.0 and -1.5 share
    // 0xBF and -4.0 follows with 0xC0.
    if (!c && frontToBack)
        c = CompareOrder(FloatAsBits(a.sortDistance) >> 24, FloatAsBits(b.sortDistance) >> 24);
    if (!c)
        c = CompareOrder(a.lightmapIndices & 0xFFFFu, b.lightmapIndices & 0xFFFFu);
    if (!c)
        c = CompareOrder(a.staticBatchKey, b.staticBatchKey);
    // Instance IDs, unlike addresses, do not make the order depend on where the materials were
    // allocated.
    if (!c && a.material != b.material)
        c = CompareOrder(InstanceIDOf(a.material), InstanceIDOf(b.material));
    if (!c)
        c = CompareOrder(pa.PassIndex(), pb.PassIndex());
    // The operands are swapped, so the larger value goes first: -1.0 before -1.5.
    if (!c)
        c = CompareFloatOrder(b.sortDistance, a.sortDistance);
    if (!c)
        c = CompareOrder(b.rendererSortingValue, a.rendererSortingValue);
    // Two keys never share both pass and entry index, so distinct keys never tie. std::sort is not
    // stable and would otherwise leave tied keys in an unspecified order.
    if (!c)
        c = CompareOrder(pa.EntryIndex(), pb.EntryIndex());
    return c < 0;
}

bool VertexLitTransparentLess::operator()(VertexLitPass pa, VertexLitPass pb) const
{
    const RenderQueueEntry& a = entries[size_t(pa.EntryIndex())];
    const RenderQueueEntry& b = entries[size_t(pb.EntryIndex())];
    int c = CompareOrder(a.sortingLayerKey, b.sortingLayerKey);
    if (!c)
        c = CompareOrder(a.queue, b.queue);
    // The exact distance, ascending, outranks all state fields because blending depends on draw
    // order: -40 is drawn before -3.
    if (!c)
        c = CompareFloatOrder(a.sortDistance, b.sortDistance);
    // Ascending here, the reverse of the opaque order.
    if (!c)
        c = CompareOrder(a.rendererSortingValue, b.rendererSortingValue);
    if (!c)
        c = CompareOrder(a.materialSlot, b.materialSlot);
    // Reading this after distance and material slot keeps the passes of an object together unless
    // another entry ties with it on all fields above.
    if (!c)
        c = CompareOrder(!pa.IsFirstPass(), !pb.IsFirstPass());
    if (!c)
        c = CompareOrder(a.lightmapIndices & 0xFFFFu, b.lightmapIndices & 0xFFFFu);
    if (!c)
        c = CompareOrder(a.staticBatchKey, b.staticBatchKey);
    if (!c)
        c = CompareOrder(InstanceIDOf(a.material), InstanceIDOf(b.material));
    if (!c)
        c = CompareOrder(pa.PassIndex(), pb.PassIndex());
    if (!c)
        c = CompareOrder(pa.EntryIndex(), pb.EntryIndex());
    return c < 0;
}

namespace
{
// A baked index selects a lightmap only when its entry has a texture; indices past the list
// select the empty entry.
bool HasBakedLightmap(const RenderQueueEntry& entry, const LightmapSettings* settings)
{
    // The low half is the baked index. With one lightmap in the list, index 5 and index 0xFFFF
    // both fail the size test, so neither needs a special case.
    const uint32_t index = entry.lightmapIndices & 0xFFFFu;
    if (settings == nullptr || index >= settings->m_Lightmaps.size())
        return false;
    return settings->m_Lightmaps[index].m_Lightmap.GetInstanceID() != 0;
}

// Results of the preparation, which must outlive the walk because draw state keys point into the
// block buffer.
struct VertexLitPreparation
{
    dynamic_array<uint8_t> blockBuffer;
    // Offsets instead of pointers, since the buffer may move as it grows. They are indexed by
    // entry, so all passes of an entry share a block; the 0 of a skipped entry is not read, as it
    // has no pass.
    std::vector<size_t> blockOffsets;
    std::vector<VertexLitPass> passes;

    const VertexLightsBlock& BlockOf(VertexLitPass pass) const
    {
        return *reinterpret_cast<const VertexLightsBlock*>(blockBuffer.data() + blockOffsets[size_t(pass.EntryIndex())]);
    }
};

// A skipped entry emits no key but keeps its place in the offsets, so entry indices stay equal to
// list indices.
void PrepareVertexLitPasses(RenderLoop& loop, std::vector<RenderQueueEntry>& list, VertexLitPreparation& out)
{
    const bool softVegetation = GetQualitySoftVegetation();
    const bool rgbmLightmaps = false;  // no device here reports RGBM lightmap support
    const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    CameraCullingResults* results = loop.cullingResults;
    static const ActiveLights s_NoLights;
    const ActiveLights& activeLights = results ? results->lights : s_NoLights;
    // The loop below reads the object light lists, so the jobs behind this fence must finish
    // first.
    if (results != nullptr)
        WaitForJobGroup(results->objectLightsFence);

    out.blockBuffer.reserve(list.size() * 28);
    out.blockOffsets.assign(list.size(), 0);
    out.passes.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        RenderQueueEntry& entry = list[i];
        Prismor::ShaderData* data = entry.shader ? entry.shader->GetShaderData() : nullptr;
        // The walk dereferences renderer and shader without testing them, so incomplete entries
        // have to drop out here.
        if (data == nullptr || data->subShaders.empty() || entry.renderer == nullptr || entry.transform == nullptr)
            continue;
        const bool lightmapped = HasBakedLightmap(entry, lightmapSettings);
        int subShader = entry.GetSubShaderIndex();
        // Negative means not chosen yet. A stored choice is kept, so a later change of lightmap
        // has no effect on it until the index is set back to -1.
        if (subShader < 0)
        {
            subShader = data->pathSubShader[lightmapped ? kRenderPathVertexLightmapped : kRenderPathVertex];
            if (subShader < 0)
                continue;
            entry.SetSubShaderIndex(subShader);
        }
        if (size_t(subShader) >= data->subShaders.size())
            continue;
        const Prismor::SubShader& sub = *data->subShaders[size_t(subShader)];

        const ObjectLight* objectLights = nullptr;
        int objectLightCount = 0;
        // Object v owns the lights from offsets[v] up to offsets[v + 1]. With offsets {0, 2, 5},
        // object 1 has three lights starting at 2; index 2 fails the test and gets none.
        if (results != nullptr && size_t(entry.visibleIndex) + 1 < results->objectLightOffsets.size())
        {
            const int32_t begin = results->objectLightOffsets[size_t(entry.visibleIndex)];
            objectLights = results->objectLights.data() + begin;
            objectLightCount = results->objectLightOffsets[size_t(entry.visibleIndex) + 1] - begin;
        }
        out.blockOffsets[i] = ComputeVertexLightsForObject(out.blockBuffer, objectLights, objectLightCount, activeLights);

        // The flag for several passes goes into the first key already, so usable passes are
        // counted beforehand; counting stops at two because more makes no difference.
        int usable = 0;
        for (size_t p = 0; p < sub.passes.size() && usable < 2; ++p)
            usable += IsVertexLitPassUsable(softVegetation, sub.passes[p]->requiresSoftVegetation,
                                            sub.passes[p]->state.lightMode, lightmapped, rgbmLightmaps);
        bool first = true;
        for (size_t p = 0; p < sub.passes.size(); ++p)
        {
            if (!IsVertexLitPassUsable(softVegetation, sub.passes[p]->requiresSoftVegetation,
                                       sub.passes[p]->state.lightMode, lightmapped, rgbmLightmaps))
                continue;
            // The first flag follows usability, not the index: if pass 0 is unusable, pass 1
            // carries it.
            out.passes.push_back(VertexLitPass::Make(int32_t(i), int(p), first, usable >= 2));
            first = false;
        }
    }
}

void WalkVertexLitPasses(GfxDevice& device, RenderLoop& loop, std::vector<RenderQueueEntry>& list,
                         const VertexLitPreparation& prepared, bool opaque)
{
    static const Matrix4x4f s_Identity = Matrix4x4f::identity;
    const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    if (lightmapSettings != nullptr)
        SetLightmapDecodeValues(device, *lightmapSettings);
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    if (opaque)
        loop.camera->Clear(false);
    if (const RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbient();
    // Runs after the clear, which would otherwise erase whatever these buffers draw.
    loop.camera->ExecuteCommandBuffers(opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha);

    BatchRenderer batch;
    LightmapScaleOffsetState lightmapST(batch);
    CustomRenderableCursor custom(loop);
    const GlobalShaderState& global = GetGlobalShaderState();
    int currentQueue = loop.queueFirst;
    VertexLitDrawStateKey previous;
    bool havePrevious = false;
    const ShaderChannelBindings* channels = nullptr;
    batch.Reserve(prepared.passes.size());
    for (const VertexLitPass pass : prepared.passes)
    {
        RenderQueueEntry& entry = list[size_t(pass.EntryIndex())];
        BaseRenderer& renderer = *entry.renderer;
        const int subShader = entry.GetSubShaderIndex();
        // Custom renderables are interleaved by queue. Entries still in the batch belong to lower
        // queues and must reach the device first.
        if (entry.queue > currentQueue)
        {
            batch.Flush();
            custom.DrawUpTo(entry.queue);
            currentQueue = entry.queue;
        }

        VertexLitDrawStateKey key;
        key.state.material = entry.material;
        key.state.shader = entry.shader;
        key.state.propertyBlockHash = entry.propertyBlockHash;
        key.state.subShaderIndex = subShader;
        key.state.oddNegativeScale = entry.IsMirrored();
        key.state.lodFade = entry.lodFade;
        key.state.lightmapIndices = entry.lightmapIndices;
        key.state.passIndex = pass.PassIndex();
        key.vertexLights = &prepared.BlockOf(pass);

        // An entry with several passes and no static batch starts a new batch even if its state
        // matches the previous one.
        const bool forceFlush = entry.staticBatchKey == 0 && pass.HasSeveralPasses();
        bool stateChanged = false;
        if (!havePrevious || !VertexLitDrawStateMatches(key, previous))
        {
            // The pending batch was collected under the old state, so it is drawn before anything
            // below changes the device.
            batch.Flush();
            previous = key;
            havePrevious = true;
            SetObjectLODFade(device, entry.lodFade);
            stateChanged = true;
        }
        else if (forceFlush || entry.shader->IsBatchingDisabled(entry.lodFade))
            batch.Flush();

        // Lights are given in world space.
        device.SetWorldMatrix(s_Identity.GetPtr());
        // In either half, 0xFFFE and 0xFFFF count as no lightmap; 0xFFFF0001 has one through its
        // low half.
        const bool hasLightmap = (entry.lightmapIndices & 0xFFFFu) < 0xFFFEu || (entry.lightmapIndices >> 16) < 0xFFFEu;
        const bool identityST = !hasLightmap || entry.staticBatchKey != 0;
        lightmapST.Set(entry.lightmapIndices, renderer, identityST);
        // Fixed-function lightmapping reads the same scale-offset from the device.
        device.SetScaleOffsetVector(identityST || (entry.lightmapIndices & 0xFFFFu) >= 0xFFFEu
                                        ? Vector4f(1, 1, 0, 0)
                                        : renderer.m_LightmapTilingOffset);

        // Entries with matching state skip the set-up and reuse the channels of the last one.
        if (stateChanged)
        {
            if (lightmapSettings != nullptr)
                SetupObjectLightmaps(device, *lightmapSettings, uint16_t(entry.lightmapIndices & 0xFFFFu),
                                     uint16_t(entry.lightmapIndices >> 16));
            SetupVertexLights(key.vertexLights->count, key.vertexLights->GetLights());
            channels = entry.material->SetPassWithShader(pass.PassIndex(), entry.shader, global, subShader);
            if (channels == nullptr)
                ReportPassFailure(*entry.shader, subShader, pass.PassIndex());
        }
        // After a failed set-up the channels stay null, so the whole run of entries sharing that
        // state is skipped and the failure is reported once for the run.
        if (channels != nullptr)
            AddEntryToBatch(batch, entry, channels);
    }
    // The last batch has no following state change to flush it, and it must be drawn before the
    // custom renderables and the closing command buffers.
    batch.Flush();
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    custom.DrawUpTo(loop.queueFirst - 1);
    custom.DrawUpTo(loop.queueEnd - 1);
    loop.camera->ExecuteCommandBuffers(opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha);
}
} // namespace

void VertexLitRenderLoop(RenderLoop& loop, std::vector<RenderQueueEntry>& list, bool opaque)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || loop.camera == nullptr)
        return;
    VertexLitPreparation prepared;
    PrepareVertexLitPasses(loop, list, prepared);
    if (prepared.passes.size() > 1)
    {
        // Only the keys move; the comparators hold a reference to the list, which stays in place.
        if (opaque)
            std::sort(prepared.passes.begin(), prepared.passes.end(), VertexLitOpaqueLess{list, OpaqueFrontToBack(loop)});
        else
            std::sort(prepared.passes.begin(), prepared.passes.end(), VertexLitTransparentLess{list});
    }
    // Called even with no passes, because the walk also does the opaque clear, the custom
    // renderables and the camera's command buffers.
    WalkVertexLitPasses(*device, loop, list, prepared, opaque);
}
