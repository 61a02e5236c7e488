// Meshes: the mesh object, its lifetime, change notification and the editing of vertex channels.
#include "Runtime/Filters/Mesh/Mesh.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/MeshVertexFormat.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

// Keeps a mesh's vertices, indices and skin in a counted block that several meshes can share, and
// tells users when the mesh changes. A vertex setter such as SetVertices first gets a block of its
// own through UnshareMeshData, then resizes or converts channels, marks the vertices dirty and
// notifies the linked users. Awake fits the formats to the device and uploads, and only then may
// drop the data of an unreadable mesh. CleanupOnDestroy tells the users first and gives up
// buffers, block and handle afterwards. Collision meshes are cooked through globally installed
// hooks and cached in each mesh.
VELTO_IMPLEMENT_CLASS(Mesh)

namespace
{
// Only the pointer is kept, so the hooks must outlive their use here. Null means that nothing can
// be cooked or released, and each use tests for it.
const MeshPhysicsHooks* g_PhysicsHooks = nullptr;
MeshDeviceCaps g_MeshDeviceCaps;
} // namespace

void SetMeshPhysicsHooks(const MeshPhysicsHooks* hooks)
{
    g_PhysicsHooks = hooks;
}

const MeshPhysicsHooks* GetMeshPhysicsHooks()
{
    return g_PhysicsHooks;
}

// Handed out by reference, so a change affects later calls of AdaptChannelFormatsToDevice but
// converts no mesh that was adapted before.
MeshDeviceCaps& GetMeshDeviceCaps()
{
    return g_MeshDeviceCaps;
}

void MeshCollisionCache::Release()
{
    if (triangleMesh && g_PhysicsHooks && g_PhysicsHooks->releaseTriangleMesh)
        g_PhysicsHooks->releaseTriangleMesh(triangleMesh);
    // Clearing the pointers lets both CleanupOnDestroy and the destructor call Release without
    // freeing a collision mesh twice.
    triangleMesh = nullptr;
    if (convexMesh && g_PhysicsHooks && g_PhysicsHooks->releaseConvexMesh)
        g_PhysicsHooks->releaseConvexMesh(convexMesh);
    convexMesh = nullptr;
}

// Cooks only the forms that are asked for and not yet cached: flags 6 cook both, flags 4 the
// triangle form alone. The second argument of cookMesh selects the form, 0 for triangles and 1 for
// convex.
void MeshCollisionCache::Prepare(Mesh& mesh, int usageFlags)
{
    if (!g_PhysicsHooks || !g_PhysicsHooks->cookMesh)
        return;
    // The flags are bits: a mesh used by both collider kinds cooks both forms.
    if ((usageFlags & 4) && !triangleMesh)
        triangleMesh = g_PhysicsHooks->cookMesh(mesh, 0);
    if ((usageFlags & 2) && !convexMesh)
        convexMesh = g_PhysicsHooks->cookMesh(mesh, 1);
}

Mesh::Mesh(MemoryLabel label)
    : NamedObject(label), m_SharedData(CreateSharedMeshData()), m_MeshCompression(0), m_IsReadable(true),
      m_KeepVertices(false), m_KeepIndices(false), m_MeshHandle(0), m_MeshUsageFlags(0), m_SubMeshes(label),
      m_BoneNameHashes(label), m_RootBoneNameHash(0), m_CachedBonesAABB(label), m_SkinInfluenceBuffers(),
      m_MaxBoneIndex(-1), m_LocalAABB(AABB::zero), m_ObjectUsers(label), m_IntermediateUsers(label),
      m_IndexBuffer(nullptr), m_VertexBuffers(), m_VertexStrides(), m_VertexFormat(nullptr), m_BufferDevice(nullptr),
      m_VerticesDirty(true), m_IndicesDirty(true), m_BufferUsage(0), m_BufferUpdateMode(0),
      m_ColorsInDeviceOrder(false)
{
    // A mesh starts with one empty sub-mesh, and Clear goes back to the same state.
    m_SubMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    m_CollisionCache.Release();
    // CleanupOnDestroy leaves a null pointer behind, so the reference is given up once whether or
    // not it ran.
    if (m_SharedData)
    {
        ReleaseSharedMeshData(m_SharedData);
        m_SharedData = nullptr;
    }
}

// Cooks what the usage flags ask for ahead of time; the collision getters then find it cached and
// need not cook on demand.
void Mesh::AwakeOnLoadingThread()
{
    Super::AwakeOnLoadingThread();
    m_CollisionCache.Prepare(*this, m_MeshUsageFlags);
}

void Mesh::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    ClearSkinCaches();
    // Adapting comes before the upload because it can change formats and streams, and the device
    // has to receive the converted bytes.
    AdaptChannelFormatsToDevice();
    UploadToGfxDevice();
    // Runs after the upload, which reads this data. A skinned mesh keeps its data even when it is
    // not readable.
    if (!m_IsReadable && m_SharedData->m_Skin.empty())
    {
        // Other meshes may still use the block, so this mesh takes its own copy before emptying
        // it.
        UnshareMeshData();
        if (!m_KeepVertices)
            m_SharedData->m_VertexData.FreeData();
        if (!m_KeepIndices)
            m_SharedData->m_IndexBuffer.clear();
    }
    // Handle 0 means none; a mesh that is woken again keeps the handle it has.
    if (m_MeshHandle == 0 && GetMeshHandlePool())
        m_MeshHandle = GetMeshHandlePool()->Allocate();
}

// The users are told while the data still exists, and the lists are emptied afterwards so that no
// later notice reaches them.
void Mesh::CleanupOnDestroy()
{
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    m_ObjectUsers.clear();
    NotifyIntermediateUsers(IntermediateMeshUser::kMeshDeleted);
    m_IntermediateUsers.clear();
    m_CollisionCache.Release();
    ReleaseDeviceBuffers();
    m_VertexFormat = nullptr;
    ReleaseSkinInfluenceBuffers();
    m_VerticesDirty = m_IndicesDirty = true;
    if (m_SharedData)
    {
        ReleaseSharedMeshData(m_SharedData);
        // From here on the methods that read m_SharedData must not be called.
        m_SharedData = nullptr;
    }
    if (m_MeshHandle && GetMeshHandlePool())
        GetMeshHandlePool()->Free(m_MeshHandle);
    // Back to 0, so the handle cannot be returned to the pool twice.
    m_MeshHandle = 0;
    Super::CleanupOnDestroy();
}

// Gives this mesh a block of its own before a write and does nothing when it is the only holder.
// References into the old block must be fetched again afterwards, as m_SharedData may point
// elsewhere.
void Mesh::UnshareMeshData()
{
    if (!m_SharedData->IsShared())
        return;
    // The copy is made while this mesh still holds its reference, so the source block cannot go
    // away during the copying.
    SharedMeshData* copy = CopySharedMeshData(*m_SharedData);
    ReleaseSharedMeshData(m_SharedData);
    m_SharedData = copy;
}

// The caller receives a reference of its own and has to give it back with ReleaseSharedMeshData.
// While it is held, edits of the mesh go to a copy and leave the caller's block as it was.
SharedMeshData* Mesh::AcquireSharedMeshData()
{
    m_SharedData->AddRef();
    return m_SharedData;
}

void Mesh::GetStreamsLayout(VertexStreamMasks out) const
{
    // Meshes with a skin or blend shapes use one fixed split of channels over the streams,
    // whatever their present layout is.
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.channels.empty())
    {
        memcpy(out, SkinnedVertexStreamMasks, sizeof(VertexStreamMasks));
        return;
    }
    m_SharedData->m_VertexData.GetVertexStreamMasks(out);
    // Stream 0 takes each channel that streams 1 to 3 do not claim, even one the mesh lacks, so a
    // channel added later has a place. With only 0x02 claimed elsewhere it becomes 0xFD.
    out[0] = 0xFF & ~(out[1] | out[2] | out[3]);
}

// Takes the whole set of channels wanted afterwards and works out the difference. With channels
// 0011 present and 0101 wanted, 0100 is added and 0010 removed; reformatChannels are added again
// so that they get the given format.
void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channels, uint32_t reformatChannels,
                          const VertexChannelFormats formats, const VertexStreamMasks streamMasks, bool fillNew)
{
    VertexData& data = m_SharedData->m_VertexData;
    const uint32_t current = data.GetChannelMask();
    const uint32_t add = (channels & ~current) | reformatChannels;
    const uint32_t remove = current & ~channels;
    // Returning before UnshareMeshData spares a copy of the shared block when nothing changes.
    if (vertexCount == data.GetVertexCount() && add == 0 && remove == 0)
        return;
    UnshareMeshData();
    // Fetched again because unsharing may have replaced the block that `data` refers to.
    VertexData& own = m_SharedData->m_VertexData;
    // The device-order flag describes packed colours only, so it is dropped when an existing
    // colour channel changes to another format.
    if ((current & kChannelMaskColor) && (add & kChannelMaskColor) &&
        formats[kShaderChannelColor].format != kChannelFormatColor)
        ClearDeviceColorOrder(true);
    own.Resize(vertexCount, add, remove, streamMasks, formats, fillNew);
    // The skin holds one influence per vertex and has to follow the vertex count; added vertices
    // get zero influences.
    if (!m_SharedData->m_Skin.empty())
    {
        BoneInfluence zero = {};
        m_SharedData->m_Skin.resize_initialized(vertexCount, zero);
    }
    m_VerticesDirty = true;
}

// The channel is passed as added even when it exists, so that Resize gives it the new format. The
// other entries are defaults that apply to no added channel. Marking the vertices dirty is left to
// the caller.
void Mesh::SetChannelFormat(int channel, int format, int dimension)
{
    VertexChannelFormats formats;
    memcpy(formats, DefaultVertexChannelFormats, sizeof(formats));
    formats[channel] = VertexChannelFormatAndDimension{uint8_t(format), uint8_t(dimension)};
    VertexStreamMasks masks;
    GetStreamsLayout(masks);
    UnshareMeshData();
    VertexData& data = m_SharedData->m_VertexData;
    data.Resize(data.GetVertexCount(), ChannelBit(channel), 0, masks, formats);
}

// Leaves the dirty flag and the notices to its callers, as SetChannelFormat does.
void Mesh::RemoveChannel(int channel)
{
    VertexStreamMasks masks;
    GetStreamsLayout(masks);
    UnshareMeshData();
    VertexData& data = m_SharedData->m_VertexData;
    data.Resize(data.GetVertexCount(), 0, ChannelBit(channel), masks, DefaultVertexChannelFormats);
}

void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask)
        m_VerticesDirty = true;
    if (indicesChanged)
        m_IndicesDirty = true;
    // Collision meshes and bone bounds depend on positions and triangles only, so a change of uvs
    // alone keeps them.
    if ((channelMask & kChannelMaskVertex) || indicesChanged)
    {
        m_CollisionCache.MarkDirty();
        m_CachedBonesAABB.clear();
    }
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    if (m_ObjectUsers.empty() || !HasMessageHandler())
        return;
    MessageData data;
    data.SetData(static_cast<const void*>(this), kClassID);
    // A user may unlink itself while handling the message: walk a copy.
    dynamic_array<Object*> users(m_ObjectUsers);
    for (Object* user : users)
        GetMessageHandler().SendToObject(user, message, data);
}

void Mesh::NotifyIntermediateUsers(int event)
{
    // A copy is walked here too, as a user may unlink itself during the call. A user that another
    // one unlinks meanwhile is still called, so it must stay alive until the walk ends.
    dynamic_array<IntermediateMeshUser*> users(m_IntermediateUsers);
    for (IntermediateMeshUser* user : users)
        user->OnMeshEvent(event);
}

// Tells both kinds of user, so it must come after the new bounds are stored.
void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    NotifyIntermediateUsers(IntermediateMeshUser::kMeshBoundsChanged);
}

// A user is listed once however often it is added, so a single RemoveObjectUser unlinks it.
void Mesh::AddObjectUser(Object* user)
{
    for (Object* u : m_ObjectUsers)
        if (u == user)
            return;
    m_ObjectUsers.push_back(user);
}

void Mesh::RemoveObjectUser(Object* user)
{
    for (uint64_t i = 0; i < m_ObjectUsers.size(); ++i)
        if (m_ObjectUsers[i] == user)
        {
            m_ObjectUsers.erase(m_ObjectUsers.begin() + i);
            return;
        }
}

// Unlike object users, the same user can be listed twice; it then gets each event twice and needs
// two removals, as each removal takes only the first match.
void Mesh::AddIntermediateUser(IntermediateMeshUser* user)
{
    m_IntermediateUsers.push_back(user);
}

void Mesh::RemoveIntermediateUser(IntermediateMeshUser* user)
{
    for (uint64_t i = 0; i < m_IntermediateUsers.size(); ++i)
        if (m_IntermediateUsers[i] == user)
        {
            m_IntermediateUsers.erase(m_IntermediateUsers.begin() + i);
            return;
        }
}

bool Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    // Indices are 16 bits wide, so 65535 vertices still pass and 65536 do not.
    if (count >= 65536)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", GetInstanceID());
        return false;
    }
    const uint32_t oldCount = GetVertexCount();
    // The indices are checked before anything is changed, so a refused call leaves the mesh as it
    // was. Going from 4 vertices to 3 fails if some index is 3.
    if (count < oldCount)
    {
        const SharedMeshData& shared = *m_SharedData;
        const uint16_t* indices = shared.GetIndices();
        for (uint32_t i = 0, n = shared.GetIndexCount(); i < n; ++i)
            if (indices[i] >= count)
            {
                ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                                  "referenced by the triangles array.",
                                  GetInstanceID());
                return false;
            }
    }
    UnshareMeshData();
    VertexStreamMasks masks;
    if (count != oldCount)
    {
        // Positions given are copied over whole: only what stays unwritten gets the defaults.
        const bool written = positions != nullptr;
        const uint32_t others = GetAvailableChannels() & ~kChannelMaskVertex;
        GetStreamsLayout(masks);
        // fillNew is false because the defaults are written below, and only where they are needed.
        ResizeVertices(count, GetAvailableChannels() | kChannelMaskVertex, 0, DefaultVertexChannelFormats, masks, false);
        // Growing from 4 to 6 vertices with positions given fills vertices 4 and 5 of the other
        // channels only. Without positions, the position channel is filled as well.
        const uint32_t unwritten = others | (written ? 0u : uint32_t(kChannelMaskVertex));
        if (count > oldCount && unwritten)
            m_SharedData->m_VertexData.FillNewVertices(oldCount, count - oldCount, unwritten);
    }
    // Needed even when the count stays the same, since masks has not been filled on that path.
    GetStreamsLayout(masks);
    VertexData& data = m_SharedData->m_VertexData;
    // Makes sure that the position channel exists in its default format, even when the vertex
    // count has not changed.
    data.Resize(count, kChannelMaskVertex, 0, masks, DefaultVertexChannelFormats);
    // Bounds read from the given positions are those of the stored ones only when stored as given.
    const bool copied = count && positions && data.GetDataPtr() &&
                        data.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3).pointer;
    Vector3f lo, hi;
    // Copies the positions and gathers their smallest and largest corners in the same pass, which
    // saves a second walk for the bounds.
    if (copied)
        CopyPositions(positions, count, lo, hi);
    else if (count && positions && data.GetDataPtr())
    {
        // The caller's array is wrapped as vertex data so that CopyVertexChannels can convert from
        // three floats to the stored format. It is only read, despite the cast.
        VertexData wrap;
        wrap.WrapExternal(const_cast<Vector3f*>(positions), count, kShaderChannelVertex, kChannelFormatFloat, 3);
        CopyVertexChannels(count, kChannelMaskVertex, wrap, data);
    }
    SetChannelsDirty(kChannelMaskVertex, false);
    // New positions always move the bounds: bounds kept from the old positions would cull wrongly.
    if (copied)
        SetBoundsFromPositions(lo, hi);
    else
        RecalculateBoundsInternal();
    NotifyBoundsChanged();
    return true;
}

// Converts a channel to tightly packed floats. The caller must provide room for the vertex count
// times dimension floats.
void Mesh::CopyChannelOut(int channel, void* out, int dimension) const
{
    const VertexData& data = m_SharedData->m_VertexData;
    const uint32_t n = data.GetVertexCount();
    VertexData wrap;
    wrap.WrapExternal(out, n, channel, kChannelFormatFloat, dimension);
    if (!data.HasChannel(channel) || !data.GetDataPtr())
    {
        // A missing channel reads as zeros, so the caller's array is filled in either case.
        memset(out, 0, size_t(n) * size_t(dimension) * 4);
        return;
    }
    CopyVertexChannels(n, ChannelBit(channel), data, wrap);
}

void Mesh::GetVertices(Vector3f* out) const
{
    CopyChannelOut(kShaderChannelVertex, out, 3);
}

void Mesh::GetNormals(Vector3f* out) const
{
    CopyChannelOut(kShaderChannelNormal, out, 3);
}

void Mesh::GetUv(int set, float* out, int dimension) const
{
    // A set or dimension out of range leaves the caller's array untouched.
    if (set < 0 || set > 3 || dimension < 1 || dimension > 4)
        return;
    CopyChannelOut(kShaderChannelTexCoord0 + set, out, dimension);
}

// Replaces a channel with float values, or removes it when the values are null or the count is 0.
// It returns false only when the count differs from the mesh's, and leaves the dirty flag and
// notices to the callers.
bool Mesh::SetFloatChannel(int channel, const void* values, int dimension, uint32_t count, const char* name)
{
    UnshareMeshData();
    if (count > 0 && values)
    {
        if (count != GetVertexCount())
        {
            ErrorString(FormatString("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                                     "Mesh.vertices array.",
                                     name));
            return false;
        }
        VertexChannelFormats formats;
        memcpy(formats, DefaultVertexChannelFormats, sizeof(formats));
        formats[channel] = VertexChannelFormatAndDimension{kChannelFormatFloat, uint8_t(dimension)};
        VertexStreamMasks masks;
        GetStreamsLayout(masks);
        // The count is the mesh's, so the values write every vertex of the channel.
        m_SharedData->m_VertexData.ResizeWithValues(count, channel, values, masks, formats);
    }
    else
    {
        RemoveChannel(channel);
    }
    return true;
}

// Normals affect neither the bounds nor the collision meshes, so it marks the vertices dirty
// directly and does not go through SetChannelsDirty.
bool Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    if (!SetFloatChannel(kShaderChannelNormal, normals, 3, count, "normals"))
        return false;
    m_VerticesDirty = true;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

bool Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    if (!SetFloatChannel(kShaderChannelTangent, tangents, 4, count, "tangents"))
        return false;
    m_VerticesDirty = true;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

bool Mesh::SetUv(int set, const float* values, int dimension, uint32_t count)
{
    if (set < 0 || set > 3 || dimension < 1 || dimension > 4)
        return false;
    const int channel = kShaderChannelTexCoord0 + set;
    if (!SetFloatChannel(channel, values, dimension, count, set == 1 ? "uv2" : "uv"))
        return false;
    SetChannelsDirty(ChannelBit(channel), false);
    return true;
}

bool Mesh::SetColors(const ColorRGBA* colors, uint32_t count)
{
    UnshareMeshData();
    if (count == 0 || colors == nullptr)
    {
        m_ColorsInDeviceOrder = false;
        RemoveChannel(kShaderChannelColor);
        m_VerticesDirty = true;
        NotifyObjectUsers(kOnDidModifyMesh);
        return true;
    }
    if (count != GetVertexCount())
    {
        ErrorString("Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                    "array.");
        return false;
    }
    // The colours are stored as four floats from here on, and the flag applies to packed colours
    // only.
    m_ColorsInDeviceOrder = false;
    // The format is set before copying, because CopyVertexChannels converts into whatever format
    // the destination has.
    SetChannelFormat(kShaderChannelColor, kChannelFormatFloat, 4);
    VertexData wrap;
    wrap.WrapExternal(const_cast<ColorRGBA*>(colors), count, kShaderChannelColor, kChannelFormatFloat, 4);
    CopyVertexChannels(count, kChannelMaskColor, wrap, m_SharedData->m_VertexData);
    m_VerticesDirty = true;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

void Mesh::GetColors(ColorRGBA* out) const
{
    const VertexData& data = m_SharedData->m_VertexData;
    // A null pointer means that no colours are stored as packed bytes, and CopyChannelOut then
    // serves the request. Packed bytes are scaled by hand: 51 becomes 51 / 255 = 0.2.
    ChannelIterator bytes = data.MakeChannelIterator(kShaderChannelColor, kChannelFormatColor, 4);
    if (bytes.pointer)
    {
        for (uint32_t v = 0, n = data.GetVertexCount(); v < n; ++v)
        {
            const uint8_t* c = bytes.pointer + uint64_t(v) * bytes.stride;
            out[v] = ColorRGBA(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
        }
        return;
    }
    CopyChannelOut(kShaderChannelColor, out, 4);
}

// Drops everything worked out from the skin together, so that no part outlives a change of m_Skin,
// and puts m_MaxBoneIndex back to the constructor's -1.
void Mesh::ClearSkinCaches()
{
    m_CachedBonesAABB.clear();
    m_SharedData->m_Skin2.clear();
    m_SharedData->m_Skin1.clear();
    m_MaxBoneIndex = -1;
    ReleaseSkinInfluenceBuffers();
}

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    m_SharedData->m_IndexBuffer.clear();
    // Taken before the vertices go, so that SetChannelsDirty below still reports the channels that
    // were there.
    const uint32_t before = GetAvailableChannels();
    m_ColorsInDeviceOrder = false;
    if (GetVertexCount() > 0)
    {
        if (keepVertexLayout)
        {
            VertexStreamMasks masks;
            GetStreamsLayout(masks);
            // Keeps the channels and only brings the vertex count to 0, so vertices set later find
            // the same layout.
            ResizeVertices(0, GetAvailableChannels(), 0, DefaultVertexChannelFormats, masks);
        }
        else
        {
            VertexData empty;
            // After the swap `empty` holds the old data and frees it at the end of this scope.
            m_SharedData->m_VertexData.Swap(empty);
            m_VerticesDirty = true;
        }
    }
    if (!m_SharedData->m_Skin.empty())
        m_SharedData->m_Skin.clear();
    ClearSkinCaches();
    SetChannelsDirty(before, true);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    UnshareMeshData();
    // Taken after unsharing: when source is this mesh, its block may just have been replaced.
    const VertexData& from = source.m_SharedData->m_VertexData;
    const uint32_t channels = from.GetChannelMask();
    const uint32_t n = from.GetVertexCount();
    VertexStreamMasks masks;
    from.GetVertexStreamMasks(masks);
    VertexChannelFormats formats;
    from.GetVertexChannelFormats(formats);
    VertexData& to = m_SharedData->m_VertexData;
    // Removing ~channels leaves exactly the source's channels, so nothing of this mesh's old
    // layout remains.
    to.Resize(n, channels, ~channels, masks, formats);

    if (from.GetDataPtr() && to.GetDataPtr())
    {
        ChannelIterator sp = from.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
        ChannelIterator dp = to.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
        if (sp.pointer && dp.pointer)
            for (uint32_t v = 0; v < n; ++v)
                dp.At<Vector3f>(v) = matrix.MultiplyPoint3(sp.At<Vector3f>(v));
        // The inverse transpose keeps normals perpendicular to the surface under uneven scale.
        // Scaling x by 2 turns the normal (1, 1, 0) into (0.5, 1, 0) before it is normalized.
        Matrix3x3f normalMatrix(matrix);
        normalMatrix.InvertTranspose();
        Matrix3x3f upper(matrix);
        ChannelIterator sn = from.MakeChannelIterator(kShaderChannelNormal, kChannelFormatFloat, 3);
        ChannelIterator dn = to.MakeChannelIterator(kShaderChannelNormal, kChannelFormatFloat, 3);
        if (sn.pointer && dn.pointer)
            for (uint32_t v = 0; v < n; ++v)
                dn.At<Vector3f>(v) = NormalizeSafe(normalMatrix.MultiplyVector3(sn.At<Vector3f>(v)));
        ChannelIterator st = from.MakeChannelIterator(kShaderChannelTangent, kChannelFormatFloat, 4);
        ChannelIterator dt = to.MakeChannelIterator(kShaderChannelTangent, kChannelFormatFloat, 4);
        if (st.pointer && dt.pointer)
            for (uint32_t v = 0; v < n; ++v)
            {
                const Vector4f& t = st.At<Vector4f>(v);
                // Tangents lie along the surface, so they take the matrix itself and not its
                // inverse transpose; w is carried over unchanged.
                const Vector3f xyz = NormalizeSafe(upper.MultiplyVector3(Vector3f(t.x, t.y, t.z)));
                dt.At<Vector4f>(v) = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
            }
    }
    // The block is the same only when the mesh is transformed in place, and its indices and skin
    // are then already right.
    if (source.m_SharedData != m_SharedData)
    {
        m_SharedData->m_IndexBuffer = source.m_SharedData->m_IndexBuffer;
        m_SharedData->m_Skin = source.m_SharedData->m_Skin;
    }
    if (&source != this)
        m_SubMeshes = source.m_SubMeshes;
    // Positions, normals and tangents were handled above, so only the colours and the channels of
    // 0x78 are copied as they are.
    const uint32_t others = channels & (kChannelMaskColor | 0x78);
    CopyVertexChannels(n, others, from, to);
    // The source's bounds do not hold the transformed positions.
    RecalculateBoundsInternal();
    m_ColorsInDeviceOrder = source.m_ColorsInDeviceOrder;
    m_CollisionCache.MarkDirty();
    SetChannelsDirty(channels, true);
    m_CachedBonesAABB.clear();
    m_SharedData->m_Skin2.clear();
    m_SharedData->m_Skin1.clear();
    m_MaxBoneIndex = -1;
    ReleaseSkinInfluenceBuffers();
}

// Widens formats that the device cannot read to floats and moves channels whose streams differ
// from the wanted layout. A mesh that fits already is not unshared.
void Mesh::AdaptChannelFormatsToDevice()
{
    const MeshDeviceCaps& caps = GetMeshDeviceCaps();
    VertexData& data = m_SharedData->m_VertexData;
    VertexChannelFormats formats;
    data.GetVertexChannelFormats(formats);
    uint32_t switched = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!data.HasChannel(c))
            continue;
        const uint8_t f = formats[c].format;
        if ((f == kChannelFormatFloat16 && !caps.hasHalfFloatVertices) ||
            (f == kChannelFormatByte && !caps.hasSignedByteVertices))
        {
            formats[c].format = kChannelFormatFloat;
            switched |= ChannelBit(c);
        }
    }
    // A normal that was widened is stored with three components, whatever dimension it had before.
    if (switched & kChannelMaskNormal)
        formats[kShaderChannelNormal].dimension = 3;
    VertexStreamMasks masks;
    GetStreamsLayout(masks);
    VertexStreamMasks current;
    data.GetVertexStreamMasks(current);
    // The streams can differ without any format change, for instance after a skin was set, so they
    // are compared separately.
    if (switched || memcmp(masks, current, sizeof(masks)) != 0)
    {
        UnshareMeshData();
        m_SharedData->m_VertexData.Resize(GetVertexCount(), switched, 0, masks, formats);
        m_VerticesDirty = true;
    }
    // Comes last, as the flag depends on the colour format left by the conversion.
    SetDeviceColorOrder(true);
}

// The OpenGL ES and Metal devices take colours in RGBA byte order, so both conversions keep
// every colour as it is; only the flag follows the device's wish.
void Mesh::SetDeviceColorOrder(bool)
{
    const VertexData& data = m_SharedData->m_VertexData;
    // Without packed colours there is no byte order to record, so the flag stays false.
    if (!data.HasChannel(kShaderChannelColor) || data.GetChannel(kShaderChannelColor).format != kChannelFormatColor)
    {
        m_ColorsInDeviceOrder = false;
        return;
    }
    m_ColorsInDeviceOrder = true;
}

void Mesh::ClearDeviceColorOrder(bool)
{
    m_ColorsInDeviceOrder = false;
}

// A first skin also changes what GetStreamsLayout returns, but no channel is moved here; that
// waits for a later resize or for Awake.
void Mesh::SetSkin(const BoneInfluence* influences, uint32_t count)
{
    UnshareMeshData();
    m_SharedData->m_Skin.assign(influences, influences + count);
    ClearSkinCaches();
    m_VerticesDirty = true;
}

void Mesh::SetBindPoses(const Matrix4x4f* poses, uint32_t count)
{
    UnshareMeshData();
    m_SharedData->m_BindPose.assign(poses, poses + count);
    // The cached bone bounds go with the old bind poses. The vertices are untouched, so they are
    // not marked dirty.
    m_CachedBonesAABB.clear();
}

// Cooks on the first request and returns the cached mesh afterwards. Without hooks the result is
// null unless a mesh is cached, and a cook that gave null is tried again on the next call.
void* Mesh::GetTriangleCollisionMesh()
{
    if (!m_CollisionCache.triangleMesh && g_PhysicsHooks && g_PhysicsHooks->cookMesh)
        m_CollisionCache.triangleMesh = g_PhysicsHooks->cookMesh(*this, 0);
    return m_CollisionCache.triangleMesh;
}

// The convex form has its own cache entry, so asking for one form never cooks the other.
void* Mesh::GetConvexCollisionMesh()
{
    if (!m_CollisionCache.convexMesh && g_PhysicsHooks && g_PhysicsHooks->cookMesh)
        m_CollisionCache.convexMesh = g_PhysicsHooks->cookMesh(*this, 1);
    return m_CollisionCache.convexMesh;
}

void RegisterClass_Mesh()
{
    Object::RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
}
