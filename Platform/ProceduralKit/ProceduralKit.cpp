// The kit's linker, engine handles and renderer; the byte formats are in docs/ProceduralKit.md.
#include "Platform/ProceduralKit/ProceduralKit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace ProceduralKit
{
namespace
{
// Numbers are copied in the machine's own byte order; on a little-endian machine the lowest byte,
// 0x56, comes first, and the bytes in memory spell the name.
constexpr uint32_t kPackageMagic = 0x474B5056; // "VPKG"
constexpr uint32_t kLinkedMagic = 0x4B4E4C56;  // "VLNK"
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kMaxGraphs = 64;
constexpr uint32_t kMaxEntries = 256;
constexpr uint32_t kMaxName = 256;

// A nonzero entry makes the matching call return that code before it does any work; zero lets the
// call run.
std::atomic<int> g_Failures[kCallCount];
std::atomic<int> g_Calls[kCallCount];
// Test observation only; written by the calls that the tests make on one thread.
Shuffle g_LastShuffle{};
std::atomic<uint32_t> g_LastEngineHandleSize{0};

// The call is counted before the failure is looked up, so calls that are made to fail count too.
// Callers must return at once when the result is not zero.
int Enter(Call call)
{
    g_Calls[call].fetch_add(1, std::memory_order_relaxed);
    return g_Failures[call].load(std::memory_order_relaxed);
}

// Once a read fails, ok stays false for good, and later reads may yield zeros or stray values.
// Callers can therefore read several fields and test ok once, as long as they do so before using
// them.
struct Reader
{
    const uint8_t* at;
    const uint8_t* end;
    bool ok = true;

    uint32_t U32()
    {
        if (end - at < 4)
        {
            ok = false;
            return 0;
        }
        uint32_t v;
        std::memcpy(&v, at, 4);
        at += 4;
        return v;
    }
    // Infinities and NaN become 0, so floats taken from a package or from linked data are finite.
    // The four bytes are consumed either way.
    float F32()
    {
        uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return std::isfinite(v) ? v : 0.0f;
    }
    std::string Name()
    {
        const uint32_t length = U32();
        // ok has to be tested here because a failed U32 returns 0, which would otherwise pass as
        // an empty name. A real length of 0 is accepted.
        if (!ok || length > kMaxName || uint32_t(end - at) < length)
        {
            ok = false;
            return std::string();
        }
        std::string s(reinterpret_cast<const char*>(at), length);
        at += length;
        return s;
    }
};

// memcpy is needed because names are written without padding, so a number can land at any offset.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &v, 4);
}
void PutF32(std::vector<uint8_t>& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(out, bits);
}
void PutName(std::vector<uint8_t>& out, const std::string& name)
{
    PutU32(out, uint32_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

// graph counts across all packages pushed into one handle, not within a single package.
struct SourceOutput
{
    uint32_t identifier;
    uint32_t channelKind;
    uint32_t pattern;
    uint32_t graph;
};

// Used on both sides of the link. In an engine handle defaultValue keeps what was linked, while
// the current value lives in EngineHandle::values.
struct Input
{
    uint32_t identifier;
    std::string name;
    uint32_t type;
    float minimum, maximum;
    float defaultValue[4];
    uint32_t graph;
    bool constant = false;
};

struct CreatedOutput
{
    uint32_t identifier;
    uint32_t formatCode;
    int32_t mipCount;
    Shuffle layout;
};

// One destination channel after linking: where it reads from, already resolved.
struct LinkedChannel
{
    uint32_t pattern, channelKind, channel, graph;
    float level0, level1;
};
// The channels stand in the order in which RenderOutput writes their bytes.
struct LinkedOutput
{
    uint32_t identifier, formatCode;
    int32_t mipCount;
    int32_t levelsFlag;
    LinkedChannel channels[4];
};
} // namespace

struct LinkerContext
{
    CollisionCallback callback = nullptr;
};

// The context is borrowed and must outlive pushes into this handle. Source outputs, inputs and
// created outputs share one number space, held in used. linked owns the bytes that Link hands out.
struct LinkerHandle
{
    LinkerContext* context;
    uint32_t graphCount = 0;
    std::vector<SourceOutput> sources;
    std::vector<Input> inputs;
    std::set<uint32_t> used;
    std::vector<CreatedOutput> created;
    std::set<uint32_t> selected;
    std::vector<uint8_t> linked;

    // Keeps a free identifier as it is; a taken one is replaced by the largest in use plus one.
    // With 1, 2 and 7 in use, claiming 2 gives 8 and the callback hears (kind, 2, 8). The ordered
    // set is what makes the last element the largest.
    uint32_t Claim(uint32_t identifier, uint32_t kind)
    {
        if (used.insert(identifier).second)
            return identifier;
        const uint32_t fresh = *used.rbegin() + 1;
        used.insert(fresh);
        if (context->callback)
            context->callback(kind, identifier, fresh);
        return fresh;
    }
    // Looks through source outputs only, by their identifiers after Claim. The pointer is good
    // until the next push, which may move the vector.
    const SourceOutput* FindSource(uint32_t identifier) const
    {
        for (const SourceOutput& s : sources)
            if (s.identifier == identifier)
                return &s;
        return nullptr;
    }
};

struct Device
{
};

// values runs parallel to inputs, while public input indices go through listed. With inputs A,
// constant B and C, listed is {0, 2}, so public index 1 means C and its value is values[2].
struct EngineHandle
{
    std::vector<Input> inputs;            // every input, constants included
    std::vector<uint32_t> listed;         // indices into inputs of the non-constant ones
    std::vector<std::array<float, 4>> values;
    std::vector<LinkedOutput> outputs;
};

int CreateLinkerContext(LinkerContext** out, uint32_t apiVersion, uint32_t platform)
{
    if (int failure = Enter(kCallContextCreate))
        return failure;
    if (!out || apiVersion != kApiVersion || platform != kPlatform)
        return kErrorInvalidArgument;
    *out = new LinkerContext();
    return kOk;
}

// Handles made from this context still point to it, so none of them may take another push
// afterwards.
void ReleaseLinkerContext(LinkerContext* context)
{
    delete context;
}

int SetLinkerCallback(LinkerContext* context, int slot, CollisionCallback callback)
{
    if (int failure = Enter(kCallSetCallback))
        return failure;
    if (!context || slot != kCollisionCallbackSlot)
        return kErrorInvalidArgument;
    // Null is accepted and turns the reports off; colliding identifiers are still renumbered.
    context->callback = callback;
    return kOk;
}

int CreateLinkerHandle(LinkerHandle** out, LinkerContext* context)
{
    if (int failure = Enter(kCallHandleCreate))
        return failure;
    if (!out || !context)
        return kErrorInvalidArgument;
    LinkerHandle* handle = new LinkerHandle();
    handle->context = context;
    *out = handle;
    return kOk;
}

void ReleaseLinkerHandle(LinkerHandle* handle)
{
    delete handle;
}

// Parses into local lists first and claims identifiers only when the last byte has been accepted,
// so a refused package leaves the handle as it was. Names and numbers are copied, and the caller's
// buffer isn't needed after the call.
int PushAssemblyMemory(LinkerHandle* handle, const void* data, uint32_t size)
{
    if (int failure = Enter(kCallPushAssembly))
        return failure;
    // Null with size 0 passes this test and is then refused as bad data, since the empty reader
    // yields no magic.
    if (!handle || (!data && size))
        return kErrorInvalidArgument;
    // The whole package is checked before anything of it joins the link.
    Reader reader{static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size};
    if (reader.U32() != kPackageMagic || reader.U32() != kFormatVersion)
        return kErrorBadData;
    const uint32_t graphCount = reader.U32();
    // The limit of 64 graphs holds for one package; a handle may collect more over several pushes.
    if (!reader.ok || graphCount == 0 || graphCount > kMaxGraphs)
        return kErrorBadData;
    std::vector<SourceOutput> sources;
    std::vector<Input> inputs;
    for (uint32_t g = 0; g < graphCount; ++g)
    {
        // The graph's name isn't kept, but it must be read to reach the fields behind it.
        reader.Name();
        const uint32_t outputCount = reader.U32();
        if (!reader.ok || outputCount > kMaxEntries)
            return kErrorBadData;
        for (uint32_t i = 0; i < outputCount; ++i)
        {
            SourceOutput s;
            s.identifier = reader.U32();
            s.channelKind = reader.U32();
            s.pattern = reader.U32();
            // Graph numbers continue from earlier packages: after one with 2 graphs, the next
            // package's first graph is number 2. This keeps inputs of the same name in different
            // packages apart.
            s.graph = handle->graphCount + g;
            if (!reader.ok || s.identifier == 0 || s.channelKind > kChannelGray || s.pattern >= kPatternCount)
                return kErrorBadData;
            sources.push_back(s);
        }
        const uint32_t inputCount = reader.U32();
        if (!reader.ok || inputCount > kMaxEntries)
            return kErrorBadData;
        for (uint32_t i = 0; i < inputCount; ++i)
        {
            Input in;
            in.identifier = reader.U32();
            in.name = reader.Name();
            in.type = reader.U32();
            in.minimum = reader.F32();
            in.maximum = reader.F32();
            for (float& v : in.defaultValue)
                v = reader.F32();
            in.graph = handle->graphCount + g;
            if (!reader.ok || in.identifier == 0 || in.type > kInputInt4)
                return kErrorBadData;
            inputs.push_back(std::move(in));
        }
    }
    // Bytes left over after the last graph make the whole package invalid.
    if (reader.at != reader.end)
        return kErrorBadData;
    // Outputs claim before inputs, so when an output and an input of one package carry the same
    // number, the output keeps it and the input is renumbered.
    for (SourceOutput& s : sources)
    {
        s.identifier = handle->Claim(s.identifier, kCollisionOutput);
        handle->sources.push_back(s);
    }
    for (Input& in : inputs)
    {
        in.identifier = handle->Claim(in.identifier, kCollisionInput);
        handle->inputs.push_back(std::move(in));
    }
    // Raised only now, because the parsing above uses the old count as the base for its graph
    // numbers.
    handle->graphCount += graphCount;
    return kOk;
}

int CreateOutputWithShuffle(LinkerHandle* handle, uint32_t* outIdentifier, uint32_t formatCode, int32_t mipCount,
                            int32_t outputKind, const Shuffle* layout)
{
    if (int failure = Enter(kCallCreateOutput))
        return failure;
    if (!handle || !outIdentifier || !layout || outputKind != 2 || mipCount < 0 || mipCount > 16)
        return kErrorInvalidArgument;
    // Entries must name source outputs; a created output is not accepted as a source. Link relies
    // on this check when it looks the entries up again.
    for (const ShuffleEntry& e : layout->entries)
        if (!handle->FindSource(e.outputId) || e.channel > 3)
            return kErrorUnknownIdentifier;
    g_LastShuffle = *layout;
    CreatedOutput created{0, formatCode, mipCount, *layout};
    // used can't be empty here, since the entries above were found among claimed sources. The new
    // number is the largest plus one and is not reported to the callback.
    created.identifier = *handle->used.rbegin() + 1;
    handle->used.insert(created.identifier);
    handle->created.push_back(created);
    *outIdentifier = created.identifier;
    return kOk;
}

// Replaces the default with the given integers, converted to float, and marks the input constant.
// It takes effect at the next Link; engine handles made from that data no longer list the input,
// but rendering still uses its value.
int SetConstantInput(LinkerHandle* handle, uint32_t inputIdentifier, const int32_t values[4])
{
    if (int failure = Enter(kCallSetConstant))
        return failure;
    if (!handle || !values)
        return kErrorInvalidArgument;
    for (Input& in : handle->inputs)
        if (in.identifier == inputIdentifier)
        {
            in.constant = true;
            for (int k = 0; k < 4; ++k)
                in.defaultValue[k] = float(values[k]);
            return kOk;
        }
    return kErrorUnknownIdentifier;
}

// Mode 2 clears the selection and ignores the identifier; mode 1 adds to it.
int SelectOutputs(LinkerHandle* handle, int mode, uint32_t identifier)
{
    if (int failure = Enter(kCallSelectOutputs))
        return failure;
    if (!handle)
        return kErrorInvalidArgument;
    if (mode == 2)
    {
        handle->selected.clear();
        return kOk;
    }
    if (mode != 1)
        return kErrorInvalidArgument;
    bool found = false;
    for (const CreatedOutput& c : handle->created)
    {
        // The identifier may be a created output's own or that of a source it reads. If created
        // output 9 takes its alpha from source 3, selecting 3 selects 9, along with any other
        // created output that reads 3.
        bool reads = c.identifier == identifier;
        for (const ShuffleEntry& e : c.layout.entries)
            reads = reads || e.outputId == identifier;
        if (reads)
        {
            handle->selected.insert(c.identifier);
            found = true;
        }
    }
    return found ? kOk : kErrorUnknownIdentifier;
}

// Writes the selected outputs and all inputs into the handle's own buffer. The returned pointer
// lasts until the next Link on this handle or its release, so the caller must copy what it wants
// to keep.
int Link(LinkerHandle* handle, const uint8_t** outData, uint32_t* outSize)
{
    if (int failure = Enter(kCallLink))
        return failure;
    if (!handle || !outData || !outSize)
        return kErrorInvalidArgument;
    if (handle->selected.empty())
        return kErrorNothingSelected;
    std::vector<uint8_t>& out = handle->linked;
    out.clear();
    PutU32(out, kLinkedMagic);
    PutU32(out, kFormatVersion);
    PutU32(out, 0); // total size, filled below
    PutU32(out, uint32_t(handle->inputs.size()));
    PutU32(out, uint32_t(handle->selected.size()));
    // Inputs are written whether or not a selected output reads their graph, and constants go in
    // as well because the renderer needs their values.
    for (const Input& in : handle->inputs)
    {
        PutU32(out, in.identifier);
        PutU32(out, in.type);
        PutF32(out, in.minimum);
        PutF32(out, in.maximum);
        for (float v : in.defaultValue)
            PutF32(out, v);
        PutU32(out, in.graph);
        PutU32(out, in.constant ? 1 : 0);
        PutName(out, in.name);
    }
    // Outputs follow the order of creation, not of selection. selected holds only identifiers of
    // created outputs, so the number written here matches the count in the header.
    for (const CreatedOutput& c : handle->created)
    {
        if (!handle->selected.count(c.identifier))
            continue;
        PutU32(out, c.identifier);
        PutU32(out, c.formatCode);
        PutU32(out, uint32_t(c.mipCount));
        PutU32(out, uint32_t(c.layout.levelsFlag));
        for (const ShuffleEntry& e : c.layout.entries)
        {
            // The source is certain to be found: the entry was checked when the output was
            // created, and sources are only ever added.
            const SourceOutput* s = handle->FindSource(e.outputId);
            PutU32(out, s->pattern);
            PutU32(out, s->channelKind);
            PutU32(out, e.channel);
            PutU32(out, s->graph);
            PutF32(out, e.level0);
            PutF32(out, e.level1);
        }
    }
    const uint32_t total = uint32_t(out.size());
    // Offset 8 is the third number, behind the magic and the version. CreateEngineHandle reads the
    // size from the same place.
    std::memcpy(out.data() + 8, &total, 4);
    *outData = out.data();
    *outSize = total;
    return kOk;
}

Device* GetDevice()
{
    // One shared object that the caller must not release. It has no content; it only serves as a
    // non-null argument for CreateEngineHandle.
    static Device device;
    return &device;
}

// Reads the fields in exactly the order Link writes them, so the two must change together. All of
// it is copied, and the data may be freed once the call returns.
int CreateEngineHandle(EngineHandle** out, Device* device, const void* data, uint32_t size, void* reserved)
{
    if (int failure = Enter(kCallEngineHandleInit))
        return failure;
    // Stored before a size of 0 is replaced below, so a test can see what the caller really
    // passed.
    g_LastEngineHandleSize.store(size, std::memory_order_relaxed);
    if (!out || !device || !data || reserved)
        return kErrorInvalidArgument;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (size == 0)
    {
        // The caller relies on the data's own size record (a package's saved linked data).
        if (std::memcmp(bytes, &kLinkedMagic, 4) != 0)
            return kErrorBadData;
        // With size 0 the caller must provide the whole block: at least the 12 bytes read here,
        // then as many as the record names.
        std::memcpy(&size, bytes + 8, 4);
    }
    Reader reader{bytes, bytes + size};
    if (reader.U32() != kLinkedMagic || reader.U32() != kFormatVersion || reader.U32() != size)
        return kErrorBadData;
    const uint32_t inputCount = reader.U32();
    const uint32_t outputCount = reader.U32();
    // Up to 256 * 64 = 16384 entries of either sort. The loops below also stop as soon as a read
    // fails, so a large count on short data ends early.
    if (!reader.ok || inputCount > kMaxEntries * kMaxGraphs || outputCount > kMaxEntries * kMaxGraphs)
        return kErrorBadData;
    EngineHandle* handle = new EngineHandle();
    for (uint32_t i = 0; i < inputCount && reader.ok; ++i)
    {
        Input in;
        in.identifier = reader.U32();
        in.type = reader.U32();
        in.minimum = reader.F32();
        in.maximum = reader.F32();
        for (float& v : in.defaultValue)
            v = reader.F32();
        in.graph = reader.U32();
        in.constant = reader.U32() != 0;
        in.name = reader.Name();
        // Must come before the push into inputs, because the current size is the index this input
        // is about to get.
        if (!in.constant)
            handle->listed.push_back(uint32_t(handle->inputs.size()));
        handle->values.push_back({in.defaultValue[0], in.defaultValue[1], in.defaultValue[2], in.defaultValue[3]});
        handle->inputs.push_back(std::move(in));
    }
    for (uint32_t i = 0; i < outputCount && reader.ok; ++i)
    {
        LinkedOutput o;
        o.identifier = reader.U32();
        o.formatCode = reader.U32();
        o.mipCount = int32_t(reader.U32());
        o.levelsFlag = int32_t(reader.U32());
        for (LinkedChannel& c : o.channels)
        {
            c.pattern = reader.U32();
            c.channelKind = reader.U32();
            c.channel = reader.U32();
            c.graph = reader.U32();
            c.level0 = reader.F32();
            c.level1 = reader.F32();
            // channel is later used as an index into a pixel's four floats, so values above 3 are
            // refused here. Clearing reader.ok sends the failure through the one exit that frees
            // the handle.
            if (c.pattern >= kPatternCount || c.channelKind > kChannelGray || c.channel > 3)
                reader.ok = false;
        }
        handle->outputs.push_back(o);
    }
    if (!reader.ok || reader.at != reader.end)
    {
        delete handle;
        return kErrorBadData;
    }
    *out = handle;
    return kOk;
}

void ReleaseEngineHandle(EngineHandle* handle)
{
    delete handle;
}

int GetInputDesc(EngineHandle* handle, uint32_t index, InputDesc* out)
{
    if (int failure = Enter(kCallGetInputDesc))
        return failure;
    if (!handle || !out)
        return kErrorInvalidArgument;
    // The index counts non-constant inputs only, so a caller lists them by going up from 0 until
    // this error comes back.
    if (index >= handle->listed.size())
        return kErrorOutOfRange;
    const Input& in = handle->inputs[handle->listed[index]];
    out->identifier = in.identifier;
    out->type = in.type;
    out->minimum = in.minimum;
    out->maximum = in.maximum;
    std::memcpy(out->defaultValue, in.defaultValue, sizeof(out->defaultValue));
    // Points into the handle's own string, which isn't changed after creation, so it is valid
    // until the handle is released.
    out->name = in.name.c_str();
    return kOk;
}

uint32_t GetOutputCount(EngineHandle* handle)
{
    return handle ? uint32_t(handle->outputs.size()) : 0;
}

// Unlike GetInputDesc, this call is neither counted nor can it be made to fail by SetFailure. A
// null argument gives the same error as an index past the end.
int GetOutputDesc(EngineHandle* handle, uint32_t index, OutputDesc* out)
{
    if (!handle || !out || index >= handle->outputs.size())
        return kErrorOutOfRange;
    const LinkedOutput& o = handle->outputs[index];
    *out = {o.identifier, o.formatCode, o.mipCount};
    return kOk;
}

int SetInputValue(EngineHandle* handle, uint32_t index, const float value[4])
{
    if (!handle || !value)
        return kErrorInvalidArgument;
    if (index >= handle->listed.size())
        return kErrorOutOfRange;
    std::array<float, 4>& slot = handle->values[handle->listed[index]];
    // Values are not limited to the input's minimum and maximum; only infinities and NaN are
    // replaced, by 0.
    for (int k = 0; k < 4; ++k)
        slot[k] = std::isfinite(value[k]) ? value[k] : 0.0f;
    return kOk;
}

// Sums four bytes per pixel over the levels, halving each side but never below 1. For 4 x 2 with 3
// levels that is 32 + 8 + 4 = 44 bytes.
size_t ComputeChainBytes(int width, int height, int mipCount)
{
    size_t total = 0;
    for (int level = 0; level < mipCount; ++level)
        total += size_t(std::max(1, width >> level)) * size_t(std::max(1, height >> level)) * 4;
    return total;
}

namespace
{
// Rounding down keeps the result from going negative: -0.25 gives 0.75, where a plain cut to an
// integer would give -0.25.
float Fraction(float x)
{
    return x - std::floor(x);
}

// Hashes a grid point to a fixed value from 0 to 1, both included. The arithmetic is unsigned so
// that it may wrap, and 24 bits are kept because a float holds those exactly.
float LatticeValue(int32_t x, int32_t y, int32_t seed)
{
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ uint32_t(seed) * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

// Blends the values of the four surrounding grid points. The smoothing flattens the blend near the
// points: a position of 0.25 becomes 0.0625 * 2.5 = 0.15625, while 0.5 stays 0.5. Neighbouring
// cells share their corners, so no seam shows between them.
float ValueNoise(float x, float y, int32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const float a = LatticeValue(ix, iy, seed), b = LatticeValue(ix + 1, iy, seed);
    const float c = LatticeValue(ix, iy + 1, seed), d = LatticeValue(ix + 1, iy + 1, seed);
    const float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

// Returns the current value, not the default, of the first input with this name in the graph.
// Constants are found too, since values has a slot for them.
float FindGraphValue(const EngineHandle& handle, uint32_t graph, const char* name, int component, float fallback)
{
    for (size_t i = 0; i < handle.inputs.size(); ++i)
        if (handle.inputs[i].graph == graph && handle.inputs[i].name == name)
            return handle.values[i][component];
    return fallback;
}

PatternParams GraphParams(const EngineHandle& handle, const LinkedChannel& channel)
{
    PatternParams p;
    p.pattern = channel.pattern;
    p.channelKind = channel.channelKind;
    p.time = FindGraphValue(handle, channel.graph, "$time", 0, 0.0f);
    p.scale = FindGraphValue(handle, channel.graph, "scale", 0, 8.0f);
    // A stored seed past the int range (or not a number) saturates rather than overflowing.
    const float seed = FindGraphValue(handle, channel.graph, "$randomseed", 0, 0.0f);
    // 2147483520 is the largest float below 2^31. The int maximum itself would round up to 2^31 as
    // a float and no longer fit.
    p.seed = std::isfinite(seed) ? int32_t(std::clamp(seed, -2147483520.0f, 2147483520.0f)) : 0;
    for (int k = 0; k < 4; ++k)
        p.tint[k] = FindGraphValue(handle, channel.graph, "tint", k, 1.0f);
    return p;
}

// Clamps, then rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128. The order of the arguments to max
// also turns NaN into 0.
uint8_t ToByte(float v)
{
    v = std::min(1.0f, std::max(0.0f, v));
    return uint8_t(v * 255.0f + 0.5f);
}
} // namespace

void EvaluatePattern(const PatternParams& p, float u, float v, float out[4])
{
    // The limits keep the cell numbers within int range for u and v from 0 to 1. A scale that
    // isn't finite counts as 1.
    const float scale = std::min(4096.0f, std::max(1.0f, std::isfinite(p.scale) ? p.scale : 1.0f));
    const float time = std::isfinite(p.time) ? Fraction(p.time) : 0.0f;
    float r, g, b, a = 1.0f;
    switch (p.pattern)
    {
    case kPatternGradient:
    {
        const float x = Fraction(u + time);
        r = x;
        g = v;
        b = 1.0f - x;
        break;
    }
    case kPatternChecker:
    {
        // Column and row number are added, and an odd sum is a lit cell. With scale 8, time 0, u =
        // 0.3 and v = 0.1 the cell is 2 + 0, even, so black. Time moves the rows only.
        const int cell = (int(std::floor(u * scale)) + int(std::floor(Fraction(v + time) * scale))) & 1;
        r = g = b = cell ? 1.0f : 0.0f;
        break;
    }
    default:
    {
        // Noise is the one pattern that also varies alpha; the others leave it at 1 before the
        // tint.
        const float n = ValueNoise(u * scale + time * scale, v * scale, p.seed);
        r = g = b = n;
        a = n;
        break;
    }
    }
    r *= p.tint[0];
    g *= p.tint[1];
    b *= p.tint[2];
    a *= p.tint[3];
    // Gray is taken after the tint, so the tint's colour affects the brightness. Alpha stays out
    // of it. The weights add up to 1, which keeps white at 1.
    if (p.channelKind == kChannelGray)
        r = g = b = 0.299f * r + 0.587f * g + 0.114f * b;
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

namespace
{
// One row of a pattern: the same values as EvaluatePattern, with the terms that depend on v alone
// computed once.
void EvaluatePatternRow(const PatternParams& p, float v, int width, float* out)
{
    // Scale and time must be limited exactly as in EvaluatePattern, or the two would give
    // different pixels.
    const float scale = std::min(4096.0f, std::max(1.0f, std::isfinite(p.scale) ? p.scale : 1.0f));
    const float time = std::isfinite(p.time) ? Fraction(p.time) : 0.0f;
    const bool gray = p.channelKind == kChannelGray;
    if (p.pattern == kPatternNoise)
    {
        // Noise mixes u and v in each value, so there is little to share along the row and the
        // pixels go through EvaluatePattern.
        for (int x = 0; x < width; ++x)
            EvaluatePattern(p, (float(x) + 0.5f) / float(width), v, out + 4 * x);
        return;
    }
    if (p.pattern == kPatternChecker)
    {
        const int row = int(std::floor(Fraction(v + time) * scale));
        float on[4] = {p.tint[0], p.tint[1], p.tint[2], p.tint[3]};
        // A black cell keeps the tint's alpha, because alpha is 1 in both sorts of cell before the
        // tint. Its colour is 0 and needs no gray step.
        const float off[4] = {0.0f, 0.0f, 0.0f, p.tint[3]};
        if (gray)
            on[0] = on[1] = on[2] = 0.299f * on[0] + 0.587f * on[1] + 0.114f * on[2];
        for (int x = 0; x < width; ++x)
        {
            const float u = (float(x) + 0.5f) / float(width);
            const float* c = ((int(std::floor(u * scale)) + row) & 1) ? on : off;
            std::memcpy(out + 4 * x, c, 16);
        }
        return;
    }
    // Whatever reaches this point is drawn as a gradient, whereas EvaluatePattern falls back to
    // noise. A new pattern therefore needs its own branch in both functions.
    for (int x = 0; x < width; ++x)
    {
        const float u = (float(x) + 0.5f) / float(width);
        const float g = Fraction(u + time);
        float r = g * p.tint[0], gg = v * p.tint[1], b = (1.0f - g) * p.tint[2];
        if (gray)
            r = gg = b = 0.299f * r + 0.587f * gg + 0.114f * b;
        float* o = out + 4 * x;
        o[0] = r;
        o[1] = gg;
        o[2] = b;
        o[3] = p.tint[3];
    }
}
} // namespace

// Writes the levels one after another, largest first and without padding, four bytes per pixel.
// Each level is computed from the pattern itself, not scaled down from the one above.
int RenderOutput(EngineHandle* handle, uint32_t outputIdentifier, int width, int height, int mipCount,
                 uint32_t formatCode, uint8_t* destination, size_t destinationSize)
{
    if (int failure = Enter(kCallRender))
        return failure;
    if (!handle || !destination || width < 1 || height < 1 || width > 8192 || height > 8192 || mipCount < 1)
        return kErrorInvalidArgument;
    const LinkedOutput* output = nullptr;
    for (const LinkedOutput& o : handle->outputs)
        if (o.identifier == outputIdentifier)
            output = &o;
    if (!output)
        return kErrorUnknownIdentifier;
    // Tested ahead of the size check below, which counts four bytes per pixel and so doesn't suit
    // block formats.
    if (formatCode != kFormatRGBA8 && formatCode != kFormatARGB8)
    {
        // Block formats are not rendered: the caller gets zeroed blocks of the size it asked for.
        std::memset(destination, 0, destinationSize);
        return kOk;
    }
    if (ComputeChainBytes(width, height, mipCount) > destinationSize)
        return kErrorInvalidArgument;
    PatternParams params[4];
    int sourceOf[4];
    int sourceCount = 0;
    // Channels with the same pattern, graph and kind share one evaluation. If red, green and blue
    // read a graph in colour and alpha reads it in gray, sourceOf becomes {0, 0, 0, 1} and two
    // rows are computed instead of four.
    for (int k = 0; k < 4; ++k)
    {
        const LinkedChannel& c = output->channels[k];
        sourceOf[k] = -1;
        for (int j = 0; j < k; ++j)
            if (output->channels[j].pattern == c.pattern && output->channels[j].graph == c.graph &&
                output->channels[j].channelKind == c.channelKind)
                sourceOf[k] = sourceOf[j];
        if (sourceOf[k] < 0)
        {
            params[sourceCount] = GraphParams(*handle, c);
            sourceOf[k] = sourceCount++;
        }
    }
    uint8_t* at = destination;
    // Sized once for the widest level. Smaller levels fill only the start of each source's part,
    // so the stride is width, not w, both when writing and when reading.
    std::vector<float> rows(size_t(sourceCount) * size_t(width) * 4);
    for (int level = 0; level < mipCount; ++level)
    {
        const int w = std::max(1, width >> level), h = std::max(1, height >> level);
        for (int y = 0; y < h; ++y)
        {
            // Samples lie at pixel centres: with 4 rows the first has v = 0.125, not 0.
            const float v = (float(y) + 0.5f) / float(h);
            for (int s = 0; s < sourceCount; ++s)
                EvaluatePatternRow(params[s], v, w, rows.data() + size_t(s) * size_t(width) * 4);
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 4; ++k)
                {
                    // Bytes go out in channel order for both 8-bit formats, so the order of the
                    // colours comes from the shuffle, not from formatCode.
                    const LinkedChannel& c = output->channels[k];
                    float value = rows[(size_t(sourceOf[k]) * size_t(width) + size_t(x)) * 4 + c.channel];
                    // Maps 0 to level0 and 1 to level1. With levels 1 and 0 the channel is
                    // inverted, so 0.25 becomes 0.75.
                    if (output->levelsFlag == 1)
                        value = c.level0 + (c.level1 - c.level0) * value;
                    *at++ = ToByte(value);
                }
        }
    }
    return kOk;
}

// The code stays in force for later calls until it is set to 0 or ClearFailures runs. The call
// counts are not touched.
void SetFailure(Call call, int errorCode)
{
    g_Failures[call].store(errorCode, std::memory_order_relaxed);
}

void ClearFailures()
{
    for (std::atomic<int>& f : g_Failures)
        f.store(0, std::memory_order_relaxed);
}

int GetCallCount(Call call)
{
    return g_Calls[call].load(std::memory_order_relaxed);
}

void ResetCallCounts()
{
    for (std::atomic<int>& c : g_Calls)
        c.store(0, std::memory_order_relaxed);
}

// Holds the last layout that passed the checks of CreateOutputWithShuffle, or zeros if none has.
Shuffle GetLastShuffle()
{
    return g_LastShuffle;
}

uint32_t GetLastEngineHandleSize()
{
    return g_LastEngineHandleSize.load(std::memory_order_relaxed);
}

// Writes the format that PushAssemblyMemory reads, so the order of the fields must match there.
// Limits and identifiers are not checked, which lets a caller build packages that the linker
// refuses.
std::vector<uint8_t> WritePackage(const PackageGraphSpec* graphs, uint32_t graphCount)
{
    std::vector<uint8_t> out;
    PutU32(out, kPackageMagic);
    PutU32(out, kFormatVersion);
    PutU32(out, graphCount);
    for (uint32_t g = 0; g < graphCount; ++g)
    {
        const PackageGraphSpec& graph = graphs[g];
        // A null name is written as an empty one, that is, as a length of 0 with no bytes after
        // it.
        PutName(out, graph.prototypeName ? graph.prototypeName : "");
        PutU32(out, graph.outputCount);
        for (uint32_t i = 0; i < graph.outputCount; ++i)
        {
            PutU32(out, graph.outputs[i].identifier);
            PutU32(out, graph.outputs[i].channelKind);
            PutU32(out, graph.outputs[i].pattern);
        }
        PutU32(out, graph.inputCount);
        for (uint32_t i = 0; i < graph.inputCount; ++i)
        {
            const PackageInputSpec& in = graph.inputs[i];
            PutU32(out, in.identifier);
            PutName(out, in.name ? in.name : "");
            PutU32(out, in.type);
            PutF32(out, in.minimum);
            PutF32(out, in.maximum);
            for (float v : in.defaultValue)
                PutF32(out, v);
        }
    }
    return out;
}
} // namespace ProceduralKit
