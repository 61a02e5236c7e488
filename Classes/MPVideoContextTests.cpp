// Full-screen movies: the engine is paused from the request to the movie's end, the movie starts on
// the next run-loop turn and runs on the display link's frames with its audio in the mix, and a
// movie without a player ends at once so the engine runs again.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "Classes/ControllerTestSupport.h"
#include "Classes/EngineBridge.h"
#include "Classes/DisplayLink.h"
#include "Classes/MPVideoContext.h"
#include "Classes/MediaClock.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "Tools/WriteVideoFrames/VideoFramesWriter.h"

namespace
{
// Each test has its own movie file and root view. The current movie is global, so the fixture
// makes sure that none is left over for the next test.
class MPVideoContextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char path[] = "/tmp/shell-movie-XXXXXX";
        // mkstemp fills in the name in place and creates the file. Only the name is needed, so the
        // descriptor is closed and the writer opens the path itself.
        const int file = mkstemp(path);
        ASSERT_GE(file, 0);
        close(file);
        m_Movie = path;
        // One second: ten frames and a tone.
        VideoFramesDescription movie;
        movie.width = 4;
        movie.height = 2;
        movie.frameCount = 10;
        movie.framesPerSecond = 10;
        movie.toneHz = 440.0;
        movie.audioRate = 8000;
        movie.audioChannels = 1;
        std::string error;
        ASSERT_TRUE(WriteVideoFramesFile(m_Movie, movie, error)) << error;
        SetPlayerPause(kPlayerRunning);
        ResetMediaClock();
    }
    void TearDown() override
    {
        // Stopped first: the context outlives the test and holds a plain pointer to m_Root, which
        // goes with the fixture. This also covers a test that left early on a failed assertion.
        ShellStopFullScreenMovie();
        std::remove(m_Movie.c_str());
        SetPlayerPause(kPlayerRunning);
    }
    // Runs the start that InitAndPlay posted; until then the context has no player.
    static void NextTurn() { Harness().application->GetRunLoop().RunTurn(); }
    // Starts the movie on the next turn, its sound in the mix.
    MPVideoContext* StartWithSound(const std::string& movie)
    {
        MPVideoContext* context = MPVideoContext::InitAndPlay("file://" + movie, 0, 0, false, &m_Root);
        NextTurn();
        // These are EXPECT because ASSERT cannot be used in a function that returns a value; the
        // callers assert the player again.
        EXPECT_TRUE(GetAudioManagerIfExists() && GetAudioManagerIfExists()->GetFMODSystem());
        EXPECT_TRUE(context->GetPlayer() && context->GetAudioTrack().IsPlaying());
        return context;
    }
    // One display-link frame of 1/60 s on the shell's clock.
    static void Frame()
    {
        ShellClock& clock = ShellApplication::Shared()->GetBackend().GetClock();
        // The clock reaches the new frame's time before the repaint, so the frame sees 1/60 s gone
        // by.
        clock.WaitUntil(clock.Now() + 1.0 / 60.0);
        ShellRepaint();
    }
    std::string m_Movie;
    ShellView m_Root{ShellRect{0, 0, 320, 480}};
};

TEST_F(MPVideoContextTest, TheEngineIsPausedUntilTheMovieEnds)
{
    // The scaling mode is 2 because the context's default is 0: the check below then shows that
    // the value was handed on.
    MPVideoContext* context = MPVideoContext::InitAndPlay("file://" + m_Movie, 1, 2, false, &m_Root);
    EXPECT_TRUE(EngineIsPaused());
    EXPECT_EQ(context->GetPlayer(), nullptr) << "started on the next turn";
    NextTurn();
    ASSERT_NE(context->GetPlayer(), nullptr);
    EXPECT_TRUE(context->GetPlayer()->playing);
    EXPECT_EQ(context->GetPlayer()->scalingMode, 2);
    ASSERT_EQ(m_Root.GetSubviews().size(), 1u);
    // The holder fills the 320 by 480 root, as its bounds come from the root's frame.
    EXPECT_EQ(m_Root.GetSubviews()[0]->frame.height, 480);
    // Not cancellable by a touch.
    context->GetHolderView()->TouchesEnded();
    EXPECT_EQ(MPVideoContext::Current(), context);
    context->GetPlayer()->FinishForTests();
    // The context pointer is dead from here on, so the checks ask Current() and the root view.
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

    // This movie may not be cancelled by a touch, so only the stop call can end it.
    MPVideoContext::InitAndPlay("file://" + m_Movie, 0, 0, false, &m_Root);
    NextTurn();
    EngineStopFullScreenMovie();
    EXPECT_EQ(MPVideoContext::Current(), nullptr);
    EXPECT_FALSE(EngineIsPaused());
}

TEST_F(MPVideoContextTest, AMovieWithoutAPlayerEndsAndTheEngineRunsAgain)
{
    // One address is remote and the other names a file that does not exist; neither gets a player.
    for (const std::string& url : {std::string("https://example.org/intro.mp4"), std::string("file:///no/such/movie")})
    {
        MPVideoContext::InitAndPlay(url, 0, 0, true, &m_Root);
        // The engine is paused even for these, because the missing player is noticed only when the
        // posted start runs.
        EXPECT_TRUE(EngineIsPaused()) << url;
        NextTurn();
        EXPECT_EQ(MPVideoContext::Current(), nullptr) << url;
        EXPECT_FALSE(EngineIsPaused()) << url;
        EXPECT_TRUE(m_Root.GetSubviews().empty());
    }
}

TEST_F(MPVideoContextTest, TheMovieRunsOnTheDisplayLinkWithItsAudioWhileTheEngineWaits)
{
    MPVideoContext* context = MPVideoContext::InitAndPlay("file://" + m_Movie, 0, 0, false, &m_Root);
    NextTurn();
    ASSERT_NE(context->GetPlayer(), nullptr);
    ASSERT_TRUE(GetAudioManagerIfExists() && GetAudioManagerIfExists()->GetFMODSystem());
    EXPECT_TRUE(context->GetAudioTrack().IsPlaying());
    // Taken once the movie has started, so that any game frame run during it shows as a
    // difference.
    const int gameFrames = GetTimeManager().frameCount;
    // 31 frames make 0.517 s and 30 make 0.5 s, so the tolerance of 0.02 holds whether or not the
    // first frame moves the movie.
    for (int i = 0; i < 31; ++i)
        Frame();
    ASSERT_EQ(MPVideoContext::Current(), context);
    EXPECT_NEAR(context->GetPlayer()->currentTime, 0.5, 0.02);
    EXPECT_TRUE(EngineIsPaused());
    EXPECT_EQ(GetTimeManager().frameCount, gameFrames) << "no game frame while the movie plays";
    // Half a second of the 8000 Hz track reached the mix (a little more is read ahead).
    EXPECT_GE(context->GetAudioTrack().FramesRead(), 3900u);
    // Together with the 31 frames above this reaches 71, or 1.18 s, enough for a movie of one
    // second. The count keeps a movie that never ends from hanging the test.
    for (int i = 0; i < 40 && MPVideoContext::Current(); ++i)
        Frame();
    EXPECT_EQ(MPVideoContext::Current(), nullptr) << "the movie's end finishes it";
    EXPECT_FALSE(EngineIsPaused());
    // One more frame after the end shows that the game's own frames are counted again, not just
    // that the pause flag is clear.
    Frame();
    EXPECT_GT(GetTimeManager().frameCount, gameFrames);
}

TEST_F(MPVideoContextTest, AnH264MoviePlaysItsFramesAndSoundToTheEnd)
{
    const std::string movie = std::string(VELTO_TEST_MOVIES) + "/clip.mp4";
    MPVideoContext* context = MPVideoContext::InitAndPlay("file://" + movie, 0, 0, false, &m_Root);
    NextTurn();
    ASSERT_NE(context->GetPlayer(), nullptr);
    // Refers into the context's player, so it may be used only while the movie is current; the
    // second loop below checks that after every frame.
    ShellMoviePlayer& player = *context->GetPlayer();
    ASSERT_TRUE(GetAudioManagerIfExists() && GetAudioManagerIfExists()->GetFMODSystem());
    EXPECT_TRUE(context->GetAudioTrack().IsPlaying());
    // 32 frames are 0.533 s, which lies between the pictures at 0.5 and 0.6 s. A frame more or
    // less does not change the count of 6.
    for (int i = 0; i < 32; ++i)
        Frame();
    // Just past half a second: the frames of 0 to 0.5 s shown, and as much of the 16 kHz tone mixed.
    EXPECT_EQ(player.FramesShown(), 6);
    EXPECT_EQ(player.Picture().width, 64);
    // Half a second at 16 kHz is 8000 sound frames; the bound leaves 200 of them, or 12.5 ms, as
    // slack.
    EXPECT_GE(context->GetAudioTrack().FramesRead(), 7800u);
    std::string error;
    // A second reader decodes the same file apart from the player and supplies the pictures to
    // compare with.
    std::unique_ptr<ShellMovieReader> reader = ShellMovieReader::Open(movie, error);
    ASSERT_NE(reader, nullptr) << error;
    std::vector<ShellMovieFrame> frames(10);
    for (ShellMovieFrame& frame : frames)
        ASSERT_TRUE(reader->ReadFrame(frame));
    // The count includes the picture at time 0, so after 6 pictures the one on show has index 5.
    EXPECT_EQ(player.Picture().bgra, frames[5].bgra);
    for (int i = 0; i < 40 && MPVideoContext::Current(); ++i)
    {
        Frame();
        if (MPVideoContext::Current())
        {
            EXPECT_EQ(player.Picture().time, frames[size_t(player.FramesShown() - 1)].time);
        }
    }
    EXPECT_EQ(MPVideoContext::Current(), nullptr) << "the movie's end finishes it";
    EXPECT_FALSE(EngineIsPaused());
}

TEST_F(MPVideoContextTest, AMovieWhoseSoundCannotBeDecodedPlaysItsPictureAndSaysSoOnce)
{
    std::ifstream in(std::string(VELTO_TEST_MOVIES) + "/damaged-sound.mp4", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Replaces the fixture's movie. The stream is a temporary that closes at the end of this
    // statement, so the bytes are in the file before the movie opens it.
    std::ofstream(m_Movie, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    // Capturing starts before the movie does, so an error logged while it opens is counted too.
    TestConsoleCapture console;
    MPVideoContext* context = MPVideoContext::InitAndPlay("file://" + m_Movie, 0, 0, false, &m_Root);
    NextTurn();
    ASSERT_NE(context->GetPlayer(), nullptr);
    EXPECT_FALSE(context->GetAudioTrack().IsPlaying());
    int shown = 0;
    // 90 frames are 1.5 s, a limit that turns a movie which never ends into a failed check instead
    // of a hang.
    for (int i = 0; i < 90 && MPVideoContext::Current(); ++i)
    {
        Frame();
        if (MPVideoContext::Current())
            shown = context->GetPlayer()->FramesShown();
    }
    EXPECT_EQ(MPVideoContext::Current(), nullptr) << "the movie's end finishes it";
    EXPECT_EQ(shown, 10);
    // Counts errors over the whole run, so a message repeated for every frame would fail here.
    EXPECT_EQ(console.CountContaining("Error"), 1) << console.Text();
    const std::string line = "[movie]Error: " + ShellMovieName(m_Movie) + ": the movie's sound is damaged";
    EXPECT_TRUE(console.Contains(line.c_str())) << console.Text();
}

TEST_F(MPVideoContextTest, AMovieWithADamagedSoundPacketPlaysItsSoundOnAndSaysSoOnce)
{
    TestConsoleCapture console;
    MPVideoContext* context = StartWithSound(std::string(VELTO_SHELL_TEST_DATA) + "/movie_one_damaged_sound_packet.mp4");
    ASSERT_NE(context->GetPlayer(), nullptr);
    // The track goes with the context at the movie's end: its count is read while it plays.
    uint64_t read = 0;
    for (int i = 0; i < 90 && MPVideoContext::Current(); ++i)
    {
        // Read before the frame, since that frame may end the movie and destroy the track. The
        // last value therefore misses what the final frame mixed.
        read = context->GetAudioTrack().FramesRead();
        Frame();
    }
    EXPECT_EQ(MPVideoContext::Current(), nullptr) << "the movie's end finishes it";
    // A second of sound, the refused packet's span silent within it.
    EXPECT_GE(read, 13000u);
    EXPECT_EQ(console.CountContaining("Error"), 1) << console.Text();
    EXPECT_TRUE(console.Contains("[movie]Error: movie_one_damaged_sound_packet.mp4: part of the movie's sound is damaged"))
        << console.Text();
}

TEST_F(MPVideoContextTest, AMovieOfSoundAlonePlaysItsSoundToItsEnd)
{
    TestConsoleCapture console;
    MPVideoContext* context = StartWithSound(std::string(VELTO_TEST_MOVIES) + "/sound.mp4");
    ASSERT_NE(context->GetPlayer(), nullptr);
    for (int i = 0; i < 31; ++i)
        Frame();
    ASSERT_EQ(MPVideoContext::Current(), context);
    // There is no picture to time the end by, so the movie must run on its sound alone.
    EXPECT_EQ(context->GetPlayer()->FramesShown(), 0);
    EXPECT_GE(context->GetAudioTrack().FramesRead(), 7800u);
    for (int i = 0; i < 40 && MPVideoContext::Current(); ++i)
        Frame();
    EXPECT_EQ(MPVideoContext::Current(), nullptr) << "the sound's end finishes it";
    EXPECT_EQ(console.CountContaining("Error"), 0) << console.Text();
}

TEST_F(MPVideoContextTest, AMovieThatCannotPlayEndsWithOneErrorNamingTheFile)
{
    std::ifstream in(std::string(VELTO_TEST_MOVIES) + "/silent.mp4", std::ios::binary);
    const std::vector<char> silent((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<char> damaged = silent;
    // Flips bits in 600 bytes from the middle on; XOR with a value other than zero changes each
    // byte it touches. The source file must hold at least 1200 bytes for the range to fit.
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 600; ++i)
        damaged[i] ^= 0x5a;
    const std::string text = "not a movie";
    struct Case
    {
        const char* name;
        std::vector<char> bytes;
        const char* reason;
    };
    // Each case pairs the bytes with the reason the log must give. The cut keeps the first three
    // quarters: 750 bytes of 1000.
    const std::vector<Case> cases = {
        {"not a movie", std::vector<char>(text.begin(), text.end()), "not a movie file"},
        {"cut short", std::vector<char>(silent.begin(), silent.begin() + silent.size() * 3 / 4),
         "the file ends before its last frame"},
        {"damaged", damaged, "the video stream is damaged"},
    };
    // The log names the file in this form, while the last check below makes sure that the full
    // path does not appear.
    const std::string name = ShellMovieName(m_Movie);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::ofstream(m_Movie, std::ios::binary | std::ios::trunc).write(c.bytes.data(), std::streamsize(c.bytes.size()));
        // A new capture for each case, so the single error expected is that case's own.
        TestConsoleCapture console;
        MPVideoContext::InitAndPlay("file://" + m_Movie, 0, 0, false, &m_Root);
        NextTurn();
        // If the movie already failed at its start there is no current context, and the loop runs
        // no frame.
        for (int i = 0; i < 90 && MPVideoContext::Current(); ++i)
            Frame();
        EXPECT_EQ(MPVideoContext::Current(), nullptr);
        EXPECT_FALSE(EngineIsPaused());
        EXPECT_TRUE(m_Root.GetSubviews().empty());
        EXPECT_EQ(console.CountContaining("Error"), 1) << console.Text();
        const std::string line = "[movie]Error: " + name + ": " + c.reason;
        EXPECT_TRUE(console.Contains(line.c_str())) << console.Text();
        EXPECT_FALSE(console.Contains(m_Movie.c_str())) << "the file's folders stay out of the log";
    }
}
} // namespace
