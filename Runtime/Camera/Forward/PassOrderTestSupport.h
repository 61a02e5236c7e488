// Test support for the forward and vertex-lit pass orders: the pass side of one field of an order,
// set so that one of two passes goes first. Header only.
#pragma once

#include <utility>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

// Each field of an order, set so that one pass goes first: the pass side and the entry side.
struct PassSide
{
    int32_t entryIndex = 0;
    int passIndex = 0;
    bool first = true;
};
using OrderField = void (*)(RenderQueueEntry& e, PassSide& p, bool first, Shader* const shaders[2],
                            Velto::Material* const materials[2]);

// Two entries and their passes where the field at `decider` of the order's fields favours a and
// every later field favours b, so a goes first only if the order reads that field before the
// later ones. Later fields are set before the decider, which wins where two share a value (the
// distance); the entries are kept in step with the passes' entry indices.
struct DecidedPair
{
    std::vector<RenderQueueEntry> entries = std::vector<RenderQueueEntry>(2);
    PassSide a, b;
};
inline DecidedPair PairDecidedBy(const std::vector<OrderField>& fields, size_t decider, Shader* const shaders[2],
                                 Velto::Material* const materials[2])
{
    DecidedPair pair;
    pair.a.entryIndex = 0;
    pair.b.entryIndex = 1;
    for (size_t later = fields.size() - 1; later > decider; --later)
    {
        fields[later](pair.entries[0], pair.a, false, shaders, materials);
        fields[later](pair.entries[1], pair.b, true, shaders, materials);
    }
    fields[decider](pair.entries[0], pair.a, true, shaders, materials);
    fields[decider](pair.entries[1], pair.b, false, shaders, materials);
    if (pair.a.entryIndex == 1)
        std::swap(pair.entries[0], pair.entries[1]);
    return pair;
}
