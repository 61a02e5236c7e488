// The forward path: every object gets its base pass (main directional light, vertex lights and SH
// ambient) and one additive pass per further per-pixel light, or its shader's vertex-lit passes
// when it has no forward sub-shader. The pass list is sorted (opaque front to back in coarse
// buckets grouped by state, transparent back to front) and drawn through the batch renderer,
// changing device state only when a pass's draw state differs from the one before.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Lighting/ForwardLights.h"

class BatchRenderer;
class Renderable;
struct ShaderChannelBindings;
class Shader;
namespace Velto { class Material; }

// Low 32 bits: queue entry index. High 32: pass index (bits 0-7), light mode (8-23), first usable
// pass of its entry (24), entry has two or more usable passes (25).
struct ForwardPass
{
    uint64_t bits = 0;

    static ForwardPass Make(int32_t entryIndex, int passIndex, int lightMode, bool firstPass, bool severalPasses)
    {
        const uint32_t high = (uint32_t(passIndex) & 0xFFu) | ((uint32_t(lightMode) & 0xFFFFu) << 8) |
                              (firstPass ? 1u << 24 : 0u) | (severalPasses ? 1u << 25 : 0u);
        return ForwardPass{uint64_t(uint32_t(entryIndex)) | (uint64_t(high) << 32)};
    }
    int32_t EntryIndex() const { return int32_t(uint32_t(bits)); }
    int PassIndex() const { return int((bits >> 32) & 0xFFu); }
    int LightMode() const { return int((bits >> 40) & 0xFFFFu); }
    bool IsFirstPass() const { return ((bits >> 56) & 1u) != 0; }
    bool HasSeveralPasses() const { return ((bits >> 57) & 1u) != 0; }
};

// The state a pass is drawn with; consecutive passes with matching keys share one set-up.
struct ForwardDrawStateKey
{
    const Velto::Material* material = nullptr;
    const Shader* shader = nullptr;
    uint32_t propertyBlockHash = 0;
    int subShaderIndex = 0;
    bool oddNegativeScale = false;
    float lodFade = 0.0f;
    uint32_t lightmapIndices = 0xFFFFFFFFu;
    int lightMode = 0;
    int passIndex = 0;
    bool receivesShadows = false;
    const ForwardLightsBlock* lights = nullptr;
};
bool ForwardDrawStateMatches(const ForwardDrawStateKey& key, const ForwardDrawStateKey& previous);
// The fields every loop's key shares: material, shader, sub-shader, property block, mirroring,
// LOD fade (same sixteenth, or within 0.000001 when negative) and lightmaps.
bool BatchStateSharedFieldsMatch(const ForwardDrawStateKey& key, const ForwardDrawStateKey& previous);
// An entry whose pass is set joins the batch, with its renderer type, batching flag and instance values.
void AddEntryToBatch(BatchRenderer& batch, const RenderQueueEntry& entry, const ShaderChannelBindings* channels);

// Whether a pass of the chosen sub-shader is drawn for an object; the vertex-lit rule also serves
// the forward path's vertex-lit fallback.
bool IsVertexLitPassUsable(bool softVegetationAvailable, bool passRequiresSoftVegetation, int lightMode,
                           bool lightmapped, bool rgbmLightmaps);
bool IsForwardPassUsable(bool softVegetationAvailable, bool passRequiresSoftVegetation, int lightMode,
                         bool lightmapped, bool rgbmLightmaps, bool vertexLitFallback, bool hasAdditiveLights);

// A pass's place in one of the two orders below as one 320-bit number, its most significant field
// first: comparing two keys word by word gives the order without reaching into the entries.
struct ForwardSortKey
{
    uint64_t words[5] = {};

    static ForwardSortKey Opaque(const RenderQueueEntry& entry, ForwardPass pass, bool frontToBack);
    static ForwardSortKey Transparent(const RenderQueueEntry& entry, ForwardPass pass);
    bool operator<(const ForwardSortKey& other) const
    {
        for (int i = 0; i < 5; ++i)
            if (words[i] != other.words[i])
                return words[i] < other.words[i];
        return false;
    }
};

// Strict orderings of two passes over the entry list.
struct ForwardOpaqueLess
{
    const std::vector<RenderQueueEntry>& entries;
    bool frontToBack;
    bool operator()(ForwardPass a, ForwardPass b) const;
};
struct ForwardTransparentLess
{
    const std::vector<RenderQueueEntry>& entries;
    bool operator()(ForwardPass a, ForwardPass b) const;
};

// Draws one list of the loop's camera. The opaque call clears the target first; the transparent one
// only resets the targets' rendered flags. Entries keep the sub-shader chosen here.
void ForwardRenderLoop(RenderLoop& loop, std::vector<RenderQueueEntry>& list, bool opaque, bool clearTarget = true);


// Helpers the loops share.
// A pass that cannot be set up is skipped; said once per shader and pass, not every frame.
void ReportPassFailure(const Shader& shader, int subShader, int pass);
// Camera opaque sort mode 1, or 0 on a GPU that is not PowerVR.
bool OpaqueFrontToBack(const RenderLoop& loop);

// Draws the custom renderables of the call's range in queue order, each at most once.
class CustomRenderableCursor
{
public:
    explicit CustomRenderableCursor(const RenderLoop& loop);
    // Draws every not yet drawn renderable whose queue is in range and at most maxQueue.
    void DrawUpTo(int maxQueue);

private:
    const RenderLoop& m_Loop;
    const std::multimap<int32_t, Renderable*>& m_Renderables;
    std::multimap<int32_t, Renderable*>::const_iterator m_Next;
};
