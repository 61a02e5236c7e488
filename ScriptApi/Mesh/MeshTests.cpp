// The mesh script API over native meshes: the size and index checks, the readability gate,
// sub-mesh counts after Clear, the mesh filter's mesh, and the bone weight's two equalities.
#include "ScriptApi/Mesh/Mesh.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"

using namespace ScriptApiTesting;
namespace VE = VeltoEngine;

namespace
{
// Drives the script mesh classes against real native meshes and checks both sides: what the script
// getters return and what the native object holds. Most tests start from the fixture's quad, make
// a call that should be refused, then look for the console message and for the old data still in
// place. Refusals do not come back as return values, so a console capture has to exist before the
// call under test.
template<class T>
Ref<System::Array<T>> ArrayOf(std::initializer_list<T> values)
{
    Ref<System::Array<T>> array = System::Array<T>::New(values.size());
    int i = 0;
    for (const T& v : values)
        array->Elements()[i++] = v;
    return array;
}
// For lengths too large to write out, or where the values themselves do not matter.
template<class T>
Ref<System::Array<T>> Filled(size_t count, T value)
{
    Ref<System::Array<T>> array = System::Array<T>::New(count);
    for (size_t i = 0; i < count; ++i)
        array->Elements()[i] = value;
    return array;
}

class MeshScriptTest : public ScriptApiTest
{
protected:
    // A unit square of two triangles that share the edge 0-2. Vertices go in first, since the
    // indices up to 3 are checked against the vertex count.
    Ref<VE::Mesh> NewQuad()
    {
        Ref<VE::Mesh> mesh = ManagedNew<VE::Mesh>();
        Track(Native(mesh));
        mesh->set_vertices(ArrayOf<VE::Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
        mesh->set_triangles(ArrayOf<int32_t>({0, 1, 2, 0, 2, 3}));
        return mesh;
    }
    // The leading :: picks the engine's mesh class, not the script one. The cached pointer is
    // dereferenced unchecked, so the script mesh must already have its native object.
    static ::Mesh& Native(Ref<VE::Mesh> mesh) { return *static_cast<::Mesh*>(GetCachedNativePointer(mesh.Get())); }
};

TEST_F(MeshScriptTest, ConstructorMakesAReadableEmptyMesh)
{
    Ref<VE::Mesh> mesh = ManagedNew<VE::Mesh>();
    ::Mesh& native = Native(mesh);
    Track(native);
    // The link has to hold in both directions: Native went from script to engine, this goes back.
    EXPECT_EQ(GetScriptingObject(&native), mesh.Get());
    EXPECT_TRUE(native.GetIsReadable());
    EXPECT_EQ(native.GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->get_vertices()->m_Length, 0u);
}

TEST_F(MeshScriptTest, VertexCountLimitKeepsTheOldVertices)
{
    Ref<VE::Mesh> mesh = NewQuad();
    mesh->set_triangles(nullptr);
    TestConsoleCapture console;
    // 65535 is the largest count accepted; one more is refused below.
    mesh->set_vertices(Filled<VE::Vector3>(65535, {1, 2, 3}));
    EXPECT_TRUE(console.Empty());
    EXPECT_EQ(mesh->get_vertices()->m_Length, 65535u);
    mesh->set_vertices(Filled<VE::Vector3>(65536, {4, 5, 6}));
    EXPECT_TRUE(console.Contains("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
    Ref<System::Array<VE::Vector3>> kept = mesh->get_vertices();
    ASSERT_EQ(kept->m_Length, 65535u);
    // The last element still has z = 3 from the first array; the refused one would have left 6.
    EXPECT_EQ(kept->Elements()[65534].z, 3.0f);
}

TEST_F(MeshScriptTest, ShrinkingBelowAnIndexIsRefusedUntilTheTrianglesGo)
{
    Ref<VE::Mesh> mesh = NewQuad();
    TestConsoleCapture console;
    // Two vertices would leave the quad's indices 2 and 3 pointing past the end.
    mesh->set_vertices(ArrayOf<VE::Vector3>({{0, 0, 0}, {1, 0, 0}}));
    EXPECT_TRUE(console.Contains("Mesh.vertices is too small."));
    EXPECT_EQ(mesh->get_vertices()->m_Length, 4u);
    // With no sub-meshes there are no indices left to protect, so the same two vertices are now
    // accepted.
    mesh->set_subMeshCount(0);
    mesh->set_vertices(ArrayOf<VE::Vector3>({{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(mesh->get_vertices()->m_Length, 2u);
}

TEST_F(MeshScriptTest, ChannelOfTheWrongLengthIsRefusedAndAnEmptyOneRemoves)
{
    Ref<VE::Mesh> mesh = NewQuad();
    mesh->set_normals(Filled<VE::Vector3>(4, {0, 0, 1}));
    EXPECT_EQ(mesh->get_normals()->m_Length, 4u);
    TestConsoleCapture console;
    mesh->set_normals(Filled<VE::Vector3>(3, {0, 1, 0}));
    EXPECT_TRUE(console.Contains(
        "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."));
    // The refused normals pointed along y, so z = 1 shows that the first set survived.
    EXPECT_EQ(mesh->get_normals()->Elements()[0].z, 1.0f);
    mesh->set_uv2(Filled<VE::Vector2>(5, {0, 0}));
    EXPECT_TRUE(console.Contains("Mesh.uv2 is out of bounds."));
    // Length 0 is exempt from the size match and removes the channel.
    mesh->set_normals(System::Array<VE::Vector3>::New(0));
    EXPECT_EQ(mesh->get_normals()->m_Length, 0u);
    mesh->set_uv(Filled<VE::Vector2>(4, {0.5f, 0.25f}));
    EXPECT_EQ(mesh->get_uv()->Elements()[3].y, 0.25f);
}

TEST_F(MeshScriptTest, TriangleChecks)
{
    Ref<VE::Mesh> mesh = NewQuad();
    // Starts from two sub-meshes so that the count of 1 checked later shows the reset.
    mesh->set_subMeshCount(2);
    TestConsoleCapture console;
    // All four indices are in range, so only the multiple-of-3 rule can refuse them.
    mesh->set_triangles(ArrayOf<int32_t>({0, 1, 2, 3}));
    EXPECT_TRUE(console.Contains("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."));
    // The count is already 1, the old triangles of sub-mesh 0 stay.
    EXPECT_EQ(Native(mesh).GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->get_triangles()->m_Length, 6u);

    // With a count of 1, index 1 is the first one out of bounds.
    mesh->SetTriangles(ArrayOf<int32_t>({0, 1, 2}), 1);
    EXPECT_TRUE(console.Contains("Failed setting triangles. Submesh index is out of bounds."));
    mesh->SetTriangles(ArrayOf<int32_t>({0, 1, 9}), 0);
    EXPECT_TRUE(console.Contains("Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"));
    mesh->set_subMeshCount(-1);
    EXPECT_TRUE(console.Contains("subMeshCount can't be set to negative value"));
    EXPECT_EQ(Native(mesh).GetSubMeshCount(), 1);
}

TEST_F(MeshScriptTest, ClearLeavesOneSubMeshWithoutTopology)
{
    Ref<VE::Mesh> mesh = NewQuad();
    mesh->Clear();
    // Created after Clear, so the single message counted comes from the getter.
    TestConsoleCapture console;
    EXPECT_EQ(mesh->get_triangles()->m_Length, 0u);
    EXPECT_EQ(console.CountContaining("Failed getting triangles. Submesh topology is lines or points."), 1);
    mesh->set_vertices(Filled<VE::Vector3>(3, {0, 0, 0}));
    mesh->set_triangles(ArrayOf<int32_t>({0, 1, 2}));
    EXPECT_EQ(Native(mesh).GetSubMeshFull(0).topology, kPrimitiveTriangles);

    // Three appended sub-meshes are empty triangle lists: no message.
    mesh->set_subMeshCount(0);
    // Going through 0 first discards the existing sub-mesh, so all three are newly appended.
    mesh->set_subMeshCount(3);
    TestConsoleCapture quiet;
    EXPECT_EQ(mesh->get_triangles()->m_Length, 0u);
    EXPECT_TRUE(quiet.Empty());
}

TEST_F(MeshScriptTest, UnreadableMeshRefusesScriptAccessByName)
{
    Ref<VE::Mesh> mesh = NewQuad();
    Native(mesh).SetName("Rock");
    Native(mesh).SetIsReadable(false);
    TestConsoleCapture console;
    // A refused getter returns an empty array, not null, so reading its length still works.
    EXPECT_EQ(mesh->get_vertices()->m_Length, 0u);
    EXPECT_TRUE(console.Contains("Not allowed to access vertices on mesh 'Rock'"));
    EXPECT_EQ(mesh->get_triangles()->m_Length, 0u);
    mesh->SetTriangles(ArrayOf<int32_t>({0, 1, 2}), 0);
    EXPECT_TRUE(console.Contains("Not allowed to call SetTriangles() on mesh 'Rock'"));
    mesh->RecalculateNormals();
    EXPECT_TRUE(console.Contains("Not allowed to call RecalculateNormals() on mesh 'Rock'"));
    // Clear is not gated.
    mesh->Clear(false);
    // Read natively, because the script getter would report 0 on an unreadable mesh whether or not
    // Clear had worked.
    EXPECT_EQ(Native(mesh).GetVertexCount(), 0u);
}

TEST_F(MeshScriptTest, MeshFilterHoldsTheMesh)
{
    GameObject& go = CreateGameObjectWithComponents("Filtered", "Transform", "MeshFilter", nullptr);
    Track(go);
    // Unqualified MeshFilter is the native component; the VE:: one is its script object.
    Ref<VE::MeshFilter> filter(static_cast<VE::MeshFilter*>(GetScriptingObject(go.QueryComponent<MeshFilter>())));
    Ref<VE::Mesh> mesh = NewQuad();
    filter->set_sharedMesh(mesh);
    // Compares pointers: the very same script object must come back, not a second wrapper for the
    // same mesh.
    EXPECT_EQ(filter->get_sharedMesh().Get(), mesh.Get());
    filter->set_sharedMesh(nullptr);
    EXPECT_EQ(filter->get_sharedMesh().Get(), nullptr);
}

TEST_F(MeshScriptTest, BoneWeightNearEqualityAndExactEquality)
{
    VE::BoneWeight a{0.5f, 0.25f, 0.25f, 0, 1, 2, 3, 0};
    VE::BoneWeight b = a;
    // The squared distance is about 1e-12, within the operator's tolerance, yet the stored float
    // changes, so Equals must say no.
    b.m_Weight1 += 1e-6f;
    EXPECT_TRUE(VE::BoneWeight::op_Equality(a, b));
    EXPECT_FALSE(a.Equals(ManagedBox(ManagedClassOf<VE::BoneWeight>(), &b)));
    EXPECT_TRUE(a.Equals(ManagedBox(ManagedClassOf<VE::BoneWeight>(), &a)));
    b = a;
    // The hash shifts this index right by one, so 0 and 4 contribute 0 and 2 and the hashes
    // differ. An index of 1 would also have contributed 0.
    b.m_BoneIndex3 = 4;
    EXPECT_TRUE(VE::BoneWeight::op_Inequality(a, b));
    EXPECT_NE(a.GetHashCode(), b.GetHashCode());
}

TEST_F(MeshScriptTest, RegistersTheMeshCalls)
{
    // Clear is listed once because its parameterless overload makes no internal call of its own.
    ExpectInternalCallsOfClass("Mesh", {"Internal_Create", "Clear", "get_vertices", "set_vertices", "get_normals",
                                        "set_normals", "set_tangents", "get_uv", "set_uv", "set_uv2", "set_colors",
                                        "RecalculateBounds", "RecalculateNormals", "get_triangles", "set_triangles",
                                        "SetTriangles", "set_subMeshCount"});
    ExpectInternalCallsOfClass("MeshFilter", {"get_sharedMesh", "set_sharedMesh"});
}
} // namespace
