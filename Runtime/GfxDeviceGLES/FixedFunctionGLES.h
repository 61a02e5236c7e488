// Fixed-function emulation for OpenGL ES: the state key of a draw without a GLSL program, the GLSL
// texts that emulate it (lighting, colour material, texture combiners, fog, alpha test), and the
// device's cache of programs and of their vertex and fragment shaders. Device thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class GlLayerGLES;
class GfxDevice;
class BuiltinShaderParamValues;

struct FixedFunctionKeyGLES
{
    uint32_t combinerA[4];
    uint32_t combinerB[4];
    uint32_t lightTypes;
    uint8_t unitCount;
    uint8_t lightCount;
    uint8_t cubeBits;
    int8_t fogMode;
    uint8_t alphaFunc;
    uint8_t flags;

    enum Flags
    {
        kLighting = 1 << 0,
        kSpecular = 1 << 1,
        kAllLightsDirectional = 1 << 2,
        kNoVertexColor = 1 << 3,
        kColorMaterialAmbientDiffuse = 1 << 4,
        kColorMaterialEmission = 1 << 5,
    };
};

struct FFProgramKeyLess
{
    bool operator()(const FixedFunctionKeyGLES& a, const FixedFunctionKeyGLES& b) const;
};
struct FFVertexKeyLess
{
    bool operator()(const FixedFunctionKeyGLES& a, const FixedFunctionKeyGLES& b) const;
};
struct FFFragmentKeyLess
{
    bool operator()(const FixedFunctionKeyGLES& a, const FixedFunctionKeyGLES& b) const;
};

// The device state the key is built from.
struct FixedFunctionStateGLES
{
    bool lighting = false;
    bool separateSpecular = false;
    int colorMaterial = 0; // 0 none, 1 emission, 2 ambient and diffuse
    int lightCount = 0;
    int lightTypes[8] = {};
    // Set by the draw when its shader input feeds colour from the vertex colour channel.
    bool vertexHasColor = false;
    int stageCount = 0;
    uint32_t colorCombiner[8] = {};
    uint32_t alphaCombiner[8] = {};
    int textureDimension[8] = {};
    int alphaTestFunc = 0;
    bool hasQcomAlphaTest = false;
};

FixedFunctionKeyGLES BuildFixedFunctionKey(const FixedFunctionStateGLES& state, int fogMode);

// The generator: pure text producers.
std::string GenerateFFVertexText(const FixedFunctionKeyGLES& key, int glslVersion, bool useUniformBuffer);
std::string GenerateFFFragmentText(const FixedFunctionKeyGLES& key, int glslVersion);

class FixedFunctionProgramGLES
{
public:
    FixedFunctionProgramGLES(GlLayerGLES& gl, uint32_t vertexShader, uint32_t fragmentShader, GfxDevice* device);
    ~FixedFunctionProgramGLES();
    FixedFunctionProgramGLES(const FixedFunctionProgramGLES&) = delete;
    FixedFunctionProgramGLES& operator=(const FixedFunctionProgramGLES&) = delete;

    uint32_t GetProgram() const { return m_Program; }
    const GpuProgramParameters& GetParameters() const { return m_Params; }
    // Makes the program current and uploads its values from the device's built-in values.
    void Apply(const BuiltinShaderParamValues& builtins);
    // Whether a per-object matrix differs from what this program last received (then it is
    // remembered); uniforms are program state, so an unchanged one needs no call.
    bool MatrixChanged(int index, const float* values, int count);
    // Drops the GL name without a GL call (its context is gone).
    void Forget() { m_Program = 0; }

private:
    GlLayerGLES& m_GL;
    uint32_t m_Program = 0;
    uint32_t m_VertexShader, m_FragmentShader;
    GpuProgramParameters m_Params;
    UniformValueCache m_Cache;
    float m_Matrices[kBuiltinPerObjectMatrixCount][16];
    bool m_MatrixSent[kBuiltinPerObjectMatrixCount] = {};
};

// The programs and shaders made for keys, owned by one device: they live and go with it, so a
// device destroyed at any time (a static one at exit too) never reaches a cache already gone.
class FixedFunctionCacheGLES
{
public:
    FixedFunctionCacheGLES() = default;
    // Whatever is left is dropped without GL calls: the owner clears it while its context is current.
    ~FixedFunctionCacheGLES();
    FixedFunctionCacheGLES(const FixedFunctionCacheGLES&) = delete;
    FixedFunctionCacheGLES& operator=(const FixedFunctionCacheGLES&) = delete;

    // Finds or builds the program of a key; null when its shaders did not compile (failures are
    // cached and not retried). The device passed creates the program's constant buffers.
    FixedFunctionProgramGLES* GetProgram(GlLayerGLES& gl, const FixedFunctionKeyGLES& key, GfxDevice* device = nullptr);
    void Clear(GlLayerGLES& gl);
    // Empties the cache without GL calls, when the context that owned the names is no longer current.
    void Forget();
    void GetSizes(size_t& programs, size_t& vertexShaders, size_t& fragmentShaders) const;

private:
    std::map<FixedFunctionKeyGLES, FixedFunctionProgramGLES*, FFProgramKeyLess> m_Programs;
    std::map<FixedFunctionKeyGLES, uint32_t, FFVertexKeyLess> m_VertexShaders;
    std::map<FixedFunctionKeyGLES, uint32_t, FFFragmentKeyLess> m_FragmentShaders;
};
