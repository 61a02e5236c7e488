// Nothing walks the callback lists 1, 16 and 17: the functions registered there (the GI
// play-mode notifications, the binding cache's hook, and main's counter) are never called
// through the player's start, its frames and a level load; main checks the quit after the tests.
#include <gtest/gtest.h>

#include <string>

#include "Classes/HeadlessFrames/HeadlessFramesSupport.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Loading/SceneLoading.h"

namespace
{
void RunFrames(int count)
{
    DrawingPlayer& player = Player();
    ShellRunLoop& loop = player.application->GetRunLoop();
    const int last = player.controller->GetRenderedFrameCount() + count;
    while (player.controller->GetRenderedFrameCount() < last)
    {
        player.backend->PumpEvents(*player.application);
        loop.RunTurn();
        if (loop.PendingTaskCount() == 0)
            loop.GetClock().WaitUntil(loop.Now() + 1.0 / 60.0);
    }
}
} // namespace

TEST(UnwalkedCallbacksTest, NoCallbackInListsOneSixteenOrSeventeenRunsThroughFramesAndALevelLoad)
{
    ASSERT_EQ(ShellAppState::Active, Player().application->GetState());
    RunFrames(10);
    std::string scenePath, sharedAssetsPath;
    int32_t index = -1;
    ASSERT_TRUE(ResolveLevel("", 0, scenePath, sharedAssetsPath, index));
    const int loadsBefore = SentinelCalls().didLoadLevel;
    LoadSceneOperation* operation = QueueLoadScene(scenePath, sharedAssetsPath, index, kLoadSceneSingle, true);
    ASSERT_NE(nullptr, operation);
    RunFrames(1);
    for (int i = 0; i < 100 && !operation->IsDone(); ++i)
        RunFrames(1);
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    RunFrames(10);
    // The level-loaded list is walked by the load: the counters are live.
    EXPECT_GT(SentinelCalls().didLoadLevel, loadsBefore);
    EXPECT_EQ(0, SentinelCalls().unwalked);
}
