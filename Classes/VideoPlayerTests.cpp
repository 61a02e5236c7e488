// Video playback over the synthetic frame source: readiness, seeking by whole seconds, one decode
// per player time, the end of the frames, streams that give no texture, and the route change.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "Classes/VideoPlayer.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"

namespace
{
class RecordingDelegate : public VideoPlayerDelegate
{
public:
    int ready = 0, finished = 0;
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
};

class VideoPlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char path[] = "/tmp/shell-video-XXXXXX";
        const int file = mkstemp(path);
        ASSERT_GE(file, 0);
        const std::vector<uint8_t> bytes = EncodeShellVideoFrames(MakeTestPatternVideo(4, 2, 10, 5));
        ASSERT_EQ(write(file, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(file);
        m_Path = path;
        m_Saved = GetGfxDevice();
        SetGfxDevice(&m_Device);
        m_Player.delegate = &m_Delegate;
    }
    void TearDown() override
    {
        m_Player.UnloadPlayer();
        SetGfxDevice(m_Saved);
        std::remove(m_Path.c_str());
    }
    // The asset's answer comes on the next run-loop turn of a running application.
    void Load(const std::string& url)
    {
        ASSERT_TRUE(m_Player.LoadVideo(url));
        if (ShellApplication* application = ShellApplication::Shared())
            application->GetRunLoop().RunTurn();
    }

    std::string m_Path;
    RecordingGfxDevice m_Device;
    GfxDevice* m_Saved = nullptr;
    RecordingDelegate m_Delegate;
    VideoPlayer m_Player;
};

TEST_F(VideoPlayerTest, AFileBecomesReadyAndPlaysFrameByFrameIntoATexture)
{
    EXPECT_FALSE(m_Player.PlayToTexture()) << "not ready";
    Load("file://" + m_Path);
    ASSERT_TRUE(m_Player.ReadyToPlay());
    EXPECT_EQ(m_Delegate.ready, 1);
    EXPECT_EQ(m_Player.DurationSeconds(), 2.0);
    EXPECT_EQ(m_Player.VideoWidth(), 4);
    ASSERT_TRUE(m_Player.PlayToTexture());
    EXPECT_TRUE(m_Player.IsPlaying());

    m_Player.AdvancePlayerTime(0.5);
    const TextureID first = m_Player.CurFrameTexture();
    EXPECT_NE(first, 0);
    EXPECT_EQ(m_Player.DecodedFrames(), 1);
    // The same player time: the same texture, no decode.
    EXPECT_EQ(m_Player.CurFrameTexture(), first);
    EXPECT_EQ(m_Player.DecodedFrames(), 1);
    m_Player.AdvancePlayerTime(0.2);
    m_Player.CurFrameTexture();
    EXPECT_EQ(m_Player.DecodedFrames(), 2);

    m_Player.SeekTo(2.4f);
    EXPECT_EQ(m_Player.PlayerTime(), 2.0);
    m_Player.SeekTo(1.9f);
    EXPECT_EQ(m_Player.PlayerTime(), 1.0);

    // Past the last frame the texture state goes and the answer is 0.
    m_Player.AdvancePlayerTime(5.0);
    EXPECT_EQ(m_Delegate.finished, 1);
    EXPECT_EQ(m_Player.CurFrameTexture(), 0);
    EXPECT_FALSE(m_Player.IsPlaying());
}

TEST_F(VideoPlayerTest, AStreamPlaysToAViewButNeverYieldsATexture)
{
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture("https://example.org/clip"));
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture("file:///clip"));
    Load("https://example.org/clip");
    ASSERT_TRUE(m_Player.ReadyToPlay());
    VideoPlayerView view;
    EXPECT_TRUE(m_Player.PlayToView(&view));
    EXPECT_EQ(view.player, &m_Player);
    TestConsoleCapture console;
    EXPECT_TRUE(m_Player.PlayToTexture());
    EXPECT_TRUE(console.Contains("[prepareReader]Error: non-file url. no video to texture."));
    m_Player.AdvancePlayerTime(1.0);
    EXPECT_EQ(m_Player.CurFrameTexture(), 0);
}

TEST_F(VideoPlayerTest, ABrokenFileIsReportedAndNeverReady)
{
    FILE* file = std::fopen(m_Path.c_str(), "wb");
    std::fputs("VFR1 short", file);
    std::fclose(file);
    TestConsoleCapture console;
    Load("file://" + m_Path);
    EXPECT_TRUE(console.Contains("[prepareAsset]Error: not a video frame file"));
    EXPECT_FALSE(m_Player.ReadyToPlay());
    EXPECT_EQ(m_Delegate.ready, 0);
}

TEST_F(VideoPlayerTest, AfterARouteChangeAStoppedTexturePlayerPlaysAgain)
{
    Load("file://" + m_Path);
    ASSERT_TRUE(m_Player.PlayToTexture());
    m_Player.Pause();
    EXPECT_FALSE(m_Player.IsPlaying());
    VideoPlayerAudioRouteChanged();
    m_Player.CurFrameTexture();
    EXPECT_TRUE(m_Player.IsPlaying());
}
} // namespace
