// Video playback over the synthetic frame source: readiness, seeking by whole seconds, one decode
// per player time, the end of the frames, streams that give no texture, the route change, the clock
// of the display link's frames, the rows' order in the texture and the audio track in the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "Classes/MediaClock.h"
#include "Classes/VideoPlayer.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Platform/Shell/ShellApplication.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Tools/WriteVideoFrames/VideoFramesWriter.h"

namespace
{
class RecordingDelegate : public VideoPlayerDelegate
{
public:
    int ready = 0, finished = 0;
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
};

// Keeps the bytes of the last texture upload.
class UploadRecordingDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureID, int, const uint8_t* data, int size, int, int, int, int, uint32_t, int, int) override
    {
        uploaded.assign(data, data + size);
    }
    void UploadTextureSubData2D(TextureID, const uint8_t* data, int size, int, int, int, int, int, int, int) override
    {
        uploaded.assign(data, data + size);
    }
    std::vector<uint8_t> uploaded;
};

class VideoPlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char path[] = "/tmp/shell-video-XXXXXX";
        const int file = mkstemp(path);
        ASSERT_GE(file, 0);
        close(file);
        m_Path = path;
        // Two seconds of 4 x 2 frames at 5 per second, with a tone.
        VideoFramesDescription video;
        video.width = 4;
        video.height = 2;
        video.frameCount = 10;
        video.framesPerSecond = 5;
        video.toneHz = 440.0;
        video.audioRate = 8000;
        video.audioChannels = 2;
        std::string error;
        ASSERT_TRUE(WriteVideoFramesFile(m_Path, video, error)) << error;
        ResetMediaClock();
        m_Saved = GetGfxDevice();
        m_Device.uploaded.clear();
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
    // Lives to the program's end: a run-loop turn may draw the running game with it, and the
    // game's meshes keep buffers of it until the engine shuts down.
    static UploadRecordingDevice& SharedDevice()
    {
        static UploadRecordingDevice device;
        return device;
    }
    UploadRecordingDevice& m_Device = SharedDevice();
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
    const std::string line = "[prepareAsset]Error: " + ShellMovieName(m_Path) + ": not a video frame file";
    EXPECT_TRUE(console.Contains(line.c_str())) << console.Text();
    EXPECT_FALSE(m_Player.ReadyToPlay());
    EXPECT_EQ(m_Delegate.ready, 0);
}

TEST_F(VideoPlayerTest, AnH264MoviePlaysIntoATextureWithItsSound)
{
    const std::string movie = std::string(VELTO_TEST_MOVIES) + "/clip.mp4";
    Load("file://" + movie);
    ASSERT_TRUE(m_Player.ReadyToPlay());
    EXPECT_EQ(m_Player.VideoWidth(), 64);
    EXPECT_NEAR(m_Player.DurationSeconds(), 1.0, 0.05);
    ASSERT_TRUE(m_Player.PlayToTexture());
    EXPECT_TRUE(m_Player.GetAudioTrack().IsPlaying() || !GetAudioManagerIfExists());
    // The movie's own frames, for comparison: at 0.25 s the reader holds the frame of 0.3 s.
    std::string error;
    std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::Open(movie, error);
    ASSERT_NE(reader, nullptr) << error;
    ShellMovieFrame frame;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(reader->ReadFrame(frame));
    m_Player.AdvancePlayerTime(0.25);
    ASSERT_NE(m_Player.CurFrameTexture(), 0);
    EXPECT_EQ(m_Player.VideoHeight(), 48);
    ASSERT_EQ(m_Device.uploaded.size(), frame.bgra.size());
    const size_t row = 64 * 4;
    for (int y = 0; y < 48; ++y)
        ASSERT_TRUE(std::equal(frame.bgra.begin() + y * row, frame.bgra.begin() + (y + 1) * row,
                               m_Device.uploaded.begin() + (47 - y) * row))
            << "row " << y << ", bottom row first";
    // Frame by frame to the end: ten frames in all, then the end of the samples.
    for (int i = 0; i < 10; ++i)
    {
        m_Player.AdvancePlayerTime(0.1);
        m_Player.CurFrameTexture();
    }
    EXPECT_EQ(m_Delegate.finished, 1);
    EXPECT_EQ(m_Player.CurFrameTexture(), 0);
}

TEST_F(VideoPlayerTest, AMovieWhoseSoundCannotBeDecodedPlaysItsPictureAndSaysSoOnce)
{
    const std::string movie = std::string(VELTO_TEST_MOVIES) + "/damaged-sound.mp4";
    TestConsoleCapture console;
    Load("file://" + movie);
    ASSERT_TRUE(m_Player.ReadyToPlay());
    ASSERT_TRUE(m_Player.PlayToTexture());
    EXPECT_FALSE(m_Player.GetAudioTrack().IsPlaying());
    for (int i = 0; i < 12; ++i)
    {
        m_Player.AdvancePlayerTime(0.1);
        m_Player.CurFrameTexture();
    }
    // Steps of 0.1 s over frames 0.1 s apart reach the last frames as the whole clip does.
    EXPECT_GE(m_Player.DecodedFrames(), 8);
    EXPECT_EQ(m_Delegate.finished, 1);
    EXPECT_EQ(console.CountContaining("Error:"), 1) << console.Text();
    EXPECT_TRUE(console.Contains("[prepareAsset]Error: damaged-sound.mp4: the movie's sound is damaged")) << console.Text();
}

TEST_F(VideoPlayerTest, AMovieOfSoundAloneBecomesReadyAndPlaysItsSound)
{
    Load("file://" + std::string(VELTO_TEST_MOVIES) + "/sound.mp4");
    ASSERT_TRUE(m_Player.ReadyToPlay());
    EXPECT_EQ(m_Player.VideoWidth(), 0);
    EXPECT_NEAR(m_Player.DurationSeconds(), 1.0, 0.05);
    ASSERT_TRUE(m_Player.PlayToTexture());
    EXPECT_TRUE(m_Player.GetAudioTrack().IsPlaying() || !GetAudioManagerIfExists());
    m_Player.AdvancePlayerTime(0.5);
    EXPECT_EQ(m_Player.CurFrameTexture(), 0);
    m_Player.AdvancePlayerTime(0.6);
    EXPECT_EQ(m_Delegate.finished, 1);
}

TEST_F(VideoPlayerTest, AMovieWhoseFramesFailIsToldOnceAndGivesNoTexture)
{
    // The frames' data of a movie without sound, damaged half-way through the file.
    std::ifstream in(std::string(VELTO_TEST_MOVIES) + "/silent.mp4", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 600; ++i)
        bytes[i] ^= 0x5a;
    std::ofstream(m_Path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    Load("file://" + m_Path);
    ASSERT_TRUE(m_Player.ReadyToPlay());
    ASSERT_TRUE(m_Player.PlayToTexture());
    TestConsoleCapture console;
    bool ended = false;
    for (int i = 0; i < 12 && !ended; ++i)
    {
        m_Player.AdvancePlayerTime(0.1);
        ended = m_Player.CurFrameTexture() == 0 && m_Player.DecodedFrames() < 10;
    }
    EXPECT_TRUE(ended);
    const std::string line = "[curFrameTexture]Error: " + ShellMovieName(m_Path) + ": the video stream is damaged";
    EXPECT_EQ(console.CountContaining("Error:"), 1) << console.Text();
    EXPECT_TRUE(console.Contains(line.c_str())) << console.Text();
    m_Player.AdvancePlayerTime(0.1);
    EXPECT_EQ(m_Player.CurFrameTexture(), 0);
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
    // Set going again at its end, it stops there and ends only once.
    m_Player.AdvancePlayerTime(5.0);
    m_Player.CurFrameTexture();
    EXPECT_TRUE(m_Player.IsPlaying());
    m_Player.AdvancePlayerTime(0.1);
    EXPECT_EQ(m_Delegate.finished, 1);
}

TEST_F(VideoPlayerTest, TheDisplayLinksClockMovesThePlayerAndTheTextureHoldsTheBottomRowFirst)
{
    Load("file://" + m_Path);
    ASSERT_TRUE(m_Player.PlayToTexture());
    ShellClock& clock = ShellApplication::Shared()->GetBackend().GetClock();
    AdvanceMediaClocks();
    clock.WaitUntil(clock.Now() + 0.25);
    AdvanceMediaClocks();
    EXPECT_NEAR(m_Player.PlayerTime(), 0.25, 1e-9);
    ASSERT_NE(m_Player.CurFrameTexture(), 0);
    clock.WaitUntil(clock.Now() + 0.25);
    AdvanceMediaClocks();
    EXPECT_NEAR(m_Player.PlayerTime(), 0.5, 1e-9);
    m_Player.CurFrameTexture();
    EXPECT_EQ(m_Player.DecodedFrames(), 2) << "0.5 s is the third frame, one more decode";
    // The pattern's green is the file's row (top 0); the texture's first row is the picture's bottom.
    ASSERT_EQ(m_Device.uploaded.size(), 4u * 2u * 4u);
    EXPECT_EQ(m_Device.uploaded[1], 1) << "first row";
    EXPECT_EQ(m_Device.uploaded[4 * 4 + 1], 0) << "second row";
    EXPECT_EQ(m_Device.uploaded[2], 3) << "the reader holds the first frame after 0.5 s";
    // A paused player's clock stands.
    m_Player.Pause();
    clock.WaitUntil(clock.Now() + 0.25);
    AdvanceMediaClocks();
    EXPECT_NEAR(m_Player.PlayerTime(), 0.5, 1e-9);
}

TEST_F(VideoPlayerTest, TheAudioTrackReachesTheMixWhilePlaying)
{
    AudioManager* manager = GetAudioManagerIfExists();
    AudioKit::System* system = manager ? manager->GetFMODSystem() : nullptr;
    if (!system || !system->isThreadFree())
        GTEST_SKIP() << "the player's audio does not mix on the game clock";
    Load("file://" + m_Path);
    EXPECT_TRUE(m_Player.SetAudioVolume(0.5f));
    ASSERT_TRUE(m_Player.PlayToTexture());
    ASSERT_TRUE(m_Player.GetAudioTrack().IsPlaying());
    ASSERT_EQ(system->mixFrames(8000), AudioKit::kOK);
    const uint64_t playing = m_Player.GetAudioTrack().FramesRead();
    // The mix's rate may differ from the track's 8000 Hz: at least a good part of a second went in.
    EXPECT_GT(playing, 1000u);
    m_Player.Pause();
    ASSERT_EQ(system->mixFrames(8000), AudioKit::kOK);
    EXPECT_EQ(m_Player.GetAudioTrack().FramesRead(), playing) << "a paused player takes nothing";
    m_Player.Resume();
    ASSERT_EQ(system->mixFrames(8000), AudioKit::kOK);
    EXPECT_GT(m_Player.GetAudioTrack().FramesRead(), playing);
    // At the end the track stops; back at the start it plays again.
    m_Player.AdvancePlayerTime(5.0);
    EXPECT_FALSE(m_Player.GetAudioTrack().IsPlaying());
    m_Player.Rewind();
    m_Player.Resume();
    EXPECT_TRUE(m_Player.GetAudioTrack().IsPlaying());
    m_Player.UnloadPlayer();
    EXPECT_FALSE(m_Player.GetAudioTrack().IsPlaying());
}
} // namespace
