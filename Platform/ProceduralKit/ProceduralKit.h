// ProceduralKit: our procedural-texture kit. A linker joins package assemblies (our own byte format,
// docs/ProceduralKit.md) into linked data for the outputs chosen with a channel layout each; an
// engine handle made from linked data lists the inputs and renders the outputs with our own
// deterministic patterns. Every call answers 0 on success, or an error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ProceduralKit
{
// The calls a test can make fail (SetFailure): the next calls of that kind answer the code.
enum Call
{
    kCallContextCreate,
    kCallSetCallback,
    kCallHandleCreate,
    kCallPushAssembly,
    kCallCreateOutput,
    kCallSetConstant,
    kCallSelectOutputs,
    kCallLink,
    kCallEngineHandleInit,
    kCallGetInputDesc,
    kCallRender,
    kCallCount
};

enum Error
{
    kOk = 0,
    kErrorInvalidArgument = 1,
    kErrorBadData = 2,
    kErrorUnknownIdentifier = 3,
    kErrorNothingSelected = 4,
    kErrorOutOfRange = 5,
};

constexpr uint32_t kApiVersion = 0x10001;
constexpr uint32_t kPlatform = 19;
constexpr int kCollisionCallbackSlot = 4;

// Collision kinds reported while pushing: an output or an input identifier already in use.
enum CollisionKind
{
    kCollisionOutput = 0,
    kCollisionInput = 1
};

// Input value types, as the packages store them: 0-3 float1-4, 4 int1, 5 image, 8-10 int2-4.
enum InputType
{
    kInputFloat1 = 0,
    kInputFloat2 = 1,
    kInputFloat3 = 2,
    kInputFloat4 = 3,
    kInputInt1 = 4,
    kInputImage = 5,
    kInputInt2 = 8,
    kInputInt3 = 9,
    kInputInt4 = 10
};

// What a package output shows before any channel layout.
enum Pattern
{
    kPatternGradient = 0,
    kPatternChecker = 1,
    kPatternNoise = 2,
    kPatternCount
};

// The channel kind of a package output: colour, or one grey value in red, green and blue.
enum ChannelKind
{
    kChannelColor = 0,
    kChannelGray = 1
};

// Output format codes the renderer writes; any other code gets a zero-filled buffer.
constexpr uint32_t kFormatRGBA8 = 0;
constexpr uint32_t kFormatARGB8 = 2;

// The channel layout of one created output: destination channel k takes channel `channel` of the
// output `outputId`, mapped through (level0, level1) when levelsFlag is 1.
struct ShuffleEntry
{
    uint32_t outputId;
    uint32_t channel;
    float level0;
    float level1;
};
struct Shuffle
{
    ShuffleEntry entries[4];
    int32_t levelsFlag;
};
static_assert(sizeof(Shuffle) == 68, "the channel layout record is 68 bytes");

struct InputDesc
{
    uint32_t identifier;
    uint32_t type;
    float minimum;
    float maximum;
    float defaultValue[4];
    const char* name;
};

struct OutputDesc
{
    uint32_t identifier;
    uint32_t formatCode;
    int32_t mipCount;
};

struct LinkerContext;
struct LinkerHandle;
struct EngineHandle;
struct Device;

typedef void (*CollisionCallback)(uint32_t kind, uint32_t oldIdentifier, uint32_t newIdentifier);

int CreateLinkerContext(LinkerContext** out, uint32_t apiVersion, uint32_t platform);
void ReleaseLinkerContext(LinkerContext* context);
int SetLinkerCallback(LinkerContext* context, int slot, CollisionCallback callback);
int CreateLinkerHandle(LinkerHandle** out, LinkerContext* context);
void ReleaseLinkerHandle(LinkerHandle* handle);
// Adds every graph of a package; identifiers already in use are renamed through the callback.
int PushAssemblyMemory(LinkerHandle* handle, const void* data, uint32_t size);
int CreateOutputWithShuffle(LinkerHandle* handle, uint32_t* outIdentifier, uint32_t formatCode, int32_t mipCount,
                            int32_t outputKind, const Shuffle* layout);
int SetConstantInput(LinkerHandle* handle, uint32_t inputIdentifier, const int32_t values[4]);
// Mode 2: start from no selection (the identifier is ignored). Mode 1: select a created output,
// or every created output whose layout reads the pushed output of that identifier.
int SelectOutputs(LinkerHandle* handle, int mode, uint32_t identifier);
// The linked data stays owned by the handle.
int Link(LinkerHandle* handle, const uint8_t** outData, uint32_t* outSize);

Device* GetDevice();
// size 0: the size is read from the linked data itself.
int CreateEngineHandle(EngineHandle** out, Device* device, const void* data, uint32_t size, void* reserved);
void ReleaseEngineHandle(EngineHandle* handle);
int GetInputDesc(EngineHandle* handle, uint32_t index, InputDesc* out);
uint32_t GetOutputCount(EngineHandle* handle);
int GetOutputDesc(EngineHandle* handle, uint32_t index, OutputDesc* out);

// Rendering, ours: one value per input index, then every mip level of one output, level 0 first.
int SetInputValue(EngineHandle* handle, uint32_t index, const float value[4]);
// Bytes of the chain for a 4-byte-per-pixel format.
size_t ComputeChainBytes(int width, int height, int mipCount);
int RenderOutput(EngineHandle* handle, uint32_t outputIdentifier, int width, int height, int mipCount,
                 uint32_t formatCode, uint8_t* destination, size_t destinationSize);
// The pattern value of a package output at (u, v) in [0, 1), RGBA in [0, 1]; the renderer and the
// bare loops of the benchmarks share it.
struct PatternParams
{
    uint32_t pattern;
    uint32_t channelKind;
    float time;
    float scale;
    int32_t seed;
    float tint[4];
};
void EvaluatePattern(const PatternParams& params, float u, float v, float out[4]);

// Test control.
void SetFailure(Call call, int errorCode);
void ClearFailures();
int GetCallCount(Call call);
void ResetCallCounts();
// The layout of the last output created and the size given to the last engine-handle creation.
Shuffle GetLastShuffle();
uint32_t GetLastEngineHandleSize();

// Package writing (the Tools writer, tests and fuzz seeds).
struct PackageInputSpec
{
    uint32_t identifier;
    const char* name;
    uint32_t type;
    float minimum;
    float maximum;
    float defaultValue[4];
};
struct PackageOutputSpec
{
    uint32_t identifier;
    uint32_t channelKind;
    uint32_t pattern;
};
struct PackageGraphSpec
{
    const char* prototypeName;
    const PackageOutputSpec* outputs;
    uint32_t outputCount;
    const PackageInputSpec* inputs;
    uint32_t inputCount;
};
std::vector<uint8_t> WritePackage(const PackageGraphSpec* graphs, uint32_t graphCount);
} // namespace ProceduralKit
