/*
 * Exercises audio clips against a running audio kit, from choosing the open mode to making,
 * playing and dropping the sound. Clips with a resource are built by hand and stay silent until
 * Awake or StartDynamicLoad makes their sound. Clips from downloads go through the module or
 * straight through InitFromWWW, with in-memory downloads whose reported progress the tests set
 * themselves. A captured console, scoped to one case at a time, separates refusals that are logged
 * from those that are silent. Objects a test makes are deleted by that test, while downloads are
 * released at teardown.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Modules/IAudio.h"
#include "Runtime/Audio/AudioTestFixture.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Web/WWW.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
class AudioClipTest : public AudioKitFixture
{
protected:
    // The fields are set directly and Awake is not called, so the clip returned has no sound yet
    // and keeps the default flags, preloading among them. The caller deletes it.
    AudioClip* MakeClip()
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->m_Resource.m_Source = VELTO_TEST_SOUNDS "/tone1k_48k_mono.wav";
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_Length = 1.0f;
        return clip;
    }
};

TEST_F(AudioClipTest, LoadTypesAndFormatsChooseTheModeAndHandleFlags)
{
    struct Case
    {
        int channels, loadType, format;
        bool tracker, background;
        uint32_t mode, flags;
        bool trackerMessage;
    };
    const uint32_t base = AudioKit::kModeSoftware | AudioKit::kMode3D | AudioKit::kModeLoopNormal;
    // Rows 1 and 2 differ only in format: with load type 1, format 1 opens a stream with handle
    // flags 2, and format 0 a compressed sample with flags 0. Background loading adds the
    // non-blocking mode in row 3 but not for the tracker clip in row 5, which logs a message
    // instead and still succeeds. Format 4 in the last row swaps the software mode for the
    // hardware one.
    const Case cases[] = {
        {6, 1, 1, false, false, base | AudioKit::kModeCreateStream, 2, false},
        {6, 1, 0, false, false, base | AudioKit::kModeCreateCompressedSample, 0, false},
        {2, 0, 0, false, true, base | AudioKit::kModeCreateSample | AudioKit::kModeNonBlocking, 0, false},
        {2, 2, 0, false, false, base | AudioKit::kModeCreateStream, 2, false},
        {2, 1, 1, true, true, base | AudioKit::kModeCreateCompressedSample | AudioKit::kModeAccurateTime, 2, true},
        {2, 0, 4, false, false,
         AudioKit::kModeHardware | AudioKit::kMode3D | AudioKit::kModeLoopNormal | AudioKit::kModeCreateSample, 0, false},
    };
    // One clip serves all rows, so each field that a row varies must be assigned on every pass, or
    // a value from the row before would leak in.
    AudioClip* clip = MakeClip();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, load type " << c.loadType << ", format " << c.format);
        clip->m_Channels = c.channels;
        clip->m_LoadType = c.loadType;
        clip->m_CompressionFormat = c.format;
        clip->m_IsTrackerFormat = c.tracker;
        clip->m_LoadInBackground = c.background;
        TestConsoleCapture console;
        uint32_t mode = 0, flags = 0;
        ASSERT_TRUE(clip->GetResourceMode(&mode, &flags, true));
        EXPECT_EQ(c.mode, mode);
        EXPECT_EQ(c.flags, flags);
        EXPECT_EQ(c.trackerMessage, console.Contains("At present background loading of tracked music files"));
    }
    // Load types 0 to 2 are accepted above; 3 is refused, with logging of refusals turned off by
    // the last argument.
    clip->m_LoadType = 3;
    uint32_t mode = 0, flags = 0;
    EXPECT_FALSE(clip->GetResourceMode(&mode, &flags, false));
    DeleteObject(clip);
}

TEST_F(AudioClipTest, APreloadedClipWakesWithItsSoundAndPlaysIt)
{
    AudioClip* clip = MakeClip();
    // An awake mode other than loading from disk makes no sound, even though the clip is marked
    // for preloading; the state stays 0 until the second Awake.
    clip->Awake(0x20);
    EXPECT_EQ(0, clip->GetLoadState());
    clip->Awake(kDidLoadFromDisk);
    EXPECT_EQ(SoundHandle::kLoadStateLoaded, clip->GetLoadState());
    SoundChannel channel = clip->CreateChannel(false, 4800);
    ASSERT_TRUE(channel.IsValid());
    // The high word starts at 1 so that reading 0 back proves it was written. The 64-bit start
    // time 4800 fits wholly in the low word.
    uint32_t hi = 1, lo = 0;
    channel->getDelay(AudioKit::kDelayDSPClockStart, &hi, &lo);
    EXPECT_EQ(0u, hi);
    EXPECT_EQ(4800u, lo);
    EXPECT_FLOAT_EQ(1.0f, clip->GetLengthSeconds());
    DeleteObject(clip);
    // The channel keeps the sound until it ends.
    EXPECT_TRUE(channel.IsValid());
    channel->Stop();
}

TEST_F(AudioClipTest, OnDemandLoadsAndUnloads)
{
    // Preloading is on by default, so both unloading and loading on demand are refused here; the
    // unload also says why in the console.
    AudioClip* clip = MakeClip();
    {
        TestConsoleCapture console;
        EXPECT_FALSE(clip->UnloadAudioData());
        EXPECT_TRUE(console.Contains("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData()."));
        EXPECT_FALSE(clip->StartDynamicLoad());
    }
    // This has to be cleared before Awake, which would otherwise make the sound at once and leave
    // nothing to load on demand.
    clip->m_PreloadAudioData = false;
    clip->Awake(kDidLoadFromDisk);
    EXPECT_EQ(0, clip->GetLoadState());
    {
        // With nothing loaded, the unload still returns false but logs nothing, unlike the refusal
        // for a preloaded clip.
        TestConsoleCapture console;
        EXPECT_FALSE(clip->UnloadAudioData());
        EXPECT_STREQ("", console.Text());
    }
    EXPECT_TRUE(clip->StartDynamicLoad());
    EXPECT_FALSE(clip->StartDynamicLoad());
    EXPECT_EQ(SoundHandle::kLoadStateLoaded, clip->GetLoadState());
    // A clip loaded on demand sits in the list behind this link until it is unloaded.
    EXPECT_TRUE(clip->m_ModifiedLink.IsInList());
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(0, clip->GetLoadState());
    EXPECT_FALSE(clip->m_ModifiedLink.IsInList());
    // The kit's update runs before the loaded instances are counted, so the test does not require
    // them to be gone the moment the clip unloads.
    m_Sounds->Update();
    EXPECT_TRUE(m_Sounds->GetLoadedInstances().empty());
    DeleteObject(clip);
}

TEST_F(AudioClipTest, QueuedDataIsHandedOutOnlyWhole)
{
    AudioClip* clip = MakeClip();
    uint8_t bytes[16] = {};
    void* destination = bytes;
    {
        // A fresh clip has no legacy data, so reading its queue is refused with a message. Queuing
        // bytes below creates that record.
        TestConsoleCapture console;
        EXPECT_FALSE(clip->GetQueuedAudioData(&destination, 16));
        EXPECT_TRUE(console.Contains("Trying to call bool AudioClip::GetQueuedAudioData(void **, unsigned int) on non-legacy AudioClip!"));
    }
    const uint8_t queued[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    clip->QueueAudioData(queued, sizeof(queued));
    // Ten bytes cannot fill a request for 16, so nothing is handed out and the queue keeps all
    // ten. The request for 4 then copies 1 to 4 and leaves six bytes, with 5 at the front.
    EXPECT_FALSE(clip->GetQueuedAudioData(&destination, 16));
    EXPECT_EQ(10u, clip->GetLegacyData()->queuedAudioData.size());
    EXPECT_TRUE(clip->GetQueuedAudioData(&destination, 4));
    EXPECT_EQ(4, bytes[3]);
    EXPECT_EQ(6u, clip->GetLegacyData()->queuedAudioData.size());
    EXPECT_EQ(5, clip->GetLegacyData()->queuedAudioData[0]);
    DeleteObject(clip);
}

TEST(AudioClipTypesTest, ExtensionsMapToAudioTypes)
{
    // Letter case does not matter, and an empty or unknown extension gives type 0. Having a type
    // is not enough to be supported: OGG maps to 14 yet is refused.
    const struct
    {
        const char* extension;
        int type;
        bool supported;
    } cases[] = {{"OGG", 14, false}, {"mp3", 13, true}, {"MP2", 13, true}, {"wav", 20, true}, {"it", 10, true},
                 {"xm", 21, true},   {"S3M", 17, true}, {"mod", 12, true}, {"", 0, false},   {"flac", 0, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.type, GetAudioTypeFromExtension(c.extension)) << c.extension;
        EXPECT_EQ(c.supported, IsSupportedAudioExtension(c.extension)) << c.extension;
    }
}

// The tree lists fields in the order Transfer visits them, with the name from the base class
// first. Reordering, renaming or retyping a transferred field therefore fails here; members that
// are not transferred, such as m_DynamicallyLoaded, do not appear.
TEST_F(AudioClipTest, StoredFormKeepsItsFieldOrder)
{
    AudioClip* clip = MakeClip();
    TypeTree tree;
    GenerateTypeTreeOfObject(*clip, tree, 0);
    EXPECT_STREQ("AudioClip", tree.Root().Type());
    std::string fields;
    for (TypeTreeIterator c = tree.Root().Children(); !c.IsNull(); c = c.Next())
        fields += std::string(c.Name()) + ":" + c.Type() + " ";
    EXPECT_EQ("m_Name:string m_LoadType:int m_Channels:int m_Frequency:int m_BitsPerSample:int m_Length:float "
              "m_IsTrackerFormat:bool m_SubsoundIndex:int m_PreloadAudioData:bool m_LoadInBackground:bool "
              "m_Legacy3D:bool m_Resource:StreamedResource m_CompressionFormat:int ",
              fields);
    // An Align call in Transfer shows up as a flag on the field transferred just before it, here
    // the last bool of each run.
    EXPECT_TRUE(FindChildNode(tree.Root(), "m_IsTrackerFormat").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_TRUE(FindChildNode(tree.Root(), "m_Legacy3D").GetNode().m_MetaFlag & AlignAfter);
    DeleteObject(clip);
}

// Clips made from downloads through the module's door: a finished download held in memory.
class AudioDownloadTest : public AudioClipTest
{
protected:
    void SetUp() override
    {
        AudioClipTest::SetUp();
        AudioModule::Create();
        ASSERT_NE(nullptr, GetIAudio());
    }
    // Undoes SetUp in reverse: the test's references to its downloads go first, then the module,
    // then the base fixture.
    void TearDown() override
    {
        for (MemoryWWW* download : m_Downloads)
            download->Release();
        AudioModule::Destroy();
        AudioClipTest::TearDown();
    }
    // The fixture keeps one reference to each download until TearDown. The objects live on the
    // heap, so a returned reference stays valid when the vector grows.
    MemoryWWW& Download(const char* url, std::vector<uint8_t> bytes)
    {
        m_Downloads.push_back(new MemoryWWW(url, std::move(bytes)));
        return *m_Downloads.back();
    }
    std::vector<MemoryWWW*> m_Downloads;
};

TEST_F(AudioDownloadTest, TheModuleAnswersExtensionsByTheClipsRules)
{
    IAudio& audio = *GetIAudio();
    EXPECT_TRUE(audio.IsSupportedAudioExtension("wav"));
    EXPECT_TRUE(audio.IsSupportedAudioExtension("MP3"));
    EXPECT_FALSE(audio.IsSupportedAudioExtension("ogg")) << "downloaded Ogg is not played on this platform";
    EXPECT_FALSE(audio.IsSupportedAudioExtension(""));
    EXPECT_FALSE(audio.IsSupportedAudioExtension(nullptr));
}

TEST_F(AudioDownloadTest, AFinishedDownloadGivesAClipOfItsLengthAndChannels)
{
    MemoryWWW& download = Download("http://host/sounds/tone.WAV", TestSoundBytes("tone440_44k_stereo.wav"));
    ASSERT_GT(download.GetReceivedBytes(), 44u);
    for (bool stream : {false, true})
    {
        SCOPED_TRACE(stream);
        // Type 0 leaves the type to be worked out from the URL, whose upper-case extension still
        // gives WAV.
        AudioClip* clip = GetIAudio()->CreateAudioClipFromWWW(download, stream, false, 0);
        ASSERT_NE(nullptr, clip);
        EXPECT_NE(0, clip->GetInstanceID());
        ASSERT_NE(nullptr, clip->GetLegacyData());
        EXPECT_EQ(AudioKit::kSoundTypeWAV, clip->GetLegacyData()->audioType);
        EXPECT_EQ(clip, download.GetAudioClip());
        AudioKit::Sound* sound = clip->GetSoundHandle().GetSound();
        ASSERT_NE(nullptr, sound);
        int type = 0, format = 0, channels = 0, bits = 0;
        sound->getFormat(&type, &format, &channels, &bits);
        EXPECT_EQ(2, channels);
        EXPECT_NEAR(1.0f, clip->GetLengthSeconds(), 0.01f);
        DeleteObject(clip);
        EXPECT_EQ(nullptr, download.GetAudioClip()) << "the clip lets go of its download";
    }
}

TEST_F(AudioDownloadTest, RefusedDownloadsLogWhyAndGiveNoClip)
{
    struct Case
    {
        const char* url;
        bool stream;
        int type;
        float progress;
        const char* message;
    };
    // An explicit type wins over the URL: a .wav asked for as Ogg Vorbis is refused, though the
    // message names the URL's extension. In the host.com row the only dot belongs to the host, so
    // it is not taken for an extension. The tracker row is refused for asking to stream, and the
    // last for being half downloaded.
    const Case cases[] = {
        {"http://host/a.OGG", false, 0, 1.0f, "Streaming of 'ogg' on this platform is not supported"},
        {"http://host/a.ogg", true, 0, 1.0f, "Streaming of 'ogg' on this platform is not supported"},
        {"http://host/a.wav", false, AudioKit::kSoundTypeOggVorbis, 1.0f, "Streaming of 'wav' on this platform is not supported"},
        {"http://host/sound", false, 0, 1.0f, "Unable to determine the audio type from the URL (http://host/sound) . Please specify the type."},
        {"http://host.com/sound", false, 0, 1.0f, "Unable to determine the audio type from the URL"},
        {"http://host/song.xm", true, 0, 1.0f, "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime"},
        {"http://host/a.wav", false, 0, 0.5f, "The download of http://host/a.wav has not finished"},
    };
    const std::vector<uint8_t> wav = TestSoundBytes("tone1k_48k_mono.wav");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        MemoryWWW& download = Download(c.url, wav);
        download.SetProgress(c.progress);
        TestConsoleCapture console;
        EXPECT_EQ(nullptr, GetIAudio()->CreateAudioClipFromWWW(download, c.stream, false, c.type));
        EXPECT_TRUE(console.Contains(c.message)) << console.Text();
        EXPECT_EQ(nullptr, download.GetAudioClip());
    }
}

TEST_F(AudioDownloadTest, DamagedDownloadsGiveASilentClipWithTheReasonLogged)
{
    std::vector<uint8_t> truncated = TestSoundBytes("tone1k_48k_mono.wav");
    truncated.resize(30);
    std::vector<uint8_t> noise(2000);
    // A fixed pattern, wrapping at 256 (11, 48, 85 and so on), keeps the bytes the same on every
    // run.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 37 + 11);
    // No bytes, a WAV cut to 30 bytes, noise, and Ogg data under a .wav name. The URL passes the
    // type check in each case, so the failure comes only when the sound is made: the caller gets a
    // clip, not null, but one with no sound, zero length and no valid channel.
    const std::vector<uint8_t> cases[] = {{}, truncated, noise, TestSoundBytes("tone1k_48k_mono.ogg")};
    for (const std::vector<uint8_t>& bytes : cases)
    {
        SCOPED_TRACE(bytes.size());
        MemoryWWW& download = Download("http://host/broken.wav", bytes);
        TestConsoleCapture console;
        AudioClip* clip = GetIAudio()->CreateAudioClipFromWWW(download, false, false, 0);
        ASSERT_NE(nullptr, clip);
        EXPECT_EQ(1, console.CountContaining("The downloaded audio of http://host/broken.wav cannot be played: "))
            << console.Text();
        EXPECT_EQ(nullptr, clip->GetSoundHandle().GetSound());
        EXPECT_EQ(0.0f, clip->GetLengthSeconds());
        EXPECT_FALSE(clip->CreateChannel(false).IsValid());
        DeleteObject(clip);
    }
}

TEST_F(AudioDownloadTest, ASampleWaitsForTheWholeDownloadAndAStreamDoesNot)
{
    MemoryWWW& download = Download("http://host/tone.wav", TestSoundBytes("tone1k_48k_mono.wav"));
    download.SetProgress(0.99f);
    AudioClip* sample = Object::Produce<AudioClip>();
    // InitFromWWW is called directly because the module refuses an unfinished sample download. It
    // succeeds at 0.99 without making a sound, and ReloadSound has to be called once progress
    // reaches 1.
    ASSERT_TRUE(sample->InitFromWWW(&download, nullptr, false, false, 0));
    EXPECT_EQ(nullptr, sample->GetSoundHandle().GetSound()) << "made once the download is complete";
    download.SetProgress(1.0f);
    EXPECT_TRUE(sample->ReloadSound());
    EXPECT_NE(nullptr, sample->GetSoundHandle().GetSound());

    // Progress is set back so the stream meets the same unfinished download, and it gets its sound
    // straight away.
    download.SetProgress(0.99f);
    AudioClip* stream = Object::Produce<AudioClip>();
    ASSERT_TRUE(stream->InitFromWWW(&download, nullptr, true, false, 0));
    EXPECT_NE(nullptr, stream->GetSoundHandle().GetSound());
    DeleteObject(sample);
    DeleteObject(stream);
}

TEST_F(AudioDownloadTest, FileCallbacksReadWhatHasArrived)
{
    unsigned size = 0;
    void* handle = nullptr;
    void* state = nullptr;
    EXPECT_EQ(AudioKit::kErrInvalidParam, WWWFileOpen(nullptr, 0, &size, &handle, &state));
    MemoryWWW& empty = Download("http://host/a.wav", {});
    // The name argument carries the download's own pointer, not text. With no bytes received the
    // open answers "not ready", which differs from the invalid parameter given for null.
    EXPECT_EQ(AudioKit::kErrNotReady, WWWFileOpen(reinterpret_cast<const char*>(&empty), 0, &size, &handle, &state));

    MemoryWWW& partial = Download("http://host/b.wav", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    partial.SetProgress(0.25f);
    ASSERT_EQ(AudioKit::kOK, WWWFileOpen(reinterpret_cast<const char*>(&partial), 0, &size, &handle, &state));
    // Ten bytes at a quarter of the download give 10 / 0.25 = 40.
    EXPECT_EQ(40u, size) << "the whole size estimated from the share that arrived";
    EXPECT_EQ(&partial, handle);
    uint8_t buffer[16] = {};
    unsigned got = 0;
    EXPECT_EQ(AudioKit::kOK, WWWFileRead(handle, buffer, 4, &got, state));
    EXPECT_EQ(4u, got);
    // The first read took bytes 1 to 4, so six remain. A short read still delivers them and
    // reports their count along with end of file; buffer[2] is 7 because this read starts at 5.
    EXPECT_EQ(AudioKit::kErrFileEOF, WWWFileRead(handle, buffer, 16, &got, state));
    EXPECT_EQ(6u, got);
    EXPECT_EQ(7, buffer[2]);
    EXPECT_EQ(AudioKit::kErrFileCouldNotSeek, WWWFileSeek(handle, 11, state)) << "past what arrived";
    // Seeking to 10, just past the last byte received, is allowed; 11 is not.
    EXPECT_EQ(AudioKit::kOK, WWWFileSeek(handle, 10, state));
    EXPECT_EQ(AudioKit::kErrInvalidParam, WWWFileRead(nullptr, buffer, 1, &got, state));
    EXPECT_EQ(AudioKit::kOK, WWWFileClose(handle, state));

    // At zero progress there is no share to estimate from, so the size reported is the largest
    // 32-bit value, although ten bytes are there.
    partial.SetProgress(0.0f);
    ASSERT_EQ(AudioKit::kOK, WWWFileOpen(reinterpret_cast<const char*>(&partial), 0, &size, &handle, &state));
    EXPECT_EQ(4294967295u, size);
    EXPECT_EQ(AudioKit::kOK, WWWFileClose(handle, state));
}
} // namespace
