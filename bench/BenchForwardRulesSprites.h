// The bare GL loop of BenchBareSprites.h doing, on flat records, the per-object work the engine's
// forward loop has to do for the same sprites beyond a bare renderer's: the culling pre-test and
// the far-distance test, a visible record per survivor with its transform copied in, a queue entry
// per visible record, a pass record per entry, the transparent order over every field of the
// pass's key (skipped when the keys already ascend), and in the pass walk a draw-state key per
// pass compared with the previous one, the lightmap scale-offset and ambient sources compared
// with those set, and a flush on every change. The render benchmarks use it as the peer of the
// engine's frame that does the same work.
#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "bench/BenchBareSprites.h"

// What the forward loop reads of a sprite renderer and its material, as plain values.
struct BareRendererRecord
{
    uint8_t layer = 0;
    bool pendingRemoval = false;
    uint8_t lodMask = 0;
    uint32_t sortingLayerKey = 0x80000000u;
    uint16_t sortingValue = 0x8000u;
    uint32_t lightmapIndices = 0xFFFFFFFFu;
    int32_t staticBatchKey = 0;
    uint32_t propertyBlockHash = 0;
    bool oddNegativeScale = false;
    int16_t queue = 3000;
    const void* material = nullptr;
    const void* shader = nullptr;
    int32_t materialID = 0, shaderID = 0;
    int passLightMode = 0;  // the shader's one pass: "ALWAYS"
};

class ForwardRulesSpriteLoop : public BareSpriteLoop
{
public:
    using BareSpriteLoop::Draw;

    // renderers[i] belongs to sprites[i]. Returns the draw calls.
    int Draw(const std::vector<BareSprite>& sprites, const std::vector<BareRendererRecord>& renderers, const Frame& frame,
             uint32_t cullingMask)
    {
        Plane planes[6];
        ExtractFrustumPlanes(frame.viewProjection, planes);
        // A layer without a cull distance of its own is tested against the far plane again.
        const Plane farPlane = planes[5];

        // Culling: the pre-test, the frustum and the far-distance test.
        m_Survivors.clear();
        for (size_t i = 0; i < sprites.size(); ++i)
        {
            const BareRendererRecord& r = renderers[i];
            if (((1u << (r.layer & 31u)) & cullingMask) == 0 || r.pendingRemoval || r.lodMask != 0)
                continue;
            const AABB& b = sprites[i].bounds;
            if (BoxInside(b, planes) && BoxInside(b, &farPlane, 1))
                m_Survivors.push_back(int32_t(i));
        }

        // A visible record per survivor, its transform copied in.
        m_VisibleRecords.resize(m_Survivors.size());
        for (size_t k = 0; k < m_Survivors.size(); ++k)
        {
            const BareSprite& sprite = sprites[size_t(m_Survivors[k])];
            VisibleRecord& v = m_VisibleRecords[k];
            v.sprite = &sprite;
            v.renderer = &renderers[size_t(m_Survivors[k])];
            v.world = sprite.world;
            v.bounds = sprite.bounds;
            v.lodFade = 0.0f;
        }

        // A queue entry per visible record; its sort distance is larger nearer the camera.
        m_Entries.resize(m_VisibleRecords.size());
        for (size_t k = 0; k < m_VisibleRecords.size(); ++k)
        {
            const VisibleRecord& v = m_VisibleRecords[k];
            const BareRendererRecord& r = *v.renderer;
            QueueEntry& e = m_Entries[k];
            e.material = r.material;
            e.shader = r.shader;
            e.materialID = r.materialID;
            e.shaderID = r.shaderID;
            e.queue = r.queue;
            e.subShader = -1;
            e.slot = 0;
            e.lightmapIndices = r.lightmapIndices;
            e.staticBatchKey = r.staticBatchKey;
            e.sortDistance = frame.view.MultiplyPoint3(v.bounds.m_Center).z;
            e.sortingValue = r.sortingValue;
            e.sortingLayerKey = r.sortingLayerKey;
            e.lightMode = r.passLightMode;
            e.visible = &v;
        }

        // A pass record per entry: its sub-shader chosen, its one usable pass.
        m_Passes.clear();
        for (size_t k = 0; k < m_Entries.size(); ++k)
        {
            QueueEntry& e = m_Entries[k];
            if (e.subShader < 0)
                e.subShader = 0;
            m_Passes.push_back({int32_t(k), 0, true});
        }

        // The transparent order: layer, queue, farther first, sorting value, slot, first pass,
        // lightmaps, static batch, shader, material, pass, entry.
        auto order = [&](const Pass& p) {
            const QueueEntry& e = m_Entries[size_t(p.entry)];
            return std::make_tuple(e.sortingLayerKey, e.queue, e.sortDistance, e.sortingValue, e.slot, !p.first,
                                   e.lightmapIndices, -int64_t(e.staticBatchKey), e.shaderID, e.materialID,
                                   p.passIndex, p.entry);
        };
        auto less = [&](const Pass& a, const Pass& b) { return order(a) < order(b); };
        if (!std::is_sorted(m_Passes.begin(), m_Passes.end(), less))
            std::sort(m_Passes.begin(), m_Passes.end(), less);

        // The pass walk.
        BeginDrawing(frame);
        int draws = 0;
        int currentQueue = 0;
        StateKey previous;
        bool havePrevious = false;
        const float* lightmapST = nullptr;
        const float* ambient = nullptr;
        static const float kIdentityST[4] = {1.0f, 1.0f, 0.0f, 0.0f};
        static const float kNoAmbient[27] = {};
        for (const Pass& pass : m_Passes)
        {
            const QueueEntry& e = m_Entries[size_t(pass.entry)];
            const BareRendererRecord& r = *e.visible->renderer;
            if (e.queue > currentQueue)
            {
                draws += Flush();
                currentQueue = e.queue;
                ambient = nullptr;
            }
            const StateKey key{e.material, e.shader, r.propertyBlockHash, e.subShader, r.oddNegativeScale,
                               e.visible->lodFade, e.lightmapIndices, e.lightMode, pass.passIndex};
            if (!havePrevious || !key.Matches(previous))
            {
                draws += Flush();
                previous = key;
                havePrevious = true;
            }
            if (lightmapST != kIdentityST)
            {
                draws += Flush();
                lightmapST = kIdentityST;
            }
            if (ambient != kNoAmbient)
            {
                draws += Flush();
                ambient = kNoAmbient;
            }
            const BareSprite& sprite = *e.visible->sprite;
            draws += AddSprite(*sprite.mesh, e.visible->world, sprite.color);
        }
        return draws + Flush();
    }

private:
    struct VisibleRecord
    {
        const BareSprite* sprite;
        const BareRendererRecord* renderer;
        Matrix4x4f world;
        AABB bounds;
        float lodFade;
    };
    struct QueueEntry
    {
        const void* material;
        const void* shader;
        int32_t materialID, shaderID;
        int16_t queue;
        int16_t subShader;
        uint16_t slot;
        uint16_t sortingValue;
        uint32_t lightmapIndices;
        int32_t staticBatchKey;
        float sortDistance;
        uint32_t sortingLayerKey;
        int lightMode;
        const VisibleRecord* visible;
    };
    struct Pass
    {
        int32_t entry;
        int passIndex;
        bool first;
    };
    struct StateKey
    {
        const void* material = nullptr;
        const void* shader = nullptr;
        uint32_t propertyBlockHash = 0;
        int subShader = 0;
        bool oddNegativeScale = false;
        float lodFade = 0.0f;
        uint32_t lightmapIndices = 0;
        int lightMode = 0;
        int passIndex = 0;
        bool Matches(const StateKey& o) const
        {
            return material == o.material && shader == o.shader && propertyBlockHash == o.propertyBlockHash &&
                   subShader == o.subShader && oddNegativeScale == o.oddNegativeScale &&
                   int(lodFade * 16.0f) == int(o.lodFade * 16.0f) && lightmapIndices == o.lightmapIndices &&
                   lightMode == o.lightMode && passIndex == o.passIndex;
        }
    };

    std::vector<int32_t> m_Survivors;
    std::vector<VisibleRecord> m_VisibleRecords;
    std::vector<QueueEntry> m_Entries;
    std::vector<Pass> m_Passes;
};
