/*
 * Turns an engine mesh into a kit collision mesh. ExtractCollisionData gathers one welded triangle
 * list, CookMeshToStream applies the scale and cooks the result into a memory stream, and
 * CreateCollisionMesh has the kit build a mesh from that stream. Bytes cooked earlier skip to the
 * last step through CreateMeshFromCookedData. Cooking needs the object set by SetPhysicsCooking,
 * and a failure at any step ends the chain with false or null.
 */
#include "Runtime/Physics/MeshCooking.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Geometry/TriangleStrip.h"
#include "Runtime/Foundation/Geometry/WeldVertices.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/Loading/ComponentRules.h"

namespace
{
// Only the pointer is stored: replacing it does not release the previous object.
PhysicsKit::Cooking* g_Cooking = nullptr;

// The separator appears only between two non-empty parts, so a description without a hierarchy
// path does not begin with a comma.
std::string Join(const std::string& a, const char* separator, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return a + separator + b;
}

void LogMeshError(const Mesh& mesh, const std::string& text)
{
    const std::string message = Join(text, " ", GetMeshDescription(mesh));
    LogMessage(message.c_str(), 0, "", 0, kLogModeError, mesh.GetInstanceID(), 0, 0);
}
} // namespace

PhysicsKit::Cooking* GetPhysicsCooking() { return g_Cooking; }
void SetPhysicsCooking(PhysicsKit::Cooking* cooking) { g_Cooking = cooking; }

const char* GetTopologyName(int topology)
{
    static const char* const kNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};
    // The topology value indexes the table directly, so the names must stay in the order of the
    // primitive constants. Values outside 0 to 5 get the fallback text.
    return topology >= 0 && topology < 6 ? kNames[topology] : "Unknown type";
}

std::string GetMeshDescription(const Mesh& mesh, Object* owner)
{
    std::string path;
    if (owner)
    {
        const std::string hierarchy = GetHierarchyPath(owner);
        if (!hierarchy.empty())
            path = "Scene hierarchy path \"" + hierarchy + "\"";
    }
    // The player keeps no asset paths.
    std::string description = Join(path, ", ", "Mesh asset path \"\"");
    return Join(description, " ", std::string("Mesh name \"") + mesh.GetName() + "\"");
}

bool ExtractCollisionData(const Mesh& mesh, CollisionMeshData& data)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    // An empty mesh is an ordinary case and fails without a message, unlike the failures below.
    if (vertexCount == 0)
        return false;
    // A mesh can still report its vertex count when its vertex data is not there to read.
    if (mesh.GetVertexData().GetDataPtr() == nullptr)
    {
        LogMeshError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    data.vertices.resize(vertexCount);
    mesh.GetVertices(data.vertices.data());
    // The caller may pass the same data object again, so old indices must not stay in front of the
    // new ones.
    data.indices.clear();
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMeshFull(s);
        const uint16_t* indices = mesh.GetSubMeshIndexData(s);
        if (indices == nullptr)
        {
            LogMeshError(mesh, FormatString("Failed getting triangles. Submesh %u has no indices.", unsigned(s)));
            // One bad sub-mesh fails the whole mesh; the indices gathered so far are of no use to
            // the caller.
            return false;
        }
        if (subMesh.topology == kPrimitiveTriangles)
            data.indices.insert(data.indices.end(), indices, indices + subMesh.indexCount);
        else if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            // Counting first gives the exact space to add. The strip 0, 1, 2, 3 counts as two
            // triangles and becomes 0, 1, 2, 2, 1, 3, with the second one swapped to keep its
            // winding.
            const int triangles = CountStripTriangles(indices, int(subMesh.indexCount));
            const size_t start = data.indices.size();
            data.indices.resize(start + size_t(triangles) * 3);
            if (triangles > 0)
                StripToTriangleList(indices, int(subMesh.indexCount), data.indices.data() + start);
        }
        else
        {
            std::string text = FormatString(
                "Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use "
                "either \"%s\" or \"%s\".",
                unsigned(s), GetTopologyName(subMesh.topology), "TriangleStrip", "Triangles");
            // Quads get an extra hint, since an import setting decides whether they are kept.
            if (subMesh.topology == kPrimitiveQuads)
                text += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            LogMeshError(mesh, text);
            return false;
        }
    }
    // Indices past the vertices would weld into garbage: the kit refuses them when it cooks.
    data.remap.clear();
    bool inRange = true;
    for (uint16_t index : data.indices)
        inRange = inRange && index < vertexCount;
    // When welding is skipped, remap stays empty and the vertices and indices are left as the mesh
    // gave them.
    if (inRange)
        WeldVertices(data.vertices, data.indices, data.remap);
    return true;
}

bool CookMeshToStream(const Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformKind,
                      MemoryStream& stream)
{
    PhysicsKit::Cooking* cooking = GetPhysicsCooking();
    if (cooking == nullptr)
        return false;
    CollisionMeshData data;
    if (!ExtractCollisionData(mesh, data))
        return false;
    // A kind of 0 means there is no scale to bake, and the matrix is not looked at.
    if (transformKind != 0)
        for (Vector3f& vertex : data.vertices)
            vertex = transform.MultiplyPoint3(vertex);
    // The cast below reads the vertex array as kit vectors, which would go out of step if the
    // sizes differed.
    static_assert(sizeof(Vector3f) == sizeof(PhysicsKit::Vec3), "vertices pass as kit vectors");
    const PhysicsKit::Vec3* points = reinterpret_cast<const PhysicsKit::Vec3*>(data.vertices.data());
    if (convex)
    {
        // A hull is built from the points alone, so the indices, and with them the winding, play
        // no part.
        PhysicsKit::ConvexMeshDesc desc;
        desc.points = points;
        desc.pointCount = uint32_t(data.vertices.size());
        desc.vertexLimit = 256;
        return cooking->cookConvexMesh(desc, stream);
    }
    PhysicsKit::TriangleMeshDesc desc;
    desc.points = points;
    desc.pointCount = uint32_t(data.vertices.size());
    desc.triangles = data.indices.data();
    // Counts whole triangles; one or two left-over indices at the end are dropped by the division.
    desc.triangleCount = uint32_t(data.indices.size() / 3);
    // Mirroring an odd number of axes turns each triangle's winding round, so its normal would
    // point to the wrong side without the flip.
    desc.flipNormals = (transformKind & 16) != 0;
    return cooking->cookTriangleMesh(desc, stream);
}

// The pointer's real type follows from convex, and the caller has to release it as that type.
void* CreateCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& transform, int transformKind)
{
    PhysicsKit::Physics* physics = GetPhysicsSDK();
    if (physics == nullptr)
        return nullptr;
    MemoryStream stream;
    if (!CookMeshToStream(mesh, convex, transform, transformKind, stream))
        return nullptr;
    // The stream is read straight after being written, with no rewind: reading starts at its first
    // byte.
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}

// convex must match the way the bytes were cooked; triangle bytes read as a hull give null.
void* CreateMeshFromCookedData(bool convex, const void* data, int32_t size)
{
    PhysicsKit::Physics* physics = GetPhysicsSDK();
    if (physics == nullptr || data == nullptr || size <= 0)
    {
        // A bad size is reported through the kit's error channel. Null data with a positive size
        // just returns null, as does a missing SDK.
        if (physics && size <= 0)
            GetPhysicsFoundation()->error(PhysicsKit::kInvalidParameter, __FILE__, __LINE__,
                                          "cooked collision data of %d bytes", int(size));
        return nullptr;
    }
    // Read in place: the stream wraps the caller's bytes.
    MemoryStream stream(static_cast<uint8_t*>(const_cast<void*>(data)), uint32_t(size));
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}
