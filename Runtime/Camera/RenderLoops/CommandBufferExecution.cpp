/*
 * Replays a recorded command stream on the current device. ExecuteCommandBuffer saves matrices and
 * render targets, then a runner walks the bytes: it reads a command id, checks that the payload
 * lies inside the stream, copies an optional property block and calls the command's handler. A
 * damaged stream ends the run with an error, while a command that cannot resolve what it names is
 * skipped and the run goes on. Global values written to the property sheet stay after the run, as
 * do temporaries the stream has not released; changed render targets are put back.
 */
#include "Runtime/Camera/RenderLoops/CommandBufferExecution.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Cameras/DeviceMatrices.h"
#include "Runtime/Camera/RenderLoops/DrawHelpers.h"
#include "Runtime/Camera/RenderLoops/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/MeshDrawing.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffers/CommandBufferEventTable.h"
#include "Runtime/Graphics/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// Saved and restored around each run instead of being set to false at the end, so a nested run
// leaves it true for the outer one.
bool g_ExecutingCommandBuffer = false;

// Largest temporary side a stream may ask for, and the deepest division of the camera's size.
const int kMaxTemporarySize = 16384;
const int kMaxTemporaryDivisor = 64;

// The alignment must be a power of two for the mask to work. Position 6 with alignment 4 gives (6
// + 3) & ~3 = 8, and a position already aligned stays.
size_t AlignUp(size_t position, size_t alignment) { return (position + alignment - 1) & ~(alignment - 1); }

void LogErrorOnce(const std::string& text) { LogMessageOnce(text.c_str(), kLogModeError, 0); }
void LogWarningOnce(const std::string& text) { LogMessageOnce(text.c_str(), kLogModeWarning, 0); }

// Reads a payload whose size the caller has already checked.
class PayloadReader
{
public:
    // Keeps no end pointer, so reading more than the command's fixed size would run into the next
    // command. Handlers take the reader by value; what they read or leave unread does not move the
    // position Run keeps.
    explicit PayloadReader(const uint8_t* at) : m_At(at) {}
    template<class T>
    T Read()
    {
        T value;
        // memcpy rather than a cast, since the bytes come from a uint8_t array and need not be
        // aligned for T.
        std::memcpy(&value, m_At, sizeof(T));
        m_At += sizeof(T);
        return value;
    }
    void Skip(size_t bytes) { m_At += bytes; }
    Matrix4x4f ReadMatrix()
    {
        Matrix4x4f m;
        std::memcpy(m.GetPtr(), m_At, 64);
        m_At += 64;
        return m;
    }

private:
    const uint8_t* m_At;
};

// Three ways to name a texture, in rising priority: an object id, a temporary's name (-1 for none)
// and a built-in type (1 to 14). ResolveCommandBufferTarget applies that order.
struct TargetRef
{
    int32_t textureID, builtinType, nameID;
};

TargetRef ReadTarget(PayloadReader& r)
{
    TargetRef t;
    t.textureID = r.Read<int32_t>();
    t.builtinType = r.Read<int32_t>();
    t.nameID = r.Read<int32_t>();
    return t;
}

// Wraps an index as it stands in the stream, without a registry lookup. Whether the index is known
// is a separate question for IsKnownPropertyName.
FastPropertyName NameFromIndex(int32_t index)
{
    FastPropertyName n;
    n.index = index;
    return n;
}

// A name a stream may set: a registered name or a built-in value within its table.
bool IsKnownPropertyName(int32_t index)
{
    const FastPropertyName name = NameFromIndex(index);
    if (name.IsBuiltin())
        return std::strcmp(name.GetName(), "<noninit>") != 0;
    // With 10 registered names, 0 to 9 pass and 10 fails.
    return index >= 0 && index < PropertyNameRegistry::GetRegisteredCount();
}

// The property block after a draw command: entries then their floats, each entry inside them.
struct StreamBlock
{
    std::vector<ShaderPropertyEntry> entries;
    std::vector<float> values;
    // Reset before each command. The vectors keep an earlier command's data, so they mean nothing
    // while this is false.
    bool present = false;
};

// Guards the offsets that the device will later follow into the values. A 4 x 4 entry with count 2
// at offset 8 needs 32 slots and ends at 40, so 40 values are enough and 39 are not.
bool EntriesFitValues(const std::vector<ShaderPropertyEntry>& entries, size_t valueCount)
{
    for (const ShaderPropertyEntry& e : entries)
    {
        if (e.rows < 1 || e.rows > 4 || e.columns < 1 || e.columns > 4 || e.count < 0 || e.offset < 0)
            return false;
        // Widened to 64 bits before multiplying, so a huge count cannot wrap round to a small slot
        // number and pass the test.
        const uint64_t slots = uint64_t(e.rows) * e.columns * uint64_t(e.count);
        if (uint64_t(e.offset) + slots > valueCount)
            return false;
    }
    return true;
}

// A material as the draws use it: its active sub-shader and that sub-shader's pass count.
struct ResolvedMaterial
{
    // Null when the object, its shader or its sub-shaders are missing. The draw handlers test this
    // one field before they use the rest.
    Velto::Material* material = nullptr;
    int passCount = 0;
    int subShader = 0;
};

ResolvedMaterial ResolveMaterial(int32_t instanceID)
{
    ResolvedMaterial r;
    Velto::Material* material = PPtr<Velto::Material>(instanceID);
    Shader* shader = material ? material->GetShader() : nullptr;
    const Prismor::ShaderData* data = shader ? shader->GetShaderData() : nullptr;
    if (data == nullptr || data->subShaders.empty())
        return r;
    r.material = material;
    r.subShader = data->activeSubShaderIndex;
    r.passCount = int(data->subShaders[size_t(r.subShader)]->passCount);
    return r;
}

// A plain function, because RecentlyResolved takes its resolver as a template argument.
Mesh* ResolveMesh(int32_t instanceID) { return PPtr<Mesh>(instanceID); }

// The last few objects commands named: draws in a row mostly name a handful of meshes and
// materials, and nothing a command does destroys an object or changes a material's shader while
// the buffer runs.
template<class Value, Value (*Resolve)(int32_t)>
class RecentlyResolved
{
public:
    // Misses fill the four slots in turn and hits do not renew a slot: after ids 1, 2, 3, 4 and 1
    // again, id 5 still replaces id 1. Null results are remembered as well. The returned reference
    // points into a slot, so it holds good until later misses come round to that slot.
    const Value& Get(int32_t instanceID)
    {
        for (const Entry& e : m_Entries)
            if (e.id == instanceID && e.id != 0)
                return e.value;
        Entry& slot = m_Entries[m_Next];
        m_Next = (m_Next + 1) % kSlots;
        slot.id = instanceID;
        slot.value = Resolve(instanceID);
        return slot.value;
    }

private:
    enum { kSlots = 4 };
    struct Entry
    {
        int32_t id = 0;
        Value value{};
    };
    Entry m_Entries[kSlots];
    int m_Next = 0;
};

// Made for one run over one buffer. The resolved-object caches rely on that short life, since they
// would not notice an object destroyed between runs. The sheet may be null, and then the global
// setters change nothing.
class CommandRunner
{
public:
    CommandRunner(RenderingCommandBuffer& buffer, Prismor::PropertySheet* sheet, GfxDevice& device)
        : m_Buffer(buffer), m_Sheet(sheet), m_Device(device)
    {
    }

    void Run();
    bool ChangedTargets() const { return m_ChangedTargets; }

private:
    bool ReadBlock(const uint8_t* payload, uint32_t command, int32_t entryCount, int32_t floatCount);
    void StopTruncated(uint32_t command);
    template<class Draw>
    void ForEachPass(const ResolvedMaterial& material, int pass, const char* commandName, Draw draw);
    void ApplyBlock();

    void DrawRenderer(PayloadReader r);
    void DrawMesh(PayloadReader r);
    void DrawProcedural(PayloadReader r);
    void DrawProceduralIndirect(PayloadReader r);
    void SetRenderTarget(PayloadReader r);
    void SetRenderTargetMulti(PayloadReader r);
    void Blit(PayloadReader r);
    void ClearRenderTarget(PayloadReader r);
    void GetTemporaryRT(PayloadReader r);
    void ReleaseTemporaryRT(PayloadReader r);
    void SetGlobalFloat(PayloadReader r);
    void SetGlobalVector(PayloadReader r);
    void SetGlobalMatrix(PayloadReader r);
    void SetGlobalTexture(PayloadReader r);

    bool CheckName(int32_t nameID, const char* commandName);
    bool ResolveRenderTexture(const TargetRef& target, const char* commandName, RenderTexture*& out);

    RenderingCommandBuffer& m_Buffer;
    Prismor::PropertySheet* m_Sheet;
    GfxDevice& m_Device;
    StreamBlock m_Block;
    RecentlyResolved<ResolvedMaterial, &ResolveMaterial> m_Materials;
    RecentlyResolved<Mesh*, &ResolveMesh> m_Meshes;
    bool m_ChangedTargets = false;
};

// Just reports; it is the return in Run that stops the walk. kCommandCount is passed when too few
// bytes are left to hold even an id.
void CommandRunner::StopTruncated(uint32_t command)
{
    LogErrorOnce(FormatString("RenderingCommandBuffer: command %d runs past the end of the buffer in %s", int(command),
                              m_Buffer.GetName().c_str()));
}

// Only a stream's own bytes are read: every id and payload is checked against the used size
// first, as a stream may come from stored data.
void CommandRunner::Run()
{
    const std::vector<uint8_t>& stream = m_Buffer.GetStream();
    const size_t size = stream.size();
    size_t position = 0;
    // An id no command has, standing for "no command before this one" in the error text.
    uint32_t previous = kCommandCount;
    for (;;)
    {
        // Ids start on multiples of 4. If the last payload ends at 10 in a 10-byte stream, the
        // next id would be at 12, which counts as a normal end and not as a truncated command.
        const size_t idAt = AlignUp(position, 4);
        if (idAt >= size)
            return;
        if (size - idAt < 4)
            return StopTruncated(kCommandCount);
        uint32_t command;
        std::memcpy(&command, stream.data() + idAt, 4);
        if (command >= kCommandCount)
        {
            LogErrorOnce(FormatString("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s",
                                      int(command), int(previous), m_Buffer.GetName().c_str()));
            return;
        }
        // The payload has its own alignment, which can leave a gap after the id: with alignment 8,
        // an id at 8 ends at 12 and its payload starts at 16.
        const size_t payloadAt = AlignUp(idAt + 4, RenderingCommandPayloadAlignment(command));
        const uint32_t fixedBytes = kRenderingCommandPayloadBytes[command];
        // The first test must come first. The sizes are unsigned, so size - payloadAt would wrap
        // to a huge number if the padding had already passed the end.
        if (payloadAt > size || size - payloadAt < fixedBytes)
            return StopTruncated(command);
        const uint8_t* payload = stream.data() + payloadAt;
        // Advances by the size in the table and not by what the handler reads, so the two must
        // agree for the fields to be read correctly.
        position = payloadAt + fixedBytes;

        m_Block.present = false;
        if (command == kCommandDrawMesh || command == kCommandDrawProcedural || command == kCommandDrawProceduralIndirect)
        {
            // The two counts sit just before the end of the fixed part (the indirect draw pads 4 after).
            const size_t countsAt = fixedBytes - (command == kCommandDrawProceduralIndirect ? 12 : 8);
            int32_t counts[2];
            std::memcpy(counts, payload + countsAt, 8);
            // If either count is zero the stream holds no block bytes at all, and the next command
            // follows the fixed part directly.
            if (counts[0] != 0 && counts[1] != 0)
            {
                // Negative counts have to go before the casts below, which would turn them into
                // enormous unsigned sizes.
                if (counts[0] < 0 || counts[1] < 0)
                {
                    LogErrorOnce(FormatString("RenderingCommandBuffer: invalid property block in command %d in %s",
                                              int(command), m_Buffer.GetName().c_str()));
                    return;
                }
                // Computed in 64 bits, so that large counts cannot wrap and slip under the bytes
                // that remain. Two entries and 8 floats take 2 * kPropertyEntryBytes + 32 bytes.
                const uint64_t blockBytes = uint64_t(counts[0]) * kPropertyEntryBytes + uint64_t(counts[1]) * 4;
                if (blockBytes > size - position)
                    return StopTruncated(command);
                if (!ReadBlock(stream.data() + position, command, counts[0], counts[1]))
                    return;
                position += size_t(blockBytes);
            }
        }

        PayloadReader reader(payload);
        switch (command)
        {
        case kCommandDrawRenderer: DrawRenderer(reader); break;
        case kCommandDrawMesh: DrawMesh(reader); break;
        case kCommandDrawProcedural: DrawProcedural(reader); break;
        case kCommandDrawProceduralIndirect: DrawProceduralIndirect(reader); break;
        case kCommandSetRenderTarget: SetRenderTarget(reader); break;
        case kCommandSetRenderTargetMulti: SetRenderTargetMulti(reader); break;
        case kCommandBlit: Blit(reader); break;
        case kCommandClearRenderTarget: ClearRenderTarget(reader); break;
        case kCommandGetTemporaryRT: GetTemporaryRT(reader); break;
        case kCommandReleaseTemporaryRT: ReleaseTemporaryRT(reader); break;
        case kCommandSetGlobalFloat: SetGlobalFloat(reader); break;
        case kCommandSetGlobalVector: SetGlobalVector(reader); break;
        case kCommandSetGlobalMatrix: SetGlobalMatrix(reader); break;
        case kCommandSetGlobalTexture: SetGlobalTexture(reader); break;
        default: break;
        }
        // Decided by the command and not by its success, so a skipped target change also leads to
        // a restore at the end.
        if (command == kCommandSetRenderTarget || command == kCommandSetRenderTargetMulti || command == kCommandBlit)
            m_ChangedTargets = true;
        previous = command;
    }
}

// Copies the block out of the stream into properly typed storage. Run has already checked that the
// counts are positive and the bytes exist. The entries are copied as raw memory, so
// kPropertyEntryBytes has to equal sizeof(ShaderPropertyEntry). A false result has been logged and
// ends the run.
bool CommandRunner::ReadBlock(const uint8_t* at, uint32_t command, int32_t entryCount, int32_t floatCount)
{
    m_Block.entries.resize(size_t(entryCount));
    m_Block.values.resize(size_t(floatCount));
    std::memcpy(m_Block.entries.data(), at, size_t(entryCount) * kPropertyEntryBytes);
    std::memcpy(m_Block.values.data(), at + size_t(entryCount) * kPropertyEntryBytes, size_t(floatCount) * 4);
    if (!EntriesFitValues(m_Block.entries, m_Block.values.size()))
    {
        LogErrorOnce(FormatString("RenderingCommandBuffer: invalid property block in command %d in %s", int(command),
                                  m_Buffer.GetName().c_str()));
        return false;
    }
    m_Block.present = true;
    return true;
}

void CommandRunner::ApplyBlock()
{
    if (!m_Block.present)
        return;
    // The view is built over m_Block's own vectors, which therefore must not change until the
    // device call returns.
    const ShaderPropertyBlock view = ShaderPropertyBlock::CreateView(
        m_Block.entries.data(), m_Block.entries.size(), m_Block.values.data(), m_Block.values.size());
    m_Device.SetShaderProperties(view);
}

template<class Draw>
void CommandRunner::ForEachPass(const ResolvedMaterial& material, int pass, const char* commandName, Draw draw)
{
    if (pass != -1 && (pass < 0 || pass >= material.passCount))
    {
        LogErrorOnce(FormatString("RenderingCommandBuffer: invalid pass index %i in %s", pass, commandName));
        return;
    }
    const int first = pass == -1 ? 0 : pass, last = pass == -1 ? material.passCount - 1 : pass;
    const GlobalShaderState& global = GetGlobalShaderState();
    for (int p = first; p <= last; ++p)
        if (const ShaderChannelBindings* channels = material.material->SetPass(p, global, material.subShader))
            draw(*channels);
}

void CommandRunner::DrawRenderer(PayloadReader r)
{
    Renderer* renderer = PPtr<Renderer>(r.Read<int32_t>());
    const ResolvedMaterial& material = m_Materials.Get(r.Read<int32_t>());
    const int subMesh = r.Read<int16_t>();
    const int pass = r.Read<int16_t>();
    if (renderer == nullptr || material.material == nullptr)
        return;
    // The renderer's own subset table is indexed by it.
    if (subMesh < 0 || subMesh >= renderer->GetMaterialCount())
        return;
    const TransformInfo& info = renderer->GetTransformInfo();
    // Set once, ahead of the passes, as the placement is the same for all of them.
    SetDeviceWorldMatrixAndType(m_Device, info.worldMatrix, info.transformType);
    // Render expects the renderer's subset index, which need not equal the material slot the
    // stream gives.
    const int subset = renderer->GetSubsetIndex(subMesh);
    ForEachPass(material, pass, "DrawRenderer",
                [&](const ShaderChannelBindings& channels) { renderer->Render(subset, channels); });
}

void CommandRunner::DrawMesh(PayloadReader r)
{
    const Matrix4x4f matrix = r.ReadMatrix();
    Mesh* mesh = m_Meshes.Get(r.Read<int32_t>());
    const ResolvedMaterial& material = m_Materials.Get(r.Read<int32_t>());
    const int subMesh = r.Read<int16_t>();
    const int pass = r.Read<int16_t>();
    if (mesh == nullptr || material.material == nullptr)
        return;
    SetDeviceWorldMatrixAndType(m_Device, matrix, 1);
    ForEachPass(material, pass, "DrawMesh", [&](const ShaderChannelBindings& channels) {
        // Inside the callback, so the block is sent again for each pass and after SetPass, which
        // makes its values the later ones.
        ApplyBlock();
        DrawMeshRaw(channels, *mesh, subMesh);
    });
}

// Limits vertices times instances to what an int can hold, multiplying in 64 bits: 65536 vertices
// with 32767 instances pass, while 32768 instances make 2147483648 and fail by one. The topology
// test needs triangles to be the lowest primitive value and points the highest.
bool ProceduralCountsValid(int topology, int32_t vertexCount, int32_t instanceCount)
{
    return topology >= kPrimitiveTriangles && topology <= kPrimitivePoints && vertexCount >= 0 && instanceCount >= 0 &&
           int64_t(vertexCount) * instanceCount <= INT32_MAX;
}

void CommandRunner::DrawProcedural(PayloadReader r)
{
    const Matrix4x4f matrix = r.ReadMatrix();
    const ResolvedMaterial& material = m_Materials.Get(r.Read<int32_t>());
    const int pass = r.Read<int32_t>();
    const int topology = r.Read<int32_t>();
    const int32_t vertexCount = r.Read<int32_t>();
    const int32_t instanceCount = r.Read<int32_t>();
    if (material.material == nullptr)
        return;
    if (!ProceduralCountsValid(topology, vertexCount, instanceCount))
    {
        LogErrorOnce(FormatString("RenderingCommandBuffer: invalid topology or counts in DrawProcedural in %s",
                                  m_Buffer.GetName().c_str()));
        return;
    }
    SetDeviceWorldMatrixAndType(m_Device, matrix, 1);
    ForEachPass(material, pass, "DrawProcedural", [&](const ShaderChannelBindings&) {
        ApplyBlock();
        DrawProceduralChecked(topology, vertexCount, instanceCount);
    });
}

void CommandRunner::DrawProceduralIndirect(PayloadReader r)
{
    const Matrix4x4f matrix = r.ReadMatrix();
    const ResolvedMaterial& material = m_Materials.Get(r.Read<int32_t>());
    const int pass = r.Read<int32_t>();
    const int topology = r.Read<int32_t>();
    // Padding: the matrix and three ints end at byte 76, and the 8-byte handle that follows sits
    // at 80.
    r.Skip(4);
    const uint64_t argumentBuffer = r.Read<uint64_t>();
    const uint32_t argumentOffset = r.Read<uint32_t>();
    if (material.material == nullptr)
        return;
    // Device buffer handles are 32-bit here.
    if (!ProceduralCountsValid(topology, 0, 0) || argumentBuffer > UINT32_MAX)
    {
        LogErrorOnce(FormatString("RenderingCommandBuffer: invalid topology or buffer in DrawProceduralIndirect in %s",
                                  m_Buffer.GetName().c_str()));
        return;
    }
    SetDeviceWorldMatrixAndType(m_Device, matrix, 1);
    // The counts lie in the argument buffer and are unknown here, which is why the check above
    // passed zeros and tested the topology alone.
    ForEachPass(material, pass, "DrawProceduralIndirect", [&](const ShaderChannelBindings&) {
        ApplyBlock();
        DrawProceduralIndirectChecked(topology, ComputeBufferID(uint32_t(argumentBuffer)), argumentOffset);
    });
}

// Null with success is the back buffer; a reference to something that is no render texture
// skips the command as a missing object does.
bool CommandRunner::ResolveRenderTexture(const TargetRef& target, const char* commandName, RenderTexture*& out)
{
    Texture* texture = PPtr<Texture>(target.textureID);
    // The object id is looked up first and may then be replaced by a built-in or temporary
    // texture. On failure out is not touched, so callers set it to null beforehand.
    if (!ResolveCommandBufferTarget(m_Buffer, target.builtinType, target.nameID, commandName, texture))
        return false;
    out = nullptr;
    if (texture == nullptr)
        return true;
    // The cast below is unchecked, so a texture of another class must be turned away here.
    if (!texture->IsDerivedFrom<RenderTexture>() && texture->GetClassID() != RenderTexture::GetClassIDStatic())
        return false;
    out = static_cast<RenderTexture*>(texture);
    return true;
}

void CommandRunner::SetRenderTarget(PayloadReader r)
{
    const TargetRef target = ReadTarget(r);
    RenderTexture* texture = nullptr;
    if (ResolveRenderTexture(target, "SetRenderTarget", texture))
        RenderTexture::SetActive(texture, 0, -1, 0);
}

// The stream stores the colour targets field by field: all object ids, then all built-in types,
// then all names, with the depth target as a plain triple behind them. Every slot is present
// whatever count says, so all are read and only the first count are used.
void CommandRunner::SetRenderTargetMulti(PayloadReader r)
{
    const int32_t count = r.Read<int32_t>();
    TargetRef colors[kCommandBufferMaxColorTargets];
    for (TargetRef& t : colors)
        t.textureID = r.Read<int32_t>();
    for (TargetRef& t : colors)
        t.builtinType = r.Read<int32_t>();
    for (TargetRef& t : colors)
        t.nameID = r.Read<int32_t>();
    const TargetRef depth = ReadTarget(r);
    // count bounds the loop over the fixed-size arrays, so it is checked before they are indexed
    // with it.
    if (count < 1 || count > kCommandBufferMaxColorTargets)
    {
        LogErrorOnce(FormatString("RenderingCommandBuffer: invalid color target count %d in SetRenderTarget in %s",
                                  int(count), m_Buffer.GetName().c_str()));
        return;
    }
    // Made ready for drawing: created when needed, none when there is nothing to draw into.
    auto ready = [](RenderTexture* texture) -> RenderTexture* {
        if (texture == nullptr || !RenderTexture::IsEnabled())
            return nullptr;
        texture = RenderTexture::EnsureCreated(texture);
        return texture && texture->IsCreated() ? texture : nullptr;
    };
    RenderSurfaceBase* colorSurfaces[kCommandBufferMaxColorTargets] = {};
    RenderTexture* first = nullptr;
    bool resolved = true;
    for (int i = 0; i < count; ++i)
    {
        RenderTexture* texture = nullptr;
        // Combined with &= so that the loop goes on after a failure and the other bad targets are
        // reported too.
        resolved &= ResolveRenderTexture(colors[i], "SetRenderTarget color buffer", texture);
        texture = ready(texture);
        // A null texture, or one that could not be created, falls back to the back buffer's
        // surface, so no slot below count is left empty.
        colorSurfaces[i] = texture && texture->GetColorSurface() ? texture->GetColorSurface()
                                                                 : m_Device.GetBackBufferColorSurface();
        if (i == 0)
            first = texture;
    }
    RenderTexture* depthTexture = nullptr;
    resolved &= ResolveRenderTexture(depth, "SetRenderTarget depth buffer", depthTexture);
    depthTexture = ready(depthTexture);
    RenderSurfaceBase* depthSurface = depthTexture && depthTexture->GetDepthSurface() ? depthTexture->GetDepthSurface()
                                                                                       : m_Device.GetBackBufferDepthSurface();
    // Nothing is bound until every target has resolved; one failure leaves the previous set of
    // targets in place.
    if (resolved)
        RenderTexture::SetActiveSurfaces(count, colorSurfaces, depthSurface, first, 0, -1, 0);
}

void CommandRunner::Blit(PayloadReader r)
{
    const TargetRef source = ReadTarget(r);
    const TargetRef destination = ReadTarget(r);
    const int32_t materialID = r.Read<int32_t>();
    const int pass = r.Read<int16_t>();
    Texture* sourceTexture = PPtr<Texture>(source.textureID);
    // With neither a built-in type nor a name, the object id alone is the source. Unlike the
    // destination, it may be any kind of texture.
    if (source.builtinType != 0 || source.nameID != -1)
    {
        if (!ResolveCommandBufferTarget(m_Buffer, source.builtinType, source.nameID, "Blit source", sourceTexture))
            return;
    }
    RenderTexture* destinationTexture = nullptr;
    if (!ResolveRenderTexture(destination, "Blit destination", destinationTexture))
        return;
    // Id 0 asks for a plain copy. An id that is set but finds no material draws nothing and does
    // not fall back to the copy.
    if (materialID == 0)
    {
        CopyToTarget(sourceTexture, destinationTexture);
        return;
    }
    if (Velto::Material* material = PPtr<Velto::Material>(materialID))
        GraphicsBlit(sourceTexture, destinationTexture, *material, pass, true, -1);
}

void CommandRunner::ClearRenderTarget(PayloadReader r)
{
    float color[4];
    for (float& c : color)
        c = r.Read<float>();
    const uint32_t flags = r.Read<uint32_t>();
    const float depth = r.Read<float>();
    const uint32_t stencil = r.Read<uint32_t>();
    // Stray flag bits are masked off, and the stencil value is cut to 8 bits, so 0x1FF clears to
    // 0xFF.
    m_Device.Clear(int(flags & kGfxClearAll), color, depth, int(stencil & 0xFF));
}

// The setters test for a sheet before calling this, so an unknown name goes unreported when there
// is no sheet to write to.
bool CommandRunner::CheckName(int32_t nameID, const char* commandName)
{
    if (IsKnownPropertyName(nameID))
        return true;
    LogErrorOnce(FormatString("RenderingCommandBuffer: unknown property name id %d in %s in %s", int(nameID), commandName,
                              m_Buffer.GetName().c_str()));
    return false;
}

void CommandRunner::GetTemporaryRT(PayloadReader r)
{
    // The eight ints are read in the order the names below list them.
    int32_t v[8];
    for (int32_t& value : v)
        value = r.Read<int32_t>();
    const int32_t nameID = v[0], width = v[1], height = v[2], colorFormat = v[3], depthBits = v[4], filterMode = v[5],
                  readWrite = v[6], antiAliasing = v[7];
    if (!CheckName(nameID, "GetTemporaryRT"))
        return;
    // A negative size stands for a division of the camera's size, so the lower bound is the
    // largest divisor: -64 passes and -65 is refused, as is 16385.
    auto sizeValid = [](int32_t s) { return s >= -kMaxTemporaryDivisor && s <= kMaxTemporarySize; };
    if (!sizeValid(width) || !sizeValid(height) || colorFormat < 0 || colorFormat >= kRTFormatCount || depthBits < 0 ||
        depthBits > 32 || filterMode < 0 || filterMode > 2 || readWrite < 0 || readWrite > 2)
    {
        LogErrorOnce(FormatString("RenderingCommandBuffer: invalid GetTemporaryRT description in %s",
                                  m_Buffer.GetName().c_str()));
        return;
    }
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, DepthBitsToFormat(depthBits),
                                                                    colorFormat, 0, readWrite, antiAliasing);
    if (texture == nullptr)
        return;
    texture->SetFilterMode(filterMode);
    // Publishes the texture under its name, so that shaders can sample it without a separate
    // SetGlobalTexture command.
    texture->SetGlobalProperty(NameFromIndex(nameID));
    // This entry is what lets later commands find the texture by name, and what ReleaseTemporaryRT
    // gives back.
    m_Buffer.GetTemporaries().push_back({nameID, texture});
}

void CommandRunner::ReleaseTemporaryRT(PayloadReader r)
{
    m_Buffer.ReleaseTemporary(r.Read<int32_t>());
}

// Writes straight into the sheet, and nothing restores the old value afterwards: later commands,
// later buffers and draws that use the same sheet see it.
void CommandRunner::SetGlobalFloat(PayloadReader r)
{
    const int32_t nameID = r.Read<int32_t>();
    const float value = r.Read<float>();
    if (m_Sheet && CheckName(nameID, "SetGlobalFloat"))
        m_Sheet->SetFloat(NameFromIndex(nameID), value);
}

void CommandRunner::SetGlobalVector(PayloadReader r)
{
    const int32_t nameID = r.Read<int32_t>();
    float value[4];
    for (float& v : value)
        v = r.Read<float>();
    if (m_Sheet && CheckName(nameID, "SetGlobalVector"))
        m_Sheet->SetVector(NameFromIndex(nameID), value);
}

void CommandRunner::SetGlobalMatrix(PayloadReader r)
{
    const int32_t nameID = r.Read<int32_t>();
    const Matrix4x4f value = r.ReadMatrix();
    if (m_Sheet && CheckName(nameID, "SetGlobalMatrix"))
        m_Sheet->SetMatrix(NameFromIndex(nameID), value.GetPtr());
}

// Two names are in play: nameID is the property being set, while target.nameID can name the
// temporary to read from. A null texture that resolved successfully is passed on to the sheet.
void CommandRunner::SetGlobalTexture(PayloadReader r)
{
    const int32_t nameID = r.Read<int32_t>();
    const TargetRef target = ReadTarget(r);
    Texture* texture = PPtr<Texture>(target.textureID);
    if (!ResolveCommandBufferTarget(m_Buffer, target.builtinType, target.nameID, "SetGlobalTexture", texture))
        return;
    if (m_Sheet && CheckName(nameID, "SetGlobalTexture"))
        m_Sheet->SetTexture(NameFromIndex(nameID), texture);
}
} // namespace

bool IsExecutingCommandBuffer()
{
    return g_ExecutingCommandBuffer;
}

// Replaces texture when a built-in type or a temporary's name is given and otherwise leaves the
// caller's value alone. Returning true with a null texture is a valid answer; false means that a
// warning was logged and the command should be skipped.
bool ResolveCommandBufferTarget(RenderingCommandBuffer& buffer, int builtinType, int nameID, const char* commandName,
                                Texture*& texture)
{
    if (builtinType >= 1 && builtinType <= 14)
    {
        Camera* camera = GetCameraRegistry().GetCurrentCamera();
        // Without a current camera, the active target is the one built-in type that can still be
        // resolved.
        texture = camera ? camera->GetRenderTargetById(builtinType)
                         : builtinType == Camera::kRenderTargetCurrentActive ? RenderTexture::GetActive() : nullptr;
        // Types up to kRenderTargetCameraTarget may rightly be null, which stands for the back
        // buffer. For the higher types null means that the camera has no such texture.
        if (texture != nullptr || builtinType <= Camera::kRenderTargetCameraTarget)
            return true;
        LogWarningOnce(FormatString("CommandBuffer: built-in render texture type %i not found while executing %s (%s)",
                                    builtinType, buffer.GetName().c_str(), commandName));
        return false;
    }
    if (nameID == -1)
        return true;
    texture = buffer.FindTemporary(nameID);
    if (texture != nullptr)
        return true;
    LogWarningOnce(FormatString("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                                NameFromIndex(nameID).GetName(), buffer.GetName().c_str(), commandName));
    return false;
}

// Saves first, runs, then restores, so the caller can go on drawing to the same targets. An empty
// stream returns before any of that work, and a null sheet is replaced by the global one.
void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, Prismor::PropertySheet* globalProperties)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (buffer.GetStream().empty() || device == nullptr)
        return;
    if (globalProperties == nullptr)
        globalProperties = GetGlobalShaderState().globalProperties;
    // Taken before the run, since the draw commands overwrite the world matrix; it lives until the
    // function returns.
    SavedDeviceMatrices savedMatrices(*device);
    // The device reports no cube face of its current target: the targets come back without one.
    RenderTexture* activeTexture = RenderTexture::GetActive();
    // Clamped at both ends: a device that reports no targets still gets slot 0 saved, and a large
    // count cannot overrun the array.
    const int colorCount = std::min(std::max(device->GetActiveRenderTargetCount(), 1), int(kCommandBufferMaxColorTargets));
    RenderSurfaceBase* colors[kCommandBufferMaxColorTargets] = {};
    for (int i = 0; i < colorCount; ++i)
        colors[i] = device->GetActiveRenderColorSurface(i);
    RenderSurfaceBase* depth = device->GetActiveRenderDepthSurface();
    const bool wasExecuting = g_ExecutingCommandBuffer;
    g_ExecutingCommandBuffer = true;

    CommandRunner runner(buffer, globalProperties, *device);
    runner.Run();
    // Binding targets again is skipped when no command could have changed them.
    if (runner.ChangedTargets())
        RenderTexture::SetActiveSurfaces(colorCount, colors, depth, activeTexture, 0, -1, 0);

    g_ExecutingCommandBuffer = wasExecuting;
}

// Runs the buffers in the table's order. Each starts with the targets the caller had, but sees the
// global values that earlier buffers set.
void ExecuteCommandBuffers(const CommandBufferEventTable& table, int event, Prismor::PropertySheet* globalProperties)
{
    for (RenderingCommandBuffer* buffer : table.GetCommandBuffers(event))
        ExecuteCommandBuffer(*buffer, globalProperties);
}
