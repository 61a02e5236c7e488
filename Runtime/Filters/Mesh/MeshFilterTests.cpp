// Tests of the mesh filter: the stored reference, the older field name and the hand-over to the
// mesh renderer.
#include <gtest/gtest.h>

#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Writes a filter to bytes and reads it into another, directly or by converting from a type tree
// of the older layout, and compares the mesh reference that arrives. The two wrapper structs
// supply the type string and Transfer method that the serialization helpers work with.
struct StoredFilter
{
    MeshFilter* filter;
    static const char* GetTypeString() { return "MeshFilter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        filter->Transfer(transfer);
    }
};

// The older layout: the mesh under "m_LodMesh".
struct OlderFilter
{
    PPtr<Mesh> m_LodMesh;
    // The older layout carries the same type name as the current one; only the field name differs.
    static const char* GetTypeString() { return "MeshFilter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LodMesh, "m_LodMesh", 2048);
    }
};

class MeshFilterTest : public MeshTestFixture
{
protected:
    void TearDown() override
    {
        // Filters go before the base fixture tears down its own objects.
        for (MeshFilter* f : m_Filters)
            DeleteObject(f);
        MeshTestFixture::TearDown();
    }
    MeshFilter& NewFilter()
    {
        m_Filters.push_back(Object::Produce<MeshFilter>());
        // The reference is to the object and not to the vector's element, so it survives later
        // growth of the vector.
        return *m_Filters.back();
    }
    std::vector<MeshFilter*> m_Filters;
};

TEST_F(MeshFilterTest, StoresItsMeshAndReadsItBack)
{
    Mesh& mesh = MakeQuad();
    MeshFilter& filter = NewFilter();
    // An instance ID of 0 means no mesh.
    EXPECT_EQ(filter.GetSharedMesh(), 0);
    filter.SetSharedMesh(&mesh);
    EXPECT_EQ(filter.GetSharedMeshPtr(), &mesh);
    // Without a game object or renderer nothing else happens.
    filter.AssignMeshToRenderer();

    StoredFilter stored{&filter};
    // Reading below passes the same flag as writing, since both sides have to agree on the layout.
    Bytes bytes = WriteToBytes(stored, kTransferSkipsHierarchyReferences);
    MeshFilter& back = NewFilter();
    StoredFilter target{&back};
    ReadFromBytes<StreamRead>(bytes, target, kTransferSkipsHierarchyReferences);
    EXPECT_EQ(back.GetSharedMesh(), mesh.GetInstanceID());
}

TEST_F(MeshFilterTest, OlderDataUnderTheOldNameFillsTheMesh)
{
    Mesh& mesh = MakeQuad();
    OlderFilter older;
    older.m_LodMesh = &mesh;
    TypeTree tree;
    // The tree describes the layout and not the values, so it serves both conversions below.
    GenerateTree(older, tree, kTransferSkipsHierarchyReferences);
    Bytes bytes = WriteToBytes(older, kTransferSkipsHierarchyReferences);
    MeshFilter& filter = NewFilter();
    StoredFilter target{&filter};
    ConvertFromBytes(tree, bytes, target, kTransferSkipsHierarchyReferences);
    EXPECT_EQ(filter.GetSharedMesh(), mesh.GetInstanceID());

    // A reference of file 0, path 0 is no mesh.
    OlderFilter none;
    Bytes empty = WriteToBytes(none, kTransferSkipsHierarchyReferences);
    ConvertFromBytes(tree, empty, target, kTransferSkipsHierarchyReferences);
    // The target held a mesh from the first conversion, so null here shows that an empty reference
    // overwrites it.
    EXPECT_EQ(filter.GetSharedMeshPtr(), nullptr);
}
} // namespace
