/*
 * Draws a camera's list of render queue entries with forward lighting, in one call for opaque
 * entries and another for transparent ones. Preparation picks a sub-shader and a light block for
 * an entry and collects pairs of entry and pass; the pairs are sorted by packed keys of five
 * 64-bit words; the walk then renders the shadow maps and draws the pairs in order. The stages
 * share one ForwardPreparation, whose light blocks must be complete before the walk begins,
 * because the walk holds pointers into them. During the walk, device state is set again only where
 * a pass differs from the one before, so the sort order decides how well objects batch.
 */
#include "Runtime/Camera/Forward/ForwardRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/CameraUtils.h"
#include "Runtime/Camera/Culling/CullLights.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DrawHelpers.h"
#include "Runtime/Camera/RenderLoops/SortOrder.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/ShadowMapCache.h"
#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/MathUtility.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
using namespace Prismor;

// Light::kDirectional; Light.h and the material header both declare a texture reference type.
const int32_t kDirectionalLightType = 1;

// The low 16 bits are the static lightmap index, and 0xFFFE and 0xFFFF both count as no lightmap.
// So 0xFFFF0003 is lightmapped with index 3, while 0x0000FFFE is not, whatever its high half says.
bool IsLightmapped(const RenderQueueEntry& e) { return (e.lightmapIndices & 0xFFFFu) < 0xFFFEu; }

// Compares two blocks by content, so that objects with separate blocks but the same lights can
// share one pass set-up. The spherical harmonics are left out on purpose of the walk's design:
// SetObjectValues sends them per object, so they may differ inside a batch.
bool SameLights(const ForwardLightsBlock& a, const ForwardLightsBlock& b)
{
    if (a.mainLight != b.mainLight || a.addLightCount != b.addLightCount || a.vertexLightCount != b.vertexLightCount)
        return false;
    // The array holds the additive lights first and the vertex lights after them, so one loop over
    // the sum of both counts covers it. The comparison is by position: the same lights in another
    // order count as different.
    const ActiveLight* const* la = a.GetLights();
    const ActiveLight* const* lb = b.GetLights();
    for (int i = 0; i < a.addLightCount + a.vertexLightCount; ++i)
        if (la[i] != lb[i])
            return false;
    return std::fabs(a.lastAddLightFade - b.lastAddLightFade) <= 0.000001f &&
           std::fabs(a.lastVertexLightFade - b.lastVertexLightFade) <= 0.000001f;
}
// Fields written most significant first into a sort key.
class SortKeyWriter
{
public:
    // Put only ORs bits in, so the key's words have to be zero when the writer starts.
    explicit SortKeyWriter(ForwardSortKey& key) : m_Words(key.words) {}
    // value < 2^bits, 1 <= bits <= 32.
    void Put(uint32_t value, int bits)
    {
        // A field may straddle two words. In an opaque key the lightmap field starts at bit 57
        // with 32 bits, so room is 7: the top 7 bits end word 0 (value >> 25) and the other 25
        // start word 1 (value << 39). A value too large for its width would spill into the more
        // significant field before it.
        const int word = m_Bit >> 6, room = 64 - (m_Bit & 63);
        if (bits <= room)
            m_Words[word] |= uint64_t(value) << (room - bits);
        else
        {
            m_Words[word] |= uint64_t(value) >> (bits - room);
            m_Words[word + 1] |= uint64_t(value) << (64 - (bits - room));
        }
        m_Bit += bits;
    }
    void PutAscending(float f) { Put(OrderedBits(f), 32); }
    void PutDescending(float f) { Put(~OrderedBits(f), 32); }
    // Flipping the sign bit makes unsigned order equal signed order: -1 becomes 0x7FFFFFFF and 0
    // becomes 0x80000000.
    void PutAscending(int32_t i) { Put(uint32_t(i) ^ 0x80000000u, 32); }
    void PutDescending(int32_t i) { Put(~(uint32_t(i) ^ 0x80000000u), 32); }

private:
    // Unsigned order of the bits = float order; both zeros are one value. NaNs sort beyond the
    // infinities of their sign instead of breaking the sort.
    static uint32_t OrderedBits(float f)
    {
        // Positive floats get the top bit set and negative ones are inverted, since their raw bits
        // grow with magnitude. -2 gives 0x3FFFFFFF, -1 gives 0x407FFFFF and 1 gives 0xBF800000,
        // which is ascending as unsigned numbers.
        const uint32_t bits = f == 0.0f ? 0u : FloatAsBits(f);
        return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    }
    uint64_t* m_Words;
    int m_Bit = 0;
};

// Both orders keep passes of one draw state together: lightmaps, static batch, shader, material,
// pass. (Equal pointers have equal instance IDs, so IDs alone decide.)
void PutDrawState(SortKeyWriter& key, const RenderQueueEntry& e, ForwardPass pass)
{
    key.Put(e.lightmapIndices, 32);
    key.PutDescending(e.staticBatchKey);
    // Instance IDs stand in for the pointers, so the order does not depend on where objects happen
    // to lie in memory.
    key.PutAscending(InstanceIDOf(e.shader));
    key.PutAscending(InstanceIDOf(e.material));
    // Eight bits hold pass indices up to 255; a larger one would change the material field above
    // it.
    key.Put(uint32_t(pass.PassIndex()), 8);
}
} // namespace

// Logs a pass that could not be set up once per shader name, sub-shader and pass, since the same
// failure would otherwise return with each object and each frame.
void ReportPassFailure(const Shader& shader, int subShader, int pass)
{
    // A grab pass draws nothing by design.
    const Prismor::ShaderData* data = shader.GetShaderData();
    // The casts to size_t turn a negative index into a huge one, so the one comparison rejects
    // both ends of the range.
    if (data != nullptr && size_t(subShader) < data->subShaders.size() &&
        size_t(pass) < data->subShaders[size_t(subShader)]->passes.size() &&
        data->subShaders[size_t(subShader)]->passes[size_t(pass)]->type == Prismor::kPassTypeGrab)
        return;
    static std::set<std::pair<std::string, int>> s_Reported;
    // Unique as long as the pass index is below 256: sub-shader 2, pass 3 gives 515.
    const int key = subShader * 256 + pass;
    if (!s_Reported.insert({shader.GetParsedName(), key}).second)
        return;
    ErrorString("Shader '" + shader.GetParsedName() + "' sub-shader " + std::to_string(subShader) + " pass " +
                std::to_string(pass) + " could not be set up; its objects are not drawn with it");
}

CustomRenderableCursor::CustomRenderableCursor(const RenderLoop& loop)
    : m_Loop(loop), m_Renderables(GetCameraRegistry().GetCustomRenderables()), m_Next(m_Renderables.begin())
{
}

// Draws the custom renderables up to and including maxQueue that have not been passed yet. The
// cursor only moves forward, so a call with a lower queue than before does nothing and no
// renderable draws twice in one walk.
void CustomRenderableCursor::DrawUpTo(int maxQueue)
{
    if (m_Loop.skipCustomRenderables || m_Loop.cullingResults == nullptr)
        return;
    // Relies on the container being ordered by queue. Entries outside the loop's range, which
    // includes queueFirst but not queueEnd, are stepped over without drawing; the loop whose range
    // holds them draws them.
    for (; m_Next != m_Renderables.end() && m_Next->first <= maxQueue; ++m_Next)
        if (m_Next->first >= m_Loop.queueFirst && m_Next->first < m_Loop.queueEnd)
            m_Next->second->Render(*m_Loop.cullingResults);
}

// Mode 1 forces a front-to-back order, mode 0 leaves it to the GPU, and other values turn it off.
bool OpaqueFrontToBack(const RenderLoop& loop)
{
    if (loop.opaqueSortMode == 1)
        return true;
    if (loop.opaqueSortMode != 0)
        return false;
    // These GPUs remove hidden surfaces per tile in hardware, so rough depth order gains little
    // there and grouping by draw state is worth more.
    return GetGfxCaps().rendererName.find("PowerVR") == std::string::npos;
}

// Packs 273 of the key's 320 bits. Within a sorting layer and queue, first passes precede later
// ones, and the coarse distance bucket precedes the draw state. A bucket spans a factor of four:
// distances from -2 to above -8 give 0xC0, -10 gives 0xC1 and -100 gives 0xC2, so nearer buckets
// come first while objects inside one still group by material.
ForwardSortKey ForwardSortKey::Opaque(const RenderQueueEntry& e, ForwardPass pass, bool frontToBack)
{
    ForwardSortKey key;
    SortKeyWriter w(key);
    w.Put(e.sortingLayerKey, 32);
    // Flipping the top bit orders signed queues correctly: -1 becomes 0x7FFF and 0 becomes 0x8000.
    w.Put(uint16_t(e.queue) ^ 0x8000u, 16);
    w.Put(pass.IsFirstPass() ? 0u : 1u, 1);
    // Coarse buckets: sign and top exponent bits; nearer (larger) distances come first.
    w.Put(frontToBack ? FloatAsBits(e.sortDistance) >> 24 : 0u, 8);
    PutDrawState(w, e, pass);
    // The full distance decides only among passes of equal draw state, so it refines the order
    // without splitting a batch.
    w.PutDescending(e.sortDistance);
    w.Put(0xFFFFu - e.rendererSortingValue, 16);
    // The entry index makes keys of different entries differ even when everything else ties, which
    // gives std::sort, which is not stable, one possible result.
    w.Put(uint32_t(pass.EntryIndex()), 32);
    return key;
}

// Blending depends on order, so the full distance ranks above the draw state here, the reverse of
// the opaque key. Ascending order puts -100 before -10, which is farthest first. Batches therefore
// form only among neighbours that tie on distance, sorting value and material slot. The fields
// take 281 bits.
ForwardSortKey ForwardSortKey::Transparent(const RenderQueueEntry& e, ForwardPass pass)
{
    ForwardSortKey key;
    SortKeyWriter w(key);
    w.Put(e.sortingLayerKey, 32);
    w.Put(uint16_t(e.queue) ^ 0x8000u, 16);
    w.PutAscending(e.sortDistance);
    w.Put(e.rendererSortingValue, 16);
    w.Put(e.materialSlot, 16);
    // Placed after the distance and slot, so an object's later passes stay next to its first pass
    // rather than moving behind the whole queue as in the opaque key.
    w.Put(pass.IsFirstPass() ? 0u : 1u, 1);
    PutDrawState(w, e, pass);
    w.Put(uint32_t(pass.EntryIndex()), 32);
    return key;
}

// The lightmap arguments pick one of the three vertex modes: without a lightmap it is Vertex, with
// one it is VertexLM or VertexLMRGBM. A sub-shader holding all three variants thus draws an object
// with just one of them, plus its Always passes.
bool IsVertexLitPassUsable(bool softVegetationAvailable, bool passRequiresSoftVegetation, int lightMode,
                           bool lightmapped, bool rgbmLightmaps)
{
    if (passRequiresSoftVegetation && !softVegetationAvailable)
        return false;
    switch (lightMode)
    {
    case kLightModeAlways: return true;
    case kLightModeVertex: return !lightmapped;
    case kLightModeVertexLM: return lightmapped && !rgbmLightmaps;
    case kLightModeVertexLMRGBM: return lightmapped && rgbmLightmaps;
    default: return false;
    }
}

// A forward sub-shader's passes and those of the vertex-lit fallback follow separate rules, so a
// mode such as Vertex is ignored when the forward path was found.
bool IsForwardPassUsable(bool softVegetationAvailable, bool passRequiresSoftVegetation, int lightMode,
                         bool lightmapped, bool rgbmLightmaps, bool vertexLitFallback, bool hasAdditiveLights)
{
    if (vertexLitFallback)
        return IsVertexLitPassUsable(softVegetationAvailable, passRequiresSoftVegetation, lightMode, lightmapped,
                                     rgbmLightmaps);
    if (passRequiresSoftVegetation && !softVegetationAvailable)
        return false;
    switch (lightMode)
    {
    case kLightModeAlways:
    case kLightModeForwardBase: return true;
    // Without additive lights the pass would draw nothing, yet it would count as a second pass and
    // cost the entry its batching.
    case kLightModeForwardAdd: return hasAdditiveLights;
    default: return false;
    }
}

// Builds both keys on each comparison. SortForwardPasses gives the same order with stored keys, so
// a change to the key reaches both.
bool ForwardOpaqueLess::operator()(ForwardPass pa, ForwardPass pb) const
{
    return ForwardSortKey::Opaque(entries[size_t(pa.EntryIndex())], pa, frontToBack) <
           ForwardSortKey::Opaque(entries[size_t(pb.EntryIndex())], pb, frontToBack);
}

bool ForwardTransparentLess::operator()(ForwardPass pa, ForwardPass pb) const
{
    return ForwardSortKey::Transparent(entries[size_t(pa.EntryIndex())], pa) <
           ForwardSortKey::Transparent(entries[size_t(pb.EntryIndex())], pb);
}

void AddEntryToBatch(BatchRenderer& batch, const RenderQueueEntry& entry, const ShaderChannelBindings* channels)
{
    BatchInstanceInfo info;
    info.rendererType = entry.rendererType;
    info.canJoinDynamicBatch = (entry.rendererFlags & kRenderEntryCanJoinDynamicBatch) != 0;
    // The batch gets a pointer into the entry, not a copy made here, so the entry list must not be
    // resized while the walk runs.
    if ((entry.rendererFlags & kRenderEntryHasInstanceValues) != 0)
        info.values = &entry.instanceValues;
    batch.Add(entry.renderer, info, *entry.transform, entry.subsetIndex, channels);
}

// The part of the state comparison that concerns neither lights nor the pass itself.
bool BatchStateSharedFieldsMatch(const ForwardDrawStateKey& key, const ForwardDrawStateKey& previous)
{
    if (key.material != previous.material || key.shader != previous.shader ||
        key.subShaderIndex != previous.subShaderIndex || key.propertyBlockHash != previous.propertyBlockHash ||
        key.oddNegativeScale != previous.oddNegativeScale)
        return false;
    // Negative and non-negative fades never share a state, even close to zero.
    if ((key.lodFade < 0.0f) != (previous.lodFade < 0.0f))
        return false;
    if (key.lodFade >= 0.0f)
    {
        // Non-negative fades match when they fall in the same sixteenth: 0.50 and 0.55 both give 8
        // and share a state, while 0.57 gives 9 and does not.
        if (int(key.lodFade * 16.0f) != int(previous.lodFade * 16.0f))
            return false;
    }
    else if (std::fabs(key.lodFade - previous.lodFade) > 0.000001f)
        return false;
    return key.lightmapIndices == previous.lightmapIndices;
}

// Tells whether a pass can be drawn with the set-up of the one before. A difference missed here
// would draw an object with another's lights, pass or shadow variant.
bool ForwardDrawStateMatches(const ForwardDrawStateKey& key, const ForwardDrawStateKey& previous)
{
    if (&key == &previous)
        return true;
    if (!BatchStateSharedFieldsMatch(key, previous))
        return false;
    if (key.lights == nullptr || previous.lights == nullptr)
        return false;
    // The pointer test comes first because it is cheap and settles the unlit case, where entries
    // share one block.
    if (key.lights != previous.lights && !SameLights(*key.lights, *previous.lights))
        return false;
    return key.lightMode == previous.lightMode && key.passIndex == previous.passIndex &&
           key.receivesShadows == previous.receivesShadows;
}

namespace
{
// The entry's sub-shader (chosen and stored on first use) and whether it is the vertex-lit
// fallback of a shader without a forward one; -1 when the shader has none for these paths.
int ChooseForwardSubShader(RenderQueueEntry& entry, const Prismor::ShaderData& data, bool lightmapped,
                           bool& vertexLitFallback)
{
    vertexLitFallback = false;
    int subShader = entry.GetSubShaderIndex();
    if (subShader < 0)
    {
        // The forward path is preferred; the vertex-lit path suited to the entry's lightmap is
        // tried only when the shader has no forward sub-shader.
        subShader = data.pathSubShader[kRenderPathForward];
        if (subShader < 0)
        {
            subShader = data.pathSubShader[lightmapped ? kRenderPathVertexLightmapped : kRenderPathVertex];
            vertexLitFallback = true;
        }
        if (subShader < 0)
            return -1;
        // Later code reads the choice back from the entry, both for the state key and for the pass
        // set-up. An entry that arrives with a stored index takes the branch below, which works
        // out the fallback flag again from the path table, since the flag itself is not stored.
        entry.SetSubShaderIndex(subShader);
    }
    else if (data.pathSubShader[kRenderPathForward] != subShader &&
             (data.pathSubShader[kRenderPathVertex] == subShader ||
              data.pathSubShader[kRenderPathVertexLightmapped] == subShader))
        vertexLitFallback = true;
    return subShader;
}

// What the preparation hands the pass walk: every entry's light block (at its offset in the
// block buffer) and the usable passes.
// A shadowed light some receiver needs: its map once rendered (null until then or when refused).
struct ShadowedLightRecord
{
    const ActiveLight* light = nullptr;
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[4];
    ShadowCascadeParams cascades;
    // The map is the collected screen-space texture.
    bool screenSpace = false;
    // The box starts inside out, so the first Merge yields exactly that receiver's bounds without
    // a separate empty flag.
    Vector3f receiverMin = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f receiverMax = Vector3f(-INFINITY, -INFINITY, -INFINITY);

    void Merge(const AABB& bounds)
    {
        receiverMin = Min(receiverMin, bounds.GetMin());
        receiverMax = Max(receiverMax, bounds.GetMax());
    }
};

// Accepts null, because a block can be without a main light and callers pass it unchecked.
bool CastsShadows(const ActiveLight* light)
{
    return light != nullptr && light->light != nullptr && light->light->m_Shadows.m_Type != 0 &&
           light->shadowedLight != nullptr;
}

// Light blocks vary in size and lie packed in one byte buffer. They are named by offset because
// the buffer can move as it grows, so a reference from BlockOf holds only until the next block is
// added. Entries that were skipped keep offset 0, but no pass refers to them.
struct ForwardPreparation
{
    dynamic_array<uint8_t> blockBuffer;
    std::vector<size_t> blockOffsets;
    std::vector<ForwardPass> passes;
    // Shadows: gathered in the opaque call only, when the camera can have them.
    bool gatherShadows = false;
    bool hasMainShadow = false;
    ShadowedLightRecord mainShadow;
    std::vector<ShadowedLightRecord> furtherShadows;

    const ForwardLightsBlock& BlockOf(ForwardPass pass) const
    {
        return *reinterpret_cast<const ForwardLightsBlock*>(blockBuffer.data() +
                                                            blockOffsets[size_t(pass.EntryIndex())]);
    }
};

// Widens the light's record by the receiver's bounds, or starts a record when it has none. One
// record per light means one shadow map, fitted to all the receivers gathered for it.
void AddShadowedLightReceiverBounds(const AABB& bounds, const ActiveLight& light, const Matrix4x4f& worldToCamera,
                                    std::vector<ShadowedLightRecord>& further, float shadowDistance)
{
    for (ShadowedLightRecord& record : further)
        if (record.light == &light)
        {
            record.Merge(bounds);
            return;
        }
    if (light.type != kDirectionalLightType)
    {
        const Vector3f p = light.light->GetWorldPosition();
        // This is the third row of the view transform. The camera looks down negative z, so -viewZ
        // is the light's depth in front of it. A light 60 ahead with range 10 reaches no nearer
        // than 50, so with a shadow distance of 40 it gets no record and is later drawn
        // unshadowed; at 45 ahead it reaches 35 and is kept.
        const float viewZ = worldToCamera.Get(2, 0) * p.x + worldToCamera.Get(2, 1) * p.y + worldToCamera.Get(2, 2) * p.z +
                            worldToCamera.Get(2, 3);
        if (-viewZ - light.light->m_Range > shadowDistance)
            return;
    }
    ShadowedLightRecord& record = further.emplace_back();
    record.light = &light;
    record.Merge(bounds);
}

// What the preparation of every entry reads, and the one empty light block unlit passes share.
struct ForwardPreparationContext
{
    const RenderLoop& loop;
    CameraCullingResults* results;
    const ActiveLights& activeLights;
    ForwardLightsSettings lightSettings;
    bool softVegetation;
    bool rgbmLightmaps;
    float shadowDistance;
    // SIZE_MAX means not made yet, as 0 is a valid offset.
    size_t unlitBlockOffset = SIZE_MAX;
};

ForwardPreparationContext MakeForwardPreparationContext(const RenderLoop& loop)
{
    // The context keeps a reference to the lights, so the empty set used without culling results
    // must outlive this call.
    static const ActiveLights s_NoLights;
    CameraCullingResults* results = loop.cullingResults;
    // The per-object light lists are read from here on, so the jobs behind this fence have to be
    // finished first.
    if (results != nullptr)
        WaitForJobGroup(results->objectLightsFence);
    // With no quality level the shadow distance is 0, and a local light gets a record only if its
    // range reaches back to the camera's plane.
    const QualitySettings* quality = GetQualitySettingsPtr();
    return ForwardPreparationContext{loop,
                                     results,
                                     results ? results->lights : s_NoLights,
                                     MakeForwardLightsSettings(0),
                                     GetQualitySoftVegetation(),
                                     false,  // no device here reports RGBM lightmap support
                                     quality && quality->GetLevelCount() > 0 ? quality->GetShadowDistance() : 0.0f};
}

// Passes of no lit path read no lights: one shared empty block keeps their draw states equal.
size_t UnlitLightsBlock(ForwardPreparationContext& context, dynamic_array<uint8_t>& blockBuffer)
{
    if (context.unlitBlockOffset == SIZE_MAX)
    {
        context.unlitBlockOffset = blockBuffer.size();
        blockBuffer.resize_initialized(context.unlitBlockOffset + sizeof(ForwardLightsBlock), 0);
        // The additive light count of zero also keeps ForwardAdd passes away from unlit entries,
        // since PrepareForwardEntry reads it from the block.
        new (blockBuffer.data() + context.unlitBlockOffset) ForwardLightsBlock{SphericalHarmonicsL2(), nullptr, 0, 0, 1.0f, 1.0f};
    }
    return context.unlitBlockOffset;
}

// The entry's light block from its per-object lights, at its offset in the block buffer.
size_t ComputeEntryLights(ForwardPreparationContext& context, const RenderQueueEntry& entry, const Prismor::SubShader& sub,
                          bool lightmapped, bool vertexLitFallback, dynamic_array<uint8_t>& blockBuffer)
{
    // The settings object is shared by the entries, so its flags are written anew for each one; a
    // flag left from the entry before would choose the wrong light split.
    context.lightSettings.flags = uint8_t((lightmapped ? kForwardLightsLightmapped : 0) |
                                          (vertexLitFallback ? kForwardLightsVertexLitFallback : 0) |
                                          (!vertexLitFallback && !sub.hasForwardAddPass ? kForwardLightsNoAddPass : 0));
    const ObjectLight* objectLights = nullptr;
    int objectLightCount = 0;
    bool offScreenLights = false;
    const CameraCullingResults* results = context.results;
    // A negative visibleIndex becomes huge through the cast, so such an entry simply has no
    // per-object lights.
    if (results != nullptr && size_t(entry.visibleIndex) < results->visible.size())
    {
        offScreenLights = results->visible[size_t(entry.visibleIndex)].offScreenLights;
        if (size_t(entry.visibleIndex) + 1 < results->objectLightOffsets.size())
        {
            // An object's lights run from its own offset to the next object's. With offsets 0, 3,
            // 3, 5, object 0 has three lights, object 1 has none and object 2 has two starting at
            // 3. This is why the check above asks for one offset beyond the object's own.
            const int32_t begin = results->objectLightOffsets[size_t(entry.visibleIndex)];
            objectLights = results->objectLights.data() + begin;
            objectLightCount = results->objectLightOffsets[size_t(entry.visibleIndex) + 1] - begin;
        }
    }
    return ComputeForwardLightsForObject(blockBuffer, objectLights, objectLightCount, context.activeLights,
                                         *entry.transform, *entry.renderer, offScreenLights, context.lightSettings);
}

// A receiver's bounds join the shadowed lights that light it: its main light's and, where the
// sub-shader's additive pass takes shadows, its additive lights'.
void GatherReceiverShadows(const ForwardPreparationContext& context, const AABB& bounds, const ForwardLightsBlock& block,
                           const Prismor::SubShader& sub, ForwardPreparation& out)
{
    const Matrix4x4f& worldToCamera = context.loop.worldToCamera;
    const ActiveLight* main = block.mainLight;
    if (CastsShadows(main))
    {
        // The first shadowed main light met takes the main record. Objects can have different main
        // lights, and the others get records in furtherShadows.
        if (!out.hasMainShadow || out.mainShadow.light == main)
        {
            out.hasMainShadow = true;
            out.mainShadow.light = main;
            out.mainShadow.Merge(bounds);
        }
        else
            AddShadowedLightReceiverBounds(bounds, *main, worldToCamera, out.furtherShadows, context.shadowDistance);
    }
    if (sub.forwardAddShadows)
        for (int a = 0; a < block.addLightCount; ++a)
        {
            const ActiveLight* add = block.GetLights()[a];
            // An additive light must also be marked shadowVisible, and one that already holds the
            // main record gets no second map.
            if (CastsShadows(add) && add->shadowVisible && !(out.hasMainShadow && out.mainShadow.light == add))
                AddShadowedLightReceiverBounds(bounds, *add, worldToCamera, out.furtherShadows, context.shadowDistance);
        }
}

// The sub-shader's passes the entry may use, in order; the first one usable is the entry's first
// pass, and all are marked when it has two or more.
void AddUsablePasses(const ForwardPreparationContext& context, int32_t entryIndex, const Prismor::SubShader& sub,
                     bool lightmapped, bool vertexLitFallback, bool hasAdditive, std::vector<ForwardPass>& passes)
{
    const auto usable = [&](const Prismor::Pass& pass) {
        return IsForwardPassUsable(context.softVegetation, pass.requiresSoftVegetation, pass.state.lightMode, lightmapped,
                                   context.rgbmLightmaps, vertexLitFallback, hasAdditive);
    };
    // The number of usable passes has to be known before the first is stored, as each one carries
    // the mark. Counting stops at two because only one or several matters; ChangeDrawState uses
    // the mark to decide on a flush.
    int count = 0;
    for (size_t p = 0; p < sub.passes.size() && count < 2; ++p)
        count += usable(*sub.passes[p]);
    bool first = true;
    for (size_t p = 0; p < sub.passes.size(); ++p)
    {
        if (!usable(*sub.passes[p]))
            continue;
        passes.push_back(ForwardPass::Make(entryIndex, int(p), sub.passes[p]->state.lightMode, first, count >= 2));
        first = false;
    }
}

// One entry: its sub-shader, its light block (and the shadows it receives), its usable passes.
void PrepareForwardEntry(ForwardPreparationContext& context, size_t i, RenderQueueEntry& entry, ForwardPreparation& out)
{
    Prismor::ShaderData* data = entry.shader ? entry.shader->GetShaderData() : nullptr;
    // An entry that leaves here gets no pass and is not drawn. The walk relies on this: it uses
    // shader, renderer and transform without checking them again.
    if (data == nullptr || data->subShaders.empty() || entry.renderer == nullptr || entry.transform == nullptr)
        return;
    const bool lightmapped = IsLightmapped(entry);
    bool vertexLitFallback = false;
    const int subShader = ChooseForwardSubShader(entry, *data, lightmapped, vertexLitFallback);
    if (subShader < 0 || size_t(subShader) >= data->subShaders.size())
        return;
    const Prismor::SubShader& sub = *data->subShaders[size_t(subShader)];
    dynamic_array<uint8_t>& blockBuffer = out.blockBuffer;
    if (!sub.usesLitPaths)
        out.blockOffsets[i] = UnlitLightsBlock(context, blockBuffer);
    else
    {
        out.blockOffsets[i] = ComputeEntryLights(context, entry, sub, lightmapped, vertexLitFallback, blockBuffer);
        // gatherShadows is set only when the culling results and their shadow data exist, so
        // neither is checked here. The block must be filled first, since the gathering reads the
        // main and additive lights from it.
        if (out.gatherShadows && entry.renderer->m_ReceiveShadows &&
            ShadowReceiverTest(entry.transform->worldAABB, *context.results->shadowCullData))
            GatherReceiverShadows(context, entry.transform->worldAABB,
                                  *reinterpret_cast<const ForwardLightsBlock*>(blockBuffer.data() + out.blockOffsets[i]),
                                  sub, out);
    }
    // Read from the finished block rather than from the culling lists, because the light
    // computation decides how many lights end up additive.
    const bool hasAdditive =
        reinterpret_cast<const ForwardLightsBlock*>(blockBuffer.data() + out.blockOffsets[i])->addLightCount > 0;
    AddUsablePasses(context, int32_t(i), sub, lightmapped, vertexLitFallback, hasAdditive, out.passes);
}

// Sub-shaders, per-object lights and the usable passes of every entry.
void PrepareForwardPasses(const RenderLoop& loop, std::vector<RenderQueueEntry>& list, ForwardPreparation& out)
{
    ForwardPreparationContext context = MakeForwardPreparationContext(loop);
    // Starting sizes only; both buffers grow when blocks are larger or entries have more than two
    // passes.
    out.blockBuffer.reserve(list.size() * 160);
    out.blockOffsets.assign(list.size(), 0);
    out.passes.reserve(list.size() * 2);
    for (size_t i = 0; i < list.size(); ++i)
        PrepareForwardEntry(context, i, list[i], out);
}

// Sorts passes by the words of their keys that differ somewhere in the list: a word all keys share
// cannot decide, so it is left out and the sorted records stay small.
template<int N>
void SortByKeyWords(const std::vector<ForwardSortKey>& keys, const int* words, std::vector<ForwardPass>& passes)
{
    // Key words and pass lie side by side, so a comparison touches no other memory. N is fixed at
    // compile time, which keeps a record for one deciding word to 8 bytes of key instead of 40.
    // The words must be given most significant first.
    struct Keyed
    {
        uint64_t key[N];
        ForwardPass pass;
    };
    std::vector<Keyed> keyed(passes.size());
    for (size_t i = 0; i < passes.size(); ++i)
    {
        for (int w = 0; w < N; ++w)
            keyed[i].key[w] = keys[i].words[words[w]];
        keyed[i].pass = passes[i];
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // The loop looks for a difference in all but the last word, which then decides alone; for
        // N = 1 the loop does not run.
        for (int w = 0; w + 1 < N; ++w)
            if (a.key[w] != b.key[w])
                return a.key[w] < b.key[w];
        return a.key[N - 1] < b.key[N - 1];
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        passes[i] = keyed[i].pass;
}

// The passes in ForwardOpaqueLess or ForwardTransparentLess order.
void SortForwardPasses(const std::vector<RenderQueueEntry>& list, std::vector<ForwardPass>& passes, bool opaque,
                       bool frontToBack)
{
    if (passes.size() < 2)
        return;
    const auto keyOf = [&](ForwardPass pass) {
        const RenderQueueEntry& entry = list[size_t(pass.EntryIndex())];
        return opaque ? ForwardSortKey::Opaque(entry, pass, frontToBack) : ForwardSortKey::Transparent(entry, pass);
    };
    // Every key holds its entry index and pass index, so no two keys are equal, and keys already
    // ascending are the sorted order: sprites at one depth come in their entries' order. That case
    // is found comparing each key with the one before, with no key stored. A list out of order
    // computes the keys before the first misplaced one again, once each.
    bool inOrder = true;
    ForwardSortKey previous = keyOf(passes[0]);
    for (size_t i = 1; i < passes.size() && inOrder; ++i)
    {
        const ForwardSortKey key = keyOf(passes[i]);
        inOrder = previous < key;
        previous = key;
    }
    if (inOrder)
        return;
    std::vector<ForwardSortKey> keys;
    keys.reserve(passes.size());
    uint64_t differs[5] = {};
    for (const ForwardPass pass : passes)
    {
        keys.push_back(keyOf(pass));
        // XOR against the first key leaves a bit set where some key departs from it, so a word
        // that ends as 0 is equal in all keys. In a list of one sorting layer, queue and distance
        // bucket without lightmaps, word 0 drops out this way.
        for (int w = 0; w < 5; ++w)
            differs[w] |= keys.back().words[w] ^ keys.front().words[w];
    }
    int words[5];
    int count = 0;
    // Going up through the indices keeps the words in order of significance, which SortByKeyWords
    // needs.
    for (int w = 0; w < 5; ++w)
        if (differs[w] != 0)
            words[count++] = w;
    switch (count)
    {
    case 0: break;
    case 1: SortByKeyWords<1>(keys, words, passes); break;
    case 2: SortByKeyWords<2>(keys, words, passes); break;
    case 3: SortByKeyWords<3>(keys, words, passes); break;
    case 4: SortByKeyWords<4>(keys, words, passes); break;
    default: SortByKeyWords<5>(keys, words, passes); break;
    }
}

// One draw per additive light, each alone.
template<typename Receiver>
void DrawForwardAddLights(GfxDevice& device, BatchRenderer& batch, RenderQueueEntry& entry, ForwardPass pass,
                          const ForwardLightsBlock& block, const RectInt& viewport, bool scissorWasOn,
                          const RectInt& scissor, const Receiver& receiver)
{
    // Draws the object once for each additive light, since a pass handles one light and its values
    // differ from draw to draw. The receiver callback sets up a light's shadows and tells whether
    // it did.
    BaseRenderer& renderer = *entry.renderer;
    const int subShader = entry.GetSubShaderIndex();
    const GlobalShaderState& global = GetGlobalShaderState();
    const ActiveLight* const* addLights = block.GetLights();
    for (int l = 0; l < block.addLightCount; ++l)
    {
        const ActiveLight& light = *addLights[l];
        if (light.light == nullptr)
            continue;
        // Only the last light in the block carries a fade below full strength; the ones before it
        // are drawn at 1.
        SetupForwardAddLight(*light.light, l == block.addLightCount - 1 ? block.lastAddLightFade : 1.0f);
        // A local light is limited to its rectangle on screen, which saves pixels it cannot reach.
        // A directional light reaches everywhere and keeps the scissor as it is.
        const bool scissored = light.type != kDirectionalLightType;
        if (scissored)
            SetLightScissorRect(light.screenRect, viewport, 0, device);
        // Must come before SetPassWithShader, because the shadow keywords take part in choosing
        // the shader variant.
        const bool shadowed = receiver(light);
        const ShaderChannelBindings* single =
            entry.material->SetPassWithShader(pass.PassIndex(), entry.shader, global, subShader);
        if (single != nullptr)
            batch.RenderSingle(&renderer, *entry.transform, entry.subsetIndex, *single);
        else
            ReportPassFailure(*entry.shader, subShader, pass.PassIndex());
        // Otherwise the next light, which may have no map, would be drawn with the shadowed
        // variant.
        if (shadowed)
            DisableShadowKeywords();
        if (scissored)
            RestoreScissorRect(scissorWasOn, scissor, device);
    }
}

// The lights and lightmaps of a pass whose draw state changed.
void SetupPassLights(GfxDevice& device, const RenderQueueEntry& entry, int lightMode, const ForwardLightsBlock& block,
                     const LightmapSettings* lightmapSettings)
{
    static const Matrix4x4f s_Identity = Matrix4x4f::identity;
    // One 32-bit field holds both lightmap indices: 0x00020005 means static 5 and dynamic 2.
    const uint16_t staticLightmap = uint16_t(entry.lightmapIndices & 0xFFFFu);
    const uint16_t dynamicLightmap = uint16_t(entry.lightmapIndices >> 16);
    switch (lightMode)
    {
    case kLightModeVertex:
    case kLightModeVertexLM:
    case kLightModeVertexLMRGBM:
        // Lights are given in world space.
        device.SetWorldMatrix(s_Identity.GetPtr());
        if (lightmapSettings != nullptr)
            SetupObjectLightmaps(device, *lightmapSettings, staticLightmap, dynamicLightmap);
        SetupVertexLights(block.vertexLightCount, block.GetVertexLights());
        break;
    case kLightModeForwardBase:
        device.SetWorldMatrix(s_Identity.GetPtr());
        SetupForwardBaseLights(block);
        if (lightmapSettings != nullptr)
            SetupObjectLightmaps(device, *lightmapSettings, staticLightmap, dynamicLightmap);
        break;
    case kLightModeAlways:
        // Lights left on by an earlier vertex-lit pass would otherwise still apply to this one.
        device.DisableLights(0);
        if (lightmapSettings != nullptr)
            SetupObjectLightmaps(device, *lightmapSettings, staticLightmap, dynamicLightmap);
        break;
    // ForwardAdd passes do not come here; DrawForwardAddLights sets up their lights one by one.
    default: break;
    }
}

// The record's shadow map, from the camera's cache or rendered now; false when the light gets none.
bool PrepareLightShadowMap(GfxDevice& device, RenderLoop& loop, ShadowedLightRecord& record, bool softAllowed)
{
    const Light& light = *record.light->light;
    SetShadowKeywords(light.GetType(), light.m_Shadows.m_Type, false, softAllowed);
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    record.cascades.cullData = *loop.cullingResults->shadowCullData;
    if (loop.shadowMapCache != nullptr)
        if (const CachedShadowMap* cached = loop.shadowMapCache->Find(&light))
        {
            record.shadowMap = cached->shadowMap;
            std::copy(cached->shadowMatrices, cached->shadowMatrices + 4, record.worldToShadow);
            std::copy(cached->splitDistances, cached->splitDistances + 5, record.cascades.splitDistances);
            std::copy(cached->splitSpheres, cached->splitSpheres + 4, record.cascades.splitSpheres);
            record.cascades.cascadeCount = cached->cascadeCount;
            // The cached entry's copied values do not say whether the map is a screen-space one,
            // so the texture's name decides. It has to stay in step with the name given to the
            // collected texture, or receivers get the wrong keywords.
            record.screenSpace = cached->shadowMap != nullptr &&
                                 std::string(cached->shadowMap->GetName()) == "Screenspace ShadowMap";
            DisableShadowKeywords();
            return record.shadowMap != nullptr;
        }
    // Gives a flat receiver some thickness: a ground plane at y = 0 spans -0.01 to 0.01, so the
    // box the shadow map is fitted to does not collapse.
    const Vector3f grow(0.01f, 0.01f, 0.01f);
    record.shadowMap = RenderShadowMap(record.cascades, *record.light, record.receiverMin - grow,
                                       record.receiverMax + grow, record.worldToShadow);
    if (record.shadowMap != nullptr && light.GetType() == kDirectionalLightType && GetGfxCaps().useForwardScreenSpaceShadows)
    {
        // The collector reads the camera's depth and writes the shadow term per pixel.
        SetShadowKeywords(kDirectionalLightType, light.m_Shadows.m_Type, false, softAllowed);
        loop.camera->SetupRender(nullptr, 0);
        float distance = 0.0f, fadeEnd = 0.0f;
        CalculateShadowFadeCenterAndType(*loop.camera, distance, fadeEnd);
        SetupShadowReceiverParams(*loop.camera, light, *record.shadowMap, record.worldToShadow[0], distance, fadeEnd);
        SetCascadedShadowParams(record.worldToShadow, record.cascades);
        SetLightColorAndTexture(light, 1.0f);
        // When the collection yields nothing, the record keeps the light's own map with
        // screenSpace false, and receivers sample that map directly.
        if (RenderTexture* screen = CollectScreenSpaceShadows(*loop.camera, light, record.shadowMap, light.m_Shadows.m_Type))
        {
            record.shadowMap = screen;
            record.screenSpace = true;
        }
    }
    DisableShadowKeywords();
    if (record.shadowMap != nullptr && loop.shadowMapCache != nullptr)
    {
        // Matrices and cascade splits are stored with the map, because a later hit skips
        // RenderShadowMap and has no other source for what SetupReceiver sends.
        CachedShadowMap cached;
        cached.shadowMap = record.shadowMap;
        std::copy(record.worldToShadow, record.worldToShadow + 4, cached.shadowMatrices);
        std::copy(record.cascades.splitDistances, record.cascades.splitDistances + 5, cached.splitDistances);
        std::copy(record.cascades.splitSpheres, record.cascades.splitSpheres + 4, cached.splitSpheres);
        cached.cascadeCount = record.cascades.cascadeCount;
        if (!loop.shadowMapCache->Insert(cached, &light))
            GetRenderBufferManager().ReleaseTempBuffer(record.shadowMap);
    }
    else if (record.shadowMap != nullptr)
    {
        // Without a cache nothing would hand the map back.
        GetRenderBufferManager().ReleaseTempBuffer(record.shadowMap);
        // With the map cleared the function returns false, and the light is drawn without shadows.
        record.shadowMap = nullptr;
    }
    return record.shadowMap != nullptr;
}

// The receiver values and keywords of a shadowed light for the pass about to be set up.
bool SetupReceiver(const RenderLoop& loop, const ShadowedLightRecord* record, float shadowDistance, float fadeEnd,
                   bool softAllowed)
{
    // False means that no keyword was touched and the pass goes unshadowed. After true the caller
    // has to turn the keywords off once the pass is set up.
    if (record == nullptr || record->shadowMap == nullptr)
        return false;
    const Light& light = *record->light->light;
    SetupShadowReceiverParams(*loop.camera, light, *record->shadowMap, record->worldToShadow[0], shadowDistance, fadeEnd);
    // The first matrix was sent with the receiver values; only directional lights are split into
    // cascades that need the others.
    if (light.GetType() == kDirectionalLightType)
        SetCascadedShadowParams(record->worldToShadow, record->cascades);
    SetShadowKeywords(light.GetType(), light.m_Shadows.m_Type, record->screenSpace, softAllowed);
    return true;
}

// Null is a normal answer, for a light that casts no shadows or was too far away to get a record.
// The main record is tested first.
const ShadowedLightRecord* FindShadowRecord(const ForwardPreparation& prepared, const ActiveLight* light)
{
    if (prepared.hasMainShadow && prepared.mainShadow.light == light)
        return &prepared.mainShadow;
    for (const ShadowedLightRecord& record : prepared.furtherShadows)
        if (record.light == light)
            return &record;
    return nullptr;
}

// What the walk knows of shadows: the fade, the soft-shadow switch and whether any map was made.
struct ForwardWalkShadows
{
    bool softAllowed = false;
    float distance = 0.0f;
    float fadeEnd = 0.0f;
    bool prepared = false;
    const ShadowCullData* cullData = nullptr;
};

// Walk step 1: the shadow fade values and the maps of the shadowed lights, rendered before the
// camera's target is set up again.
ForwardWalkShadows PrepareWalkShadows(GfxDevice& device, RenderLoop& loop, ForwardPreparation& prepared)
{
    DisableShadowKeywords();
    ForwardWalkShadows shadows;
    shadows.softAllowed = AreSoftShadowsEnabled();
    const Vector4f fade = CalculateShadowFadeCenterAndType(*loop.camera, shadows.distance, shadows.fadeEnd);
    // The parameter's index is looked up once and kept for later calls. The names have to be
    // initialised before the lookup; an unknown name leaves -1, and the value is then not sent.
    static const int kFadeIndex = [] {
        InitBuiltinShaderParamNames();
        int index = -1;
        FindBuiltinVectorParam("velto_ShadowFadeCenterAndType", &index);
        return index;
    }();
    if (kFadeIndex >= 0)
        device.GetBuiltinParamValues().SetVectorParam(kFadeIndex, fade);
    if (prepared.hasMainShadow || !prepared.furtherShadows.empty())
    {
        // The call stands on the right of |=, so it runs even when prepared is already true.
        // Written with ||, the maps after the first success would not be rendered.
        if (prepared.hasMainShadow)
            shadows.prepared |= PrepareLightShadowMap(device, loop, prepared.mainShadow, shadows.softAllowed);
        for (ShadowedLightRecord& record : prepared.furtherShadows)
            shadows.prepared |= PrepareLightShadowMap(device, loop, record, shadows.softAllowed);
        // The shadow maps were drawn into other targets, so the camera's own target is bound again
        // before anything is cleared or drawn. Without records nothing was switched and this is
        // skipped.
        loop.camera->SetupRender(nullptr, Camera::kRenderFlagSetRenderTarget);
        DisableShadowKeywords();
    }
    shadows.cullData = loop.cullingResults ? loop.cullingResults->shadowCullData : nullptr;
    return shadows;
}

// Walk step 2: the values every pass of the walk shares, the clear, and the camera's event.
void BeginForwardWalk(GfxDevice& device, RenderLoop& loop, const LightmapSettings* lightmapSettings, bool opaque,
                      bool clearTarget)
{
    if (lightmapSettings != nullptr)
        SetLightmapDecodeValues(device, *lightmapSettings);
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
    if (const RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbient();
    // Only the opaque call clears; doing so in the transparent call would wipe the opaque image.
    // The event runs after the clear, so what its command buffers draw survives.
    if (opaque && clearTarget)
        loop.camera->Clear(false);
    else
        device.ClearCurrentTargetsRenderedFlags();
    loop.camera->ExecuteCommandBuffers(opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha);
}

// Walk step 3: the passes in their sorted order, setting up a pass only when its draw state
// differs from the one before, with the per-object values, batches and lights.
class ForwardPassWalk
{
public:
    // Keeps references to its arguments, so these must outlive the walk, and prepared must already
    // be filled and sorted. Draw is then called in that order and Finish once at the end.
    ForwardPassWalk(GfxDevice& device, RenderLoop& loop, std::vector<RenderQueueEntry>& list,
                    const ForwardPreparation& prepared, const ForwardWalkShadows& shadows,
                    const LightmapSettings* lightmapSettings, bool scissorWasOn, const RectInt& scissor);
    void Draw(ForwardPass pass);
    // Walk step 4: the last batch, the scissor given back, the custom renderables left, the event.
    void Finish(bool opaque);

private:
    void EnterQueue(int queue);
    ForwardDrawStateKey MakeKey(const RenderQueueEntry& entry, ForwardPass pass, const ForwardLightsBlock& block) const;
    bool ChangeDrawState(const ForwardDrawStateKey& key, const RenderQueueEntry& entry, ForwardPass pass);
    void SetObjectValues(RenderQueueEntry& entry, int lightMode, const ForwardLightsBlock& block);
    void DrawPass(RenderQueueEntry& entry, ForwardPass pass, const ForwardLightsBlock& block, bool receivesShadows,
                  bool stateChanged);
    bool SetupReceiverOf(const ActiveLight* light) const
    {
        return SetupReceiver(m_Loop, FindShadowRecord(m_Prepared, light), m_Shadows.distance, m_Shadows.fadeEnd,
                             m_Shadows.softAllowed);
    }

    GfxDevice& m_Device;
    RenderLoop& m_Loop;
    std::vector<RenderQueueEntry>& m_List;
    const ForwardPreparation& m_Prepared;
    const ForwardWalkShadows& m_Shadows;
    const LightmapSettings* m_LightmapSettings;
    const bool m_ScissorWasOn;
    const RectInt m_Scissor;
    // Declared before the three state members below, since members are built in declaration order
    // and those take the batch in their constructors.
    BatchRenderer m_Batch;
    SphericalHarmonicsState m_SHState;
    ReflectionProbeState m_ProbeState;
    LightmapScaleOffsetState m_LightmapST;
    CustomRenderableCursor m_Custom;
    const GlobalShaderState& m_Global;
    const ReflectionProbeManager& m_ProbeManager;
    const RectInt m_Viewport;
    int m_CurrentQueue;
    ForwardDrawStateKey m_Previous;
    bool m_HavePrevious = false;
    // Null after a failed set-up. Passes that share the failed state are then skipped without
    // another try until the state changes.
    const ShaderChannelBindings* m_Channels = nullptr;
    ReflectionProbeData m_Probes;
    // The light blocks, the zero SH and the default probes do not change during the walk (custom
    // renderables aside): a pass whose source is the one set before sends nothing.
    const SphericalHarmonicsL2* m_SHSource = nullptr;
    bool m_DefaultProbesSet = false;
};

// One shared object, because SetObjectValues compares addresses: a fresh zero value each time
// would look like a change and be sent again.
const SphericalHarmonicsL2& NoSH()
{
    static const SphericalHarmonicsL2 s_NoSH;
    return s_NoSH;
}

ForwardPassWalk::ForwardPassWalk(GfxDevice& device, RenderLoop& loop, std::vector<RenderQueueEntry>& list,
                                 const ForwardPreparation& prepared, const ForwardWalkShadows& shadows,
                                 const LightmapSettings* lightmapSettings, bool scissorWasOn, const RectInt& scissor)
    : m_Device(device), m_Loop(loop), m_List(list), m_Prepared(prepared), m_Shadows(shadows),
      m_LightmapSettings(lightmapSettings), m_ScissorWasOn(scissorWasOn), m_Scissor(scissor),
      m_SHState(m_Batch), m_ProbeState(m_Batch), m_LightmapST(m_Batch), m_Custom(loop), m_Global(GetGlobalShaderState()),
      m_ProbeManager(GetReflectionProbeManager()), m_Viewport(RoundRectToPixels(loop.pixelRect)),
      m_CurrentQueue(loop.queueFirst)
{
    m_Batch.Reserve(prepared.passes.size());
}

// Draws one pair of entry and pass. ChangeDrawState comes before any new values are set, because
// it flushes objects already batched, which must still be drawn with the old state.
void ForwardPassWalk::Draw(ForwardPass pass)
{
    RenderQueueEntry& entry = m_List[size_t(pass.EntryIndex())];
    const ForwardLightsBlock& block = m_Prepared.BlockOf(pass);
    const int lightMode = pass.LightMode();
    // The sorting layer ranks above the queue in the keys, so a later layer can return to a lower
    // queue. The current queue then stays where it is, as the custom renderables up to it are
    // already drawn.
    if (entry.queue > m_CurrentQueue)
        EnterQueue(entry.queue);
    const ForwardDrawStateKey key = MakeKey(entry, pass, block);
    const bool stateChanged = ChangeDrawState(key, entry, pass);
    SetObjectValues(entry, lightMode, block);
    if (lightMode == kLightModeForwardAdd)
    {
        const bool receives = key.receivesShadows;
        const auto receiver = [&](const ActiveLight& light) {
            // The cheap tests come first; SetupReceiverOf is last because it changes keywords and
            // device values, which must happen only for a light that is really shadowed on this
            // object.
            return receives && CastsShadows(&light) && SetupReceiverOf(&light);
        };
        DrawForwardAddLights(m_Device, m_Batch, entry, pass, block, m_Viewport, m_ScissorWasOn, m_Scissor, receiver);
        return;
    }
    DrawPass(entry, pass, block, key.receivesShadows, stateChanged);
}

// Custom renderables of the queues passed draw between the lists' objects.
void ForwardPassWalk::EnterQueue(int queue)
{
    // Objects of lower queues must reach the device before the custom renderables. Those of the
    // new queue itself draw now too: between entries of queues 2450 and 3000, a renderable of
    // queue 3000 comes after the first and before the second.
    m_Batch.Flush();
    m_Custom.DrawUpTo(queue);
    m_CurrentQueue = queue;
    // A custom renderable may have set its own harmonics and probes, so both are sent again for
    // the next object.
    m_SHSource = nullptr;
    m_DefaultProbesSet = false;
}

ForwardDrawStateKey ForwardPassWalk::MakeKey(const RenderQueueEntry& entry, ForwardPass pass,
                                             const ForwardLightsBlock& block) const
{
    ForwardDrawStateKey key;
    key.material = entry.material;
    key.shader = entry.shader;
    key.propertyBlockHash = entry.propertyBlockHash;
    key.subShaderIndex = entry.GetSubShaderIndex();
    key.oddNegativeScale = entry.IsMirrored();
    key.lodFade = entry.lodFade;
    key.lightmapIndices = entry.lightmapIndices;
    key.lightMode = pass.LightMode();
    key.passIndex = pass.PassIndex();
    // Part of the key because shadowed and unshadowed objects need different shader variants even
    // with the same material. When no map was made, the bounds test is skipped and objects do not
    // split into two states.
    key.receivesShadows = m_Shadows.prepared && entry.renderer->m_ReceiveShadows && m_Shadows.cullData != nullptr &&
                          ShadowReceiverTest(entry.transform->worldAABB, *m_Shadows.cullData);
    // Points into the block buffer, which no longer grows during the walk, so the key kept in
    // m_Previous stays usable.
    key.lights = &block;
    return key;
}

// True when the pass needs its own set-up; an additive pass always does.
bool ForwardPassWalk::ChangeDrawState(const ForwardDrawStateKey& key, const RenderQueueEntry& entry, ForwardPass pass)
{
    if (key.lightMode == kLightModeForwardAdd || !m_HavePrevious || !ForwardDrawStateMatches(key, m_Previous))
    {
        m_Batch.Flush();
        // After an additive pass this holds an additive key, which matches no other light mode.
        // The device state left behind by the light loop is therefore not taken for a finished
        // base set-up.
        m_Previous = key;
        m_HavePrevious = true;
        SetObjectLODFade(m_Device, entry.lodFade);
        return true;
    }
    // An entry outside a static batch that has several passes is not joined to the objects
    // gathered before it. The state is unchanged, so the flush needs no new set-up.
    const bool forceFlush = entry.staticBatchKey == 0 && pass.HasSeveralPasses();
    if (forceFlush || entry.shader->IsBatchingDisabled(entry.lodFade))
        m_Batch.Flush();
    return false;
}

void ForwardPassWalk::SetObjectValues(RenderQueueEntry& entry, int lightMode, const ForwardLightsBlock& block)
{
    BaseRenderer& renderer = *entry.renderer;
    // Either half of the field can name a real lightmap. The last argument below is false only for
    // a lightmapped entry outside a static batch: indices 0xFFFF0002 with key 0 give false, the
    // same indices with key 7 give true.
    const bool ownLightmap = IsLightmapped(entry) || (entry.lightmapIndices >> 16) < 0xFFFEu;
    m_LightmapST.Set(entry.lightmapIndices, renderer, !(ownLightmap && entry.staticBatchKey == 0));

    // Harmonics go only to base passes. Each lit entry has its own block and so its own address,
    // which means the skip below helps runs of passes without harmonics and entries sharing the
    // unlit block.
    const SphericalHarmonicsL2& sh = lightMode == kLightModeForwardBase ? block.sh : NoSH();
    if (&sh != m_SHSource)
    {
        m_SHState.Set(sh);
        m_SHSource = &sh;
    }

    // A renderer without probe use gets the manager's default block.
    if ((entry.rendererFlags & kRenderEntryUsesReflectionProbes) != 0)
    {
        m_ProbeManager.SetupRendererProbes(renderer, entry.transform->worldAABB, nullptr, m_Probes);
        m_ProbeState.Set(m_Probes);
        // The defaults were just overwritten, so the next renderer without probes has to send them
        // again.
        m_DefaultProbesSet = false;
    }
    else if (!m_DefaultProbesSet)
    {
        m_ProbeState.Set(m_ProbeManager.GetDefaultProbeData());
        m_DefaultProbesSet = true;
    }
}

// A base, vertex-lit or unlit pass: set up when its state changed, then batched.
void ForwardPassWalk::DrawPass(RenderQueueEntry& entry, ForwardPass pass, const ForwardLightsBlock& block,
                               bool receivesShadows, bool stateChanged)
{
    const int lightMode = pass.LightMode();
    const int subShader = entry.GetSubShaderIndex();
    if (stateChanged)
    {
        // Lights first, then the shadow receiver, and last SetPassWithShader, which needs the
        // keywords of both in place to choose the variant.
        SetupPassLights(m_Device, entry, lightMode, block, m_LightmapSettings);
        if (lightMode == kLightModeForwardBase && receivesShadows && CastsShadows(block.mainLight))
            SetupReceiverOf(block.mainLight);
        m_Channels = entry.material->SetPassWithShader(pass.PassIndex(), entry.shader, m_Global, subShader);
        if (m_Channels == nullptr)
            ReportPassFailure(*entry.shader, subShader, pass.PassIndex());
    }
    if (m_Channels != nullptr)
        AddEntryToBatch(m_Batch, entry, m_Channels);
    // The keywords have done their work once the variant is chosen, and left on they would leak
    // into the next pass that gets set up.
    if (lightMode == kLightModeForwardBase)
        DisableShadowKeywords();
}

void ForwardPassWalk::Finish(bool opaque)
{
    // The last batch still needs the current pass state, so it is drawn before anything is put
    // back.
    m_Batch.Flush();
    DisableShadowKeywords();
    if (m_ScissorWasOn)
        m_Device.SetScissorRect(m_Scissor);
    else
        m_Device.DisableScissor();
    // The first call moves the cursor past queues below the range without drawing; the second
    // draws what is left, up to the last queue inside it. With an empty list, all custom
    // renderables of the range are drawn here.
    m_Custom.DrawUpTo(m_Loop.queueFirst - 1);
    m_Custom.DrawUpTo(m_Loop.queueEnd - 1);
    // A custom renderable can leave another view matrix behind, and the event's command buffers
    // expect the camera's.
    m_Device.SetViewMatrix(m_Loop.worldToCamera.GetPtr());
    m_Loop.camera->ExecuteCommandBuffers(opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha);
}

// The pass walk: shadows, the shared set-up, every pass in the sorted order, the finish.
void WalkForwardPasses(GfxDevice& device, RenderLoop& loop, std::vector<RenderQueueEntry>& list,
                       ForwardPreparation& prepared, bool opaque, bool clearTarget)
{
    // The shadow maps come first because rendering them switches targets; after the clear it would
    // disturb the camera's image set-up.
    const ForwardWalkShadows shadows = PrepareWalkShadows(device, loop, prepared);
    // The scissor the walk gives back, as it was before the clear.
    const bool scissorWasOn = device.IsScissorEnabled();
    const RectInt scissor = device.GetScissorRect();
    const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
    BeginForwardWalk(device, loop, lightmapSettings, opaque, clearTarget);
    ForwardPassWalk walk(device, loop, list, prepared, shadows, lightmapSettings, scissorWasOn, scissor);
    for (const ForwardPass pass : prepared.passes)
        walk.Draw(pass);
    walk.Finish(opaque);
}
} // namespace

// Writes the chosen sub-shader into the list's entries but leaves their order alone; only the
// passes are sorted. An empty list is not a shortcut: the clear, the camera events and the custom
// renderables still run. Without a device or camera none of that happens.
void ForwardRenderLoop(RenderLoop& loop, std::vector<RenderQueueEntry>& list, bool opaque, bool clearTarget)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || loop.camera == nullptr)
        return;
    ForwardPreparation prepared;
    // Shadows are gathered in the opaque call of a camera whose projection is not oblique.
    const Matrix4x4f& projection = loop.camera->GetProjectionMatrix();
    // An oblique near plane shows as a non-zero value in the first two entries of the projection's
    // third row. The transparent call gathers nothing, so its lights have no records and its
    // objects receive no shadows.
    prepared.gatherShadows = opaque && loop.cullingResults != nullptr && loop.cullingResults->shadowCullData != nullptr &&
                             AreShadowsAvailable(true) && projection.Get(2, 0) == 0.0f && projection.Get(2, 1) == 0.0f;
    PrepareForwardPasses(loop, list, prepared);
    // Has to follow the preparation, which fills the passes, and precede the walk, which saves
    // set-up only when equal states are neighbours.
    SortForwardPasses(list, prepared.passes, opaque, opaque && OpaqueFrontToBack(loop));
    WalkForwardPasses(*device, loop, list, prepared, opaque, clearTarget);
}
