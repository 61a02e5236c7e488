// The vertex-lit path: per-vertex lights only, no shadows, no additive passes, no SH and no
// reflection probes. Objects draw their shader's vertex-lit sub-shader, one pass per usable
// light mode, sorted like the forward path and batched while their draw state stays the same.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/Forward/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

struct ActiveLight;

// Low 32 bits: queue entry index. High 32: pass index (bits 0-7), first usable pass of its entry
// (16), entry has two or more usable passes (17).
struct VertexLitPass
{
    uint64_t bits = 0;

    static VertexLitPass Make(int32_t entryIndex, int passIndex, bool firstPass, bool severalPasses)
    {
        const uint32_t high =
            (uint32_t(passIndex) & 0xFFu) | (firstPass ? 1u << 16 : 0u) | (severalPasses ? 1u << 17 : 0u);
        return VertexLitPass{uint64_t(uint32_t(entryIndex)) | (uint64_t(high) << 32)};
    }
    int32_t EntryIndex() const { return int32_t(uint32_t(bits)); }
    int PassIndex() const { return int((bits >> 32) & 0xFFu); }
    bool IsFirstPass() const { return ((bits >> 48) & 1u) != 0; }
    bool HasSeveralPasses() const { return ((bits >> 49) & 1u) != 0; }
};

// As ComputeVertexLightsForObject writes it: a count, padding, then the light pointers.
struct VertexLightsBlock
{
    int32_t count;
    int32_t padding;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
};
static_assert(sizeof(VertexLightsBlock) == sizeof(void*), "the light pointers follow the block");

// The shared batch state (its light-mode, shadow and forward-light fields unused) plus the
// entry's vertex lights; the pass index is the shared key's.
struct VertexLitDrawStateKey
{
    ForwardDrawStateKey state;
    const VertexLightsBlock* vertexLights = nullptr;
};
bool VertexLitDrawStateMatches(const VertexLitDrawStateKey& key, const VertexLitDrawStateKey& previous);

struct VertexLitOpaqueLess
{
    const std::vector<RenderQueueEntry>& entries;
    bool frontToBack;
    bool operator()(VertexLitPass a, VertexLitPass b) const;
};
struct VertexLitTransparentLess
{
    const std::vector<RenderQueueEntry>& entries;
    bool operator()(VertexLitPass a, VertexLitPass b) const;
};

// Draws one list of the loop's camera; the opaque call clears the target first. Entries keep the
// sub-shader chosen here.
void VertexLitRenderLoop(RenderLoop& loop, std::vector<RenderQueueEntry>& list, bool opaque);
