// Builds mixer constant blocks for tests, fuzz seeds and benchmarks: the header, then each table
// appended with its references pointing at it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

// Fill the lists, then call Build, which can be repeated after a change. Nothing is checked, so a
// block with bad indices can be made on purpose.
struct MixerConstantBuilder
{
    // One 16-byte record. Parent is a group index, or -1 for the root; volume and pitch are
    // indices into the snapshot values, not the values themselves.
    struct Group
    {
        int32_t parent;
        uint32_t volume, pitch;
        uint8_t mute = 0, solo = 0, bypass = 0;
        std::string name = "Group";
    };
    // One 48-byte record, with its parameter list stored apart. Parameters and wet are value
    // indices, sendTarget is an effect index, and -1 stands for none.
    struct Effect
    {
        int32_t type;
        uint32_t group;
        int32_t sendTarget = -1, wet = -1, linked = -1;
        uint8_t bypass = 0;
        std::vector<uint32_t> parameters = {};
    };
    // Override i gives type overrideTypes[i] to value overrideIndices[i]. Both lists need the same
    // length, since Build writes one count, taken from the types.
    struct Snapshot
    {
        std::vector<float> values;
        int32_t transition = 0;
        std::vector<int32_t> overrideTypes = {};
        std::vector<uint32_t> overrideIndices = {};
    };
    std::vector<Group> groups;
    std::vector<Effect> effects;
    std::vector<Snapshot> snapshots;
    // Entry k is the value index that exposed slot k drives.
    std::vector<int32_t> exposed;
    std::vector<std::string> pluginNames;
    uint32_t sidechains = 0;

    // Differs between groups only in the first word: group 1 gets 0x1001, 2, 3, 4.
    static MixerGroupGUID GUIDOf(uint32_t group) { return MixerGroupGUID{{0x1000u + group, 2, 3, 4}}; }

    std::vector<uint8_t> Build() const
    {
        // The zeroed header. 240 is a multiple of 16, so the first table starts right behind it.
        std::vector<uint8_t> b(240, 0);
        auto put32 = [&](size_t at, uint32_t v) { memcpy(&b[at], &v, 4); };
        // Pads with zeros to the next multiple of 16: a size of 245 becomes 256.
        auto align = [&] { b.resize((b.size() + 15) & ~size_t(15), 0); };
        // Stores the distance from the slot itself to the aligned end of the block, so the block
        // can be moved as a whole. Slot 8 with the groups at 240 holds 232. The table must be
        // appended right after this call, before anything else.
        auto ref = [&](size_t at) {
            align();
            int64_t offset = int64_t(b.size()) - int64_t(at);
            memcpy(&b[at], &offset, 8);
        };
        auto append = [&](const void* p, size_t n) {
            const uint8_t* bytes = static_cast<const uint8_t*>(p);
            b.insert(b.end(), bytes, bytes + n);
        };
        put32(0, uint32_t(groups.size()));
        put32(40, uint32_t(effects.size()));
        put32(80, sidechains);
        put32(88, uint32_t(snapshots.size()));
        put32(200, uint32_t(exposed.size()));
        ref(8);
        for (const Group& g : groups)
        {
            uint8_t r[16] = {};
            memcpy(r, &g.parent, 4);
            memcpy(r + 4, &g.volume, 4);
            memcpy(r + 8, &g.pitch, 4);
            r[12] = g.mute, r[13] = g.solo, r[14] = g.bypass;
            append(r, 16);
        }
        ref(24);
        for (uint32_t g = 0; g < groups.size(); ++g)
        {
            MixerGroupGUID guid = GUIDOf(g);
            append(&guid, 16);
        }
        // Names lie back to back, each with its ending zero and in group order.
        ref(136);
        for (const Group& g : groups)
            append(g.name.c_str(), g.name.size() + 1);
        ref(184);
        for (const std::string& n : pluginNames)
            append(n.c_str(), n.size() + 1);
        ref(224);
        append(exposed.data(), exposed.size() * 4);
        ref(48);
        size_t effectsAt = b.size();
        // All records are reserved before any parameter list is appended, which keeps them 48
        // bytes apart. The code holds offsets, not pointers, because each append may move the
        // bytes.
        b.resize(b.size() + effects.size() * 48, 0);
        for (size_t e = 0; e < effects.size(); ++e)
        {
            const Effect& x = effects[e];
            size_t at = effectsAt + e * 48;
            memcpy(&b[at], &x.type, 4);
            memcpy(&b[at + 4], &x.group, 4);
            memcpy(&b[at + 8], &x.sendTarget, 4);
            memcpy(&b[at + 12], &x.wet, 4);
            memcpy(&b[at + 16], &x.linked, 4);
            b[at + 20] = x.bypass;
            put32(at + 24, uint32_t(x.parameters.size()));
            ref(at + 32);
            append(x.parameters.data(), x.parameters.size() * 4);
        }
        ref(96);
        size_t snapshotsAt = b.size();
        // Reserved whole for the same reason: values and overrides follow behind the 64-byte
        // records.
        b.resize(b.size() + snapshots.size() * 64, 0);
        for (size_t s = 0; s < snapshots.size(); ++s)
        {
            const Snapshot& x = snapshots[s];
            size_t at = snapshotsAt + s * 64;
            put32(at + 4, uint32_t(x.values.size()));
            memcpy(&b[at + 24], &x.transition, 4);
            put32(at + 28, uint32_t(x.overrideTypes.size()));
            ref(at + 8);
            append(x.values.data(), x.values.size() * 4);
            ref(at + 32);
            append(x.overrideTypes.data(), x.overrideTypes.size() * 4);
            ref(at + 48);
            append(x.overrideIndices.data(), x.overrideIndices.size() * 4);
        }
        align();
        return b;
    }
};

// An allocator over the heap that counts what is still allocated.
class CountingMixerAllocator : public AudioMixerAllocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        ++live;
        return ::operator new(size, std::align_val_t(alignment));
    }
    void Free(void* pointer) override
    {
        // A null is not counted, so freeing one cannot hide a leak.
        if (!pointer)
            return;
        --live;
        ::operator delete(pointer, std::align_val_t(16));
    }
    // Back at 0 once everything is freed; a negative count means more frees than allocations.
    int live = 0;
};
