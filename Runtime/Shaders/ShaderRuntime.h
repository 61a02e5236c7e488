// The runtime shader: sub-shaders of passes, each pass with its render state, fixed-function
// settings and program slots; programs hold one variant per keyword combination.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/ThreadSharedObject.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RenderStateDescs.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParserModel.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

class GpuProgram;
class Shader;
struct TextureCombinersHandle;
namespace Velto
{
class Material;
}

enum RenderingPath
{
    kRenderPathVertex = 0, kRenderPathVertexLightmapped, kRenderPathForward, kRenderPathPrePass,
    kRenderPathDeferred, kRenderPathCount
};

// Fills value with the queue a text names ("Transparent+1" is 3001); false when it names none.
bool ParseRenderQueue(const std::string& text, int& value);

// The largest shader LOD any shader may use; starts at the largest int32.
int32_t& GlobalMaximumLOD();

namespace Prismor
{
enum LightMode
{
    kLightModeAlways = 0, kLightModeVertex, kLightModeVertexLM, kLightModeVertexLMRGBM, kLightModeForwardBase,
    kLightModeForwardAdd, kLightModePrePassBase, kLightModePrePassFinal, kLightModeShadowCaster,
    kLightModeShadowCollector, kLightModeDeferred, kLightModeMeta, kLightModeCount
};
// -1 for modes that serve no rendering path.
int GetLightModePath(int mode);

enum PassType { kPassTypeNormal = 0, kPassTypeUse = 1, kPassTypeGrab = 2 };
enum { kProgramSlotCount = 6, kProgramSlotVertex = 1, kProgramSlotFragment = 2 };

typedef ParserTextureStage TextureCombiner;

struct CombinerDecoded
{
    int operation;
    int sources[3];
    int modifiers[3];
    int scale;
};
CombinerDecoded DecodeCombinerWord(uint32_t word);
bool IsCombinerTextureDimensionSupported(int dimension);

class Pass;
class PassState;

// One compiled variant of a program.
class SubProgram
{
public:
    SubProgram(const std::string& source, const PropertyNameSet* passContext);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    void EnsureCreated();

    GpuProgramParameters parameters;
    ShaderChannelBindings channels;
    GpuProgram* gpuProgram = nullptr;
    ShaderKeywordSet keywords;
    std::string source;
    std::string shaderName;
    const PropertyNameSet* passContext;
};
// What the devices' DestroySubProgram runs.
void DestroySubProgram(SubProgram* subProgram);

// Keyword set -> variant, open addressing with triangular probing over the set's first word.
class VariantCache
{
public:
    VariantCache() { Clear(); }
    // True when the set is cached; the pointer may be null (no variant for it).
    bool Find(const ShaderKeywordSet& key, SubProgram** out) const;
    void Insert(const ShaderKeywordSet& key, SubProgram* value);
    void Clear();
    size_t Size() const { return m_Count; }

private:
    struct Entry
    {
        ShaderKeywordSet key;
        SubProgram* value;
        bool used;
    };
    static uint64_t Hash(const ShaderKeywordSet& key);
    size_t Slot(const ShaderKeywordSet& key) const;
    std::vector<Entry> m_Entries;
    size_t m_Count = 0;
};

class Program : public ThreadSharedObject
{
public:
    Program(int expectedVariants, int programType);
    ~Program() override;

    void AddSubProgram(SubProgram* subProgram);
    // status 0 ok, 2 the chosen variant cannot run.
    SubProgram* SelectVariant(const ShaderKeywordSet& requested, ShaderKeywordSet& chosen, int& status);
    int ChooseVariant(const ShaderKeywordSet& requested) const;
    void AddUnsupportedVariant(const ShaderKeywordSet& set);
    void RemoveVariants(const std::vector<ShaderKeywordSet>& sets);
    bool IsValid() const { return receivedSubPrograms && !subPrograms.empty(); }
    void UpdateShadowFlag();
    void Release() { ThreadSharedObject::Release(MemoryLabel::Shader); }

    std::vector<SubProgram*> subPrograms;
    std::vector<ShaderKeywordSet> variantKeywords;
    VariantCache variantCache;
    int32_t gpuProgramID = -1;
    int32_t programType;
    std::vector<ShaderKeywordSet> unsupportedVariants;
    bool receivedSubPrograms = false;
    bool hasShadowVariants = false;
};

struct DeviceStateSet
{
    int32_t key;
    DeviceBlendState* blend;
    DeviceDepthState* depth;
    DeviceRasterState* raster;
    DeviceStencilState* stencil;
};

struct StencilOpSet
{
    FloatVal comp = FloatVal::Const(8), pass, fail, zFail;
    bool IsDefault() const;
};

// Whether passes may set the stencil state (the deferred loops clear it while they use the stencil).
bool& PassesMaySetStencilState();

class PassState
{
public:
    PassState();
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    const DeviceStateSet& GetOrCreateDeviceStates(int32_t key, const PropertySheet* sheet,
                                                  const GlobalShaderState& global);
    static int32_t ComputeStateKey(const std::vector<FastPropertyName>& names, const PropertySheet* sheet,
                                   const GlobalShaderState& global);
    void CollectBoundPropertyNames(const PropertySheet* defaults, std::vector<FastPropertyName>& shaderNames);
    bool IsFixedFunctionStateSupported() const;
    // The channel bindings of the selected vertex program, or null.
    const ShaderChannelBindings* ApplyPassState(int32_t key, const PropertySheet* sheet, const GlobalShaderState& global,
                                                Velto::Material* material, Pass* pass);

    void SetProgram(int slot, Program* program);
    void RemoveUnsupportedVariants();
    // False when the selection fell back to the error shader.
    bool SelectSubPrograms(Velto::Material* material, Pass* pass, SubProgram* out[kProgramSlotCount],
                           const GlobalShaderState& global);
    int32_t ComputeParameterHash(const ShaderKeywordSet& keywords, const PropertySheet* sheet,
                                 const GlobalShaderState& global, Velto::Material* material);

    std::vector<DeviceStateSet> deviceStates;
    FloatVal alphaTestRef, shininess;
    VectorVal color = VectorVal::Const(0, 0, 0, 1);
    VectorVal matDiffuse = VectorVal::Const(0, 0, 0, 1), matAmbient = VectorVal::Const(0, 0, 0, 1),
              matSpecular = VectorVal::Const(0, 0, 0, 1), matEmission = VectorVal::Const(0, 0, 0, 1);
    FloatVal stencilRef;
    bool lighting = false, separateSpecular = false;
    FloatVal fogStart, fogEnd = FloatVal::Const(1), fogDensity = FloatVal::Const(1);
    VectorVal fogColor = VectorVal::Const(0, 0, 0, 0);
    int32_t fogMode = 0;
    int32_t colorMaterial = 0;
    Program* programs[kProgramSlotCount] = {};
    std::vector<ShaderKeywordSet> unsupportedVariants;
    bool hasProgramErrors = false;
    std::vector<FastPropertyName> boundPropertyNames;
    bool hasBoundState = false;
    FloatVal srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha, blendOp, blendOpAlpha, colorMask, alphaTestFunc,
        alphaToMask;
    FloatVal zWrite, zTest;
    FloatVal cull, offsetUnits, offsetFactor;
    FloatVal stencilReadMask = FloatVal::Const(255), stencilWriteMask = FloatVal::Const(255);
    StencilOpSet stencilBoth, stencilFront, stencilBack;
    int32_t lightMode = 0;
    int32_t gpuProgramID = -1;
};

class Pass
{
public:
    explicit Pass(int type);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddRef() { ++refCount; }
    void Release();
    void ComputeLightMode();
    bool IsShadowPass() const;
    bool IsSupported(const PropertySheet* sheet);
    void BuildChannelBindings(const PropertySheet* sheet);
    // The channel bindings the draw that follows uses, or null.
    const ShaderChannelBindings* ApplyPass(int32_t key, const PropertySheet* sheet, const GlobalShaderState& global,
                                           Shader* shader, int passIndex, Velto::Material* material = nullptr);
    int32_t GetTag(int32_t tag) const;

    PassState state;
    ShaderChannelBindings channels;
    std::string name;
    int32_t type;
    std::vector<TextureCombiner> combiners;
    TextureCombinersHandle* deviceCombiners = nullptr;
    int32_t refCount = 1;
    bool requiresSoftVegetation = false;
    TagMap tags;
    FastPropertyName grabTextureName;
    PropertyNameSet referenced; // referencedProperties and referencedValueBytes

    int CombinerCount() const { return int(combiners.size()); }
};

class SubShader
{
public:
    SubShader() = default;
    // A fallback copy: shares the passes.
    SubShader(const SubShader& other);
    ~SubShader();
    SubShader& operator=(const SubShader&) = delete;

    void Analyze();
    bool RemoveUnsupportedPasses(const PropertySheet* defaults, bool& shadowSeen);
    void FindPassesByName(const std::string& name, std::vector<Pass*>& out) const;
    void BuildChannelBindings(const PropertySheet* sheet);
    void InsertPassAtFront(Pass* pass);
    int32_t GetTag(int32_t tag) const;

    std::vector<Pass*> passes;
    int32_t passCount = 0;
    TagMap tags;
    int32_t lod = 0;
    int32_t pathMask = 0;
    bool hasForwardAddPass = false;
    bool forwardAddShadows = false;
    bool hasUnsupportedPasses = false;
    bool usesLitPaths = false;
    bool castsShadows = true;
    int32_t shadowCasterPassIndex = -1;
    int32_t renderQueue = -1;
};

class ShaderData
{
public:
    ShaderData();
    ~ShaderData();
    ShaderData(const ShaderData&) = delete;
    ShaderData& operator=(const ShaderData&) = delete;

    void AnalyzeSubShaders();
    int32_t GetTag(int32_t tag, bool activeOnly) const;
    int32_t GetSubShaderRenderQueue(int index) const;
    PropertySheet* CreatePropertySheet() const;
    void PrepareDeviceStates(int32_t key, const PropertySheet* sheet, const GlobalShaderState& global);
    void RemoveUnsupportedSubShaders();
    SubShader& GetActiveSubShader() { return *subShaders[size_t(activeSubShaderIndex)]; }

    std::vector<SubShader*> subShaders;
    int32_t pathSubShader[kRenderPathCount];
    int32_t activeSubShaderIndex = 0;
    int32_t renderQueue = 2000;
    int32_t maximumLOD = -1;
    bool ignoreProjector = false;
    int32_t disableBatching = 0;
    bool usesLitPaths = false;
    std::vector<FastPropertyName> statePropertyNames;
    PropertySheet* defaultProperties = nullptr;
    std::string customEditor;
    std::string fallbackName;
    std::vector<std::pair<std::string, std::string>> dependencies;
};

// "WARNING: Shader " then the message, as two console prints.
void PrintShaderWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace Prismor

// The scene's fog mode, for passes whose fog mode is -1; 0 (off) until lighting installs it.
void SetSceneFogModeFunction(int (*function)());
// Grabbing the screen needs the current camera and the temporary render textures, which live above
// the shaders: the camera library fills this. While it is empty a grab pass does nothing.
typedef void (*GrabPassFunction)(const Prismor::Pass& pass);
void SetGrabPassFunction(GrabPassFunction function);
