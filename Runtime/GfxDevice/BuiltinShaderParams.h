// Built-in shader parameters: the fixed vocabulary of vectors, matrices and textures the device
// holds for every program, their name lookups, and the vertex channel bindings of a program.
#pragma once

#include <cstdint>

enum
{
    kBuiltinVectorCount = 180,
    kBuiltinMatrixCount = 17,
    kBuiltinTexEnvCount = 24,
    kBuiltinPerObjectMatrixCount = 7,
};

// Vector indices the device itself writes.
enum BuiltinVectorParam
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecLightModelAmbient = 32,
    kShaderVecProjectionParams = 36,
    kShaderVecLODFade = 58,
    kShaderVecLightmapST = 59,
    kShaderVecDynamicLightmapST = 60,
    kShaderVecTime = 68,
    kShaderVecSinTime = 69,
    kShaderVecCosTime = 70,
    kShaderVecPiTime = 71,
    kShaderVecDeltaTime = 72,
    kShaderVecColorSpaceGrey = 82,
    kShaderVecColorSpaceDouble = 83,
    kShaderVecColorSpaceLuminance = 84,
    kShaderVecLightGammaCorrectionConsts = 85,
    kShaderVecColorSpaceDielectricSpec = 96,
};

enum BuiltinMatrixParam
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
    kShaderMatLightmapMatrix = 9,
    kShaderMatGUIClipTextureMatrix = 13,
};

enum BuiltinPerObjectMatrixParam
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV,
    kShaderInstanceMatM,
    kShaderInstanceMatInvM,
    kShaderInstanceMatTransMV,
    kShaderInstanceMatInvTransMV,
    kShaderInstanceMatNormalMatrix,
};

// Builds the four sorted lookup tables once; a second call returns at once.
void InitBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// Exact, case-sensitive lookups; the out index is untouched when nothing matches (null allowed).
bool FindBuiltinPerObjectMatrixParam(const char* name, int* outIndex);
bool FindBuiltinVectorParam(const char* name, int* outIndex);
bool FindBuiltinMatrixParam(const char* name, int* outIndex);
bool FindBuiltinTexEnvParam(const char* name, int* outIndex);

const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);
const char* GetBuiltinPerObjectMatrixParamName(int index);

// Source vertex channels.
enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal,
    kShaderChannelColor,
    kShaderChannelTexCoord0,
    kShaderChannelTexCoord1,
    kShaderChannelTexCoord2,
    kShaderChannelTexCoord3,
    kShaderChannelTangent,
    kShaderChannelCount
};

// Shader vertex inputs.
enum VertexComponent
{
    kVertexCompNone = -1,
    kVertexCompVertex = 0,
    kVertexCompColor = 1,
    kVertexCompNormal = 2,
    kVertexCompReserved = 3,
    kVertexCompTexCoord0 = 4,
    kVertexCompTexCoord7 = 11,
    kVertexCompCount = 28
};

// "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1" ... "TANGENT" in any letter case -> 0-7.
int GetShaderChannelFromName(const char* name);

struct ShaderChannelBindings
{
    uint32_t targetMask;
    uint32_t sourceMask;
    uint8_t sourceOfTarget[kVertexCompCount];

    void Init();
    // target -1 only marks the source as used.
    void Bind(int source, int target);
    void Unbind(int target);
};
