// What a particle renderer does when the render loop asks it to draw: gather the particles of
// the system and its renderer-less children, sort them, run the render-time modules, and write
// billboard quads or mesh copies into the device's dynamic buffer in chunks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

class ParticleSystem;
class ParticleSystemParticles;
class ParticleSystemRenderer;
struct RenderNode;

// Billboard particles per chunk: 5333 quads, 21332 vertices.
constexpr size_t kMaxParticlesPerChunk = 5333;
// The mesh layout of position, normal, colour, texture coordinate 0 and tangent.
constexpr uint32_t kParticleVertexChannels = 0x8F;

struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    Color32 color;
    float uv[2];
    float uv2[4]; // next frame's u, v, the blend, 0: travels in the tangent channel
};
static_assert(sizeof(ParticleVertex) == 52, "particle vertices are 52 bytes");

// Per-draw colour, size and sheet frame of each particle.
struct ParticleRenderArrays
{
    dynamic_array<Color32> color{MemoryLabel::TempAlloc};
    dynamic_array<float> size{MemoryLabel::TempAlloc};
    dynamic_array<float> frame{MemoryLabel::TempAlloc};
    size_t capacity = 0;
    bool HasFrames() const { return !frame.empty(); }
};

struct ParticleRenderData
{
    Matrix4x4f view;
    Vector3f cameraVelocity;
    const ParticleSystemRenderer* renderer = nullptr;
    const uint16_t* meshIndices[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t meshIndexCounts[4] = {0, 0, 0, 0};
    int32_t tilesX = 1, tilesY = 1;
    float maxSizeSlope = 0.0f, maxSizeOffset = 3.4028235e38f;
    float frameCount = 1.0f, tileWidth = 1.0f, tileHeight = 1.0f;
    Vector3f axis1, axis2;
    bool hasFrames = false;
    float normalBend = 0.0f;
    Vector3f baseNormal;
    int32_t renderMode = 0;
    float cameraVelocityScale = 0.0f, velocityScale = 0.0f, lengthScale = 2.0f;
};

// Four vertices per particle of [first, end), particle first at out[0].
void WriteBillboardVertices(ParticleVertex* out, const ParticleRenderData& data, const ParticleSystemParticles& particles,
                            const ParticleRenderArrays& arrays, size_t first, size_t end, const Matrix4x4f& particleToCamera,
                            const Matrix4x4f& inverseView);

// Sorting in its three steps: (index, fixed-point key) per particle, the sort by key, and the
// in-place permutation of the particles (and arrays) into the sorted order.
struct ParticleSortEntry
{
    int32_t index;
    int32_t key;
};
void BuildParticleSortKeys(const Matrix4x4f& matrix, const ParticleSystemParticles& particles, int mode,
                           ParticleSortEntry* entries);
void SortParticleKeys(ParticleSortEntry* entries, size_t count);
void ApplyParticleSortOrder(ParticleSortEntry* entries, ParticleSystemParticles& particles, ParticleRenderArrays* arrays);
// Reorders the particles (and the render arrays when given) for drawing.
void SortParticles(const Matrix4x4f& matrix, ParticleSystemParticles& particles, int mode, ParticleRenderArrays* arrays);

// Particles of the system and of the renderer-less systems below it.
size_t CountRenderedParticles(ParticleSystem& system);
// The bounds of the system and its renderer-less children in the renderer's space.
void CalculateRendererBounds(ParticleSystem& system, MinMaxAABB& box, bool isRoot, const Matrix4x4f& rendererToWorld);

// Builds and draws; with a chunk, writes count billboard particles into it instead.
void RenderParticleSystem(ParticleSystem& system, ParticleSystemRenderer& renderer, const ShaderChannelBindings& channels,
                          ParticleVertex* chunk, size_t count);
void RenderParticleBatch(const RenderNode* nodes, int count, size_t totalParticles, const ShaderChannelBindings& channels);

// Draw statistics of the last frames, for tests: particles per billboard chunk drawn, in order.
dynamic_array<uint32_t>& GetParticleChunkLog();

// Mesh mode: per-particle mesh copies in indexed triangle chunks (see ParticleMeshGeometry.cpp).
void RenderParticleMeshes(ParticleSystemRenderer& renderer, const ParticleSystemParticles& particles,
                          const ParticleRenderArrays& arrays, const Matrix4x4f& view, const Matrix4x4f& systemMatrix,
                          const ShaderChannelBindings& channels);
// The mesh a particle draws among usable meshes: the first l with l/U <= r <= (l+1)/U.
int ChooseParticleMesh(uint32_t seed, int usableMeshes);
