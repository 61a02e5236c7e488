// The parsed shader model: what the Prismor parser builds from a shader text, before it is turned
// into a runtime shader. Values may still refer to material properties.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Shaders/FastPropertyName.h"

class ShaderErrors;

namespace Prismor
{
// A literal (ref -1) or a value read from a property when the state is applied.
struct FloatVal
{
    // Ignored by evaluation once ref is set.
    float value = 0.0f;
    FastPropertyName ref;

    static FloatVal Const(float v)
    {
        FloatVal f;
        f.value = v;
        return f;
    }
};

struct VectorVal
{
    // Each component may have its own property, but these are read only while the vector's ref is
    // -1.
    FloatVal x, y, z, w;
    FastPropertyName ref;

    static VectorVal Const(float a, float b, float c, float d)
    {
        VectorVal v;
        v.x = FloatVal::Const(a);
        v.y = FloatVal::Const(b);
        v.z = FloatVal::Const(c);
        v.w = FloatVal::Const(d);
        return v;
    }
};

// Tag names and tag values are both stored as the IDs that GetTagID gives.
typedef std::map<int32_t, int32_t> TagMap;

// Each target has a bit in the 32-bit targetMask, so this must not exceed 32.
enum { kParserChannelTargets = 28 };

struct ParserChannels
{
    // Indexed by target; -1 means no source is bound.
    int32_t source[kParserChannelTargets];
    uint32_t targetMask = 0;
    // Sources 0 to 30 have their own bit and all others share bit 31, so source 4 sets 0x10 and
    // source -1 sets 0x80000000.
    uint32_t sourceMask = 0;

    ParserChannels();
    // An unknown source (-1) marks the target bound and sets bit 31 of the source mask.
    static void Bind(ParserChannels& channels, int source, int target, bool check, ShaderErrors* errors);
    static bool CheckBinding(int source, int target, ShaderErrors* errors);
    static void Merge(ParserChannels& into, const ParserChannels& from);
};

// The starting values, comparison 8 and operations 0, are the ones StencilOpSet::IsDefault in
// PassState.cpp counts as default.
struct StencilOps
{
    FloatVal passOp, failOp, zFailOp, comp;
    StencilOps() { comp = FloatVal::Const(8); }
};

// Members must stay copyable, since PushCopy duplicates the whole record for a nested block.
struct ParserState
{
    std::string name;
    FloatVal zTest = FloatVal::Const(4);
    FloatVal zWrite = FloatVal::Const(1);
    FloatVal alphaTestFunc, alphaTestRef;
    FloatVal shininess;
    FloatVal cull = FloatVal::Const(2);
    FloatVal offsetFactor, offsetUnits;
    bool lighting = false;
    FloatVal alphaToMask;
    // Factor 1 for the source and 0 for the destination equal "Blend One Zero", so the new colour
    // replaces the old.
    FloatVal srcBlend = FloatVal::Const(1), dstBlend, srcBlendAlpha = FloatVal::Const(1), dstBlendAlpha;
    FloatVal blendOp, blendOpAlpha;
    FloatVal colorMask = FloatVal::Const(15);
    VectorVal color = VectorVal::Const(0, 0, 0, 1);
    VectorVal matDiffuse = VectorVal::Const(0, 0, 0, 1), matAmbient = VectorVal::Const(0, 0, 0, 1),
              matSpecular = VectorVal::Const(0, 0, 0, 1), matEmission = VectorVal::Const(0, 0, 0, 1);
    bool separateSpecular = false;
    // Index 0 takes commands without a face suffix, 1 the Front ones and 2 the Back ones, so
    // PassFront lands in stencil[1].passOp.
    StencilOps stencil[3];
    FloatVal stencilReadMask = FloatVal::Const(255), stencilWriteMask = FloatVal::Const(255), stencilRef;
    FloatVal fogStart, fogEnd, fogDensity;
    VectorVal fogColor;
    // -1 stands for no mode chosen here; PassState::ApplyPassState asks for the scene's fog mode
    // on that value.
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    int32_t colorMaterial = 0;
    ParserChannels channels;
    TagMap tags;
    int32_t lod = 0;

    // The starting values (fog values refer to the device's fog properties).
    ParserState();

    static void PushCopy();
    static void Pop();
};

// The stack of inherited states of the current parse.
namespace ParserStateStack
{
// Takes ownership: Clear deletes whatever is still on the stack.
void Push(ParserState* state);
ParserState* Pop(); // the caller owns the record
// Null on an empty stack; the record still belongs to the stack.
ParserState* Top();
size_t Size();
void Clear(); // pops and deletes every record
} // namespace ParserStateStack

enum ParserPropertyType { kPropColor = 0, kPropVector = 1, kPropFloat = 2, kPropRange = 3, kPropTexture = 4 };

enum ParserPropertyFlags
{
    kPropFlagHideInInspector = 1, kPropFlagPerRendererData = 2, kPropFlagNoScaleOffset = 4, kPropFlagNormal = 8,
    kPropFlagHDR = 16, kPropFlagGamma = 32
};

struct ParserProperty
{
    std::string name;
    std::string description;
    std::vector<std::string> attributes;
    int32_t type = kPropFloat;
    int32_t flags = 0;
    // A range keeps its default in [0], its minimum in [1] and its maximum in [2]; a colour given
    // with three components gets 1 in [3].
    float defaultValue[4] = {0, 0, 0, 0};
    std::string defaultTexture;
    // Stays 5 for properties that are not textures; Cube gives 4.
    int32_t textureDimension = 5;

    ParserProperty() = default;
    // Attribute words that name a flag set it; the others are kept.
    ParserProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes);
};

struct ParserTextureStage
{
    FastPropertyName texture;
    // From the top byte down: scale, first source, operation and last source. A three-operand form
    // packs its middle source into the operation byte. This default, scale 1 and source 1
    // (texture), stays when a stage has no Combine command.
    int32_t colorCombiner = 0x01010000;
    // Alpha sources carry an extra 4, so texture, which is 1 for colour, is 5 here.
    int32_t alphaCombiner = 0x01050004;
    VectorVal constantColor = VectorVal::Const(0, 0, 0, 0);
    bool hasConstantColor = false;
    bool usesLightmapMatrix = false;
};

enum ParserParamType { kParamFloat = 0, kParamInt = 1, kParamBool = 2, kParamHalf = 3, kParamShort = 4 };

struct ParserValueParam
{
    std::string name;
    int32_t type = 0, index = 0, dim = 1;
};

struct ParserMatrixParam
{
    std::string name;
    int32_t type = 0, index = 0, rows = 4;
};

struct ParserTextureParam
{
    std::string name;
    // "SetTexture 3 [_U] Cube 5" gives index 3 and samplerIndex 5; without a number, index stays
    // 0.
    int32_t index = 0, samplerIndex = 0, dimension = 2;
};

struct ParserBufferBinding
{
    std::string name;
    int32_t index = 0;
};

struct ParserConstantBuffer
{
    std::string name;
    std::vector<ParserMatrixParam> matrices;
    std::vector<ParserValueParam> values;
    int32_t size = 0;
};

struct ParserCBBinding
{
    std::string name;
    int32_t index = 0;
};

struct ParserSubProgram
{
    std::string source;
    ParserChannels channels;
    uint64_t keywords[2] = {0, 0};
    std::vector<ParserValueParam> values;
    std::vector<ParserMatrixParam> matrices;
    std::vector<ParserTextureParam> textures;
    std::vector<ParserBufferBinding> buffers;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserCBBinding> cbBindings;

    ParserSubProgram();
    void SetKeywords(const std::vector<std::string>& names);
    // After a ConstBuffer line, parameters go into the last constant buffer.
    std::vector<ParserValueParam>& ValueTarget();
    std::vector<ParserMatrixParam>& MatrixTarget();
};

struct ParserProgram
{
    std::vector<std::unique_ptr<ParserSubProgram>> subPrograms;
};

enum { kParserProgramSlots = 6 };

enum ParserPassKind { kPassNormal = 0, kPassUse = 1, kPassGrab = 2 };

struct ParserBasePass
{
    // Names the derived type, so code holding a base pointer can cast to the right pass.
    int32_t kind;
    explicit ParserBasePass(int32_t k) : kind(k) {}
    // Passes are deleted through unique_ptr<ParserBasePass>, which needs a virtual destructor to
    // free the derived members.
    virtual ~ParserBasePass() = default;
};

struct ParserPass : ParserBasePass
{
    ParserState state;
    std::vector<ParserTextureStage> textureStages;
    // Null where the pass has no program; the vertex program sits in slot 1 and the fragment
    // program in slot 2.
    std::unique_ptr<ParserProgram> programs[kParserProgramSlots];
    ParserPass() : ParserBasePass(kPassNormal) {}
};

struct ParserUsePass : ParserBasePass
{
    std::string name;
    ParserUsePass() : ParserBasePass(kPassUse) {}
};

struct ParserGrabPass : ParserBasePass
{
    std::string name;
    std::string textureName;
    TagMap tags;
    ParserGrabPass() : ParserBasePass(kPassGrab) {}
};

struct ParserSubShader
{
    std::vector<std::unique_ptr<ParserBasePass>> passes;
    TagMap tags;
    int32_t lod = 0;
};

struct ParserShader
{
    std::vector<ParserProperty> properties;
    std::vector<std::unique_ptr<ParserSubShader>> subShaders;
    std::string name;
    std::string customEditor;
    // The last Fallback line wins.
    std::string fallback;
    std::vector<std::pair<std::string, std::string>> dependencies;
    bool fallbackOff = false;
};

struct ParserTextureDefault
{
    std::string name;
    int32_t dimension = 5;
};

// Adds only the keys not present yet.
void MergeTags(TagMap& into, const TagMap& from);
} // namespace Prismor
