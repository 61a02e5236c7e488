/*
 * Keeps a copy of the recorded commands with their patch points and refreshes the values there at
 * every play. When the client is serializing, Play writes the call and then the values as floats,
 * vectors, matrices, textures and buffers; ApplyPatchesFromStream reads them in that same order,
 * so the two must change together. Otherwise PatchInPlace updates the copy and the worker plays it
 * at once. A recorded fog setting is also kept as a second block, which is patched on the calling
 * side in both modes before the client updates its mirror.
 */
#include "Runtime/GfxDeviceThreaded/ThreadedDisplayList.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceWorker.h"

using namespace GfxStream;

namespace
{
// A patch's value now: from its source, else from the global sheet, else the kind's default.
float FloatValue(const GfxValuePatch& p, const ShaderValueSheet* global)
{
    // The source is read anew at each play, so what it points to must outlive the list's last
    // play. A source wins even if the global sheet holds the same name.
    if (p.source)
        return *(const float*)p.source;
    const float* found = global ? global->FindFloat(p.name) : nullptr;
    return found ? *found : 0.0f;
}

Vector4f VectorValue(const GfxValuePatch& p, const ShaderValueSheet* global)
{
    if (p.source)
        return *(const Vector4f*)p.source;
    const Vector4f* found = global ? global->FindVector(p.name) : nullptr;
    return found ? *found : Vector4f(0, 0, 0, 0);
}

Matrix4x4f MatrixValue(const GfxValuePatch& p, const ShaderValueSheet* global)
{
    if (p.source)
        return *(const Matrix4x4f*)p.source;
    const Matrix4x4f* found = global ? global->FindMatrix(p.name) : nullptr;
    // A default-built matrix is the identity, so an unset matrix does not collapse geometry to
    // zero.
    return found ? *found : Matrix4x4f();
}

int64_t BufferValue(const GfxValuePatch& p, const ShaderValueSheet* global)
{
    if (p.source)
        return *(const int64_t*)p.source;
    const int64_t* found = global ? global->FindBuffer(p.name) : nullptr;
    return found ? *found : 0;
}

TextureBinding TextureValue(const GfxTexturePatch& p)
{
    // A resolver with its environment wins over a slot. With neither, texture 0 is bound with the
    // patch's dimension; the global sheet is not asked.
    if (p.resolve && p.environment)
        return p.resolve(p.environment, p.dimension);
    TextureBinding b = {0, p.dimension, 0.0f};
    if (p.slot)
        b.texture = p.slot->texture;
    return b;
}

template <class Patch>
void MoveInto(std::vector<Patch>& to, const std::vector<Patch>& from, uint64_t start, uint64_t end)
{
    // Copied by value because the offset is rebased: with start 100, a patch at 104 lands at 4.
    // The source list keeps its patch, so both blocks get the value.
    for (Patch p : from)
        if (p.offset >= start && p.offset < end)
        {
            p.offset -= start;
            to.push_back(p);
        }
}
} // namespace

ThreadedDisplayList::ThreadedDisplayList(const void* recorded, uint32_t size, const ClientRecordingState& state)
    : m_ShadersSet(state.shadersSet), m_FogPosition(state.fogPosition), m_StoredStencilRef(state.storedStencilRef)
{
    m_Commands.bytes.assign((const uint8_t*)recorded, (const uint8_t*)recorded + size);
    m_Commands.patches = state.patches;
    for (int i = 0; i < kShaderStageCount; ++i)
        m_StageActive[i] = state.stageActive[i];
    // Negative positions carry meaning of their own and pass through unchanged. A position whose
    // record would run past the recording becomes -1.
    if (m_FogPosition >= 0 && (uint32_t)m_FogPosition + sizeof(GfxFogParams) <= size)
    {
        const uint64_t start = (uint64_t)m_FogPosition, end = start + sizeof(GfxFogParams);
        m_ClientState.bytes.assign(m_Commands.bytes.begin() + (ptrdiff_t)start, m_Commands.bytes.begin() + (ptrdiff_t)end);
        MoveInto(m_ClientState.patches.floats, m_Commands.patches.floats, start, end);
        MoveInto(m_ClientState.patches.vectors, m_Commands.patches.vectors, start, end);
        MoveInto(m_ClientState.patches.matrices, m_Commands.patches.matrices, start, end);
        MoveInto(m_ClientState.patches.buffers, m_Commands.patches.buffers, start, end);
        // The position now counts from the start of m_ClientState, which holds nothing but the fog
        // record.
        m_FogPosition = 0;
    }
    else if (m_FogPosition >= 0)
        m_FogPosition = -1;
}

void ThreadedDisplayList::PatchInPlace(DisplayListPatchedBlock& block, const ShaderValueSheet* global)
{
    uint8_t* bytes = block.bytes.data();
    const size_t size = block.bytes.size();
    auto fits = [size](uint64_t offset, size_t n) { return offset + n <= size; };
    for (const GfxValuePatch& p : block.patches.floats)
        if (fits(p.offset, 4))
        {
            const float v = FloatValue(p, global);
            memcpy(bytes + p.offset, &v, 4);
        }
    for (const GfxValuePatch& p : block.patches.vectors)
        if (fits(p.offset, 16))
        {
            const Vector4f v = VectorValue(p, global);
            memcpy(bytes + p.offset, &v, 16);
        }
    for (const GfxValuePatch& p : block.patches.matrices)
        if (fits(p.offset, 64))
        {
            const Matrix4x4f v = MatrixValue(p, global);
            memcpy(bytes + p.offset, v.GetPtr(), 64);
        }
    for (const GfxTexturePatch& p : block.patches.textures)
        if (fits(p.offset, 13))
        {
            const TextureBinding b = TextureValue(p);
            memcpy(bytes + p.offset, &b, 13);
        }
    for (const GfxValuePatch& p : block.patches.buffers)
        if (fits(p.offset, 8))
        {
            const int64_t v = BufferValue(p, global);
            memcpy(bytes + p.offset, &v, 8);
        }
}

// Neither counts nor offsets are written, since the reader walks the same patch lists. A value is
// sent even if its patch does not fit the block, which keeps both sides in step.
void ThreadedDisplayList::WritePatchValues(SharedStreamBuffer& s, const ShaderValueSheet* global)
{
    for (const GfxValuePatch& p : m_Commands.patches.floats)
        Put<float>(s, FloatValue(p, global));
    for (const GfxValuePatch& p : m_Commands.patches.vectors)
        PutBytes(s, VectorValue(p, global).GetPtr(), 16);
    for (const GfxValuePatch& p : m_Commands.patches.matrices)
        PutBytes(s, MatrixValue(p, global).GetPtr(), 64);
    for (const GfxTexturePatch& p : m_Commands.patches.textures)
        Put<TextureBinding>(s, TextureValue(p));
    for (const GfxValuePatch& p : m_Commands.patches.buffers)
        Put<int64_t>(s, BufferValue(p, global));
}

void ThreadedDisplayList::ApplyPatchesFromStream(SharedStreamBuffer& s)
{
    uint8_t* bytes = m_Commands.bytes.data();
    const size_t size = m_Commands.bytes.size();
    auto store = [&](uint64_t offset, const void* value, size_t n) {
        if (value && offset + n <= size)
            memcpy(bytes + offset, value, n);
    };
    for (const GfxValuePatch& p : m_Commands.patches.floats)
        store(p.offset, Fetch(s, 4, 1), 4);
    for (const GfxValuePatch& p : m_Commands.patches.vectors)
        store(p.offset, Fetch(s, 16, 1), 16);
    for (const GfxValuePatch& p : m_Commands.patches.matrices)
        store(p.offset, Fetch(s, 64, 1), 64);
    // The fetch runs before store checks the range, so a skipped patch still uses up its 16 bytes.
    // Just 13 of them are stored, as in PatchInPlace.
    for (const GfxTexturePatch& p : m_Commands.patches.textures)
        store(p.offset, Fetch(s, 16, 8), 13);
    for (const GfxValuePatch& p : m_Commands.patches.buffers)
        store(p.offset, Fetch(s, 8, 8), 8);
}

void ThreadedDisplayList::Play(const ShaderValueSheet* globalSheet)
{
    GfxDevice* device = GetGfxDevice();
    if (!device || !(device->GetDeviceClasses() & kGfxDeviceClassClient))
        return;
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(device);
    if (client->IsSerializing())
    {
        // This reference travels with the call, so the caller may release the list before the
        // worker has run it.
        AddRef();
        client->Write<kGfxCmdCallDisplayList>(this);
        // The values are taken now, so a later change to the sheet does not reach plays already
        // queued. m_Commands is left alone here because the worker patches it.
        WritePatchValues(client->GetCurrentStream(), globalSheet);
    }
    else
    {
        PatchInPlace(m_Commands, globalSheet);
        if (client->GetWorker())
            client->GetWorker()->PlayDisplayListNow(this);
    }
    if (!m_ClientState.bytes.empty())
        PatchInPlace(m_ClientState, globalSheet);
    client->MirrorAfterDisplayList(*this);
}
