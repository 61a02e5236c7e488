// Every command the client writes is read back by the worker to its last byte, and the real device
// receives the arguments the client was given: after each call the reader stands exactly where the
// writer published, nothing is reported, and the device's log of calls reads as expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDeviceThreaded/ThreadedTestSupport.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// ---- A call and its arguments as one line of text ----

void Put(std::ostream& o, const std::string& s) { o << s; }
// The quotes set a C string apart from a std::string, which goes in bare. So Call("f", "none")
// reads f("none") and Call("f", std::string("none")) reads f(none). A row's expected text has to
// use the same kind of string as the device's log line, or the two differ by the quotes alone.
// Null is spelled out because streaming a null char pointer is undefined.
void Put(std::ostream& o, const char* s) { o << '"' << (s ? s : "(null)") << '"'; }
// A bool is arithmetic too, so without this overload it would go to the number template and print
// 1 or 0. As a word it shows that the device received a bool and not an int: SetWireframe(true)
// and SetWireframe(1) are different lines.
void Put(std::ostream& o, bool v) { o << (v ? "true" : "false"); }
// The unary plus promotes small types to int, so a uint8_t of 65 prints 65 and not the letter A.
// Floats keep the stream's default of six significant digits: 0.1f prints 0.1 and 3.0f prints 3.
// Two floats that differ only beyond six digits therefore read as equal in the log.
template <class T>
typename std::enable_if<std::is_arithmetic<T>::value>::type Put(std::ostream& o, T v) { o << +v; }
// Enums print as their number, and the cast also covers scoped enums, which do not convert by
// themselves. An enum argument in the log thus matches an expectation that was written with a
// plain int.
template <class T>
typename std::enable_if<std::is_enum<T>::value>::type Put(std::ostream& o, T v) { o << (long long)v; }
// Pointers are compared by address. The cast to const void* matters for uint8_t*, which a stream
// would otherwise print as text and read up to a zero byte. Rows that expect a null pointer write
// (const void*)nullptr, because a bare nullptr would pick the C string overload and print "(null)"
// in quotes.
template <class T>
void Put(std::ostream& o, T* p)
{
    // The text a stream gives for a null pointer is left to the library, so a fixed word keeps the
    // line the same everywhere.
    if (p)
        o << (const void*)p;
    else
        o << "null";
}

// Builds the one text form that both sides of a comparison use: the device logs its calls through
// it and the rows build their expected calls with it. Call("SetViewport", 1, 2, 30, 40) gives
// SetViewport(1,2,30,40), and an empty argument list gives the name with empty brackets.
template <class... A>
std::string Call(const char* name, const A&... args)
{
    std::ostringstream o;
    o << name << '(';
    // The count decides on the comma: it is 0 before the first argument, so nothing is written,
    // and above 0 for the later ones. The expansion sits in a braced list because its elements are
    // evaluated left to right, which keeps the arguments in order. The leading 0 keeps the array
    // from being empty when there are no arguments.
    int n = 0;
    using expand = int[];
    (void)expand{0, ((n++ ? (void)(o << ',') : (void)0), Put(o, args), 0)...};
    o << ')';
    return o.str();
}

// Two lowercase digits for each byte, in memory order. On a little-endian machine the 32-bit value
// 0x0F therefore reads 0f000000. A size of zero gives an empty string and leaves the pointer
// unread. Hashing or comparing a struct this way takes in its padding bytes as well as its fields.
std::string Hex(const void* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < size; ++i)
    {
        const uint8_t b = ((const uint8_t*)data)[i];
        // High half first: the byte 0x4A gives digit 4 from the shift and digit a from the mask.
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}
// Large blocks by size and FNV-1a digest.
std::string Digest(const void* data, size_t size)
{
    // Null reads as "none" whatever the size is, so a buffer update that passes no data but a size
    // of 32 can still be logged. A block that is present but empty gives "0#" and the starting
    // value instead, so the two cases stay apart.
    if (!data)
        return "none";
    // Unsigned 64-bit arithmetic wraps on overflow by definition, which the multiplication below
    // relies on. The result is only compared with digests made by this same function, apart from
    // long rows of the golden file, which store it. Changing either constant changes those rows.
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ ((const uint8_t*)data)[i]) * 1099511628211ull;
    return std::to_string(size) + "#" + std::to_string(h);
}
// Joins the values with single spaces, with none before the first: sizes of 16 and 32 read "16
// 32". A count of zero gives an empty string and reads nothing.
template <class T>
std::string List(const T* values, size_t count)
{
    std::ostringstream o;
    for (size_t i = 0; i < count; ++i)
    {
        if (i)
            o << ' ';
        Put(o, values[i]);
    }
    return o.str();
}
// The result is a std::string, so it lands in a log line without quotes. That is why rows can
// expect std::string("1 2 3 4") for a vector of whole floats.
std::string Floats(const float* f, size_t n) { return List(f, n); }
// Both masks and then the raw map from target to source. The map is needed since two bindings can
// have equal masks and still feed a target from a different source. The whole array is printed,
// including entries that no Bind call set.
std::string Bindings(const ShaderChannelBindings& b)
{
    return std::to_string(b.targetMask) + "/" + std::to_string(b.sourceMask) + "/" +
           Hex(b.sourceOfTarget, sizeof(b.sourceOfTarget));
}
// Address and stride of each stream, as address/stride pairs with a space between. The expected
// side has to fill in the real buffers found through RealOf, since the client's own proxies have
// other addresses.
std::string Streams(const VertexStreamSource* streams, int count)
{
    std::ostringstream o;
    for (int i = 0; i < count; ++i)
        o << (i ? " " : "") << (const void*)streams[i].buffer << '/' << streams[i].stride;
    return o.str();
}

RectInt Rect(int x, int y, int w, int h)
{
    RectInt r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return r;
}

// The rows hand these to the client only to see the same pointers arrive at the device; nothing
// is drawn with them.
class PassedProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};
struct PassedPose : GPUSkinPoseBuffer
{
    // No row asks the device's pose for its size: the client's ThreadedGPUSkinPoseBuffer answers
    // GetBoneCount from its own copy of the count.
    uint32_t GetBoneCount() const override { return 0; }
};

class RoundTripDevice;

// The real device's dynamic vertex buffer: notes the chunks it is given.
class LoggingVBO : public RecordingDynamicVBO
{
public:
    // The log is borrowed from the device, so chunk calls fall into the same sequence as the
    // device's other calls and their order can be checked.
    explicit LoggingVBO(std::vector<std::string>& log) : m_Log(log) {}
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                  uint16_t** outIndices) override
    {
        // Whether indices were asked for is logged as a bool. The address of the out pointer
        // belongs to the worker and could not be predicted by a row. The line is added before the
        // base call runs, so it stands ahead of anything that follows from it.
        m_Log.push_back(Call("GetChunk", stride, vertexCount, indexCount, topology, outIndices != nullptr));
        m_Stride = stride;
        return RecordingDynamicVBO::GetChunk(stride, vertexCount, indexCount, topology, outVertices, outIndices);
    }
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        // The contents are digested before the base class releases the chunk. The byte count is
        // vertices times the stride kept from GetChunk: 4 vertices of 12 bytes make 48, and 6
        // indices of 2 bytes make 12. The cast comes before the multiplication so that the product
        // is computed in size_t. A chunk with no indices logs "none" and does not look at the
        // index storage.
        m_Log.push_back(Call("ReleaseChunk", verticesWritten, indicesWritten,
                             Digest(vertices.data(), (size_t)verticesWritten * m_Stride),
                             indicesWritten ? Digest(indices.data(), (size_t)indicesWritten * 2) : std::string("none")));
        RecordingDynamicVBO::ReleaseChunk(verticesWritten, indicesWritten);
    }
    void DrawChunk(const ShaderChannelBindings& bindings, VertexDeclaration* declaration) override
    {
        m_Log.push_back(Call("DrawChunk", Bindings(bindings), declaration));
        RecordingDynamicVBO::DrawChunk(bindings, declaration);
    }

private:
    std::vector<std::string>& m_Log;
    // Stride of the latest GetChunk. ReleaseChunk is told only how many vertices were written, so
    // it needs this to know how many bytes to digest; a release must therefore follow its
    // GetChunk.
    uint32_t m_Stride = 0;
};

// A field of a generated call as the log shows it: floats by value, the rest as given.
template <class W>
struct Shown
{
    // Hands the argument straight back by reference, so that Put picks its overload by the
    // argument's own type.
    template <class V>
    static const V& Of(const V& v)
    {
        return v;
    }
};
// A fixed float array reaches the generated call as a bare const float*, and its length survives
// only in the record's type. Without this specialization the pointer template of Put would log an
// address, which no row could foresee, in place of the N values.
template <int N>
struct Shown<GfxFloats<N>>
{
    static std::string Of(const float* v) { return Floats(v, N); }
};

// Notes a generated call with the fields of its record.
template <class Record>
struct FieldLog;
// Matching on GfxRecord<W...> recovers the list of field types, which gives the parameter list of
// operator() and, through Shown, the way each field is printed. A field added to a record in the
// command table thus shows up in the log with no change here.
template <class... W>
struct FieldLog<GfxRecord<W...>>
{
    // The macro below builds this object as an aggregate from the device's log and the call's
    // name, so these two members must stay in this order.
    std::vector<std::string>& log;
    const char* name;
    void operator()(GfxParam<W>... p) const { log.push_back(Call(name, Shown<W>::Of(p)...)); }
};

// The generated calls whose base work the device keeps: the pass counter a row checks, and the
// releases of shared data (which the worker makes itself).
template <uint32_t Id>
constexpr bool kRunsBase = false;
// The statistics rows read setPassCalls from the real device, so the base class has to go on
// counting. A device that merely logged the call would leave the counter as it was.
template <>
constexpr bool kRunsBase<kGfxCmdIncrementSetPassCount> = true;
// The rows for the shared releases expect an empty log and judge the release by the reference
// count, which has to be back at 1.
template <>
constexpr bool kRunsBase<kGfxCmdReleaseSharedMeshData> = true;
template <>
constexpr bool kRunsBase<kGfxCmdReleaseSharedTextureData> = true;

// The real device: every call the worker can make is noted with its arguments.
class RoundTripDevice : public ThreadTestDevice
{
public:
    using GfxDevice::SetComputeProgramUniform;
    // Whichever thread holds the device appends here: the render thread for commands, and the
    // test's thread in the ownership row. There is no lock, so the test looks at it after Sync,
    // when the worker has run what was published.
    std::vector<std::string> log;
    template <class... A>
    void Log(const char* name, const A&... args)
    {
        log.push_back(Call(name, args...));
    }

    // Fixed answers for the creation calls. Because they are members with known addresses, a row
    // can check that the proxy or the return value it got from the client leads to exactly this
    // object.
    PassedProgram program;
    PassedPose pose;
    VertexDeclaration declaration;
    // Only the address of this int is used, as an opaque handle that is distinct and not null.
    // Nothing in this device reads through it.
    int computeProgram = 0;
    ComputeProgramHandle* ComputeProgram() { return reinterpret_cast<ComputeProgramHandle*>(&computeProgram); }

    // The calls the command table generates (its Gen lines), noted field by field.
#define VELTO_ROUND_TRIP_LOG_Gen(name, record)                                         \
    void name(VELTO_GFX_PARAMS record) override                                        \
    {                                                                                  \
        FieldLog<VELTO_GFX_RECORD_OF record::Type>{log, #name}(VELTO_GFX_ARGS record); \
        if constexpr (kRunsBase<kGfxCmd##name>)                                        \
            ThreadTestDevice::name(VELTO_GFX_ARGS record);                             \
    }
// Calls marked Own get no generated override. Each one that a row should see logged needs a
// handwritten override further down.
#define VELTO_ROUND_TRIP_LOG_Own(name, record)
// The table's client column is pasted onto the macro's name, so a line picks its Gen or Own form
// by itself. The id and flags are not needed for logging and are dropped.
#define VELTO_ROUND_TRIP_LOG(name, id, flags, client, record) VELTO_ROUND_TRIP_LOG_##client(name, record)
    // Expands to one override for each Gen line. The override keyword makes the build fail if the
    // signature made from a record no longer matches the virtual in the device interface.
    VELTO_GFX_COMMANDS(VELTO_ROUND_TRIP_LOG)
#undef VELTO_ROUND_TRIP_LOG
#undef VELTO_ROUND_TRIP_LOG_Own
#undef VELTO_ROUND_TRIP_LOG_Gen

    // The rest, each with what shows its arguments arrived.
    void InvalidateState() override
    {
        // Where an override also forwards to ThreadTestDevice, the line is logged first, so calls
        // that the base makes on its own account come after it. Overrides that just log are those
        // whose effect no row looks at.
        log.push_back("InvalidateState()");
        ThreadTestDevice::InvalidateState();
    }
    void SetIntegerOption(int v) override { Log("SetIntegerOption", v); }
    void Clear(int flags, const float c[4], float depth, int stencil) override
    {
        // The four floats are logged by value: what has to match is their contents, while the
        // address is wherever the worker happened to hold them.
        Log("Clear", flags, Floats(c, 4), depth, stencil);
    }
    void SetInvertProjectionMatrix(bool enable) override
    {
        Log("SetInvertProjectionMatrix", enable);
        ThreadTestDevice::SetInvertProjectionMatrix(enable);
    }
    DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override
    {
        // The description is logged as raw bytes over its full size. The matching row hexes a
        // literal 12 bytes of the client's stored copy (2 for the depth state), so those literals
        // have to follow when a field is added to the description.
        Log("CreateBlendState", Hex(&desc, sizeof(desc)));
        return ThreadTestDevice::CreateBlendState(desc);
    }
    DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override
    {
        Log("CreateDepthState", Hex(&desc, sizeof(desc)));
        return ThreadTestDevice::CreateDepthState(desc);
    }
    DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override
    {
        Log("CreateStencilState", Hex(&desc, sizeof(desc)));
        return ThreadTestDevice::CreateStencilState(desc);
    }
    DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override
    {
        Log("CreateRasterState", Hex(&desc, sizeof(desc)));
        return ThreadTestDevice::CreateRasterState(desc);
    }
    void SetSRGBWrite(bool enable) override { Log("SetSRGBWrite", enable); }
    void SetUserBackfaceMode(bool enable) override { Log("SetUserBackfaceMode", enable); }
    void SetForceCullMode(int mode) override { Log("SetForceCullMode", mode); }
    void SetWireframe(bool wire) override { Log("SetWireframe", wire); }

    void SetWorldMatrix(const float m[16]) override
    {
        // The matrix is written out as 16 floats. The rows use a different translation for world,
        // view and projection, so a command that delivered the wrong matrix would show.
        Log("SetWorldMatrix", Floats(m, 16));
        ThreadTestDevice::SetWorldMatrix(m);
    }
    void SetViewMatrix(const float m[16]) override
    {
        Log("SetViewMatrix", Floats(m, 16));
        ThreadTestDevice::SetViewMatrix(m);
    }
    void SetProjectionMatrix(const Matrix4x4f& m) override
    {
        Log("SetProjectionMatrix", Floats(m.GetPtr(), 16));
        ThreadTestDevice::SetProjectionMatrix(m);
    }
    void SetLODFade(float fade) override { Log("SetLODFade", fade); }
    void SetScaleOffsetVector(const Vector4f& v) override { Log("SetScaleOffsetVector", Floats(v.GetPtr(), 4)); }
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override
    {
        Log("SetFFLighting", on, separateSpecular, colorMaterial);
    }
    void SetMaterial(const float a[4], const float d[4], const float s[4], const float e[4], float shininess) override
    {
        Log("SetMaterial", Floats(a, 4), Floats(d, 4), Floats(s, 4), Floats(e, 4), shininess);
    }
    void EnableFog(const GfxFogParams& fog) override
    {
        // Logged field by field, so the row can state plain numbers and padding in the struct
        // plays no part.
        Log("EnableFog", fog.fogMode, Floats(fog.color.GetPtr(), 4), fog.start, fog.end, fog.density);
        ThreadTestDevice::EnableFog(fog);
    }
    void DisableFog() override
    {
        log.push_back("DisableFog()");
        ThreadTestDevice::DisableFog();
    }

    void SetViewport(const RectInt& r) override
    {
        Log("SetViewport", r.x, r.y, r.width, r.height);
        ThreadTestDevice::SetViewport(r);
    }
    void SetScissorRect(const RectInt& r) override
    {
        Log("SetScissorRect", r.x, r.y, r.width, r.height);
        ThreadTestDevice::SetScissorRect(r);
    }
    void DisableScissor() override
    {
        log.push_back("DisableScissor()");
        ThreadTestDevice::DisableScissor();
    }

    TextureCombinersHandle* CreateTextureCombiners(int count, const Prismor::ParserTextureStage* stages,
                                                   const Prismor::PropertySheet* props, bool hasVertexColor,
                                                   bool isAdditive) override
    {
        // With a count of zero there is no first stage to read, hence the guards. The first
        // stage's two combiner words stand for the stage array, which is enough for the row
        // because it passes a single stage.
        Log("CreateTextureCombiners", count, count > 0 ? stages[0].colorCombiner : 0,
            count > 0 ? stages[0].alphaCombiner : 0, props, hasVertexColor, isAdditive);
        return ThreadTestDevice::CreateTextureCombiners(count, stages, props, hasVertexColor, isAdditive);
    }
    void DeleteTextureCombiners(TextureCombinersHandle*& combiners) override
    {
        // The handle comes by reference, so the base call may change it. Logging first keeps the
        // value that arrived.
        Log("DeleteTextureCombiners", combiners);
        ThreadTestDevice::DeleteTextureCombiners(combiners);
    }
    void SetTextureCombinersThreadable(TextureCombinersHandle* combiners, const TextureCombinerTexture* textures,
                                       const Vector4f* colors) override
    {
        // Textures are optional but colors are not: both branches read colors[0], so the caller
        // must pass at least one. The bare "none" literal prints with quotes, and the row's
        // expectation uses the same literal for that reason.
        if (textures)
            Log("SetTextureCombinersThreadable", combiners, textures[0].texture, textures[0].dim, textures[0].bias,
                Floats(textures[0].scaleOffset.GetPtr(), 4), Floats(colors[0].GetPtr(), 4));
        else
            Log("SetTextureCombinersThreadable", combiners, "none", Floats(colors[0].GetPtr(), 4));
    }
    void SetTexture(int stage, int unit, int samplerUnit, TextureID texture, int dim, float bias) override
    {
        Log("SetTexture", stage, unit, samplerUnit, texture, dim, bias);
    }
    void SetTextureParams(TextureID texture, int dim, const GLTextureSettings& s, uint32_t flags) override
    {
        Log("SetTextureParams", texture, dim, s.filterMode, s.wrapMode, s.aniso, flags);
    }
    void SetShaderProperties(const ShaderPropertyBlock& block) override
    {
        // Entries are compared as bytes and values as numbers. The row adds a float of 2 and then
        // a vector, so the value part reads "2 0.1 0.2 0.3 0.4" and shows the order in which the
        // block packed them.
        Log("SetShaderProperties", Hex(block.GetEntries().data(), block.GetEntries().size() * sizeof(ShaderPropertyEntry)),
            Floats(block.GetValues().data(), block.GetValues().size()));
    }
    GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreationOutput& output) override
    {
        // The output is logged by address, which shows that the worker fills the caller's own
        // object. The returned pointer is what the row expects from the client, so the client has
        // to wait for this call before it can answer.
        Log("CreateGpuProgram", source, &output);
        return &program;
    }
    void SetShadersThreadable(GpuProgram* const programs[kShaderStageCount],
                              const GpuProgramParameters* const params[kShaderStageCount],
                              const uint8_t* const values[kShaderStageCount]) override
    {
        // The first stage's values are printed as bytes, as many as its parameters say, since
        // contents and not location must survive the stream. Without parameters there is no size
        // to go by, so "none" is logged. The second stage is logged as plain pointers; the row
        // leaves it empty and expects three nulls.
        Log("SetShadersThreadable", programs[0], params[0],
            params[0] && values[0] ? Hex(values[0], (size_t)params[0]->GetValuesSize()) : std::string("none"),
            programs[1], params[1], values[1]);
    }
    void DestroySubProgram(void* subProgram) override { Log("DestroySubProgram", subProgram); }
    void DisableLights(int start) override { Log("DisableLights", start); }
    // The whole struct is compared as bytes, which works because the test value starts out zeroed
    // and is then passed on unchanged.
    void SetLight(int light, const GfxVertexLight& data) override { Log("SetLight", light, Hex(&data, sizeof(data))); }
    void SetAmbient(const float a[4]) override { Log("SetAmbient", Floats(a, 4)); }

    IndexBuffer* CreateIndexBuffer() override
    {
        // The base class makes a recording buffer that keeps its bytes. Later checks cast the real
        // buffer to that type and look at what was written, so returning a fixed member here would
        // not do.
        log.push_back("CreateIndexBuffer()");
        return ThreadTestDevice::CreateIndexBuffer();
    }
    void UpdateIndexBuffer(IndexBuffer* b, int usage, int mode, uint32_t size, const void* data, uint32_t flags) override
    {
        // The contents are digested instead of the address, since the data may have been copied on
        // its way. A null pointer gives "none" and still leaves the size in the line.
        Log("UpdateIndexBuffer", b, usage, mode, size, Digest(data, size), flags);
        ThreadTestDevice::UpdateIndexBuffer(b, usage, mode, size, data, flags);
    }
    void* BeginWriteIndices(IndexBuffer* b, uint32_t offset, uint32_t size) override
    {
        // The pointer returned by the base call is where the worker, or a job, puts the bytes. The
        // log line shows the range; the row's check on the recorded bytes shows the contents.
        Log("BeginWriteIndices", b, offset, size);
        return ThreadTestDevice::BeginWriteIndices(b, offset, size);
    }
    // Nothing to forward: the bytes went straight into the recording buffer through the pointer
    // that BeginWriteIndices returned.
    void EndWriteIndices(IndexBuffer* b, uint32_t bytes) override { Log("EndWriteIndices", b, bytes); }
    void DeleteIndexBuffer(IndexBuffer* b) override
    {
        Log("DeleteIndexBuffer", b);
        ThreadTestDevice::DeleteIndexBuffer(b);
    }
    VertexBuffer* CreateVertexBuffer() override
    {
        log.push_back("CreateVertexBuffer()");
        return ThreadTestDevice::CreateVertexBuffer();
    }
    void UpdateVertexBuffer(VertexBuffer* b, int usage, int mode, uint32_t size, const void* data, uint32_t flags) override
    {
        Log("UpdateVertexBuffer", b, usage, mode, size, Digest(data, size), flags);
        ThreadTestDevice::UpdateVertexBuffer(b, usage, mode, size, data, flags);
    }
    void* BeginWriteVertices(VertexBuffer* b, uint32_t offset, uint32_t size) override
    {
        Log("BeginWriteVertices", b, offset, size);
        return ThreadTestDevice::BeginWriteVertices(b, offset, size);
    }
    void EndWriteVertices(VertexBuffer* b, uint32_t bytes) override { Log("EndWriteVertices", b, bytes); }
    void DeleteVertexBuffer(VertexBuffer* b) override
    {
        Log("DeleteVertexBuffer", b);
        ThreadTestDevice::DeleteVertexBuffer(b);
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override
    {
        // Every layout gets the same declaration object, so the layout's bytes in the log are what
        // shows that the right one arrived. The row's check then compares the proxy's real pointer
        // with this member.
        Log("GetVertexDeclaration", Hex(&layout, sizeof(layout)));
        return &declaration;
    }
    void DrawBuffers(IndexBuffer* index, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* decl, const ShaderChannelBindings& bindings) override
    {
        // Ranges are printed as bytes over the full count, so a missing range or a shifted field
        // changes the text. With two ranges in the row, an error in stepping from one to the next
        // would show as well.
        Log("DrawBuffers", index, Streams(streams, streamCount), Hex(ranges, sizeof(DrawBuffersRange) * (size_t)rangeCount),
            decl, Bindings(bindings));
    }

    void BeginDynamicBatching(const ShaderChannelBindings& bindings, uint32_t channelMask, uint32_t stride,
                              VertexDeclaration* decl, uint32_t vertexCount, uint32_t indexCount, int topology) override
    {
        Log("BeginDynamicBatching", Bindings(bindings), channelMask, stride, decl, vertexCount, indexCount, topology);
    }
    void DynamicBatchMesh(const Matrix4x4f& m, const BatchVertexData& v, uint32_t firstVertex, uint32_t vertexCount,
                          const uint16_t* indices, uint32_t indexCount, uint32_t flags) override
    {
        // Vertex and index sources are logged by address, because batch sources cross the stream
        // as pointers and the device must get the very ones the caller gave. The matrix is logged
        // by value.
        Log("DynamicBatchMesh", Floats(m.GetPtr(), 16), v.data, v.stride, v.channelMask, v.normalOffset, v.tangentOffset,
            firstVertex, vertexCount, indices, indexCount, flags);
    }
    void DynamicBatchBillboards(const BatchGeometryRecord* records, const uint32_t* order, int count) override
    {
        // The records are taken apart field by field, since the array itself is a copy with an
        // address of its own. An empty call name gives a bare bracket group for each record, such
        // as (address,4,address,6).
        std::string text;
        for (int i = 0; i < count; ++i)
            text += Call("", records[i].vertices, records[i].vertexCount, records[i].indices, records[i].indexCount);
        Log("DynamicBatchBillboards", text, order ? List(order, (size_t)count) : std::string("none"), count);
    }
    void DynamicBatchSprite(const Matrix4x4f* m, const SpriteBatchVertex* vertices, uint32_t vertexCount,
                            const uint16_t* indices, uint32_t indexCount, uint32_t color) override
    {
        // The matrix may be absent, and the log then says "none". Both forms are driven by the
        // row, one after the other, so the optional part of the command is read with and without
        // its 64 bytes of floats.
        Log("DynamicBatchSprite", m ? Floats(m->GetPtr(), 16) : std::string("none"), vertices, vertexCount, indices,
            indexCount, color);
    }

    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        log.push_back("CreateGPUSkinPoseBuffer()");
        return &pose;
    }
    // Logs and frees nothing: the pose buffer handed out above is a member of this device, not a
    // heap object.
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* p) override { Log("DeleteGPUSkinPoseBuffer", p); }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* p, const Matrix4x4f* bones, int count) override
    {
        // A matrix is 16 floats, or 64 bytes, so the row's 2 bones make a digest over 128 bytes.
        Log("UpdateSkinPoseBuffer", p, count, Digest(bones, (size_t)count * 64));
    }
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* p,
                   VertexBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush) override
    {
        Log("SkinOnGPU", Streams(&source, 1), influences, p, destination, vertexCount, bonesPerVertex, channelMask, flush);
    }

    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int w, int h, int samples, int depth, int dim, int format,
                                                uint32_t flags) override
    {
        Log("CreateRenderColorSurface", texture, w, h, samples, depth, dim, format, flags);
        return ThreadTestDevice::CreateRenderColorSurface(texture, w, h, samples, depth, dim, format, flags);
    }
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int w, int h, int samples, int dim, int depthFormat,
                                                uint32_t flags) override
    {
        Log("CreateRenderDepthSurface", texture, w, h, samples, dim, depthFormat, flags);
        return ThreadTestDevice::CreateRenderDepthSurface(texture, w, h, samples, dim, depthFormat, flags);
    }
    void DestroyRenderSurface(RenderSurfaceBase*& s) override
    {
        // The surface comes by reference and the base call may change it, so its address is logged
        // beforehand. The row has saved that address too, because the client's proxy is no longer
        // usable after the call.
        Log("DestroyRenderSurface", s);
        ThreadTestDevice::DestroyRenderSurface(s);
    }
    void SetRenderTargets(const RenderTargetDesc& t) override
    {
        // The first two color slots are logged though the row sets one, so the line also shows
        // that the slot past colorCount arrives as null.
        Log("SetRenderTargets", t.colorCount, t.color[0], t.color[1], t.depth, t.mipLevel, t.cubemapFace,
            t.colorLoadAction[0], t.colorStoreAction[0], t.depthLoadAction, t.depthStoreAction, t.flags);
    }
    void DiscardContents(RenderSurfaceBase*& s) override { Log("DiscardContents", s); }

    void RegisterNativeTexture(TextureID texture, intptr_t native) override
    {
        Log("RegisterNativeTexture", texture, (int64_t)native);
    }
    void UploadTexture2D(TextureID texture, int dim, const uint8_t* data, int size, int w, int h, int format, int mips,
                         uint32_t flags, int reserved, int colorSpace) override
    {
        Log("UploadTexture2D", texture, dim, Digest(data, (size_t)size), size, w, h, format, mips, flags, reserved,
            colorSpace);
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int size, int mip, int x, int y, int w, int h,
                                int format, int colorSpace) override
    {
        Log("UploadTextureSubData2D", texture, Digest(data, (size_t)size), size, mip, x, y, w, h, format, colorSpace);
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, int ignored, int faceSize, int size, int format,
                           int mips, uint32_t flags, int colorSpace) override
    {
        // A cube has six faces, and the size given is that of one face. The digest therefore
        // covers six times as much: with a face size of 8 the row supplies 48 bytes.
        Log("UploadTextureCube", texture, Digest(data, (size_t)faceSize * 6), ignored, faceSize, size, format, mips, flags,
            colorSpace);
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, int size, int w, int h, int depth, int format, int mips,
                         uint32_t flags) override
    {
        Log("UploadTexture3D", texture, Digest(data, (size_t)size), size, w, h, depth, format, mips, flags);
    }
    int RunSyncQuery(uint64_t handle, int a, int b, int c, int d, int e) override
    {
        Log("RunSyncQuery", handle, a, b, c, d, e);
        // An arbitrary answer that a default or a zeroed result could not produce. The row expects
        // it from the client, which proves that the return value travels back from the render
        // thread.
        return 42;
    }
    void UploadRawData(uint64_t handle, int a, int b, int c, const void* data, uint32_t size, int last) override
    {
        Log("UploadRawData", handle, a, b, c, Digest(data, size), size, last);
    }

    void BeginFrame() override
    {
        log.push_back("BeginFrame()");
        ThreadTestDevice::BeginFrame();
    }
    void EndFrame() override
    {
        log.push_back("EndFrame()");
        ThreadTestDevice::EndFrame();
    }
    // Reads a full record, so this call needs a pointer that is not null. The row shows that a
    // null record given to the client arrives as PresentFrameImpl instead.
    void PresentFrame(const void* record) override { Log("PresentFrame", Hex(record, kGfxPresentRecordSize)); }
    void PresentFrameImpl() override
    {
        log.push_back("PresentFrameImpl()");
        ThreadTestDevice::PresentFrameImpl();
    }
    // Sync at the end of a row also leads to this call. The test strips one such line from the end
    // of a row's log before it compares.
    void FinishRendering() override { log.push_back("FinishRendering()"); }
    void AcquireThreadOwnership() override
    {
        // The thread's name is what matters here: it shows that each side gives up or takes the
        // context on its own thread and in the right order.
        Log("AcquireThreadOwnership", CurrentThreadName());
        ThreadTestDevice::AcquireThreadOwnership();
    }
    void ReleaseThreadOwnership() override
    {
        Log("ReleaseThreadOwnership", CurrentThreadName());
        ThreadTestDevice::ReleaseThreadOwnership();
    }

    void ImmediateBegin(int topology, const ShaderChannelBindings* bindings) override
    {
        Log("ImmediateBegin", topology, bindings ? Bindings(*bindings) : std::string("none"));
    }
    void ImmediateEnd() override { log.push_back("ImmediateEnd()"); }

    bool CaptureScreenshot(int x, int y, int w, int h, uint8_t* rgba) override
    {
        Log("CaptureScreenshot", x, y, w, h, (void*)rgba);
        // One marked byte is enough to show that the device wrote into the caller's own buffer. It
        // is also all that may be written, as the row passes a buffer of 4 bytes for a larger
        // rectangle.
        rgba[0] = 0xAB;
        return true;
    }
    bool ReadbackImage(const ImageView& image, int x, int y, int w, int h, int dx, int dy) override
    {
        Log("ReadbackImage", &image, x, y, w, h, dx, dy);
        return true;
    }
    void RestoreStateAfterExternalRendering(uint64_t argument) override
    {
        Log("RestoreStateAfterExternalRendering", argument);
    }
    void ResetFrameStats() override
    {
        log.push_back("ResetFrameStats()");
        ThreadTestDevice::ResetFrameStats();
    }
    void SaveStats() override
    {
        log.push_back("SaveStats()");
        ThreadTestDevice::SaveStats();
    }
    void RestoreStats() override
    {
        log.push_back("RestoreStats()");
        ThreadTestDevice::RestoreStats();
    }
    void SetGlobalDepthBias(float bias, float slope) override { Log("SetGlobalDepthBias", bias, slope); }

    void SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size) override
    {
        Log("SetComputeBufferData", id, Digest(data, size), size);
    }
    void GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size) override
    {
        Log("GetComputeBufferData", id, destination, size);
        // Fills exactly the requested size with a value that appears nowhere else in that buffer,
        // so the row can tell that all 4 bytes came back.
        memset(destination, 0x5C, size);
    }
    ComputeProgramHandle* CreateComputeProgram(const uint8_t* code, uint32_t size) override
    {
        Log("CreateComputeProgram", Digest(code, size), size);
        return ComputeProgram();
    }
    void DestroyComputeProgram(ComputeProgramHandle*& p) override
    {
        Log("DestroyComputeProgram", p);
        // The handle is a member's address, so there is nothing to free; clearing it follows the
        // by-reference signature. It has to come after the log line, which would otherwise read
        // null.
        p = nullptr;
    }
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ComputeBufferID* out) override
    {
        Log("CreateComputeConstantBuffers", count, List(sizes, count));
        // Known ids, 100 and 101 for the row's two buffers. The rows that update and destroy these
        // buffers expect "100 101", which shows that the client's own ids were translated to the
        // device's before the call.
        for (unsigned i = 0; i < count; ++i)
            out[i] = ComputeBufferID(100 + i);
    }
    void DestroyComputeConstantBuffers(unsigned count, const ComputeBufferID* buffers) override
    {
        Log("DestroyComputeConstantBuffers", count, List(buffers, count));
    }
    void DestroyComputeBuffer(ComputeBufferID id) override { Log("DestroyComputeBuffer", id); }
    void SetComputeProgramUniform(ComputeProgramHandle* p, const ComputeUniformDesc& u, uint32_t size,
                                  const void* data) override
    {
        Log("SetComputeProgramUniform", p, Hex(&u, sizeof(u)), size, Hex(data, size));
    }
    void UpdateComputeConstantBuffers(unsigned count, const ComputeBufferID* buffers, uint32_t dirtyMask, uint32_t dataSize,
                                      const void* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int32_t* bindPoints) override
    {
        // The data block is digested once as a whole, and the sizes and offsets say how it is
        // divided. The three lists share the same count as the buffers.
        Log("UpdateComputeConstantBuffers", count, List(buffers, count), dirtyMask, dataSize, Digest(data, dataSize),
            List(sizes, count), List(offsets, count), List(bindPoints, count));
    }
    void UpdateComputeResources(unsigned textureCount, const ComputeTextureResource* textures, unsigned samplerCount,
                                const int32_t* samplers, unsigned bufferCount, const ComputeBufferResource* buffers,
                                unsigned writeCount, const ComputeWriteResource* writes) override
    {
        // Textures, buffers and write targets are written field by field into one string each. An
        // empty array leaves an empty string between the commas, so a missing section is visible
        // in the line.
        std::string t, b, w;
        for (unsigned i = 0; i < textureCount; ++i)
            t += Call("", textures[i].texture, textures[i].unit, textures[i].samplerFlags);
        for (unsigned i = 0; i < bufferCount; ++i)
            b += Call("", buffers[i].buffer, buffers[i].binding, buffers[i].counterBinding);
        for (unsigned i = 0; i < writeCount; ++i)
            w += Call("", writes[i].texture, writes[i].buffer, writes[i].binding, writes[i].counterBinding,
                      writes[i].resetCounter);
        Log("UpdateComputeResources", t, List(samplers, samplerCount), b, w);
    }
    void UpdateComputeState(ComputeProgramHandle*& p) override { Log("UpdateComputeState", p); }
    void DispatchComputeProgram(ComputeProgramHandle* p, unsigned x, unsigned y, unsigned z) override
    {
        Log("DispatchComputeProgram", p, x, y, z);
    }
    int ModuleHookA(int value) override
    {
        // The hooks log under their own names, and the rows pass 1, 2 and 3, so a command wired to
        // the wrong hook shows both in the name and in the value.
        Log("ModuleHookA", value);
        return 0;
    }
    int ModuleHookB(int value) override
    {
        Log("ModuleHookB", value);
        return 0;
    }
    int ModuleHookC(int value) override
    {
        Log("ModuleHookC", value);
        return 0;
    }
    bool SetTargetDisplay(int display) override
    {
        Log("SetTargetDisplay", display);
        return true;
    }
    // The new buffer writes into this device's log, which therefore has to exist as long as the
    // buffer is used.
    DynamicVBO* CreateDynamicVBO() override { return new LoggingVBO(log); }
};

GfxDevice* CreateRoundTripDevice(int)
{
    // The factory handed to ClientUnderTest. Recording the device as the last one made gives the
    // test support a way to reach it, and is what makes the test's cast of the real device to
    // RoundTripDevice valid.
    LastTestDevice() = new RoundTripDevice();
    return LastTestDevice();
}

// The worker has read everything the writer published.
bool ReaderCaughtUp(SharedStreamBuffer& q)
{
    // Base plus position is the reader's running total, which stays comparable with the writer's
    // total when the ring wraps. A command that read too few or too many bytes leaves the two
    // unequal. The reader's two values are fetched separately, so this is meant for a moment when
    // the worker is idle, as after Sync.
    return q.GetWriterSubmittedTotal() == q.GetReaderBase() + q.GetReaderPosition();
}

// Data for one asynchronous write. It has to stay alive until the job has run, which is why the
// test keeps its jobs in an array that lasts as long as the test.
struct FillJob
{
    // Starts as null in the test and holds the mapped address by the time the job runs. The check
    // that finds sixteen sevens in the vertex buffer depends on that.
    void* out;
    uint8_t value;
};
void FillSixteen(void* data)
{
    FillJob* job = (FillJob*)data;
    // Without a mapped range there is nowhere to write, so the job does nothing. The 16 bytes are
    // fixed and must equal the size that the rows put into their requests.
    if (job->out)
        memset(job->out, job->value, 16);
}

// One row of the table: the ids the call writes, the call through the client, and what the real
// device must have been called with (its log since the call, joined by "; "), read after the
// worker ran everything.
struct RoundTripCase
{
    // The constructor lets a row be written in braces with three or four parts. When the last is
    // left out, the check is an empty function, which the loop tests for before it calls.
    RoundTripCase(std::vector<uint32_t> i, std::function<void()> c, std::function<std::string()> e,
                  std::function<void()> k = nullptr)
        : ids(std::move(i)), call(std::move(c)), expected(std::move(e)), check(std::move(k))
    {
    }
    // The first id also gives the row its name in failure messages and in the golden file. Each id
    // listed must have run at least once more by the end of the row.
    std::vector<uint32_t> ids;
    std::function<void()> call;
    // A function and not a finished string: the whole table is built before any row runs, while
    // the real objects whose addresses go into the text exist only once the worker has made them.
    std::function<std::string()> expected;
    std::function<void()> check;
};

// The client hands out its own state objects under the device's state types, so the type to cast
// to must be named by the caller. Naming the wrong one is not caught, because the argument is a
// plain void pointer. The result is a void pointer as well, which the log prints as an address.
template <class State>
const void* RealState(const void* state)
{
    return static_cast<const State*>(state)->real;
}

// The bytes one row wrote into the ring, as text: words of hex, every 8-byte word that holds a
// heap or stack address as "<ptr>" (they move from run to run), a long row by size and digest.
std::string StreamText(const SharedStreamBuffer& q, int32_t from, int32_t to)
{
    const uint8_t* bytes = (const uint8_t*)q.GetBuffer();
    std::string text;
    for (int32_t at = from; at < to;)
    {
        // Stays zero when the offset is not a multiple of 8 or fewer than 8 bytes are left. Zero
        // fails the address test below, so those bytes fall through to plain hex.
        uint64_t word = 0;
        if (at % 8 == 0 && at + 8 <= to)
            memcpy(&word, bytes + at, 8);
        // The range is where user-space heap and stack addresses lie on 64-bit Linux. Any aligned
        // 8-byte value in it is masked, even if it is a number. A smaller one such as 0x123456789
        // is below the range and stays readable, as 89674523 01000000 on a little-endian machine.
        if (word >= 0x500000000000ull && word < 0x800000000000ull)
        {
            text += " <ptr>";
            at += 8;
            continue;
        }
        // Steps by 4 so that an address at the next multiple of 8 is still found after a single
        // 32-bit field. At the end of the row, one to three leftover bytes are printed as a
        // shorter word.
        const int32_t n = std::min<int32_t>(4, to - at);
        text += ' ' + Hex(bytes + at, (size_t)n);
        at += n;
    }
    // A 4-byte word takes 9 characters, so rows of up to 66 such words (594 characters) are kept
    // in full and 67 (603) are folded. The digest is made from the text with the addresses already
    // masked; from the raw bytes it would change with each run.
    if (text.size() > 600)
        return " " + Digest(text.data(), text.size());
    return text;
}

// The directory comes from the build as a string literal and is joined with the file name at
// compile time.
const char* const kStreamGoldenPath = VELTO_GFXTHREADED_GOLDEN_DIR "/RoundTripStream.txt";
} // namespace

// Runs a table of calls, one row after the other, through one client. A row calls the client on
// this thread, waits for the worker, and then compares the device's log, the reader's position,
// the console and the command counters. Objects made by early rows are used by later ones, so the
// order of the table matters. After the loop come the golden file, the client's shutdown and a
// check that the command table is covered.
TEST(ThreadedRoundTrip, EveryCommandIsReadToItsEnd)
{
    // The rows with asynchronous vertex writes need a job queue. It is shared by the process, so
    // another test may already have made one.
    if (!HasJobQueue())
        CreateJobQueueWithWorkers(2);
    ClientUnderTest t(kThreadedFlags, &CreateRoundTripDevice);
    GfxDeviceClient& c = *t.client;
    // The cast holds because the client was set up with CreateRoundTripDevice. The device is used
    // directly in the checks, at moments when the worker has nothing left to run.
    RoundTripDevice& d = *static_cast<RoundTripDevice*>(t.real);
    SharedStreamBuffer& q = c.GetCommandQueue();
    // Taken here, on the thread that makes the client's calls, for the ownership row to compare
    // with.
    const std::string mainThread = CurrentThreadName();

    const float col[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float col2[4] = {0.5f, 0.6f, 0.7f, 0.8f};
    // Three different translations, so that mixing up world, view and projection would change the
    // logged numbers.
    Matrix4x4f m, m2, m3;
    m.SetTranslate(Vector3f(1, 2, 3));
    m2.SetTranslate(Vector3f(4, 5, 6));
    m3.SetTranslate(Vector3f(7, 8, 9));
    Matrix4x4f bones[2];
    bones[1].SetTranslate(Vector3f(1, 1, 1));
    uint8_t pixels[64];
    // Since 7 is odd, the 64 values are all different modulo 256. A block that arrives shifted,
    // cut or repeated therefore gets another digest.
    for (int i = 0; i < 64; ++i)
        pixels[i] = uint8_t(i * 7 + 1);
    // One byte more than half the ring: streamed in chunks.
    std::vector<uint8_t> big(kGfxCommandQueueSize / 2 + 1);
    // The product is taken first and then shifted, so byte 1 is 3 and byte 8 is 31. The pattern
    // does not line up with small block sizes, which makes a chunk that is lost or out of place
    // change the digest.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 31 >> 3);
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    // The stream carries batch sources by pointer: they outlive the render thread's read, as a
    // frame's batch sources do. Billboard records are copied (GfxDeviceClient's test shows it).
    const BatchGeometryRecord records[2] = {{pixels, 4, indices, 6}, {pixels + 16, 3, indices + 3, 3}};
    ShaderChannelBindings bindings;
    bindings.Init();
    // The second binding uses different numbers for its two sides, so an exchange of source and
    // target would show in both masks.
    bindings.Bind(0, 0);
    bindings.Bind(3, 2);

    // The proxies are filled in by the rows that create them. The lambdas capture by reference,
    // which is essential: the table is built while these are still null, and later rows must see
    // the values set in the meantime.
    VertexBuffer* vb = nullptr;
    VertexBuffer* vb2 = nullptr;
    IndexBuffer* ib = nullptr;
    VertexDeclaration* decl = nullptr;
    DeviceBlendState* blend = nullptr;
    DeviceDepthState* depth = nullptr;
    DeviceStencilState* stencil = nullptr;
    DeviceRasterState* raster = nullptr;
    TextureCombinersHandle* combiners = nullptr;
    GPUSkinPoseBuffer* pose = nullptr;
    RenderSurfaceBase* colorSurface = nullptr;
    RenderSurfaceBase* depthSurface = nullptr;
    ComputeProgramHandle* program = nullptr;
    ComputeBufferID constants[2] = {};
    // Scratch values that a row's call leaves for its expectation or for a later row. The usual
    // content is a real pointer saved just before a deletion, when the proxy can still be asked
    // for it. A fence count, a write handle and a sprite's address pass through here too.
    const void* gone[2] = {};
    GfxDisplayList* list = nullptr;
    GpuProgramCreationOutput output;
    PassedProgram passedProgram;
    passedProgram.m_ProgramType = 6;
    GpuProgramParameters params;
    params.AddVectorParam(0, 0, 4, "_Tint", -1, nullptr);
    params.Finalize();
    // Sized from the finished parameters, which is the same number that the device uses to decide
    // how many bytes to print.
    std::vector<uint8_t> shaderValues((size_t)params.GetValuesSize());
    for (size_t i = 0; i < shaderValues.size(); ++i)
        shaderValues[i] = uint8_t(0x40 + i);
    // Different fill values for the two asynchronous rows, so the bytes of one cannot pass for
    // those of the other.
    FillJob jobs[2] = {{nullptr, 7}, {nullptr, 9}};
    // Lives on the stack with a count of 1. The rows add a reference before they hand it over, so
    // the release on the worker brings the count from 2 back to 1 and does not give up the last
    // one.
    ThreadSharedObject shared;
    uint8_t readback[4] = {};
    ImageView image;
    // Filled by the call itself, because the property block is local to that lambda and gone when
    // the expected text is built.
    std::string propertyEntries;
    GfxVertexLight light = {};
    light.position = Vector4f(1, 2, 3, 0);
    light.color = Vector4f(0.5f, 0.5f, 1, 1);
    light.range = 9;
    light.type = kLightDirectional;
    VertexChannelLayout layout = {};
    layout.channels[0].dimension = 3;
    layout.channels[1].offset = 12;
    layout.channels[1].dimension = 2;

    // Gives the real object behind a proxy as a void pointer for the log text. Call it after the
    // worker has run the creation: before that the proxy's real pointer is still null.
    auto R = [](auto* proxy) { return (const void*)RealOf(proxy); };
    auto none = [] { return std::string(); };

    // Creation comes before use and deletion at the end. When a row is added, the objects it
    // touches must have been made further up and not yet deleted. Adding or moving a row also
    // changes the golden file, which holds one line for each row in this order.
    const std::vector<RoundTripCase> cases = {
        // Buffers and declarations first: later rows draw and skin with them.
        {{kGfxCmdCreateVertexBuffer},
         [&] {
             // Two buffers, so that draws and skinning can show their sources in the right places.
             // One id covers both commands.
             vb = c.CreateVertexBuffer();
             vb2 = c.CreateVertexBuffer();
         },
         [&] { return std::string("CreateVertexBuffer(); CreateVertexBuffer()"); },
         [&] { EXPECT_TRUE(RealOf(vb) && RealOf(vb2)); }},
        {{kGfxCmdCreateIndexBuffer}, [&] { ib = c.CreateIndexBuffer(); }, [&] { return std::string("CreateIndexBuffer()"); },
         [&] { EXPECT_TRUE(RealOf(ib)); }},
        {{kGfxCmdUpdateVertexBuffer},
         [&] {
             c.UpdateVertexBuffer(vb, 1, 1, 64, pixels, 0);
             // Size without data: the device has to receive a null pointer and not an empty block,
             // which the log shows as "none".
             c.UpdateVertexBuffer(vb2, 1, 2, 32, nullptr, 0);
         },
         [&] {
             return Call("UpdateVertexBuffer", R(vb), 1, 1, 64, Digest(pixels, 64), 0) + "; " +
                    Call("UpdateVertexBuffer", R(vb2), 1, 2, 32, std::string("none"), 0);
         }},
        {{kGfxCmdUpdateIndexBuffer}, [&] { c.UpdateIndexBuffer(ib, 1, 0, 64, pixels, 0); },
         [&] { return Call("UpdateIndexBuffer", R(ib), 1, 0, 64, Digest(pixels, 64), 0); }},
        {{kGfxCmdEndWriteVertices},
         [&] {
             // The client returns memory of its own to write into, so Begin alone sends nothing.
             // The bytes go out with End, and the worker then makes the Begin and End calls on the
             // real buffer, which is why two calls are expected for a single id.
             memset(c.BeginWriteVertices(vb, 8, 16), 0x44, 16);
             c.EndWriteVertices(vb, 16);
         },
         [&] { return Call("BeginWriteVertices", R(vb), 8, 16) + "; " + Call("EndWriteVertices", R(vb), 16); },
         [&] {
             // Bytes 8 to 23 must hold the new value, and byte 24 must still be the one from the
             // earlier update (24 * 7 + 1 = 169). The second check shows that the write stopped at
             // its 16 bytes.
             const std::vector<uint8_t>& bytes = static_cast<RecordingVertexBuffer*>(RealOf(vb))->data.bytes;
             EXPECT_EQ(std::vector<uint8_t>(16, 0x44), std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 24));
             EXPECT_EQ(pixels[24], bytes[24]);
         }},
        {{kGfxCmdEndWriteIndices},
         [&] {
             memset(c.BeginWriteIndices(ib, 4, 8), 0x33, 8);
             c.EndWriteIndices(ib, 8);
         },
         [&] { return Call("BeginWriteIndices", R(ib), 4, 8) + "; " + Call("EndWriteIndices", R(ib), 8); },
         [&] {
             // The range starts at byte 4 and is 8 long, so bytes 4 to 11 are compared.
             const std::vector<uint8_t>& bytes = static_cast<RecordingIndexBuffer*>(RealOf(ib))->data.bytes;
             EXPECT_EQ(std::vector<uint8_t>(8, 0x33), std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 12));
         }},
        {{kGfxCmdGetVertexDeclaration}, [&] { decl = c.GetVertexDeclaration(layout); },
         [&] { return Call("GetVertexDeclaration", Hex(&layout, sizeof(layout))); },
         [&] { EXPECT_EQ(&d.declaration, RealOf(decl)); }},

        // States and transforms.
        {{kGfxCmdInvalidateState}, [&] { c.InvalidateState(); }, [&] { return std::string("InvalidateState()"); }},
        {{kGfxCmdSetIntegerOption}, [&] { c.SetIntegerOption(3); }, [&] { return Call("SetIntegerOption", 3); }},
        {{kGfxCmdClear}, [&] { c.Clear(kGfxClearAll, col, 0.75f, 5); },
         [&] { return Call("Clear", (int)kGfxClearAll, Floats(col, 4), 0.75f, 5); }},
        {{kGfxCmdSetUserBackfaceMode}, [&] { c.SetUserBackfaceMode(true); }, [&] { return Call("SetUserBackfaceMode", true); }},
        {{kGfxCmdSetForceCullMode}, [&] { c.SetForceCullMode(2); }, [&] { return Call("SetForceCullMode", 2); }},
        {{kGfxCmdSetInvertProjectionMatrix}, [&] { c.SetInvertProjectionMatrix(true); },
         [&] { return Call("SetInvertProjectionMatrix", true); }},
        {{kGfxCmdBlendBarrier}, [&] { c.BlendBarrier(); }, [&] { return std::string("BlendBarrier()"); }},
        {{kGfxCmdCreateBlendState},
         [&] {
             // Fields are set away from zero so that the bytes tell something. The expected text
             // reads the description back from the client's object, and the check looks at the
             // copy inside the real state, which covers both ends of the trip.
             BlendStateDesc desc;
             desc.srcBlend = 3;
             desc.alphaToMask = true;
             blend = c.CreateBlendState(desc);
         },
         [&] { return Call("CreateBlendState", Hex(&reinterpret_cast<ClientBlendState*>(blend)->sourceState, 12)); },
         [&] { EXPECT_EQ(3, reinterpret_cast<ClientBlendState*>(blend)->real->sourceState.srcBlend); }},
        {{kGfxCmdCreateDepthState},
         [&] {
             // This description is two bytes long, the size that the expected text spells out.
             DepthStateDesc desc;
             desc.depthWrite = false;
             desc.depthFunc = 3;
             depth = c.CreateDepthState(desc);
         },
         [&] { return Call("CreateDepthState", Hex(&reinterpret_cast<ClientDepthState*>(depth)->sourceState, 2)); },
         [&] { EXPECT_EQ(3, reinterpret_cast<ClientDepthState*>(depth)->real->sourceState.depthFunc); }},
        {{kGfxCmdCreateStencilState},
         [&] {
             StencilStateDesc desc;
             desc.enabled = true;
             desc.readMask = 0x0F;
             desc.front.pass = 2;
             stencil = c.CreateStencilState(desc);
         },
         [&] { return Call("CreateStencilState", Hex(&reinterpret_cast<ClientStencilState*>(stencil)->sourceState, 12)); },
         [&] { EXPECT_EQ(0x0F, reinterpret_cast<ClientStencilState*>(stencil)->real->sourceState.readMask); }},
        {{kGfxCmdCreateRasterState},
         [&] {
             RasterStateDesc desc;
             desc.cullMode = 1;
             desc.depthBias = 3;
             desc.slopeScaledDepthBias = 0.5f;
             raster = c.CreateRasterState(desc);
         },
         [&] { return Call("CreateRasterState", Hex(&reinterpret_cast<ClientRasterState*>(raster)->sourceState, 12)); },
         [&] { EXPECT_EQ(3, reinterpret_cast<ClientRasterState*>(raster)->real->sourceState.depthBias); }},
        {{kGfxCmdSetBlendState}, [&] { c.SetBlendState(blend, 0.5f); },
         [&] { return Call("SetBlendState", RealState<ClientBlendState>(blend), 0.5f); }},
        {{kGfxCmdSetDepthState}, [&] { c.SetDepthState(depth); },
         [&] { return Call("SetDepthState", RealState<ClientDepthState>(depth)); }},
        {{kGfxCmdSetStencilState}, [&] { c.SetStencilState(stencil, 2); },
         [&] { return Call("SetStencilState", RealState<ClientStencilState>(stencil), 2); }},
        {{kGfxCmdSetRasterState}, [&] { c.SetRasterState(raster); },
         [&] { return Call("SetRasterState", RealState<ClientRasterState>(raster)); }},
        {{kGfxCmdSetSRGBWrite}, [&] { c.SetSRGBWrite(true); }, [&] { return Call("SetSRGBWrite", true); }},
        {{kGfxCmdSetWireframe}, [&] { c.SetWireframe(true); }, [&] { return Call("SetWireframe", true); }},
        {{kGfxCmdSetWorldMatrix}, [&] { c.SetWorldMatrix(m.GetPtr()); },
         [&] { return Call("SetWorldMatrix", Floats(m.GetPtr(), 16)); }},
        {{kGfxCmdSetViewMatrix}, [&] { c.SetViewMatrix(m2.GetPtr()); },
         [&] { return Call("SetViewMatrix", Floats(m2.GetPtr(), 16)); }},
        {{kGfxCmdSetProjectionMatrix}, [&] { c.SetProjectionMatrix(m3); },
         [&] { return Call("SetProjectionMatrix", Floats(m3.GetPtr(), 16)); }},
        {{kGfxCmdSetLODFade}, [&] { c.SetLODFade(0.25f); }, [&] { return Call("SetLODFade", 0.25f); }},
        {{kGfxCmdSetScaleOffsetVector}, [&] { c.SetScaleOffsetVector(Vector4f(1, 2, 3, 4)); },
         [&] { return Call("SetScaleOffsetVector", std::string("1 2 3 4")); }},
        {{kGfxCmdSetOddNegativeScale}, [&] { c.SetOddNegativeScale(true); }, [&] { return Call("SetOddNegativeScale", true); }},
        {{kGfxCmdSetFFLighting}, [&] { c.SetFFLighting(true, false, 2); },
         [&] { return Call("SetFFLighting", true, false, 2); }},
        {{kGfxCmdSetMaterial}, [&] { c.SetMaterial(col, col2, col, col2, 3.0f); },
         [&] { return Call("SetMaterial", Floats(col, 4), Floats(col2, 4), Floats(col, 4), Floats(col2, 4), 3.0f); }},
        {{kGfxCmdSetColor}, [&] { c.SetColor(col2); }, [&] { return Call("SetColor", Floats(col2, 4)); }},
        {{kGfxCmdSetViewport}, [&] { c.SetViewport(Rect(1, 2, 30, 40)); }, [&] { return Call("SetViewport", 1, 2, 30, 40); }},
        {{kGfxCmdSetScissorRect}, [&] { c.SetScissorRect(Rect(3, 4, 5, 6)); },
         [&] { return Call("SetScissorRect", 3, 4, 5, 6); }},
        {{kGfxCmdDisableScissor}, [&] { c.DisableScissor(); }, [&] { return std::string("DisableScissor()"); }},
        {{kGfxCmdSetGlobalDepthBias}, [&] { c.SetGlobalDepthBias(1.5f, 2.5f); },
         [&] { return Call("SetGlobalDepthBias", 1.5f, 2.5f); }},

        // Combiners, textures, programs and lights.
        {{kGfxCmdCreateTextureCombiners},
         [&] {
             // Only the alpha word is set. The 0x01010000 expected for the color word is the
             // stage's default, so the row also shows that an untouched field crosses unchanged.
             Prismor::ParserTextureStage stages[1];
             stages[0].alphaCombiner = 0x01050005;
             combiners = c.CreateTextureCombiners(1, stages, nullptr, true, false);
         },
         [&] { return Call("CreateTextureCombiners", 1, 0x01010000, 0x01050005, (const void*)nullptr, true, false); }},
        {{kGfxCmdSetTextureCombiners},
         [&] {
             // The same combiners are set twice, with and without textures, since the command has
             // an optional part. The arrays are local to this lambda and may be gone when the
             // worker runs, so their contents have to travel in the stream.
             TextureCombinerTexture textures[1];
             textures[0].texture = 7;
             textures[0].dim = 3;
             textures[0].bias = 0.5f;
             textures[0].scaleOffset = Vector4f(1, 2, 3, 4);
             const Vector4f colors[1] = {Vector4f(5, 6, 7, 8)};
             c.SetTextureCombinersThreadable(combiners, textures, colors);
             c.SetTextureCombinersThreadable(combiners, nullptr, colors);
         },
         [&] {
             const void* real = reinterpret_cast<ClientTextureCombiners*>(combiners)->real;
             return Call("SetTextureCombinersThreadable", real, 7, 3, 0.5f, std::string("1 2 3 4"), std::string("5 6 7 8")) +
                    "; " + Call("SetTextureCombinersThreadable", real, "none", std::string("5 6 7 8"));
         }},
        {{kGfxCmdDeleteTextureCombiners},
         [&] {
             // Saved before the call, because the real pointer sits in the client's object and
             // that object is given up by the deletion.
             gone[0] = reinterpret_cast<ClientTextureCombiners*>(combiners)->real;
             c.DeleteTextureCombiners(combiners);
         },
         [&] { return Call("DeleteTextureCombiners", gone[0]); }},
        {{kGfxCmdSetTexture}, [&] { c.SetTexture(1, 2, 3, 5, 2, 0.5f); },
         [&] { return Call("SetTexture", 1, 2, 3, 5, 2, 0.5f); }},
        {{kGfxCmdSetTextureParams},
         [&] {
             GLTextureSettings settings;
             settings.filterMode = 2;
             settings.wrapMode = 1;
             settings.aniso = 4;
             c.SetTextureParams(5, 2, settings, 3);
         },
         [&] { return Call("SetTextureParams", 5, 2, 2, 1, 4, 3); }},
        {{kGfxCmdSetShaderProperties},
         [&] {
             // The block goes out of scope with this lambda, so the bytes of its entries are noted
             // here for the expectation.
             ShaderPropertyBlock block;
             block.AddFloat(FastPropertyName("_RoundTripA"), 2.0f);
             block.AddVector(FastPropertyName("_RoundTripB"), col);
             propertyEntries = Hex(block.GetEntries().data(), block.GetEntries().size() * sizeof(ShaderPropertyEntry));
             c.SetShaderProperties(block);
         },
         [&] { return Call("SetShaderProperties", propertyEntries, std::string("2 0.1 0.2 0.3 0.4")); }},
        {{kGfxCmdCreateGpuProgram},
         [&] { EXPECT_EQ(&d.program, c.CreateGpuProgram("program source", output)); },
         [&] { return Call("CreateGpuProgram", "program source", &output); }},
        {{kGfxCmdSetShadersMainThread},
         [&] {
             // Slots that are not listed are null by the rules of aggregate initialization. The
             // row thus covers a stage with a program next to a stage without one.
             GpuProgram* programs[kShaderStageCount] = {&passedProgram};
             const GpuProgramParameters* paramList[kShaderStageCount] = {&params};
             const uint8_t* values[kShaderStageCount] = {shaderValues.data()};
             c.SetShadersThreadable(programs, paramList, values);
         },
         [&] {
             return Call("SetShadersThreadable", &passedProgram, &params, Hex(shaderValues.data(), shaderValues.size()),
                         (const void*)nullptr, (const void*)nullptr, (const void*)nullptr);
         }},
        {{kGfxCmdDestroySubProgram}, [&] { c.DestroySubProgram(&passedProgram); }, [&] { return Call("DestroySubProgram", &passedProgram); }},
        {{kGfxCmdCreateConstantBuffer}, [&] { c.CreateConstantBuffer(4, 64); },
         [&] { return Call("CreateConstantBuffer", 4, 64); }},
        {{kGfxCmdDisableLights}, [&] { c.DisableLights(2); }, [&] { return Call("DisableLights", 2); }},
        {{kGfxCmdSetLight}, [&] { c.SetLight(1, light); }, [&] { return Call("SetLight", 1, Hex(&light, sizeof(light))); }},
        {{kGfxCmdSetAmbient}, [&] { c.SetAmbient(col); }, [&] { return Call("SetAmbient", Floats(col, 4)); }},
        {{kGfxCmdEnableFog},
         [&] {
             GfxFogParams fog = {};
             fog.fogMode = 1;
             fog.color = Vector4f(1, 2, 3, 4);
             fog.start = 5;
             fog.end = 6;
             fog.density = 0.5f;
             c.EnableFog(fog);
         },
         [&] { return Call("EnableFog", 1, std::string("1 2 3 4"), 5.0f, 6.0f, 0.5f); }},
        {{kGfxCmdDisableFog}, [&] { c.DisableFog(); }, [&] { return std::string("DisableFog()"); }},

        // Asynchronous vertex writes: a job fills the mapped range, the finish unmaps it.
        {{kGfxCmdScheduleAsyncVertexWrites},
         [&] {
             // The handle must come from the client's table, as the finish call looks the write up
             // by it. The request covers 16 bytes from offset 16. Only the mapping is expected in
             // this row; the unmapping belongs to the finish in the next one.
             AsyncVertexWriteRequest request = {(int32_t)c.GetAsyncVertexWriteHandles().Allocate(), &jobs[0], vb, 16, 16};
             // Keeps the handle for the next row inside a pointer. The step through uint32_t
             // avoids sign extension, so the cast back gives the same 32 bits.
             gone[1] = (const void*)(uintptr_t)(uint32_t)request.handle;
             c.ScheduleAsyncVertexWrites(&FillSixteen, &request, 1);
         },
         [&] { return Call("BeginWriteVertices", R(vb), 16, 16); }},
        {{kGfxCmdFinishAsyncVertexWrite}, [&] { c.FinishAsyncVertexWrite((uint32_t)(uintptr_t)gone[1]); },
         [&] { return Call("EndWriteVertices", R(vb), 16); },
         [&] {
             // Bytes 16 to 31 hold sevens, though bytes 16 to 23 were 0x44 after the earlier row.
             // This also shows that the finish waited for the job before the range was unmapped.
             const std::vector<uint8_t>& bytes = static_cast<RecordingVertexBuffer*>(RealOf(vb))->data.bytes;
             EXPECT_EQ(std::vector<uint8_t>(16, 7), std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 32));
         }},
        {{kGfxCmdFinishAllAsyncVertexWrites},
         [&] {
             // Another range, from byte 32, finished without naming a handle. The check reads byte
             // 47, the last one of the range, so a job that was cut short would be noticed.
             AsyncVertexWriteRequest request = {(int32_t)c.GetAsyncVertexWriteHandles().Allocate(), &jobs[1], vb, 32, 16};
             c.ScheduleAsyncVertexWrites(&FillSixteen, &request, 1);
             c.FinishAllAsyncVertexWrites();
         },
         [&] { return Call("BeginWriteVertices", R(vb), 32, 16) + "; " + Call("EndWriteVertices", R(vb), 16); },
         [&] { EXPECT_EQ(9, static_cast<RecordingVertexBuffer*>(RealOf(vb))->data.bytes[47]); }},

        // Batching and counters.
        {{kGfxCmdAddDynamicBatchStats}, [&] { c.AddDynamicBatchStats(1, 2, 3); },
         [&] { return Call("AddDynamicBatchStats", 1, 2, 3); }},
        {{kGfxCmdAddBatchStats}, [&] { c.AddBatchStats(4, 5, 6); }, [&] { return Call("AddBatchStats", 4, 5, 6); }},
        {{kGfxCmdIncrementSetPassCount}, [&] { c.IncrementSetPassCount(); },
         [&] { return std::string("IncrementSetPassCount()"); }},
        {{kGfxCmdBeginDynamicBatching}, [&] { c.BeginDynamicBatching(bindings, 0x9, 12, decl, 4, 6, kPrimitiveTriangles); },
         [&] { return Call("BeginDynamicBatching", Bindings(bindings), 9, 12, R(decl), 4, 6, (int)kPrimitiveTriangles); }},
        {{kGfxCmdDynamicBatchMesh},
         [&] {
             const BatchVertexData data = {pixels, 12, 0x9, -1, 8};
             c.DynamicBatchMesh(m, data, 1, 4, indices, 6, 7);
         },
         [&] {
             return Call("DynamicBatchMesh", Floats(m.GetPtr(), 16), (const void*)pixels, 12, 9, -1, 8, 1, 4,
                         (const void*)indices, 6, 7);
         }},
        {{kGfxCmdDynamicBatchBillboards},
         [&] {
             // Draws record 1 before record 0. The device is expected to get the records already
             // sorted and no order list, so the list is applied on the way and not passed on.
             const uint32_t order[2] = {1, 0};
             c.DynamicBatchBillboards(records, order, 2);
             c.DynamicBatchBillboards(records, nullptr, 1);
         },
         [&] {
             // The records are copied, but the vertex and index pointers inside them are still the
             // caller's, so the expected text can name those addresses.
             const std::string first = Call("", (const void*)pixels, 4, (const void*)indices, 6);
             const std::string second = Call("", (const void*)(pixels + 16), 3, (const void*)(indices + 3), 3);
             // The records arrive copied, in drawing order.
             return Call("DynamicBatchBillboards", second + first, std::string("none"), 2) + "; " +
                    Call("DynamicBatchBillboards", first, std::string("none"), 1);
         }},
        {{kGfxCmdDynamicBatchSprite},
         [&] {
             // Static, because the stream carries the vertices by address and the worker may read
             // that address after this lambda has returned. The address is then passed to the
             // expectation.
             static const SpriteBatchVertex sprite[4] = {};
             c.DynamicBatchSprite(&m2, sprite, 4, indices, 6, 0xFF00FF00u);
             c.DynamicBatchSprite(nullptr, sprite, 4, indices, 6, 0x12345678u);
             gone[0] = sprite;
         },
         [&] {
             return Call("DynamicBatchSprite", Floats(m2.GetPtr(), 16), gone[0], 4, (const void*)indices, 6, 0xFF00FF00u) +
                    "; " + Call("DynamicBatchSprite", std::string("none"), gone[0], 4, (const void*)indices, 6, 0x12345678u);
         }},
        {{kGfxCmdEndDynamicBatching}, [&] { c.EndDynamicBatching(1); }, [&] { return Call("EndDynamicBatching", 1); }},
        {{kGfxCmdReleaseSharedMeshData},
         [&] {
             // One reference for the worker to release; without it the release would take the
             // test's own.
             shared.AddRef();
             c.ReleaseSharedMeshData(&shared);
         },
         none, [&] { EXPECT_EQ(1, shared.GetRefCount()); }},
        {{kGfxCmdReleaseSharedTextureData},
         [&] {
             shared.AddRef();
             c.ReleaseSharedTextureData(&shared);
         },
         none, [&] { EXPECT_EQ(1, shared.GetRefCount()); }},

        // Skinning.
        {{kGfxCmdCreateGPUSkinPoseBuffer}, [&] { pose = c.CreateGPUSkinPoseBuffer(); },
         [&] { return std::string("CreateGPUSkinPoseBuffer()"); }, [&] { EXPECT_EQ(&d.pose, RealOf(pose)); }},
        {{kGfxCmdUpdateSkinPoseBuffer}, [&] { c.UpdateSkinPoseBuffer(pose, bones, 2); },
         [&] { return Call("UpdateSkinPoseBuffer", R(pose), 2, Digest(bones, 128)); }},
        {{kGfxCmdSkinOnGPU}, [&] { c.SkinOnGPU(VertexStreamSource{vb, 12}, vb2, pose, vb, 5, 2, 0x83, true); },
         [&] {
             // The source stream holds a proxy on the client's side and the real buffer on the
             // device's, with the stride unchanged.
             const VertexStreamSource source = {RealOf(vb), 12};
             return Call("SkinOnGPU", Streams(&source, 1), R(vb2), R(pose), R(vb), 5, 2, 0x83, true);
         }},
        {{kGfxCmdDeleteGPUSkinPoseBuffer},
         [&] {
             gone[0] = RealOf(pose);
             c.DeleteGPUSkinPoseBuffer(pose);
         },
         [&] { return Call("DeleteGPUSkinPoseBuffer", gone[0]); }},

        // Render surfaces.
        {{kGfxCmdCreateRenderColorSurface}, [&] { colorSurface = c.CreateRenderColorSurface(3, 8, 8, 2, 1, 2, 4, 5); },
         [&] { return Call("CreateRenderColorSurface", 3, 8, 8, 2, 1, 2, 4, 5); }},
        {{kGfxCmdCreateRenderDepthSurface}, [&] { depthSurface = c.CreateRenderDepthSurface(4, 8, 8, 2, 2, 1, 6); },
         [&] { return Call("CreateRenderDepthSurface", 4, 8, 8, 2, 2, 1, 6); }},
        {{kGfxCmdSetRenderTargets},
         [&] {
             // Load and store actions have different values, so an exchange of the two would show.
             // The second color slot is left at its default and expected to be null.
             RenderTargetDesc desc;
             desc.color[0] = colorSurface;
             desc.depth = depthSurface;
             desc.colorCount = 1;
             desc.mipLevel = 1;
             desc.cubemapFace = 2;
             desc.colorLoadAction[0] = 1;
             desc.colorStoreAction[0] = 2;
             desc.depthLoadAction = 1;
             desc.depthStoreAction = 2;
             desc.flags = 3;
             c.SetRenderTargets(desc);
         },
         [&] {
             return Call("SetRenderTargets", 1, R(colorSurface), (const void*)nullptr, R(depthSurface), 1, 2, 1, 2, 1, 2, 3);
         }},
        {{kGfxCmdGrabIntoRenderTexture}, [&] { c.GrabIntoRenderTexture(colorSurface, depthSurface, 1, 2, 3, 4); },
         [&] { return Call("GrabIntoRenderTexture", R(colorSurface), R(depthSurface), 1, 2, 3, 4); }},
        {{kGfxCmdResolveColorSurface}, [&] { c.ResolveColorSurface(colorSurface, depthSurface); },
         [&] { return Call("ResolveColorSurface", R(colorSurface), R(depthSurface)); }},
        {{kGfxCmdResolveDepthIntoTexture}, [&] { c.ResolveDepthIntoTexture(colorSurface, depthSurface); },
         [&] { return Call("ResolveDepthIntoTexture", R(colorSurface), R(depthSurface)); }},
        {{kGfxCmdSetRenderSurfaceOption}, [&] { c.SetRenderSurfaceOption(colorSurface, 1, 2); },
         [&] { return Call("SetRenderSurfaceOption", R(colorSurface), 1, 2); }},
        {{kGfxCmdDiscardContents}, [&] { c.DiscardContents(colorSurface); },
         [&] { return Call("DiscardContents", R(colorSurface)); }},
        {{kGfxCmdSetRenderSurfaceName}, [&] { c.SetRenderSurfaceName(colorSurface, "target"); },
         [&] { return Call("SetRenderSurfaceName", R(colorSurface), "target"); }},

        // Textures and raw uploads: inline, by pointer and streamed blocks.
        {{kGfxCmdRegisterNativeTexture}, [&] { c.RegisterNativeTexture(9, 77); },
         [&] { return Call("RegisterNativeTexture", 9, 77); }},
        {{kGfxCmdUnregisterNativeTexture}, [&] { c.UnregisterNativeTexture(9); },
         [&] { return Call("UnregisterNativeTexture", 9); }},
        {{kGfxCmdUploadTexture2D},
         [&] {
             // A block of 63 bytes ends one byte short of a 4-byte boundary, so the padding after
             // it has to be skipped in the same way by writer and reader. A difference would leave
             // the reader off the writer's position at the end of the row.
             c.UploadTexture2D(5, 2, pixels, 63, 4, 4, 4, 1, 0, 6, 7);
             c.UploadTexture2D(5, 2, pixels, 64, 4, 4, 4, 1, 1, 6, 7);
             c.UploadTexture2D(8, 2, big.data(), (int)big.size(), 1024, 1024, 4, 1, 0, 0, 1);
         },
         [&] {
             return Call("UploadTexture2D", 5, 2, Digest(pixels, 63), 63, 4, 4, 4, 1, 0, 6, 7) + "; " +
                    Call("UploadTexture2D", 5, 2, Digest(pixels, 64), 64, 4, 4, 4, 1, 1, 6, 7) + "; " +
                    Call("UploadTexture2D", 8, 2, Digest(big.data(), big.size()), (int)big.size(), 1024, 1024, 4, 1, 0, 0, 1);
         }},
        {{kGfxCmdUploadTextureSubData2D}, [&] { c.UploadTextureSubData2D(5, pixels, 17, 1, 2, 3, 4, 5, 6, 7); },
         [&] { return Call("UploadTextureSubData2D", 5, Digest(pixels, 17), 17, 1, 2, 3, 4, 5, 6, 7); }},
        {{kGfxCmdUploadTextureCube}, [&] { c.UploadTextureCube(6, pixels, 0, 8, 2, 4, 1, 0, 3); },
         [&] { return Call("UploadTextureCube", 6, Digest(pixels, 48), 0, 8, 2, 4, 1, 0, 3); }},
        {{kGfxCmdUploadTexture3D}, [&] { c.UploadTexture3D(7, pixels, 8, 1, 2, 4, 5, 1, 0); },
         [&] { return Call("UploadTexture3D", 7, Digest(pixels, 8), 8, 1, 2, 4, 5, 1, 0); }},
        {{kGfxCmdDeleteTexture}, [&] { c.DeleteTexture(7); }, [&] { return Call("DeleteTexture", 7); }},
        {{kGfxCmdSetTextureName},
         [&] {
             // With their terminators these names take 3, 4 and 5 bytes, which is just below, at
             // and just above a 4-byte word. An error in the rounding of string lengths would
             // upset the command that follows.
             c.SetTextureName(5, "ab");
             c.SetTextureName(5, "abc");
             c.SetTextureName(5, "abcd");
         },
         [&] {
             return Call("SetTextureName", 5, "ab") + "; " + Call("SetTextureName", 5, "abc") + "; " +
                    Call("SetTextureName", 5, "abcd");
         }},
        {{kGfxCmdRunSyncQuery}, [&] { EXPECT_EQ(42, c.RunSyncQuery(11, 1, 2, 3, 4, 5)); },
         [&] { return Call("RunSyncQuery", 11, 1, 2, 3, 4, 5); }},
        {{kGfxCmdUploadRawData},
         [&] {
             c.UploadRawData(12, 1, 2, 3, pixels, 10, 1);
             // Null with a size of zero must arrive as null, not as a pointer to an empty place in
             // the stream.
             c.UploadRawData(12, 1, 2, 3, nullptr, 0, 0);
         },
         [&] {
             return Call("UploadRawData", 12, 1, 2, 3, Digest(pixels, 10), 10, 1) + "; " +
                    Call("UploadRawData", 12, 1, 2, 3, std::string("none"), 0, 0);
         }},

        // Frames, fences, the context and read-backs.
        {{kGfxCmdBeginFrame}, [&] { c.BeginFrame(); }, [&] { return std::string("BeginFrame()"); }},
        {{kGfxCmdEndFrame}, [&] { c.EndFrame(); }, [&] { return std::string("EndFrame()"); }},
        {{kGfxCmdPresentFrame},
         [&] {
             uint8_t record[kGfxPresentRecordSize];
             // Counting up from 1 gives neighboring bytes different values. The expectation
             // rebuilds the same record, since this one is local.
             for (int i = 0; i < kGfxPresentRecordSize; ++i)
                 record[i] = uint8_t(i + 1);
             c.PresentFrame(record);
             c.PresentFrame(nullptr);
         },
         [&] {
             uint8_t record[kGfxPresentRecordSize];
             for (int i = 0; i < kGfxPresentRecordSize; ++i)
                 record[i] = uint8_t(i + 1);
             return Call("PresentFrame", Hex(record, sizeof(record))) + "; PresentFrameImpl()";
         }},
        {{kGfxCmdFinishRendering}, [&] { c.FinishRendering(); }, [&] { return std::string("FinishRendering()"); }},
        {{kGfxCmdInsertCPUFence},
         [&] {
             // The count of fences completed so far, stored as a pointer-sized number. One
             // insertion must raise it by exactly one, and the wait may return only after the
             // worker has reached the fence.
             gone[0] = (const void*)(intptr_t)c.GetWorker()->GetCompletedFences();
             c.WaitOnCPUFence(c.InsertCPUFence());
         },
         none, [&] { EXPECT_EQ((intptr_t)gone[0] + 1, c.GetWorker()->GetCompletedFences()); }},
        {{kGfxCmdReleaseThreadOwnership, kGfxCmdAcquireThreadOwnership},
         [&] {
             // The commands are named from the worker's side. When the client acquires, the worker
             // is told to release first; when the client releases, the worker acquires again. The
             // expected text therefore has the two threads taking turns.
             c.AcquireThreadOwnership();
             c.ReleaseThreadOwnership();
         },
         [&] {
             // Thread names are cut to 15 characters.
             const std::string worker = std::string("VeltoGfxDeviceWorker").substr(0, 15);
             // Cut to 15 characters, the worker's name is VeltoGfxDeviceW. The order of the four
             // calls is the point: an acquire on one thread has to come after the release on the
             // other.
             return Call("ReleaseThreadOwnership", worker) + "; " + Call("AcquireThreadOwnership", mainThread) + "; " +
                    Call("ReleaseThreadOwnership", mainThread) + "; " + Call("AcquireThreadOwnership", worker);
         }},
        {{kGfxCmdImmediateBegin},
         [&] {
             c.ImmediateBegin(kPrimitiveTriangles, &bindings);
             c.ImmediateBegin(kPrimitiveLines, nullptr);
         },
         [&] {
             return Call("ImmediateBegin", (int)kPrimitiveTriangles, Bindings(bindings)) + "; " +
                    Call("ImmediateBegin", (int)kPrimitiveLines, std::string("none"));
         }},
        {{kGfxCmdImmediateVertex}, [&] { c.ImmediateVertex(1, 2, 3); }, [&] { return Call("ImmediateVertex", 1.f, 2.f, 3.f); }},
        {{kGfxCmdImmediateNormal}, [&] { c.ImmediateNormal(4, 5, 6); }, [&] { return Call("ImmediateNormal", 4.f, 5.f, 6.f); }},
        {{kGfxCmdImmediateColor}, [&] { c.ImmediateColor(0.1f, 0.2f, 0.3f, 0.4f); },
         [&] { return Call("ImmediateColor", 0.1f, 0.2f, 0.3f, 0.4f); }},
        {{kGfxCmdImmediateTexCoordAll}, [&] { c.ImmediateTexCoordAll(7, 8, 9); },
         [&] { return Call("ImmediateTexCoordAll", 7.f, 8.f, 9.f); }},
        {{kGfxCmdImmediateTexCoord}, [&] { c.ImmediateTexCoord(1, 10, 11, 12); },
         [&] { return Call("ImmediateTexCoord", 1, 10.f, 11.f, 12.f); }},
        {{kGfxCmdImmediateEnd}, [&] { c.ImmediateEnd(); }, [&] { return std::string("ImmediateEnd()"); }},
        {{kGfxCmdCaptureScreenshot}, [&] { EXPECT_TRUE(c.CaptureScreenshot(1, 2, 3, 4, readback)); },
         [&] { return Call("CaptureScreenshot", 1, 2, 3, 4, (void*)readback); }, [&] { EXPECT_EQ(0xAB, readback[0]); }},
        {{kGfxCmdReadbackImage}, [&] { EXPECT_TRUE(c.ReadbackImage(image, 1, 2, 3, 4, 5, 6)); },
         [&] { return Call("ReadbackImage", &image, 1, 2, 3, 4, 5, 6); }},
        {{kGfxCmdRestoreStateAfterExternalRendering}, [&] { c.RestoreStateAfterExternalRendering(0x123456789ull); },
         [&] { return Call("RestoreStateAfterExternalRendering", 0x123456789ull); }},

        // Statistics: the begin and end run the base device's own bookkeeping.
        {{kGfxCmdResetFrameStats}, [&] { c.ResetFrameStats(); }, [&] { return std::string("ResetFrameStats()"); }},
        {{kGfxCmdBeginFrameStats}, [&] { c.BeginFrameStats(); }, none, [&] { EXPECT_TRUE(d.GetFrameStats().running); }},
        {{kGfxCmdEndFrameStats}, [&] { c.EndFrameStats(); }, none, [&] { EXPECT_FALSE(d.GetFrameStats().running); }},
        {{kGfxCmdSaveStats}, [&] { c.SaveStats(); }, [&] { return std::string("SaveStats()"); }},
        {{kGfxCmdRestoreStats}, [&] { c.RestoreStats(); }, [&] { return std::string("RestoreStats()"); }},
        {{kGfxCmdSynchronizeStats},
         [&] {
             // Raises the counter after the earlier rows have reset and restored the statistics,
             // so there is something other than zero to publish.
             c.IncrementSetPassCount();
             c.SynchronizeStats();
         },
         [&] { return std::string("IncrementSetPassCount()"); },
         [&] {
             GfxDeviceStats published;
             c.GetWorker()->GetPublishedStats(published);
             // Without this check two counters that are both zero would pass as a successful copy.
             EXPECT_GT(d.GetFrameStats().setPassCalls, 0);
             EXPECT_EQ(d.GetFrameStats().setPassCalls, published.setPassCalls);
         }},

        // Draws through buffers, the dynamic vertex buffer and display lists.
        {{kGfxCmdDrawBuffers},
         [&] {
             const VertexStreamSource streams[2] = {{vb, 12}, {vb2, 16}};
             // The two ranges differ in topology, start and count. The expectation repeats the
             // same initializers and compares bytes, so a change to DrawBuffersRange has to be
             // made in both places.
             const DrawBuffersRange ranges[2] = {{kPrimitiveTriangles, 0, 6, 0, 0, 4, 0}, {kPrimitiveLines, 4, 2, 1, 2, 3, 0}};
             c.DrawBuffers(ib, streams, 2, ranges, 2, decl, bindings);
         },
         [&] {
             const VertexStreamSource streams[2] = {{RealOf(vb), 12}, {RealOf(vb2), 16}};
             const DrawBuffersRange ranges[2] = {{kPrimitiveTriangles, 0, 6, 0, 0, 4, 0}, {kPrimitiveLines, 4, 2, 1, 2, 3, 0}};
             return Call("DrawBuffers", R(ib), Streams(streams, 2), Hex(ranges, sizeof(ranges)), R(decl), Bindings(bindings));
         }},
        {{kGfxCmdDynamicVBOReleaseChunk},
         [&] {
             DynamicVBO& vbo = *GetDynamicVBO(c);
             void* vertices = nullptr;
             uint16_t* chunkIndices = nullptr;
             // The assertion leaves this lambda and not the test; the loop goes on and the row
             // then fails on its missing calls. The sizes to copy follow from the request: 4
             // vertices of 12 bytes are 48, and 6 indices of 2 bytes are 12.
             ASSERT_TRUE(vbo.GetChunk(12, 4, 6, kPrimitiveTriangles, &vertices, &chunkIndices));
             memcpy(vertices, pixels, 48);
             memcpy(chunkIndices, indices, 12);
             vbo.ReleaseChunk(4, 6);
             // A second chunk without indices, for which the index pointer may be null. Being
             // smaller than the first, it also shows that nothing of the earlier chunk is sent
             // along. The draw in the next row comes after this release.
             ASSERT_TRUE(vbo.GetChunk(16, 2, 0, kPrimitiveLines, &vertices, nullptr));
             memcpy(vertices, pixels + 32, 32);
             vbo.ReleaseChunk(2, 0);
         },
         [&] {
             return Call("GetChunk", 12, 4, 6, (int)kPrimitiveTriangles, true) + "; " +
                    Call("ReleaseChunk", 4, 6, Digest(pixels, 48), Digest(indices, 12)) + "; " +
                    Call("GetChunk", 16, 2, 0, (int)kPrimitiveLines, false) + "; " +
                    Call("ReleaseChunk", 2, 0, Digest(pixels + 32, 32), std::string("none"));
         }},
        {{kGfxCmdDynamicVBODrawChunk}, [&] { GetDynamicVBO(c)->DrawChunk(bindings, decl); },
         [&] { return Call("DrawChunk", Bindings(bindings), R(decl)); }},
        {{kGfxCmdCallDisplayList, kGfxCmdEndDisplayList},
         [&] {
             // The color is set once while recording and once more by Play, so the device sees it
             // twice. The ids name the commands around the recorded block, and the SetColor inside
             // it has a row of its own.
             ASSERT_TRUE(c.BeginRecording());
             c.SetColor(col);
             ASSERT_TRUE(c.EndRecording(&list, nullptr));
             list->Play(nullptr);
             list->Release(MemoryLabel::NewDelete);
         },
         [&] { return Call("SetColor", Floats(col, 4)) + "; " + Call("SetColor", Floats(col, 4)); }},
        {{kGfxCmdIssuePluginEvent}, [&] { c.IssuePluginEvent(4); }, [&] { return Call("IssuePluginEvent", 4); }},

        // Compute.
        {{kGfxCmdSetComputeBufferData}, [&] { c.SetComputeBufferData(3, pixels, 40); },
         [&] { return Call("SetComputeBufferData", 3, Digest(pixels, 40), 40); }},
        {{kGfxCmdGetComputeBufferData}, [&] { c.GetComputeBufferData(3, readback, 4); },
         [&] { return Call("GetComputeBufferData", 3, (void*)readback, 4); },
         [&] { EXPECT_EQ(std::vector<uint8_t>(4, 0x5C), std::vector<uint8_t>(readback, readback + 4)); }},
        {{kGfxCmdCopyComputeBufferCount}, [&] { c.CopyComputeBufferCount(1, 2, 3); },
         [&] { return Call("CopyComputeBufferCount", 1, 2, 3); }},
        {{kGfxCmdSetRandomWriteTargetTexture}, [&] { c.SetRandomWriteTargetTexture(1, 5); },
         [&] { return Call("SetRandomWriteTargetTexture", 1, 5); }},
        {{kGfxCmdSetRandomWriteTargetBuffer}, [&] { c.SetRandomWriteTargetBuffer(1, 2); },
         [&] { return Call("SetRandomWriteTargetBuffer", 1, 2); }},
        {{kGfxCmdClearRandomWriteTargets}, [&] { c.ClearRandomWriteTargets(); },
         [&] { return std::string("ClearRandomWriteTargets()"); }},
        {{kGfxCmdCreateComputeProgram}, [&] { program = c.CreateComputeProgram(pixels, 33); },
         [&] { return Call("CreateComputeProgram", Digest(pixels, 33), 33); },
         [&] { EXPECT_EQ(d.ComputeProgram(), reinterpret_cast<ClientComputeProgram*>(program)->real); }},
        {{kGfxCmdUpdateComputeState}, [&] { c.UpdateComputeState(program); },
         [&] { return Call("UpdateComputeState", d.ComputeProgram()); }},
        {{kGfxCmdDispatchComputeProgram}, [&] { c.DispatchComputeProgram(program, 1, 2, 3); },
         [&] { return Call("DispatchComputeProgram", d.ComputeProgram(), 1, 2, 3); }},
        {{kGfxCmdSetComputeProgramUniform}, [&] { c.SetComputeProgramUniform(program, ComputeUniformDesc{1, 0, 2, 1, 4, 1}, 16, col); },
         [&] {
             // A copy of the description used in the call, compared as bytes. The 16 bytes of data
             // are the four floats of col.
             const ComputeUniformDesc u = {1, 0, 2, 1, 4, 1};
             return Call("SetComputeProgramUniform", d.ComputeProgram(), Hex(&u, sizeof(u)), 16, Hex(col, 16));
         }},
        {{kGfxCmdDestroyComputeProgram}, [&] { c.DestroyComputeProgram(program); },
         [&] { return Call("DestroyComputeProgram", d.ComputeProgram()); }},
        {{kGfxCmdCreateComputeConstantBuffers},
         [&] {
             // The ids written to constants belong to the client. The device answers with 100 and
             // 101, which are the numbers the rows below expect.
             const uint32_t sizes[2] = {16, 32};
             c.CreateComputeConstantBuffers(2, sizes, constants);
         },
         [&] { return Call("CreateComputeConstantBuffers", 2, std::string("16 32")); }},
        {{kGfxCmdUpdateComputeConstantBuffers},
         [&] {
             // The buffers lie back to back: 16 bytes at offset 0 and 32 at offset 16, which
             // together make the data size of 48. The mask of 3 has a bit set for each of the two.
             const uint32_t sizes[2] = {16, 32}, offsets[2] = {0, 16};
             const int32_t binds[2] = {0, -1};
             c.UpdateComputeConstantBuffers(2, constants, 3, 48, pixels, sizes, offsets, binds);
         },
         [&] {
             return Call("UpdateComputeConstantBuffers", 2, std::string("100 101"), 3, 48, Digest(pixels, 48),
                         std::string("16 32"), std::string("0 16"), std::string("0 -1"));
         }},
        {{kGfxCmdUpdateComputeResources},
         [&] {
             const ComputeTextureResource textures[1] = {{5, 1, 2}};
             const int32_t samplers[2] = {1, 2};
             const ComputeBufferResource buffers[1] = {{3, 1, -1}};
             // The first target is a texture and the second a buffer. The value with just the top
             // bit set checks that a binding crosses as a full signed 32-bit number.
             const ComputeWriteResource writes[2] = {{5, 0, int32_t(0x80000000u), -1, 0}, {0, 3, 2, 0, 1}};
             c.UpdateComputeResources(1, textures, 2, samplers, 1, buffers, 2, writes);
         },
         [&] {
             return Call("UpdateComputeResources", Call("", 5, 1, 2), std::string("1 2"), Call("", 3, 1, -1),
                         Call("", 5, 0, int32_t(0x80000000u), -1, 0) + Call("", 0, 3, 2, 0, 1));
         }},
        {{kGfxCmdDestroyComputeConstantBuffers}, [&] { c.DestroyComputeConstantBuffers(2, constants); },
         [&] { return Call("DestroyComputeConstantBuffers", 2, std::string("100 101")); }},
        {{kGfxCmdCreateComputeBuffer}, [&] { c.CreateComputeBuffer(4, 16, 4, 1); },
         [&] { return Call("CreateComputeBuffer", 4, 16, 4, 1); }},
        {{kGfxCmdDestroyComputeBuffer}, [&] { c.DestroyComputeBuffer(4); }, [&] { return Call("DestroyComputeBuffer", 4); }},
        {{kGfxCmdDrawNullGeometry}, [&] { c.DrawNullGeometry(kPrimitiveTriangles, 3, 2); },
         [&] { return Call("DrawNullGeometry", (int)kPrimitiveTriangles, 3, 2); }},
        {{kGfxCmdDrawNullGeometryIndirect}, [&] { c.DrawNullGeometryIndirect(kPrimitiveTriangles, 4, 8); },
         [&] { return Call("DrawNullGeometryIndirect", (int)kPrimitiveTriangles, 4, 8); }},

        // Hooks, names and the display.
        {{kGfxCmdSetStereoEye}, [&] { c.SetStereoEye(1); }, [&] { return Call("SetStereoEye", 1); }},
        {{kGfxCmdModuleHookA}, [&] { c.ModuleHookA(1); }, [&] { return Call("ModuleHookA", 1); }},
        {{kGfxCmdModuleHookB}, [&] { c.ModuleHookB(2); }, [&] { return Call("ModuleHookB", 2); }},
        {{kGfxCmdModuleHookC}, [&] { c.ModuleHookC(3); }, [&] { return Call("ModuleHookC", 3); }},
        {{kGfxCmdSetVertexBufferName}, [&] { c.SetVertexBufferName(vb, "vertices"); },
         [&] { return Call("SetVertexBufferName", R(vb), "vertices"); }},
        {{kGfxCmdSetIndexBufferName}, [&] { c.SetIndexBufferName(ib, ""); }, [&] { return Call("SetIndexBufferName", R(ib), ""); }},
        {{kGfxCmdSetGpuProgramName}, [&] { c.SetGpuProgramName(&passedProgram, "program"); },
         [&] { return Call("SetGpuProgramName", &passedProgram, "program"); }},
        {{kGfxCmdSetTargetDisplay}, [&] { EXPECT_TRUE(c.SetTargetDisplay(1)); }, [&] { return Call("SetTargetDisplay", 1); }},

        // Deletions last.
        {{kGfxCmdDestroyRenderSurface},
         [&] {
             // Both real surfaces are noted before either is destroyed, since the proxies take the
             // pointers with them. The same pattern serves the buffer deletions below.
             gone[0] = RealOf(colorSurface);
             gone[1] = RealOf(depthSurface);
             c.DestroyRenderSurface(colorSurface);
             c.DestroyRenderSurface(depthSurface);
         },
         [&] { return Call("DestroyRenderSurface", gone[0]) + "; " + Call("DestroyRenderSurface", gone[1]); }},
        {{kGfxCmdDeleteVertexBuffer},
         [&] {
             gone[0] = RealOf(vb);
             gone[1] = RealOf(vb2);
             c.DeleteVertexBuffer(vb);
             c.DeleteVertexBuffer(vb2);
         },
         [&] { return Call("DeleteVertexBuffer", gone[0]) + "; " + Call("DeleteVertexBuffer", gone[1]); }},
        {{kGfxCmdDeleteIndexBuffer},
         [&] {
             gone[0] = RealOf(ib);
             c.DeleteIndexBuffer(ib);
         },
         [&] { return Call("DeleteIndexBuffer", gone[0]); }},
    };

    // The ring past the writer is cleared, so bytes an alignment skips read the same in every run.
    memset((uint8_t*)const_cast<void*>(q.GetBuffer()) + q.GetWriterPosition(), 0, q.GetSize() - (uint32_t)q.GetWriterPosition());
    // One line for each row, its name and then the bytes it wrote, in the order of the table. This
    // is the text that is compared with the golden file.
    std::string stream;
    // Collects the ids that the rows claim, for the final check against the command table.
    std::set<uint32_t> driven;
    for (const RoundTripCase& row : cases)
    {
        const char* name = GetGfxCommandName(row.ids[0]);
        std::vector<int> runsBefore;
        // The run counters belong to the process and not to this client, so only the increase
        // during the row means anything.
        for (uint32_t id : row.ids)
            runsBefore.push_back(GetGfxCommandRunCount(id));
        // The log is not cleared between rows; the row's share is what comes after this index. It
        // can be read here because the previous row ended with Sync.
        const size_t logBefore = d.log.size();
        // Made anew for each row and before the call, so a message from either thread is charged
        // to the row that caused it.
        TestConsoleCapture console;
        const int32_t base = q.GetWriterBase(), from = q.GetWriterPosition();
        row.call();
        // After a wrap the writer starts again at the front of the ring, and the range between the
        // two positions is no longer what the row wrote. A larger table or larger uploads may need
        // a larger ring.
        EXPECT_EQ(base, q.GetWriterBase()) << name << " wrapped the ring: its bytes cannot be compared";
        // The bytes are read before Sync, which writes commands of its own behind them. They are
        // still in the ring at this point, whether or not the worker has consumed them.
        stream += std::string(name) + ":" + StreamText(q, from, q.GetWriterPosition()) + "\n";
        // From here until the next row's call the worker has nothing to run, so the device's log,
        // its buffers and the proxies' real pointers can be read on this thread.
        t.Sync();
        EXPECT_TRUE(ReaderCaughtUp(q)) << name;
        EXPECT_STREQ("", console.Text()) << name;
        // The device's calls since the row began, without the closing wait's FinishRendering.
        std::vector<std::string> calls(d.log.begin() + (long)logBefore, d.log.end());
        // One line is removed at most. In the row that calls FinishRendering itself the log ends
        // with two of them, and the one that remains is what the row expects.
        if (!calls.empty() && calls.back() == "FinishRendering()")
            calls.pop_back();
        std::string got;
        for (const std::string& call : calls)
            got += (got.empty() ? "" : "; ") + call;
        // Built only now, because many expectations ask proxies for real pointers that the worker
        // has just stored.
        EXPECT_EQ(row.expected(), got) << name;
        if (row.check)
            row.check();
        for (size_t i = 0; i < row.ids.size(); ++i)
        {
            driven.insert(row.ids[i]);
            // Shows that the row really sent the commands it lists. A call that the client
            // dropped, or answered without the stream, would otherwise count as covered.
            EXPECT_LT(runsBefore[i], GetGfxCommandRunCount(row.ids[i]))
                << name << " did not write " << GetGfxCommandName(row.ids[i]);
        }
    }

    // The bytes every row wrote are what the golden file holds: a change of the stream's layout is
    // reviewed there. Guard words (debug builds) are not in it; VELTO_UPDATE_GOLDEN=1 rewrites it.
    if (kGfxCommandGuardSize == 0)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is opened again below. An update run therefore goes on to compare the new file
        // with the text it was made from.
        if (getenv("VELTO_UPDATE_GOLDEN"))
            std::ofstream(kStreamGoldenPath) << stream;
        // A file that cannot be opened reads as an empty string, so the comparison fails instead
        // of being skipped.
        std::ifstream in(kStreamGoldenPath);
        // The extra brackets around the first iterator keep this from being parsed as a function
        // declaration. The iterators read raw characters, so spaces and line ends are compared as
        // well.
        const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(golden, stream) << "the recorded stream differs from " << kStreamGoldenPath;
    }

    // Quit is written by the client's destruction alone.
    const int quitsBefore = GetGfxCommandRunCount(kGfxCmdQuit);
    // The client is deleted by hand so that the counter can be read afterwards. The references c
    // and q are invalid from here on.
    delete t.client;
    // Keeps the support object from deleting the same client a second time; deleting null has no
    // effect.
    t.client = nullptr;
    // Read directly after the deletion, so the client's destructor must have waited until the
    // worker ran the command.
    EXPECT_EQ(quitsBefore + 1, GetGfxCommandRunCount(kGfxCmdQuit));
    driven.insert(kGfxCmdQuit);

    // Every id of the table has a row. HandleInvalidState is never written: the client takes the
    // context from the render thread and calls the real device itself.
#define VELTO_ROUND_TRIP_ID(name, id, flags, client, record)    \
    if (id != kGfxCmdHandleInvalidState)                        \
    {                                                           \
        EXPECT_EQ(1u, driven.count(id)) << #name " has no row"; \
    }
    // Adding a command to the table makes this fail until a row lists its id, which keeps the test
    // complete as the table grows. The message names the command through the macro's text.
    VELTO_GFX_COMMANDS(VELTO_ROUND_TRIP_ID)
#undef VELTO_ROUND_TRIP_ID
}
