// The fixed-function emulation of the Metal device: the 44-byte state key, the generated Metal
// shading-language text for a key, and the two process-wide program caches.
#pragma once

#include <cstdint>
#include <string>

class GpuProgramMetal;
class GpuProgramParameters;

struct FixedFunctionStateMetal
{
    uint32_t colorCombiners[4];
    uint32_t alphaCombiners[4];
    uint32_t lightTypes; // 4 bits a light: 0 spot, 1 directional, 2 point
    uint8_t stageCount;
    uint8_t lightCount;
    uint8_t cubeMask;
    uint8_t fogMode;
    uint8_t alphaTest;
    uint8_t flags;
    uint8_t padding[2];

    enum Flags : uint8_t
    {
        kLighting = 0x01,
        kSeparateSpecular = 0x02,
        kAllLightsDirectional = 0x04,
        kNoVertexColor = 0x08,
        kColorMaterialAmbientDiffuse = 0x10,
        kColorMaterialEmission = 0x20,
        kNormals = 0x80,
    };
};
static_assert(sizeof(FixedFunctionStateMetal) == 44, "the fixed-function key is 44 bytes");

// Whether a stage reads its texture (a known operation with the texture among its sources).
bool StageSamplesTexture(const FixedFunctionStateMetal& key, int stage);

// Generated texts. Out-of-range counts in a key are clamped to the tables (4 stages, 8 lights).
std::string GenerateFixedFunctionSource(const FixedFunctionStateMetal& key);
std::string GenerateFixedFunctionVertexSource(const FixedFunctionStateMetal& key);
std::string GenerateFixedFunctionFragmentSource(const FixedFunctionStateMetal& key);

// Orders of the two caches: each looks only at the fields its program depends on.
struct FixedFunctionVertexKeyLess
{
    bool operator()(const FixedFunctionStateMetal& a, const FixedFunctionStateMetal& b) const;
};
struct FixedFunctionFragmentKeyLess
{
    bool operator()(const FixedFunctionStateMetal& a, const FixedFunctionStateMetal& b) const;
};

// The programs of a key, generated and compiled on a miss (null when compilation failed).
void GetFixedFunctionProgramsMetal(const FixedFunctionStateMetal& key, GpuProgramMetal*& vertex,
                                   GpuProgramMetal*& fragment);
void GetFixedFunctionCacheSizesMetal(size_t& vertexPrograms, size_t& fragmentPrograms);
// Empties both caches (the device never does; tests start from none).
void ClearFixedFunctionCachesMetal();
// The two parameter lists every fixed-function program shares (built once).
const GpuProgramParameters& GetFixedFunctionVertexParameters();
const GpuProgramParameters& GetFixedFunctionFragmentParameters();
