// Tests of meshes made for engine code.
#include <gtest/gtest.h>

#include "Runtime/Filters/Mesh/CreateEngineMesh.h"
#include "Runtime/Filters/Mesh/MeshTestSupport.h"

namespace
{
class CreateEngineMeshTest : public MeshTestFixture
{
};

TEST_F(CreateEngineMeshTest, GivesAWokenEmptyMeshWithoutScriptObject)
{
    Mesh* mesh = CreateEngineMesh(kInstantiateOrCreateFromCodeAwake, MemoryLabel::Font);
    ASSERT_NE(mesh, nullptr);
    EXPECT_NE(mesh->GetInstanceID(), 0);
    EXPECT_EQ(mesh->GetMemoryLabel(), MemoryLabel::Font);
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMeshFull(0).topology, kPrimitiveNone);
    EXPECT_EQ(mesh->GetSubMeshFull(0).indexCount, 0u);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetCachedScriptingObject(), nullptr);
    // Awake hands out the mesh's handle; an unwoken mesh has none.
    EXPECT_NE(mesh->GetMeshHandle(), 0u);
    EXPECT_EQ(NewMesh().GetMeshHandle(), 0u);
    DeleteObject(mesh);
}
} // namespace
