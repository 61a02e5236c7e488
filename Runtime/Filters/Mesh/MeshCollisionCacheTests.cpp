// Tests of the mesh's cooked collision forms through a counting physics fake.
#include <gtest/gtest.h>

#include "Runtime/Filters/Mesh/MeshTestSupport.h"

namespace
{
// Replaces the physics module with functions that only count calls and hand out dummy handles,
// then checks when a mesh cooks, keeps, releases or marks its collision forms. The fixture
// installs these hooks for each test and puts the former ones back. The counters are globals
// because the hooks are plain function pointers without a context argument.
struct CookCounts
{
    int cooked[2] = {0, 0};
    int releasedTriangle = 0;
    int releasedConvex = 0;
    int fromData = 0;
};
CookCounts g_Counts;
// Handles are addresses in this array: non-null, and distinct until 64 have been given out, after
// which they repeat.
int g_Handles[64];
int g_NextHandle = 0;

// The kind indexes the counters: 0 is the triangle form and 1 the convex one.
void* CountingCook(Mesh&, int kind)
{
    ++g_Counts.cooked[kind];
    return &g_Handles[g_NextHandle++ % 64];
}
void* CountingFromData(int, const uint8_t*, uint32_t)
{
    ++g_Counts.fromData;
    return &g_Handles[g_NextHandle++ % 64];
}
void CountingReleaseTriangle(void*)
{
    ++g_Counts.releasedTriangle;
}
void CountingReleaseConvex(void*)
{
    ++g_Counts.releasedConvex;
}
const MeshPhysicsHooks kCountingHooks = {&CountingCook, &CountingFromData, &CountingReleaseTriangle,
                                         &CountingReleaseConvex};

class MeshCollisionCacheTest : public MeshTestFixture
{
protected:
    void SetUp() override
    {
        MeshTestFixture::SetUp();
        g_Counts = CookCounts();
        m_Previous = GetMeshPhysicsHooks();
        SetMeshPhysicsHooks(&kCountingHooks);
    }
    void TearDown() override
    {
        // The base goes first, while the counting hooks are still installed, so a form released
        // during teardown returns to the fake that made it.
        MeshTestFixture::TearDown();
        SetMeshPhysicsHooks(m_Previous);
    }
    const MeshPhysicsHooks* m_Previous = nullptr;
};

TEST_F(MeshCollisionCacheTest, EachFormCooksOnceAndIsKeptUntilReleased)
{
    Mesh& m = MakeQuad();
    void* triangle = m.GetTriangleCollisionMesh();
    EXPECT_EQ(m.GetTriangleCollisionMesh(), triangle);
    void* convex = m.GetConvexCollisionMesh();
    EXPECT_EQ(m.GetConvexCollisionMesh(), convex);
    EXPECT_NE(triangle, convex);
    EXPECT_EQ(g_Counts.cooked[0], 1);
    EXPECT_EQ(g_Counts.cooked[1], 1);

    m.GetCollisionCache().Release();
    EXPECT_EQ(g_Counts.releasedTriangle, 1);
    EXPECT_EQ(g_Counts.releasedConvex, 1);
    EXPECT_EQ(m.GetCollisionCache().triangleMesh, nullptr);
    EXPECT_EQ(m.GetCollisionCache().convexMesh, nullptr);
    m.GetCollisionCache().Release(); // nothing left to release
    EXPECT_EQ(g_Counts.releasedTriangle, 1);
}

TEST_F(MeshCollisionCacheTest, PrepareCooksTheFormsTheUsageBitsAskFor)
{
    struct Case
    {
        // Value 4 asks for the triangle form and value 2 for the convex one. In 0x14, which is 16
        // + 4, only the 4 counts, so one triangle form is cooked.
        int flags;
        int triangles;
        int convexes;
    };
    // A mesh used by both collider kinds (6) cooks both forms; other bits are ignored.
    const Case cases[] = {{0, 0, 0}, {4, 1, 0}, {2, 0, 1}, {6, 1, 1}, {1, 0, 0}, {0x14, 1, 0}};
    for (const Case& c : cases)
    {
        // Each row has a fresh mesh, so the counters restart with it.
        g_Counts = CookCounts();
        Mesh& m = MakeQuad();
        m.SetMeshUsageFlags(c.flags);
        m.AwakeOnLoadingThread();
        m.AwakeOnLoadingThread(); // a present form is not cooked again
        EXPECT_EQ(g_Counts.cooked[0], c.triangles) << "flags " << c.flags;
        EXPECT_EQ(g_Counts.cooked[1], c.convexes) << "flags " << c.flags;
    }
}

TEST_F(MeshCollisionCacheTest, AMeshWithoutFlagsCooksOnlyWhenAsked)
{
    Mesh& m = MakeQuad();
    m.AwakeOnLoadingThread();
    EXPECT_EQ(g_Counts.cooked[0] + g_Counts.cooked[1], 0);
    m.GetConvexCollisionMesh();
    EXPECT_EQ(g_Counts.cooked[1], 1);
    EXPECT_EQ(g_Counts.cooked[0], 0);
}

TEST_F(MeshCollisionCacheTest, ChangingTheMeshSetsDirtyOnlyWhenAFormExists)
{
    Mesh& m = MakeQuad();
    m.SetVertices(kQuad, 4);
    // With no cooked form there is nothing that could be out of date.
    EXPECT_FALSE(m.GetCollisionCache().dirty);

    m.GetTriangleCollisionMesh();
    // The positions are the same as before; setting them is enough, as contents are not compared.
    m.SetVertices(kQuad, 4);
    EXPECT_TRUE(m.GetCollisionCache().dirty);

    m.GetCollisionCache().Clear();
    EXPECT_FALSE(m.GetCollisionCache().dirty);
    EXPECT_EQ(m.GetCollisionCache().triangleMesh, nullptr);
    EXPECT_EQ(m.GetCollisionCache().reserved[0], nullptr);
}

TEST_F(MeshCollisionCacheTest, WithoutAPhysicsModuleNothingCooks)
{
    // TearDown restores the former hooks, so this does not reach other tests.
    SetMeshPhysicsHooks(nullptr);
    Mesh& m = MakeQuad();
    m.SetMeshUsageFlags(6);
    m.AwakeOnLoadingThread();
    EXPECT_EQ(m.GetTriangleCollisionMesh(), nullptr);
    EXPECT_EQ(m.GetConvexCollisionMesh(), nullptr);
    EXPECT_EQ(g_Counts.cooked[0] + g_Counts.cooked[1], 0);
}
} // namespace
