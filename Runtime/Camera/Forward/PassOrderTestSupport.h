// Test support for the forward and vertex-lit pass orders: the pass side of one field of an order,
// set so that one of two passes goes first. Header only.
#pragma once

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
