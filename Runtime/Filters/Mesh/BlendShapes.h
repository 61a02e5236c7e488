// Blend shapes applied to a copy of a mesh's vertices: each channel's weighted frame offsets
// added to positions, normals and tangents. Reads the blend-shape data without changing it, so
// skinning jobs run it on worker threads while the mesh stays readable.
#pragma once

#include <cstdint>

struct BlendShapeData;

struct BlendShapeApplyInput
{
    const void* vertices = nullptr;   // position (3 floats) at offset 0 of each vertex
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    uint32_t normalOffset = 0;
    uint32_t tangentOffset = 0;
    const float* weights = nullptr;   // one per channel, in the units of the frames' full weights
    uint32_t weightCount = 0;
    const BlendShapeData* data = nullptr;
};

// Below this a weight (and a frame's share of it) counts as zero.
constexpr float kBlendShapeWeightEpsilon = 0.0001f;

// Copies vertexCount × stride bytes into out, then adds the weighted frames.
void ApplyBlendShapes(const BlendShapeApplyInput& input, void* out);
