/*
 * Draws the opaque queue of a deferred render loop through the passes of one light mode and marks
 * each drawn object in the stencil buffer. WalkDeferredBasePass takes the entries in order: one
 * with a sub-shader for the render path is batched, one without is copied to the leftovers for
 * forward rendering. The stencil value holds the object's layer slot and its shadow and lightmap
 * state; GetLightStencilBits gives the matching bits for layers a light leaves out. The walk
 * remembers the last draw state, pass and stencil value, so neighbours that agree share a batch,
 * which is flushed before those change.
 */
#include "Runtime/Camera/Deferred/DeferredBasePass.h"

#include <algorithm>
#include <optional>

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Forward/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DrawHelpers.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

// Hands the stencil bits 3, 2, 1, 0 to the first four layers of the mask, lowest layer first.
// Layers 1, 4 and 5 get the slots 3, 2 and 1. A fifth layer keeps slot -1 but is still counted, so
// count can exceed the number of slots given out.
LightLayerStencilMap::LightLayerStencilMap(uint32_t layerMask) : mask(layerMask)
{
    static const int kBits[4] = {3, 2, 1, 0};
    int given = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        slots[layer] = -1;
        if ((layerMask & (1u << layer)) == 0)
            continue;
        if (given < 4)
            slots[layer] = kBits[given++];
        ++count;
    }
}

// Collects the stencil bits of the layers the light does not light. If layer 4 has slot 2 and the
// light leaves it out, the result contains 1 << 2 = 4. An excluded layer without a slot adds
// nothing, so the result cannot express it.
int LightLayerStencilMap::GetLightStencilBits(uint32_t lightCullingMask) const
{
    if (lightCullingMask == 0xFFFFFFFFu)
        return 0;
    int bits = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((lightCullingMask & (1u << layer)) == 0 && slots[layer] != -1)
            bits |= 1 << slots[layer];
    return bits;
}

// Intersects the masks of the lights and inverts the result, which leaves the layers that at least
// one light excludes. Two lights that leave out layer 4 and layer 5 give 0x30; with no lights the
// result is 0.
uint32_t CollectLightExcludedLayers(const LightManager& lights)
{
    uint32_t lit = 0xFFFFFFFFu;
    lights.ForEachLight([&](const Light& light) {
        // A light that lights nothing says nothing about which layers the others leave out.
        if (light.m_CullingMask.m_Bits != 0)
            lit &= light.m_CullingMask.m_Bits;
    });
    return ~lit;
}

// True when the whole box lies past the shadow distance. r is the world-to-camera row for depth,
// and the sum of |r| * e is how far the box reaches along it. With r = (0, 0, 1), extents of 1 and
// a distance of 40, a depth of 40.5 is not beyond (39.5), while 42 is (41).
bool IsBeyondShadowDistance(float viewDepth, const Vector3f& e, const Vector3f& r, float shadowDistance)
{
    // The half size cannot be negative, so the test below would fail here too; this only saves the
    // work.
    if (viewDepth <= shadowDistance)
        return false;
    const float halfSize = std::fabs(r.x) * e.x + std::fabs(r.y) * e.y + std::fabs(r.z) * e.z;
    return viewDepth - halfSize > shadowDistance;
}

// Slot 2 on an object beyond the shadow distance gives 128 + 4 + 32 = 164. Bit 64 marks an object
// with neither a lightmap nor light probes; only the low half of lightmapIndices decides, and both
// 0xFFFE and 0xFFFF count as none. Bit 16 is never set, in line with the write mask of the base
// stencil.
int DeferredObjectStencil(int layerStencilSlot, uint32_t lightmapIndices, bool lightProbeLit, bool beyondShadowDistance)
{
    int value = 128;
    if (layerStencilSlot >= 0)
        value |= 1 << layerStencilSlot;
    if (beyondShadowDistance)
        value |= 32;
    if ((lightmapIndices & 0xFFFFu) >= 0xFFFEu && !lightProbeLit)
        value |= 64;
    return value;
}

void ShadowReceiverBounds::Grow(const Vector3f& lo, const Vector3f& hi)
{
    min = Vector3f(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
    max = Vector3f(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
}

// An index of the entry's own wins over the shader's choice for the path. The result can be -1,
// which DeferredSubShader turns into null. renderPath must be a valid index of pathSubShader.
int DeferredPathSubShader(const RenderQueueEntry& entry, int renderPath)
{
    const int own = entry.GetSubShaderIndex();
    if (own >= 0)
        return own;
    const Prismor::ShaderData* data = entry.shader ? entry.shader->GetShaderData() : nullptr;
    return data ? data->pathSubShader[renderPath] : -1;
}

const Prismor::SubShader* DeferredSubShader(const RenderQueueEntry& entry, int index)
{
    const Prismor::ShaderData* data = entry.shader ? entry.shader->GetShaderData() : nullptr;
    if (data == nullptr || index < 0 || size_t(index) >= data->subShaders.size())
        return nullptr;
    return data->subShaders[size_t(index)];
}

// The entry is copied, and leftovers keep the order of the queue. Only receivers widen the bounds
// and raise the flag, which is never cleared here, so the caller sets its starting value.
void LeaveForForward(const RenderQueueEntry& entry, bool receiver, std::vector<RenderQueueEntry>& leftovers,
                     bool& forwardReceivers, ShadowReceiverBounds& receivers)
{
    if (receiver)
    {
        const AABB& bounds = entry.transform->worldAABB;
        receivers.Grow(bounds.GetMin(), bounds.GetMax());
        forwardReceivers = true;
    }
    leftovers.push_back(entry);
}

// Takes the resolved sub-shader, not the entry's own index, which may be negative. The LOD fade
// belongs in the key because ChangeDrawState sends it to the device only when the key changes.
ForwardDrawStateKey DeferredBatchKey(const RenderQueueEntry& entry, int subShader)
{
    ForwardDrawStateKey key;
    key.material = entry.material;
    key.shader = entry.shader;
    key.propertyBlockHash = entry.propertyBlockHash;
    key.subShaderIndex = subShader;
    key.oddNegativeScale = entry.IsMirrored();
    key.lodFade = entry.lodFade;
    key.lightmapIndices = entry.lightmapIndices;
    return key;
}

const DeviceStencilState* CreateDeferredBaseStencil(GfxDevice& device)
{
    StencilStateDesc stencilDesc;
    stencilDesc.enabled = true;
    stencilDesc.readMask = 255;
    // 239 is 255 without bit 16, so whatever the buffer holds in that bit survives the replace.
    stencilDesc.writeMask = 239;
    stencilDesc.front.comp = stencilDesc.back.comp = kFuncAlways;
    stencilDesc.front.pass = stencilDesc.back.pass = kStencilOpReplace;
    return device.CreateStencilState(stencilDesc);
}

namespace
{
// One walk of the opaque list: the batch, the per-object values sent through it, and the draw
// state of the pass set up last.
class DeferredBasePassWalk
{
public:
    DeferredBasePassWalk(const RenderLoop& loop, const DeferredBasePassRules& rules, const DeviceStencilState* stencil,
                         const LightLayerStencilMap& layers);
    void Draw(RenderQueueEntry& entry, std::vector<RenderQueueEntry>& leftovers, bool& forwardReceivers,
              ShadowReceiverBounds& receivers);
    void Finish() { m_Batch.Flush(); }

private:
    void ChangeDrawState(const RenderQueueEntry& entry, int subShader);
    void SetObjectValues(RenderQueueEntry& entry);
    void DrawPasses(const RenderQueueEntry& entry, const Prismor::SubShader& sub, int subShader, int stencilValue,
                    bool receiver, ShadowReceiverBounds& receivers);

    GfxDevice& m_Device;
    const DeferredBasePassRules& m_Rules;
    const DeviceStencilState* m_Stencil;
    const LightLayerStencilMap& m_Layers;
    const GlobalShaderState& m_Global;
    // Declared before the states that are constructed from it, so it is also destroyed after them.
    BatchRenderer m_Batch;
    // Made in the order they first send their values; the SH and scale-offsets on the G-buffer pass only.
    std::optional<SphericalHarmonicsState> m_SH;
    std::optional<ReflectionProbeState> m_ProbeState;
    std::optional<LightmapScaleOffsetState> m_LightmapST;
    ReflectionProbeManager& m_ProbeManager;
    ReflectionProbeData m_Probes;
    const LightmapSettings* m_LightmapSettings = nullptr;
    // Set only when the rules ask for object values, the one case in which SetObjectValues reads
    // it.
    const SphericalHarmonicsL2* m_Ambient = nullptr;
    LightProbeAvailability m_LightProbes;
    Vector3f m_ViewRow;
    float m_ShadowDistance;
    ForwardDrawStateKey m_Previous;
    bool m_HavePrevious = false;
    int m_LastPass = -1, m_LastStencil = -1;
    const ShaderChannelBindings* m_Channels = nullptr;
};

DeferredBasePassWalk::DeferredBasePassWalk(const RenderLoop& loop, const DeferredBasePassRules& rules,
                                           const DeviceStencilState* stencil, const LightLayerStencilMap& layers)
    : m_Device(*GetGfxDevice()), m_Rules(rules), m_Stencil(stencil), m_Layers(layers), m_Global(GetGlobalShaderState()),
      m_ProbeManager(GetReflectionProbeManager()), m_LightProbes(GetLightProbeAvailability()),
      m_ViewRow(loop.worldToCamera.Get(2, 0), loop.worldToCamera.Get(2, 1), loop.worldToCamera.Get(2, 2)),
      m_ShadowDistance(loop.camera ? loop.camera->GetShadowDistance() : 0.0f)
{
    if (rules.objectValues)
        m_SH.emplace(m_Batch);
    m_ProbeState.emplace(m_Batch);
    if (rules.objectValues)
        m_LightmapST.emplace(m_Batch);
    m_Probes = m_ProbeManager.GetDefaultProbeData();
    m_ProbeState->Set(m_Probes);
    if (!rules.objectValues)
        return;
    m_LightmapSettings = GetLightmapSettingsPtr();
    if (m_LightmapSettings != nullptr)
        SetLightmapDecodeValues(m_Device, *m_LightmapSettings);
    // Stands in when there are no render settings, so m_Ambient is not null when it is
    // dereferenced. It is static because the pointer outlives the constructor.
    static const SphericalHarmonicsL2 s_NoSH;
    const RenderSettings* settings = GetRenderSettings();
    m_Ambient = settings ? &settings->GetFinalAmbientProbe() : &s_NoSH;
}

void DeferredBasePassWalk::Draw(RenderQueueEntry& entry, std::vector<RenderQueueEntry>& leftovers,
                                bool& forwardReceivers, ShadowReceiverBounds& receivers)
{
    // Such an entry is dropped altogether: it is neither drawn nor added to the leftovers.
    if (entry.renderer == nullptr || entry.transform == nullptr || entry.material == nullptr)
        return;
    BaseRenderer& renderer = *entry.renderer;
    const AABB& bounds = entry.transform->worldAABB;
    const bool beyond = IsBeyondShadowDistance(entry.viewDepth, bounds.m_Extent, m_ViewRow, m_ShadowDistance);
    const bool receiver = !beyond && renderer.m_ReceiveShadows;
    const int subShader = DeferredPathSubShader(entry, m_Rules.renderPath);
    const Prismor::SubShader* sub = DeferredSubShader(entry, subShader);
    if (sub == nullptr)
    {
        LeaveForForward(entry, receiver, leftovers, forwardReceivers, receivers);
        return;
    }
    // Has to come before the object values: it may flush, and the entries already in the batch
    // must be drawn before this one changes anything.
    ChangeDrawState(entry, subShader);
    SetObjectValues(entry);
    const int layer = renderer.GetLayer();
    const int slot = layer >= 0 && layer < 32 ? m_Layers.slots[layer] : -1;
    const bool probeLit = RendererUsesLightProbes(renderer, m_LightProbes.hasTetrahedra, m_LightProbes.hasPositions);
    const int stencilValue = DeferredObjectStencil(slot, entry.lightmapIndices, probeLit, beyond);
    DrawPasses(entry, *sub, subShader, stencilValue, receiver, receivers);
}

// A new draw state closes the batch and starts the passes afresh.
void DeferredBasePassWalk::ChangeDrawState(const RenderQueueEntry& entry, int subShader)
{
    const ForwardDrawStateKey key = DeferredBatchKey(entry, subShader);
    // Flushing first draws the pending entries with the old LOD fade. When the state matches but
    // the shader disables batching, the flush below still separates this entry from the previous
    // one. entry.shader is not null here, since Draw has already found a sub-shader through it.
    if (!m_HavePrevious || !BatchStateSharedFieldsMatch(key, m_Previous))
    {
        m_Batch.Flush();
        m_Previous = key;
        m_HavePrevious = true;
        SetObjectLODFade(m_Device, entry.lodFade);
        // Forces DrawPasses to set its pass up again, even if the new material uses the same pass
        // index and stencil value.
        m_LastPass = -1;
    }
    else if (m_Rules.objectValues && entry.shader->IsBatchingDisabled(entry.lodFade))
        m_Batch.Flush();
}

void DeferredBasePassWalk::SetObjectValues(RenderQueueEntry& entry)
{
    BaseRenderer& renderer = *entry.renderer;
    const AABB& bounds = entry.transform->worldAABB;
    if (m_Rules.objectValues)
    {
        m_LightmapST->Set(entry.lightmapIndices, renderer, entry.staticBatchKey != 0);
        SphericalHarmonicsL2 sh;
        GetRendererAmbientProbe(renderer, bounds, *m_Ambient, m_LightProbes.hasPositions, sh);
        m_SH->Set(sh);
    }
    // m_Probes carries over from entry to entry, so one without the flag must be given the
    // defaults or it would keep its predecessor's probes.
    if ((entry.rendererFlags & kRenderEntryUsesReflectionProbes) != 0)
        m_ProbeManager.SetupRendererProbes(renderer, bounds, nullptr, m_Probes);
    else
        m_Probes = m_ProbeManager.GetDefaultProbeData();
    m_ProbeState->Set(m_Probes);
}

void DeferredBasePassWalk::DrawPasses(const RenderQueueEntry& entry, const Prismor::SubShader& sub, int subShader,
                                      int stencilValue, bool receiver, ShadowReceiverBounds& receivers)
{
    const AABB& bounds = entry.transform->worldAABB;
    for (size_t p = 0; p < sub.passes.size(); ++p)
    {
        if (sub.passes[p]->state.lightMode != m_Rules.lightMode)
            continue;
        // Set-up is repeated only when the pass or the stencil value differs from the last draw.
        // Two objects of one material with the values 128 and 164 therefore land in separate
        // batches, and a sub-shader with two matching passes flushes at each of them.
        if (int(p) != m_LastPass || stencilValue != m_LastStencil)
        {
            m_Batch.Flush();
            m_LastPass = int(p);
            m_LastStencil = stencilValue;
            if (m_LightmapSettings != nullptr)
                SetupObjectLightmaps(m_Device, *m_LightmapSettings, uint16_t(entry.lightmapIndices & 0xFFFFu),
                                     uint16_t(entry.lightmapIndices >> 16));
            m_Channels = entry.material->SetPassWithShader(int(p), entry.shader, m_Global, subShader);
            // The pass is already recorded as the last one, so a failure is reported once per
            // set-up, and entries that follow with the same state are skipped without another
            // report.
            if (m_Channels == nullptr)
                ReportPassFailure(*entry.shader, subShader, int(p));
            // Comes after the material's pass, so this stencil state is the one in force for the
            // draw.
            m_Device.SetStencilState(m_Stencil, stencilValue | m_Device.GetStencilRefBits());
        }
        if (receiver)
            receivers.Grow(bounds.GetMin(), bounds.GetMax());
        if (m_Channels != nullptr)
            AddEntryToBatch(m_Batch, entry, m_Channels);
    }
}
} // namespace

// Needs a loop with a camera. The walk is created after the first command buffers have run,
// because its constructor already sends values, and Finish draws the last open batch before the
// closing command buffers run. Leftovers and receivers are added to, not cleared.
void WalkDeferredBasePass(RenderLoop& loop, const DeferredBasePassRules& rules, const DeviceStencilState* stencil,
                          const LightLayerStencilMap& layers, std::vector<RenderQueueEntry>& opaque,
                          std::vector<RenderQueueEntry>& leftovers, bool& forwardReceivers,
                          ShadowReceiverBounds& receivers)
{
    GetGfxDevice()->SetViewMatrix(loop.worldToCamera.GetPtr());
    loop.camera->ExecuteCommandBuffers(kCameraEventBeforeGBuffer);
    DeferredBasePassWalk walk(loop, rules, stencil, layers);
    for (RenderQueueEntry& entry : opaque)
        walk.Draw(entry, leftovers, forwardReceivers, receivers);
    walk.Finish();
    loop.camera->ExecuteCommandBuffers(kCameraEventAfterGBuffer);
}
