#include <gtest/gtest.h>

#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioTestFixture.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
class AudioClipTest : public AudioKitFixture
{
protected:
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
    const Case cases[] = {
        {6, 1, 1, false, false, base | AudioKit::kModeCreateStream, 2, false},
        {6, 1, 0, false, false, base | AudioKit::kModeCreateCompressedSample, 0, false},
        {2, 0, 0, false, true, base | AudioKit::kModeCreateSample | AudioKit::kModeNonBlocking, 0, false},
        {2, 2, 0, false, false, base | AudioKit::kModeCreateStream, 2, false},
        {2, 1, 1, true, true, base | AudioKit::kModeCreateCompressedSample | AudioKit::kModeAccurateTime, 2, true},
        {2, 0, 4, false, false,
         AudioKit::kModeHardware | AudioKit::kMode3D | AudioKit::kModeLoopNormal | AudioKit::kModeCreateSample, 0, false},
    };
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
    clip->m_LoadType = 3;
    uint32_t mode = 0, flags = 0;
    EXPECT_FALSE(clip->GetResourceMode(&mode, &flags, false));
    DeleteObject(clip);
}

TEST_F(AudioClipTest, APreloadedClipWakesWithItsSoundAndPlaysIt)
{
    AudioClip* clip = MakeClip();
    clip->Awake(0x20);
    EXPECT_EQ(0, clip->GetLoadState());
    clip->Awake(kDidLoadFromDisk);
    EXPECT_EQ(SoundHandle::kLoadStateLoaded, clip->GetLoadState());
    SoundChannel channel = clip->CreateChannel(false, 4800);
    ASSERT_TRUE(channel.IsValid());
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
    AudioClip* clip = MakeClip();
    {
        TestConsoleCapture console;
        EXPECT_FALSE(clip->UnloadAudioData());
        EXPECT_TRUE(console.Contains("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData()."));
        EXPECT_FALSE(clip->StartDynamicLoad());
    }
    clip->m_PreloadAudioData = false;
    clip->Awake(kDidLoadFromDisk);
    EXPECT_EQ(0, clip->GetLoadState());
    {
        TestConsoleCapture console;
        EXPECT_FALSE(clip->UnloadAudioData());
        EXPECT_STREQ("", console.Text());
    }
    EXPECT_TRUE(clip->StartDynamicLoad());
    EXPECT_FALSE(clip->StartDynamicLoad());
    EXPECT_EQ(SoundHandle::kLoadStateLoaded, clip->GetLoadState());
    EXPECT_TRUE(clip->m_ModifiedLink.IsInList());
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(0, clip->GetLoadState());
    EXPECT_FALSE(clip->m_ModifiedLink.IsInList());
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
        TestConsoleCapture console;
        EXPECT_FALSE(clip->GetQueuedAudioData(&destination, 16));
        EXPECT_TRUE(console.Contains("Trying to call bool AudioClip::GetQueuedAudioData(void **, unsigned int) on non-legacy AudioClip!"));
    }
    const uint8_t queued[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    clip->QueueAudioData(queued, sizeof(queued));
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
    EXPECT_TRUE(FindChildNode(tree.Root(), "m_IsTrackerFormat").GetNode().m_MetaFlag & AlignAfter);
    EXPECT_TRUE(FindChildNode(tree.Root(), "m_Legacy3D").GetNode().m_MetaFlag & AlignAfter);
    DeleteObject(clip);
}
} // namespace
