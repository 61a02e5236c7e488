// Meshes: the device buffers mirrored from the CPU geometry, the draw record, and the data
// derived from the skin (two- and one-bone forms, their buffers, bone checks, per-bone bounds).
#include <cstring>
#include <limits>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshTriangulation.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

// Mirrors the CPU geometry into device buffers on demand and derives the smaller skin forms, their
// buffers and the per-bone boxes. Two dirty flags drive the mirroring: GetDrawBuffers calls
// UploadToGfxDevice, which refreshes only the dirty side, and then fills the draw record from the
// resulting buffers. The skin buffers are built lazily and dropped by an upload, so
// GetSkinInfluenceBuffer goes through GetDrawBuffers before it looks at its cache. The device the
// buffers were made on is remembered, because they can be updated and deleted only there.
GfxDevice* Mesh::GetDevice() const
{
    return GetGfxDevice();
}

namespace
{
// The triangle-list form of strip and quad sub-meshes, appended after the original indices.
void AppendTriangulatedForms(dynamic_array<SubMesh>& subMeshes, const dynamic_array<uint8_t>& buffer,
                             dynamic_array<uint16_t>& out)
{
    // Reads from the original buffer and not from out, whose storage may move as it grows.
    const uint16_t* v = reinterpret_cast<const uint16_t*>(buffer.data());
    const uint64_t total = buffer.size() / 2;
    for (SubMesh& sm : subMeshes)
    {
        const uint64_t j = sm.firstByte / 2;
        // Clamps the range to the indices that exist, giving 0 for a start past the end. With 14
        // indices in total, firstByte 12 and indexCount 10 give j = 6 and n = 8.
        const uint64_t n = j < total ? (sm.indexCount < total - j ? sm.indexCount : total - j) : 0;
        const uint64_t before = out.size();
        if (sm.topology == kPrimitiveTriangleStrip && n > 2)
            AppendStripAsTriangles(v + j, n, out);
        else if (sm.topology == kPrimitiveQuads && n > 3)
            AppendQuadsAsTriangles(v + j, n, out);
        else
        {
            continue;
        }
        // The caller has already copied the original indices into out, so this offset counts from
        // the start of the combined device buffer and lies past the end of the CPU one. If out
        // holds 8 indices and 12 are appended, the range starts at byte 16 and has 12 indices.
        sm.triangulatedFirstByte = uint32_t(2 * before);
        sm.triangulatedIndexCount = uint32_t(out.size() - before);
    }
}
} // namespace

// Brings the device buffers up to date with the shared data. Without a device it returns with the
// dirty flags still set, so a later call tries again.
void Mesh::UploadToGfxDevice()
{
    if (!m_VerticesDirty && !m_IndicesDirty)
        return;
    GfxDevice* device = GetDevice();
    if (!device)
        return;
    // Buffers belong to one device; a new device starts from nothing.
    if (m_BufferDevice && m_BufferDevice != device)
    {
        // The old pointers are dropped without a delete call, since the new device did not create
        // them. Setting both flags then makes the code below create and fill everything again,
        // even if only one side had changed.
        m_IndexBuffer = nullptr;
        for (int s = 0; s < kMaxVertexStreams; ++s)
            m_VertexBuffers[s] = nullptr;
        for (VertexBuffer*& b : m_SkinInfluenceBuffers)
            b = nullptr;
        m_VerticesDirty = m_IndicesDirty = true;
    }
    m_BufferDevice = device;
    SharedMeshData* shared = m_SharedData;
    // This extra reference keeps the geometry alive while the device reads from it. It is given up
    // through the device at the end, not by a direct release here.
    shared->AddRef();

    if (m_VerticesDirty)
    {
        const VertexData& data = shared->m_VertexData;
        const uint32_t vertexCount = data.GetVertexCount();
        ReleaseSkinInfluenceBuffers();
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const VertexStreamInfo& stream = data.GetStream(s);
            // A stream without channels, vertices or data gets no buffer, and one left from an
            // earlier layout is deleted. The null matters to GetDrawBuffers, which stops at the
            // first null stream.
            if (stream.channelMask != 0 && vertexCount >= 1 && data.GetDataPtr())
            {
                if (!m_VertexBuffers[s])
                    m_VertexBuffers[s] = device->CreateVertexBuffer();
                if (m_VertexBuffers[s])
                {
                    // Each stream is one block of the vertex data starting at its own offset; a
                    // stride of 32 with 100 vertices uploads 3200 bytes.
                    device->UpdateVertexBuffer(m_VertexBuffers[s], m_BufferUsage, m_BufferUpdateMode,
                                               uint32_t(stream.stride) * vertexCount,
                                               data.GetDataPtr() + stream.offset, 1);
                    device->SetVertexBufferName(m_VertexBuffers[s], GetName());
                }
                m_VertexStrides[s] = stream.stride;
            }
            else
            {
                if (m_VertexBuffers[s])
                    device->DeleteVertexBuffer(m_VertexBuffers[s]);
                m_VertexBuffers[s] = nullptr;
                m_VertexStrides[s] = 0;
            }
        }
        // The format follows the channel layout, so it is looked up again with each vertex upload.
        // GetDrawBuffers refuses to draw while it is null.
        m_VertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(data.GetChannels());
    }

    if (m_IndicesDirty)
    {
        const dynamic_array<uint8_t>& buffer = shared->m_IndexBuffer;
        // Fewer than two bytes hold no whole 16-bit index, so the mesh then has no index buffer.
        if (buffer.size() / 2 < 1)
        {
            if (m_IndexBuffer)
                device->DeleteIndexBuffer(m_IndexBuffer);
            m_IndexBuffer = nullptr;
        }
        else
        {
            if (!m_IndexBuffer)
                m_IndexBuffer = device->CreateIndexBuffer();
            bool needsTriangulated = false;
            for (const SubMesh& sm : m_SubMeshes)
                needsTriangulated |= sm.topology == kPrimitiveQuads || sm.topology == kPrimitiveTriangleStrip;
            // One strip or quad sub-mesh is enough to need the combined list. The original indices
            // stay at the front, so the firstByte of the sub-meshes remains valid on the device.
            if (m_IndexBuffer && needsTriangulated)
            {
                dynamic_array<uint16_t> all(MemoryLabel::TempAlloc);
                const uint16_t* v = reinterpret_cast<const uint16_t*>(buffer.data());
                all.assign(v, v + buffer.size() / 2);
                AppendTriangulatedForms(m_SubMeshes, buffer, all);
                // The last argument is 0 for this temporary list, which dies with the block, and 1
                // below for bytes owned by the shared data.
                device->UpdateIndexBuffer(m_IndexBuffer, m_BufferUsage, m_BufferUpdateMode,
                                          uint32_t(all.size() * 2), all.data(), 0);
            }
            else if (m_IndexBuffer)
            {
                // Halving and doubling rounds down to whole indices: 7 bytes upload as 6.
                device->UpdateIndexBuffer(m_IndexBuffer, m_BufferUsage, m_BufferUpdateMode,
                                          uint32_t(buffer.size() / 2 * 2), buffer.data(), 1);
            }
            if (m_IndexBuffer)
                device->SetIndexBufferName(m_IndexBuffer, GetName());
        }
    }

    device->ReleaseSharedMeshData(shared);
    m_VerticesDirty = m_IndicesDirty = false;
    // An upload of indices alone drops the skin buffers here; after a vertex upload they are
    // already null. A pointer obtained earlier from GetSkinInfluenceBuffer must not be used after
    // an upload.
    ReleaseSkinInfluenceBuffers();
}

// Fills or extends a draw record. Flags of 0 start a new record; other values append streams to
// what out already holds, so the caller must have initialised it. Bit 1 leaves out the default
// streams and the declaration.
bool Mesh::GetDrawBuffers(MeshDrawBuffers& out, uint32_t requestedChannels, const Mesh* additionalStreams, int flags)
{
    // A mesh that is neither readable nor keeps its vertices is not uploaded from here; it draws
    // with the buffers it already has.
    if (m_IsReadable || m_KeepVertices)
        UploadToGfxDevice();
    if (!m_VertexFormat || GetVertexCount() == 0)
    {
        out.Clear();
        return false;
    }
    uint32_t channels = GetAvailableChannels();
    if (flags == 0)
    {
        out.indexBuffer = m_IndexBuffer;
        out.streamCount = 0;
        out.vertexDeclaration = nullptr;
    }
    // Streams must be filled from 0 without gaps, as the walk ends at the first null buffer. The
    // count is also capped because an appended record may already hold streams.
    for (int s = 0; s < kMaxVertexStreams && m_VertexBuffers[s] && out.streamCount < kMaxVertexStreams; ++s)
        out.streams[out.streamCount++] = VertexStreamSource{m_VertexBuffers[s], m_VertexStrides[s]};
    const MeshVertexFormat* additionalFormat = nullptr;
    if (additionalStreams)
    {
        int appended = 0;
        // The second mesh is not uploaded here, so only buffers it already has are bound.
        for (int s = 0; s < kMaxVertexStreams && additionalStreams->m_VertexBuffers[s] &&
                        out.streamCount < kMaxVertexStreams;
             ++s, ++appended)
            out.streams[out.streamCount++] =
                VertexStreamSource{additionalStreams->m_VertexBuffers[s], additionalStreams->m_VertexStrides[s]};
        // If nothing was appended, its format and channels stay out, so the declaration does not
        // describe streams that are not bound.
        if (appended > 0)
        {
            additionalFormat = additionalStreams->m_VertexFormat;
            channels |= additionalStreams->GetAvailableChannels();
        }
    }
    if (!(flags & 1))
    {
        // The mask of channels already present lets the device's default streams stand in for
        // requested ones that are lacking.
        AddDefaultVertexStreams(out, GetVertexCount(), requestedChannels, channels);
        out.vertexDeclaration = m_VertexFormat->GetVertexDeclaration(requestedChannels, additionalFormat);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

void Mesh::GetVertexDataInfo(VertexDataInfo& out) const
{
    const VertexData& data = m_SharedData->m_VertexData;
    memcpy(out.channels, data.GetChannels(), sizeof(out.channels));
    memcpy(out.streams, data.GetStreams(), sizeof(out.streams));
    // The layout arrays are copied, but this points into the mesh's own vertex data and is valid
    // only as long as that storage is.
    out.data = data.GetDataPtr();
    out.dataSize = data.GetDataSize();
    out.vertexCount = data.GetVertexCount();
}

// Returns the influences in the form for 4, 2 or 1 bones, or null for another count or an
// unskinned mesh. The smaller forms are built on first use and kept in the shared data; an empty
// array means not built, so they must be emptied when the skin changes.
const void* Mesh::GetSkinInfluences(int bonesPerVertex)
{
    SharedMeshData& shared = *m_SharedData;
    if (shared.m_Skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return shared.m_Skin.data();
    if (bonesPerVertex == 2)
    {
        if (shared.m_Skin2.empty())
        {
            shared.m_Skin2.resize_uninitialized(shared.m_Skin.size());
            for (uint64_t v = 0; v < shared.m_Skin.size(); ++v)
            {
                const BoneInfluence& b = shared.m_Skin[v];
                // The first two weights are rescaled to sum to 1: 0.5 and 0.3 become 0.625 and
                // 0.375.
                const float sum = b.weight[0] + b.weight[1];
                // Both weights 0: the vertex follows its first bone alone.
                const float w0 = sum != 0.0f ? b.weight[0] / sum : 1.0f;
                const float w1 = sum != 0.0f ? b.weight[1] / sum : 0.0f;
                shared.m_Skin2[v] = BoneInfluence2{{w0, w1}, {b.boneIndex[0], b.boneIndex[1]}};
            }
        }
        return shared.m_Skin2.data();
    }
    if (bonesPerVertex == 1)
    {
        if (shared.m_Skin1.empty())
        {
            shared.m_Skin1.resize_uninitialized(shared.m_Skin.size());
            for (uint64_t v = 0; v < shared.m_Skin.size(); ++v)
                shared.m_Skin1[v] = shared.m_Skin[v].boneIndex[0];
        }
        return shared.m_Skin1.data();
    }
    return nullptr;
}

VertexBuffer* Mesh::GetSkinInfluenceBuffer(int bonesPerVertex)
{
    const void* form = GetSkinInfluences(bonesPerVertex);
    if (!form)
        return nullptr;
    MeshDrawBuffers record;
    record.Clear();
    // This call may upload, which deletes the skin buffers, so it has to come before the cached
    // slot is read.
    GetDrawBuffers(record, GetAvailableChannels(), nullptr, 0);
    if (!record.indexBuffer)
        return nullptr;
    const int slot = bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1 : 2;
    if (m_SkinInfluenceBuffers[slot])
        return m_SkinInfluenceBuffers[slot];
    GfxDevice* device = GetDevice();
    if (!device)
        return nullptr;
    VertexBuffer* buffer = device->CreateVertexBuffer();
    if (!buffer)
        return nullptr;
    // The sizes are one 4-byte index, two weights with two indices, and four of each. The last
    // value is not reached, because other counts returned null above.
    const uint32_t bytesPerVertex = bonesPerVertex == 1 ? 4 : bonesPerVertex == 2 ? 16 : bonesPerVertex == 4 ? 32 : 1;
    device->UpdateVertexBuffer(buffer, 0, 0, bytesPerVertex * uint32_t(m_SharedData->m_Skin.size()), form, 0);
    m_SkinInfluenceBuffers[slot] = buffer;
    return buffer;
}

// Answers from a cached scan of the skin: -2 records that a negative index was found, 0 or more is
// the largest index, and another negative value means not scanned yet. Keeping the largest index
// lets different bone counts be tested without a rescan: 23 passes for 24 bones and fails for 23.
bool Mesh::ValidateBoneIndices(int boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex >= 0)
        return m_MaxBoneIndex < boneCount;
    // Set before the scan so that the early return on a negative index leaves the failure
    // recorded.
    m_MaxBoneIndex = -2;
    int32_t largest = 0;
    for (const BoneInfluence& b : m_SharedData->m_Skin)
        for (int i = 0; i < 4; ++i)
        {
            if (b.boneIndex[i] < 0)
                return false;
            largest = b.boneIndex[i] > largest ? b.boneIndex[i] : largest;
        }
    m_MaxBoneIndex = largest;
    return largest < boneCount;
}

// Gives one box per bind pose around the vertices weighted to that bone, in the bone's space.
const dynamic_array<MinMaxAABB>& Mesh::GetCachedBoneBounds()
{
    const dynamic_array<Matrix4x4f>& poses = m_SharedData->m_BindPose;
    // Only the counts are compared, so a change of skin, poses or positions that keeps the pose
    // count must empty this cache to be noticed.
    if (m_CachedBonesAABB.size() == poses.size())
        return m_CachedBonesAABB;
    if (!ValidateBoneIndices(int(poses.size())))
    {
        ErrorStringObject("Bone influences index is not within the number of bones.", GetInstanceID());
        // Left empty, the cache does not match the pose count, so the next call checks and reports
        // again.
        m_CachedBonesAABB.clear();
        return m_CachedBonesAABB;
    }
    m_CachedBonesAABB.resize_initialized(poses.size(), MinMaxAABB());
    const VertexData& data = m_SharedData->m_VertexData;
    ChannelIterator p = data.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    const dynamic_array<BoneInfluence>& skin = m_SharedData->m_Skin;
    // Only vertices with both a position and an influence count; without positions the boxes keep
    // their initial value.
    const uint64_t n = p.pointer ? (skin.size() < data.GetVertexCount() ? skin.size() : data.GetVertexCount()) : 0;
    dynamic_array<Vector3f> low(MemoryLabel::TempAlloc), high(MemoryLabel::TempAlloc);
    const bool shapes = !m_Shapes.vertices.empty();
    if (shapes)
    {
        low.resize_uninitialized(n);
        high.resize_uninitialized(n);
        for (uint64_t v = 0; v < n; ++v)
            low[v] = high[v] = p.At<Vector3f>(uint32_t(v));
        for (const BlendShapeVertex& b : m_Shapes.vertices)
        {
            if (b.index >= n)
                continue;
            // Each stored offset is applied alone and at full strength. A vertex at x = 1 with
            // offsets of 2 and -0.5 gets the range 0.5 to 3.
            const Vector3f moved = p.At<Vector3f>(b.index) + b.vertex;
            low[b.index] = Min(low[b.index], moved);
            high[b.index] = Max(high[b.index], moved);
        }
    }
    for (uint64_t v = 0; v < n; ++v)
    {
        const BoneInfluence& b = skin[v];
        for (int i = 0; i < 4; ++i)
        {
            // Written as a negation so that a NaN weight is skipped as well as zero and negative
            // ones.
            if (!(b.weight[i] > 0.0f))
                continue;
            const Matrix4x4f& pose = poses[uint64_t(b.boneIndex[i])];
            MinMaxAABB& box = m_CachedBonesAABB[uint64_t(b.boneIndex[i])];
            if (shapes)
            {
                box.Encapsulate(pose.MultiplyPoint3(low[v]));
                box.Encapsulate(pose.MultiplyPoint3(high[v]));
            }
            else
            {
                box.Encapsulate(pose.MultiplyPoint3(p.At<Vector3f>(uint32_t(v))));
            }
        }
    }
    return m_CachedBonesAABB;
}

// Deletes the index and vertex buffers on the device that made them. The dirty flags are not
// touched, so a later upload recreates the buffers only if the flags are set by then.
void Mesh::ReleaseDeviceBuffers()
{
    GfxDevice* device = m_BufferDevice ? m_BufferDevice : GetDevice();
    if (m_IndexBuffer && device)
        device->DeleteIndexBuffer(m_IndexBuffer);
    m_IndexBuffer = nullptr;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if (m_VertexBuffers[s] && device)
            device->DeleteVertexBuffer(m_VertexBuffers[s]);
        m_VertexBuffers[s] = nullptr;
        m_VertexStrides[s] = 0;
    }
}

// The influence arrays in the shared data stay, so GetSkinInfluenceBuffer can refill a buffer
// without deriving them again.
void Mesh::ReleaseSkinInfluenceBuffers()
{
    GfxDevice* device = m_BufferDevice ? m_BufferDevice : GetDevice();
    for (VertexBuffer*& b : m_SkinInfluenceBuffers)
    {
        if (b && device)
            device->DeleteVertexBuffer(b);
        b = nullptr;
    }
}
