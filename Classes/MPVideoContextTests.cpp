// Full-screen movies: the engine is paused from the request to the movie's end, the movie starts on
// the next run-loop turn, and a movie without a player ends at once so the engine runs again.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "Classes/ControllerTestSupport.h"
#include "Classes/EngineBridge.h"
#include "Classes/MPVideoContext.h"
#include "Runtime/Player/Loop/PlayerStartup.h"

namespace
{
class MPVideoContextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char path[] = "/tmp/shell-movie-XXXXXX";
        const int file = mkstemp(path);
        ASSERT_GE(file, 0);
        close(file);
        m_Movie = path;
        SetPlayerPause(kPlayerRunning);
    }
    void TearDown() override
    {
        ShellStopFullScreenMovie();
        std::remove(m_Movie.c_str());
        SetPlayerPause(kPlayerRunning);
    }
    static void NextTurn() { Harness().application->GetRunLoop().RunTurn(); }
    std::string m_Movie;
    ShellView m_Root{ShellRect{0, 0, 320, 480}};
};

TEST_F(MPVideoContextTest, TheEngineIsPausedUntilTheMovieEnds)
{
    MPVideoContext* context = MPVideoContext::InitAndPlay("file://" + m_Movie, 1, 2, false, &m_Root);
    EXPECT_TRUE(EngineIsPaused());
    EXPECT_EQ(context->GetPlayer(), nullptr) << "started on the next turn";
    NextTurn();
    ASSERT_NE(context->GetPlayer(), nullptr);
    EXPECT_TRUE(context->GetPlayer()->playing);
    EXPECT_EQ(context->GetPlayer()->scalingMode, 2);
    ASSERT_EQ(m_Root.GetSubviews().size(), 1u);
    EXPECT_EQ(m_Root.GetSubviews()[0]->frame.height, 480);
    // Not cancellable by a touch.
    context->GetHolderView()->TouchesEnded();
    EXPECT_EQ(MPVideoContext::Current(), context);
    context->GetPlayer()->FinishForTests();
    EXPECT_EQ(MPVideoContext::Current(), nullptr);
    EXPECT_FALSE(EngineIsPaused());
    EXPECT_TRUE(m_Root.GetSubviews().empty());
}

TEST_F(MPVideoContextTest, ATouchOrResigningActiveEndsTheMovie)
{
    MPVideoContext::InitAndPlay("file://" + m_Movie, 0, 0, true, &m_Root);
    NextTurn();
    MPVideoContext::Current()->GetHolderView()->TouchesEnded();
    EXPECT_EQ(MPVideoContext::Current(), nullptr);
    EXPECT_FALSE(EngineIsPaused());

    MPVideoContext::InitAndPlay("file://" + m_Movie, 0, 0, false, &m_Root);
    NextTurn();
    EngineStopFullScreenMovie();
    EXPECT_EQ(MPVideoContext::Current(), nullptr);
    EXPECT_FALSE(EngineIsPaused());
}

TEST_F(MPVideoContextTest, AMovieWithoutAPlayerEndsAndTheEngineRunsAgain)
{
    for (const std::string& url : {std::string("https://example.org/intro.mp4"), std::string("file:///no/such/movie")})
    {
        MPVideoContext::InitAndPlay(url, 0, 0, true, &m_Root);
        EXPECT_TRUE(EngineIsPaused()) << url;
        NextTurn();
        EXPECT_EQ(MPVideoContext::Current(), nullptr) << url;
        EXPECT_FALSE(EngineIsPaused()) << url;
        EXPECT_TRUE(m_Root.GetSubviews().empty());
    }
}
} // namespace
