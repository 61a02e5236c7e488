// Meshes: the geometry asset (class 43): vertex channels, a 16-bit index buffer cut into
// sub-meshes, skin and bind poses, blend-shape data, bounds, and the device buffers made from them.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/SharedMeshData.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/MathTransfers.h"

class MeshVertexFormat;
class GfxDevice;

// MeshTopology values are the device's primitive kinds; -1 marks the sub-mesh of a new or cleared mesh.
typedef int32_t MeshTopology;
enum { kPrimitiveNone = -1 };

struct SubMesh
{
    // The first seven fields are the draw range handed to the device.
    int32_t topology;
    uint32_t firstByte;
    uint32_t indexCount;
    uint32_t baseVertex;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t reserved;
    uint32_t triangulatedFirstByte;
    uint32_t triangulatedIndexCount;
    AABB localAABB;

    SubMesh()
        : topology(kPrimitiveNone), firstByte(0), indexCount(0), baseVertex(0), firstVertex(0), vertexCount(0),
          reserved(0), triangulatedFirstByte(0), triangulatedIndexCount(0), localAABB(AABB::zero)
    {
    }
    DrawBuffersRange AsDrawRange() const
    {
        return DrawBuffersRange{topology, firstByte, indexCount, baseVertex, firstVertex, vertexCount, reserved};
    }

    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex", 0x200000);
        transfer.Transfer(normal, "normal", 0x200000);
        transfer.Transfer(tangent, "tangent", 0x200000);
        transfer.Transfer(index, "index");
    }
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents", AlignAfter);
    }
};

struct MeshBlendShapeChannel
{
    EngineString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

// The stored blend shapes; their evaluation lives with the skinned renderer.
struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{MemoryLabel::DynamicArray};
    dynamic_array<MeshBlendShape> shapes{MemoryLabel::DynamicArray};
    // Channels hold strings: a plain vector, as the arrays here copy bytes.
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights{MemoryLabel::DynamicArray};

    bool IsEmpty() const { return vertices.empty() && shapes.empty() && channels.empty(); }
    void Clear()
    {
        vertices.clear();
        shapes.clear();
        channels.clear();
        fullWeights.clear();
    }
    int GetChannelCount() const { return int(channels.size()); }
    // "" for an index outside the channels.
    const char* GetChannelName(int index) const;
    // The first channel of that name (or name hash); -1 for none.
    int GetChannelIndex(const char* name) const;
    int GetChannelIndexByHash(uint32_t hash) const;
    // Drops, with an error naming the mesh, what would reach outside the vertices or frames: vertex
    // indices at or past the vertex count, frame and channel ranges past their arrays, and a
    // full-weight array that does not have one weight per frame.
    bool Validate(uint32_t vertexCount, const char* meshName, int32_t instanceID);

    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        transfer.Transfer(fullWeights, "fullWeights");
    }
};

// A one-frame renderer drawing the mesh: told when the mesh goes away (0) or its bounds change (1).
class IntermediateMeshUser
{
public:
    enum { kMeshDeleted = 0, kMeshBoundsChanged = 1 };
    virtual ~IntermediateMeshUser() {}
    virtual void OnMeshEvent(int event) = 0;
};

// What the physics module does for meshes; null entries (no module) cook nothing.
struct MeshPhysicsHooks
{
    void* (*cookMesh)(class Mesh& mesh, int kind);
    void* (*createFromCookedData)(int kind, const uint8_t* bytes, uint32_t count);
    void (*releaseTriangleMesh)(void* mesh);
    void (*releaseConvexMesh)(void* mesh);
};
void SetMeshPhysicsHooks(const MeshPhysicsHooks* hooks);
const MeshPhysicsHooks* GetMeshPhysicsHooks();

// The mesh's cooked collision meshes (kind 0 triangle, kind 1 convex).
struct MeshCollisionCache
{
    void* reserved[2] = {nullptr, nullptr};
    void* convexMesh = nullptr;
    void* triangleMesh = nullptr;
    bool dirty = false;

    void Clear() { *this = MeshCollisionCache(); }
    // On load: cook the forms the usage flags ask for (4 triangle, 2 convex) that are missing.
    void Prepare(class Mesh& mesh, int usageFlags);

    void MarkDirty()
    {
        if (convexMesh || triangleMesh)
            dirty = true;
    }
    void Release();
};

// Everything a draw needs: the index buffer, the vertex streams and the declaration.
struct MeshDrawBuffers
{
    IndexBuffer* indexBuffer;
    int streamCount;
    VertexStreamSource streams[kMaxVertexStreams];
    VertexDeclaration* vertexDeclaration;

    void Clear()
    {
        indexBuffer = nullptr;
        streamCount = 0;
        for (VertexStreamSource& s : streams)
            s = VertexStreamSource{nullptr, 0};
        vertexDeclaration = nullptr;
    }
};

// A copy of the vertex layout for the batching code.
struct VertexDataInfo
{
    ChannelInfo channels[kShaderChannelCount];
    VertexStreamInfo streams[kMaxVertexStreams];
    uint8_t* data;
    uint32_t dataSize;
    uint32_t vertexCount;
};

class Mesh : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Mesh, 43, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Mesh(MemoryLabel label);
    ~Mesh() override;

    void Awake(int awakeMode) override;
    void AwakeOnLoadingThread() override;
    void CleanupOnDestroy() override;
    bool IsExcludedFromDependencyScan() const override { return true; }

    // Geometry ownership.
    void UnshareMeshData();
    SharedMeshData& GetSharedMeshData() { return *m_SharedData; }
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    SharedMeshData* AcquireSharedMeshData();
    void GetStreamsLayout(VertexStreamMasks out) const;
    // Without fillNew the vertices added hold unwritten bytes, for a caller that writes them all.
    void ResizeVertices(uint32_t vertexCount, uint32_t channels, uint32_t reformatChannels,
                        const VertexChannelFormats formats, const VertexStreamMasks streamMasks, bool fillNew = true);
    void SetChannelFormat(int channel, int format, int dimension);
    void RemoveChannel(int channel);
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);
    void NotifyObjectUsers(const MessageIdentifier& message);

    // Object users receive the mesh's engine messages; intermediate users its events.
    void AddObjectUser(Object* user);
    void RemoveObjectUser(Object* user);
    void AddIntermediateUser(IntermediateMeshUser* user);
    void RemoveIntermediateUser(IntermediateMeshUser* user);

    // Vertex channels.
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_SharedData->m_VertexData.GetChannelMask(); }
    bool SetVertices(const Vector3f* positions, uint32_t count);
    void GetVertices(Vector3f* out) const;
    bool SetNormals(const Vector3f* normals, uint32_t count);
    void GetNormals(Vector3f* out) const;
    bool SetTangents(const Vector4f* tangents, uint32_t count);
    bool SetUv(int set, const float* values, int dimension, uint32_t count);
    void GetUv(int set, float* out, int dimension) const;
    bool SetColors(const ColorRGBA* colors, uint32_t count);
    void GetColors(ColorRGBA* out) const;
    void Clear(bool keepVertexLayout);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    void AdaptChannelFormatsToDevice();
    void SetDeviceColorOrder(bool convert);
    void ClearDeviceColorOrder(bool convert);
    bool IsColorInDeviceOrder() const { return m_ColorsInDeviceOrder; }

    // Sub-meshes, triangles and bounds.
    int GetSubMeshCount() const { return int(m_SubMeshes.size()); }
    SubMesh GetSubMesh(int index, bool convertStrips) const;
    const SubMesh& GetSubMeshFull(int index) const { return m_SubMeshes[uint64_t(index)]; }
    const uint16_t* GetSubMeshIndexData(int index) const;
    void SetSubMeshCount(int count, bool recalculateBounds);
    bool SetTriangles(const int32_t* indices, uint32_t count, int subMesh, MeshTopology topology);
    bool SetTrianglesU16(const uint16_t* indices, uint32_t count, int subMesh, MeshTopology topology);
    // Triangles whose indices name every vertex of [firstVertex, firstVertex + vertexCount) and
    // no other, each first named in order, with box the smallest and largest of their positions
    // as RecalculateSubMeshBounds gathers them: as SetTrianglesU16, without reading them back.
    bool SetTrianglesU16ForVertexRun(const uint16_t* indices, uint32_t count, int subMesh, uint32_t firstVertex,
                                     uint32_t vertexCount, const MinMaxAABB& box);
    void GetTriangles(dynamic_array<int32_t>& out) const;
    void GetSubMeshTriangles(dynamic_array<int32_t>& out, int subMesh) const;
    void RecalculateSubMeshVertexRange(int subMesh);
    void RecalculateSubMeshBounds(int subMesh);
    void RecalculateBounds();
    void RecalculateBoundsInternal();
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }
    void RecalculateNormals();
    int GetPrimitiveCount() const;
    void SwapIndexBytes();

    // Device buffers and skin data.
    void UploadToGfxDevice();
    bool GetDrawBuffers(MeshDrawBuffers& out, uint32_t requestedChannels, const Mesh* additionalStreams, int flags);
    void GetVertexDataInfo(VertexDataInfo& out) const;
    const void* GetSkinInfluences(int bonesPerVertex);
    VertexBuffer* GetSkinInfluenceBuffer(int bonesPerVertex);
    bool ValidateBoneIndices(int boneCount);
    const dynamic_array<MinMaxAABB>& GetCachedBoneBounds();
    void ReleaseDeviceBuffers();
    void ReleaseSkinInfluenceBuffers();
    MeshVertexFormat* GetMeshVertexFormat() const { return m_VertexFormat; }
    IndexBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    VertexBuffer* GetVertexBuffer(int stream) const { return m_VertexBuffers[stream]; }
    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }

    // Skin and bind poses.
    void SetSkin(const BoneInfluence* influences, uint32_t count);
    void SetBindPoses(const Matrix4x4f* poses, uint32_t count);
    const dynamic_array<BoneInfluence>& GetSkin() const { return m_SharedData->m_Skin; }
    const dynamic_array<Matrix4x4f>& GetBindPoses() const { return m_SharedData->m_BindPose; }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    int GetBlendShapeChannelCount() const { return int(m_Shapes.channels.size()); }
    // The animator's skeleton names of the bones, one per bind pose, and of the root.
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const uint32_t* hashes, uint32_t count) { m_BoneNameHashes.assign(hashes, hashes + count); }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    const dynamic_array<uint8_t>& GetIndexBufferBytes() const { return m_SharedData->m_IndexBuffer; }

    // Collision meshes, cooked on first request through the physics module.
    void* GetTriangleCollisionMesh();
    void* GetConvexCollisionMesh();
    MeshCollisionCache& GetCollisionCache() { return m_CollisionCache; }

    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    int GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(int level) { m_MeshCompression = uint8_t(level); }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    uint32_t GetMeshHandle() const { return m_MeshHandle; }
    void SetBufferUpdateMode(int mode) { m_BufferUpdateMode = uint8_t(mode); }

    // A read fills only what the data holds; this checks what the data says against itself
    // (sub-mesh ranges inside the index buffer, indices below the vertex count, skin size).
    void ValidateLoadedGeometry();

private:
    friend class CompressedMesh;
    template<class TransferFunction>
    void TransferGeometry(TransferFunction& transfer, bool compressedForm);
    template<class TransferFunction>
    void TransferOlderVertexArrays(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferBakedCollisionMeshes(TransferFunction& transfer);

    bool SetIndicesCommon(const void* indices, bool wide, uint32_t count, int subMesh, MeshTopology topology);
    void SpliceSubMeshIndices(const void* indices, bool wide, uint32_t count, int subMesh, MeshTopology topology);
    bool SetFloatChannel(int channel, const void* values, int dimension, uint32_t count, const char* name);
    // Copies count positions into the vertex channel, finding their bounds in the same pass.
    void CopyPositions(const Vector3f* positions, uint32_t count, Vector3f& lo, Vector3f& hi);
    // RecalculateBoundsInternal with the bounds of the stored positions known.
    void SetBoundsFromPositions(Vector3f lo, Vector3f hi);
    void CopyChannelOut(int channel, void* out, int dimension) const;
    void ClearSkinCaches();
    void NotifyBoundsChanged();
    void NotifyIntermediateUsers(int event);
    GfxDevice* GetDevice() const;

    SharedMeshData* m_SharedData;
    uint8_t m_MeshCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    uint32_t m_MeshHandle;
    int32_t m_MeshUsageFlags;
    dynamic_array<SubMesh> m_SubMeshes;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash;
    dynamic_array<MinMaxAABB> m_CachedBonesAABB;
    VertexBuffer* m_SkinInfluenceBuffers[3];
    int32_t m_MaxBoneIndex;
    AABB m_LocalAABB;
    MeshCollisionCache m_CollisionCache;
    dynamic_array<Object*> m_ObjectUsers;
    dynamic_array<IntermediateMeshUser*> m_IntermediateUsers;
    IndexBuffer* m_IndexBuffer;
    VertexBuffer* m_VertexBuffers[kMaxVertexStreams];
    uint32_t m_VertexStrides[kMaxVertexStreams];
    MeshVertexFormat* m_VertexFormat;
    GfxDevice* m_BufferDevice;
    bool m_VerticesDirty;
    bool m_IndicesDirty;
    uint8_t m_BufferUsage;
    uint8_t m_BufferUpdateMode;
    bool m_ColorsInDeviceOrder;
};

void RegisterClass_Mesh();

// The face normals of the triangles summed per vertex, then normalised (zero stays zero).
void ComputeVertexNormals(const Vector3f* positions, const int32_t* triangles, uint32_t vertexCount,
                          uint32_t triangleCount, Vector3f* normals);

// Device capabilities the mesh code needs beyond the shared record; the device sets them.
struct MeshDeviceCaps
{
    bool hasHalfFloatVertices = true;
    bool hasSignedByteVertices = true;
    // Channels a shader may read that a mesh lacks, served from the device's default streams.
    uint32_t defaultChannelMask = kChannelMaskColor;
};
MeshDeviceCaps& GetMeshDeviceCaps();
