// A rect that keeps another's size: taken at start and followed after the source changes.
#include "Game/GameTestSupport.h"
#include "Game/Screens/PlayCanvasTestSupport.h"
#include "Game/Screens/RectSize.h"
#include "ScriptApi/Canvas/Canvas.h"

using namespace GameTesting;
using namespace Golf;

namespace
{
Ref<VeltoEngine::RectTransform> RectOf(const TestCanvasMaker::GO& go)
{
    return VeltoEngine::CastObject<VeltoEngine::RectTransform>(Ref<ManagedObject>(go->get_transform().Get()));
}
} // namespace

TEST_F(GameTest, RectSizeCopiesTheSourceSizeAtStartAndFollowsItsChanges)
{
    TestCanvasMaker maker(m_Objects);
    TestCanvasMaker::GO canvas = maker.Root();
    Ref<VeltoEngine::RectTransform> source = RectOf(maker.Node("Source", canvas, 0, 0, 120, 40));
    TestCanvasMaker::GO follower = maker.Node("Follower", canvas, 50, 0, 10, 10);
    Ref<RectSize> size = follower->AddComponent<RectSize>();
    size->source = source;
    Frame();
    EXPECT_EQ(RectOf(follower)->get_sizeDelta().x, 120.0f);
    EXPECT_EQ(RectOf(follower)->get_sizeDelta().y, 40.0f);
    source->set_sizeDelta(VeltoEngine::Vector2(64, 200));
    size->LateUpdate(); // the test harness's frames run starts and coroutines, not the frame messages
    EXPECT_EQ(RectOf(follower)->get_sizeDelta().x, 64.0f);
    EXPECT_EQ(RectOf(follower)->get_sizeDelta().y, 200.0f);
    EXPECT_EQ(RectOf(follower)->get_anchoredPosition().x, 50.0f) << "only the size is copied";
}
