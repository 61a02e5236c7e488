// Tests of the renderer base: scene membership, visibility messages, sorting keys, lightmap
// indices, materials and subset indices, and the bounds queries.
#include "Runtime/Filters/Renderer/RendererTestSupport.h"

namespace
{
// Drives real renderers through their setters and compares the resulting state with fixed values.
// Enabling or waking a renderer only queues it, so the tests flush with ProcessPendingUpdates
// before they expect a scene handle, while a removal shows at once. CountEvent tallies events in
// this array, which outlives a single test, so the visibility test clears the entries it reads
// before it starts.
int s_Events[3];
void CountEvent(void*, Object*, int kind)
{
    // A kind outside the three slots is dropped rather than written past the array. Slot 0 counts
    // becoming visible, slot 1 becoming invisible.
    if (kind >= 0 && kind < 3)
        ++s_Events[kind];
}

class RendererTest : public RendererFixture
{
};

TEST_F(RendererTest, SceneMembershipFollowsEnabledRenderableAndActive)
{
    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    EXPECT_TRUE(r.IsPendingUpdate()) << "woken on an active game object";
    Renderer::ProcessPendingUpdates();
    EXPECT_NE(r.GetSceneHandle(), kInvalidSceneHandle);

    // Enable, disable and enable again in one frame: linked once, in the scene after the flush.
    r.SetEnabled(false);
    EXPECT_EQ(r.GetSceneHandle(), kInvalidSceneHandle);
    r.SetEnabled(true);
    r.SetEnabled(false);
    r.SetEnabled(true);
    EXPECT_TRUE(r.IsPendingUpdate());
    Renderer::ProcessPendingUpdates();
    EXPECT_FALSE(r.IsPendingUpdate());
    EXPECT_NE(r.GetSceneHandle(), kInvalidSceneHandle);

    // A disabled renderer is queued by its wake but stays out after the flush.
    SpriteRenderer& off = MakeRenderer<SpriteRenderer>();
    off.SetEnabled(false);
    // Queued by hand, so that the flush has to meet a disabled renderer and turn it down.
    off.SetPendingUpdate(true);
    Renderer::ProcessPendingUpdates();
    EXPECT_EQ(off.GetSceneHandle(), kInvalidSceneHandle);

    // Deactivating the game object takes it out; the scene moves the last node into the gap.
    SpriteRenderer& third = MakeRenderer<SpriteRenderer>();
    Renderer::ProcessPendingUpdates();
    const int count = GetRendererScene().GetCount();
    r.GetGameObject().SetActive(false);
    EXPECT_EQ(r.GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_EQ(GetRendererScene().GetCount(), count - 1);
    // The handle is asked for again after the removal, because filling the gap may have changed
    // it; it has to lead back to the same renderer.
    EXPECT_EQ(GetRendererScene().GetNode(third.GetSceneHandle()).renderer, static_cast<BaseRenderer*>(&third));
}

TEST_F(RendererTest, DisablingAVisibleRendererReportsItInvisible)
{
    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    Renderer::ProcessPendingUpdates();
    r.AddEventCallback(&CountEvent, nullptr);
    s_Events[0] = s_Events[1] = 0;
    r.BecameVisible();
    EXPECT_TRUE(r.IsVisible());
    EXPECT_EQ(s_Events[0], 1);
    r.SetEnabled(false);
    EXPECT_FALSE(r.IsVisible());
    EXPECT_EQ(s_Events[1], 2) << "once from the removal, once from the renderable change";
    r.SetEnabled(true);
    Renderer::ProcessPendingUpdates();
    r.SetEnabled(false);
    // The renderer was not seen again after it was re-enabled, so the removal adds nothing and the
    // renderable change adds one: 2 + 1 = 3.
    EXPECT_EQ(s_Events[1], 3) << "an invisible renderer gets the event once";
    r.RemoveEventCallback(&CountEvent, nullptr);
}

TEST_F(RendererTest, SortingKeyOrdersByLayerThenOrder)
{
    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    // Layer in the upper 16 bits, order in the lower 16, each offset by 0x8000 so that negative
    // values sort first as unsigned numbers. Order 0 gives 0x8000, -32768 gives 0 and 32767 gives
    // 0xFFFF.
    EXPECT_EQ(r.GetSortingKey(), 0x80008000u);
    r.SetSortingOrder(-32768);
    EXPECT_EQ(r.GetSortingKey(), 0x80000000u);
    r.SetSortingOrder(32767);
    EXPECT_EQ(r.GetSortingKey(), 0x8000FFFFu);
    r.SetSortingLayerName("");
    EXPECT_EQ(r.GetSortingLayerID(), 0);
}

TEST_F(RendererTest, LightmapIndicesOutsideTheRangeAreRefused)
{
    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    const struct
    {
        int value;
        uint16_t stored;
        int errors;
    } cases[] = {{-1, 0xFFFF, 0}, {12, 12, 0}, {65535, 0xFFFF, 0}, {65536, 0xFFFF, 1}, {-2, 0xFFFF, 1}};
    // One renderer serves all cases, so a refused value must overwrite what the case before it
    // stored: 65536 and -2 log an error and leave 0xFFFF. -1 and 65535 give the same 0xFFFF
    // without an error.
    for (const auto& c : cases)
    {
        TestConsoleCapture log;
        r.SetLightmapIndex(c.value, 0);
        EXPECT_EQ(r.m_LightmapIndex, c.stored) << c.value;
        EXPECT_EQ(log.CountContaining("Lightmap index must be less than 65535"), c.errors) << c.value;
    }
    // The second argument picks the field: 0 is the static index, 1 the dynamic one.
    r.SetLightmapIndex(7, 1);
    EXPECT_EQ(r.m_LightmapIndexDynamic, 7);
}

TEST_F(RendererTest, SubsetIndicesFollowTheMaterialCount)
{
    MeshRenderer& r = MakeRenderer<MeshRenderer>();
    r.SetMaterialCount(3);
    // Setting one entry gives the list an entry for each of the three materials; those not set
    // read 0.
    r.SetSubsetIndex(1, 5);
    ASSERT_EQ(r.GetSubsetIndices().size(), 3u);
    EXPECT_EQ(r.GetSubsetIndex(0), 0);
    EXPECT_EQ(r.GetSubsetIndex(1), 5);
    r.SetSubsetIndex(9, 1);
    EXPECT_EQ(r.GetSubsetIndices().size(), 3u) << "an index outside is ignored";
    r.SetMaterialCount(2);
    EXPECT_EQ(r.GetSubsetIndices().size(), 2u);
    // Statically batched renderers without a root are placed by the identity transform.
    EXPECT_EQ(&r.GetRenderTransform(), Renderer::GetIdentityTransform());
    r.ClearSubsetIndices();
    EXPECT_EQ(&r.GetRenderTransform(), &r.GetGameObject().GetTransform());
}

TEST_F(RendererTest, BoundsQueriesFollowTheTransform)
{
    SpriteRenderer& r = MakeRenderer<SpriteRenderer>();
    AABB box;
    EXPECT_FALSE(GetRendererWorldBounds(r.GetGameObject(), box)) << "no sprite, no extent";
    EXPECT_EQ(box.GetExtent(), Vector3f(0, 0, 0));
    r.SetSprite(&MakeSprite(200, 100));
    Transform& t = r.GetGameObject().GetTransform();
    t.SetLocalPosition(Vector3f(3, 4, 0));
    t.SetLocalScale(Vector3f(2, 2, 1));
    ASSERT_TRUE(GetRendererWorldBounds(r.GetGameObject(), box));
    EXPECT_EQ(box.GetCenter(), Vector3f(3, 4, 0));
    // The sprite's half size of 1 x 0.5 doubles to 2 x 1, and the depth of 0.1 stays because the z
    // scale is 1.
    EXPECT_EQ(box.GetExtent(), Vector3f(2, 1, 0.1f));
    ASSERT_TRUE(GetRendererBoundsInTransformSpace(r.GetGameObject(), box));
    // In the transform's own space the scale and position drop out again, leaving half of 2 units
    // around the origin.
    EXPECT_NEAR(box.GetExtent().x, 1.0f, 1e-5f);
    EXPECT_NEAR(box.GetCenter().x, 0.0f, 1e-5f);
    // A mirrored sprite keeps its front face.
    t.SetLocalScale(Vector3f(-1, 1, 1));
    EXPECT_EQ(r.GetTransformInfo().transformType & 4, 0);
}
} // namespace
