/*
 * Exercises the global renderer scene with fake renderers that count the calls they get, so the
 * tests can check handles, bounds refreshes and visibility calls. The fixture shares one scene
 * between tests and empties it after each, and it stands in for a camera by invoking the
 * afterCulling callback directly. Two further tests cover the bounds, lightmap index and sorting
 * key of BaseRenderer, and the slot handling of CallbackArray.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Filters/Scene/RendererScene.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace
{
// The visibility overrides call the base first, so m_IsVisible follows as for a real renderer.
// SceneHandleChanged stores the new handle, which lets tests see where a node moved.
struct FakeRenderer : BaseRenderer
{
    FakeRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ShaderChannelBindings&) override {}
    int GetLayer() const override { return 3; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int) const override { return 0; }
    void UpdateTransformInfo() override
    {
        ++updates;
        m_TransformInfo.worldAABB = AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    }
    void BecameVisible() override { BaseRenderer::BecameVisible(); ++visibleCalls; }
    void BecameInvisible() override { BaseRenderer::BecameInvisible(); ++invisibleCalls; }
    void SceneHandleChanged(SceneHandle newHandle) override { handle = newHandle; }
    int updates = 0, visibleCalls = 0, invisibleCalls = 0;
    SceneHandle handle = -1;
};

struct RendererSceneTest : ::testing::Test
{
    RendererScene& scene = GetRendererScene();
    // The scene holds raw pointers, so the renderers live behind unique_ptr and keep their
    // addresses when the vector grows. TearDown runs before this member is destroyed, so the nodes
    // are gone before their renderers.
    std::vector<std::unique_ptr<FakeRenderer>> renderers;

    // Taking the last node each time moves none. A test must balance BeginCulling with EndCulling,
    // because deferred removals would never lower the count and this loop would not end.
    void TearDown() override
    {
        while (scene.GetNodeCount() > 0)
            scene.RemoveRenderer(scene.GetNodeCount() - 1);
    }
    FakeRenderer* Add()
    {
        renderers.push_back(std::make_unique<FakeRenderer>());
        FakeRenderer* r = renderers.back().get();
        r->handle = scene.AddRenderer(r, r->GetLayer());
        return r;
    }
    // Reports every node as a survivor, as a camera that sees the whole scene would. The null
    // culling lists bypass the callback's check of whose lists were culled.
    void SeeAll()
    {
        std::vector<int32_t> all;
        for (int i = 0; i < scene.GetDynamicCount(); ++i)
            all.push_back(i);
        IndexList lists[kCullingListCount];
        lists[kCullingListDynamic].indices = all.data();
        lists[kCullingListDynamic].size = (int32_t)all.size();
        GlobalCallbacks::Get().afterCulling.Invoke((const IndexList*)lists, (const CullingList*)nullptr);
    }
};
}

TEST_F(RendererSceneTest, AddStoresBoundsOnceAndRemovingMovesTheLastNode)
{
    for (int i = 0; i < 3; ++i)
        Add();
    // Adding asked for the bounds once, which is the single update.
    EXPECT_EQ(1, renderers[0]->updates);
    EXPECT_EQ(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)), scene.GetDynamicBounds()[0]);
    EXPECT_EQ(3, scene.GetNode(0).layer);

    EXPECT_EQ(renderers[2].get(), scene.RemoveRenderer(2));  // last: only shortens
    EXPECT_EQ(2, scene.GetNodeCount());
    Add();
    // The nodes are now renderers 0, 1 and 3, so removing handle 0 brings renderer 3 down from
    // slot 2 and leaves renderer 1 alone.
    EXPECT_EQ(renderers[0].get(), scene.RemoveRenderer(0));
    EXPECT_EQ(0, renderers[3]->handle);
    EXPECT_EQ(renderers[3].get(), scene.GetNode(0).renderer);
    EXPECT_EQ(1, renderers[1]->handle);
}

TEST_F(RendererSceneTest, InvalidHandleIsReportedAndAddingWhileCullingIsRefused)
{
    Add();
    {
        TestConsoleCapture console;
        EXPECT_EQ(nullptr, scene.RemoveRenderer(5));
        EXPECT_EQ(nullptr, scene.RemoveRenderer(-1));
        EXPECT_EQ(2, console.CountContaining("Invalid SceneHandle"));
    }
    scene.BeginCulling();
    FakeRenderer extra;
    // The refused renderer never enters the scene, so a local object is enough and needs no
    // removal.
    EXPECT_EQ(-1, scene.AddRenderer(&extra, 0));
    scene.EndCulling();
    EXPECT_EQ(1, scene.GetNodeCount());
}

TEST_F(RendererSceneTest, RemovalsDuringCullingWaitAndGoHighestFirst)
{
    for (int i = 0; i < 8; ++i)
        Add();
    scene.BeginCulling();
    scene.RemoveRenderer(3);
    scene.RemoveRenderer(7);
    EXPECT_EQ(8, scene.GetNodeCount());
    EXPECT_TRUE(scene.GetNode(3).pendingRemoval);
    scene.EndCulling();
    // Handle 7 goes first and is the last node, so nothing moves. Handle 3 then takes the new last
    // node, renderer 6, leaving 0, 1, 2, 6, 4, 5. In the other order, renderer 7 would have moved
    // to slot 3 and survived.
    scene.EndCameraRendering();
    ASSERT_EQ(6, scene.GetNodeCount());
    EXPECT_EQ(renderers[6].get(), scene.GetNode(3).renderer);
    EXPECT_EQ(3, renderers[6]->handle);
    EXPECT_EQ(4, renderers[4]->handle);
    EXPECT_EQ(5, renderers[5]->handle);
}

TEST_F(RendererSceneTest, VisibilityNotificationsOncePerFrameAndAfterTheFirstUnseenFrame)
{
    FakeRenderer* a = Add();
    // The state goes from 1 to 5 with the call and stays 5 for the second camera. It ages to 2,
    // becomes 3 when seen again, ages to 2, and the last update finds that 2, sends the invisible
    // call and leaves 0.
    SeeAll();
    SeeAll();  // second camera in the same frame
    EXPECT_EQ(1, a->visibleCalls);
    EXPECT_TRUE(a->m_IsVisible);
    scene.EndFrameVisibilityUpdate();
    SeeAll();  // seen again next frame: no new call
    EXPECT_EQ(1, a->visibleCalls);
    scene.EndFrameVisibilityUpdate();
    EXPECT_EQ(0, a->invisibleCalls);
    scene.EndFrameVisibilityUpdate();  // a frame nobody saw it
    EXPECT_EQ(1, a->invisibleCalls);
    EXPECT_FALSE(a->m_IsVisible);
    EXPECT_EQ(0, scene.GetState(0));
}

TEST_F(RendererSceneTest, MovedNodeKeepsItsStateAndQueuedBoundsFollowIt)
{
    Add();
    FakeRenderer* b = Add();
    SeeAll();
    scene.MarkDirty(1);
    scene.MarkDirty(1);
    uint8_t state = scene.GetState(1);
    // The queue held handle 1 once despite two MarkDirty calls. The move adds handle 0, so the
    // refresh skips 1 as past the end and reads b once more, its second update after the one from
    // adding.
    scene.RemoveRenderer(0);
    EXPECT_EQ(0, b->handle);
    EXPECT_EQ(state, scene.GetState(0));
    b->SetBoundsDirty();
    b->m_TransformInfo.worldAABB = AABB::zero;
    scene.RefreshDirtyBounds();
    EXPECT_EQ(2, b->updates);
    EXPECT_FALSE(scene.GetNode(0).queuedForBounds);
}

TEST(BaseRendererTest, WorldBoundsRefreshOnceAndLightmapIndices)
{
    FakeRenderer r;
    r.SetBoundsDirty();
    AABB box;
    r.GetWorldAABB(box);
    r.GetWorldAABB(box);
    EXPECT_EQ(1, r.updates);
    EXPECT_FALSE(r.m_TransformDirty || r.m_BoundsDirty);
    EXPECT_EQ(-1, r.GetLightmapIndex(0));
    r.m_LightmapIndexDynamic = 0xFFFE;
    // 0xFFFE comes back as the plain number, unlike the untouched index above, which reads as -1.
    EXPECT_EQ(65534, r.GetLightmapIndex(1));
    r.SetSortingLayerAndOrder(-1, 2);
    // Each half is offset by 0x8000, with the layer above the order: -1 gives 0x7FFF and 2 gives
    // 0x8002. Negative layers therefore sort below 0 in an unsigned comparison.
    EXPECT_EQ(0x7FFF8002u, r.GetSortingKey());
}

TEST(GlobalCallbacksTest, SlotsFillLowestFirstAndAFullArrayDropsSilently)
{
    // Static, so the lambdas can use it without a capture; a capturing lambda would not convert to
    // the plain function pointer the array stores.
    static std::vector<int> order;
    CallbackArray<void (*)()> callbacks;
    auto f1 = [] { order.push_back(1); };
    auto f2 = [] { order.push_back(2); };
    auto f3 = [] { order.push_back(3); };
    callbacks.Register(f1);
    callbacks.Register(f2);
    callbacks.Register(f1);
    callbacks.Unregister(f1);  // both slots
    EXPECT_EQ(nullptr, callbacks.GetSlot(0));
    EXPECT_EQ(nullptr, callbacks.GetSlot(2));
    callbacks.Register(f3);  // reuses slot 0: fires before f2
    callbacks.Invoke();
    EXPECT_EQ((std::vector<int>{3, 2}), order);
    for (int i = 0; i < 30; ++i)
        callbacks.Register(f1);
    order.clear();
    callbacks.Invoke();
    // The slots hold f3, f2 and 22 copies of f1; the other 8 registrations were dropped.
    EXPECT_EQ(24u, order.size());
}
