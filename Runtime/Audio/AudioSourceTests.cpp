/*
 * Drives AudioSource from the outside and checks what reaches the kit: channels, levels, 3D
 * attributes, reverb rooms and log messages. Playback tests make a source on its own object, start
 * it, run the manager's update and then read the kit channel behind the source's handle. Others
 * call the curve, rolloff and pitch code directly, or write a source to bytes and read it back
 * under an older version number. An update stands between a change to a source and a check of
 * spatial values, because the update is what carries them to the channels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Platform/AudioKit/AudioKitInternal.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioTestFixture.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// Holds one mono clip shared by the sources of a test, and the list of objects to destroy at the
// end. A test that makes further objects, such as listeners, adds them to the list itself.
class AudioSourceTest : public AudioKitFixture
{
protected:
    void SetUp() override
    {
        AudioKitFixture::SetUp();
        m_Clip = Object::Produce<AudioClip>();
        m_Clip->m_Resource.m_Source = VELTO_TEST_SOUNDS "/tone1k_48k_mono.wav";
        m_Clip->m_Channels = 1;
        m_Clip->m_Frequency = 48000;
        m_Clip->Awake(kDidLoadFromDisk);
    }
    void TearDown() override
    {
        // Teardown undoes the setup backwards: the objects go first, since their sources still
        // refer to the clip and may be playing it, then the clip, and the base fixture last.
        for (GameObject* object : m_Objects)
            DestroyGameObjectHierarchy(*object);
        DeleteObject(m_Clip);
        AudioKitFixture::TearDown();
    }
    // A source on its own object; playing on awake without a clip only logs.
    AudioSource& MakeSource(const char* name = "source")
    {
        TestConsoleCapture quiet;
        GameObject& object = CreateGameObjectWithComponents(name, "Transform", "AudioSource", nullptr);
        m_Objects.push_back(&object);
        AudioSource& source = *object.QueryComponent<AudioSource>();
        // The clip is given only after the object is built, so nothing sounds yet and each test
        // decides when its source first plays.
        source.SetAudioClip(m_Clip);
        return source;
    }

    AudioClip* m_Clip = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(AudioSourceTest, PlayRestartsTheMainChannelWhileOneShotsGoOnAndStopAllEndsThem)
{
    AudioSource& source = MakeSource();
    source.SetVolume(0.5f);
    source.Play();
    ASSERT_TRUE(source.GetMainChannel().IsValid());
    EXPECT_TRUE(source.IsPlaying());
    // The kit itself is asked which group the channel sits in, which shows that the main channel
    // is really routed through the source's dry group.
    EXPECT_EQ(source.GetDryGroup(), [&] {
        AudioKit::ChannelGroup* group = nullptr;
        source.GetMainChannel().GetInstance()->GetFMODChannel()->getChannelGroup(&group);
        return group;
    }());
    m_Manager->Update();
    // 4800 frames are a tenth of a second at the clip's 48000 Hz. This mix also moves the play
    // position on, which the check for a position above 0 further down depends on.
    ASSERT_EQ(AudioKit::kOK, Kit()->mixFrames(4800));
    const float peak = PeakOfLastFrames(4800);
    // The lower bound shows that sound came out at all, the upper one that the level stays at
    // 0.25, with 0.0001 left for rounding.
    EXPECT_GT(peak, 0.2f);
    EXPECT_LE(peak, 0.2501f);

    source.PlayOneShot(m_Clip, 0.5f);
    source.PlayOneShot(m_Clip, 0.5f);
    EXPECT_EQ(2, [&] { int n = 0; for (ListElement* e = source.GetOneShots().First(); e != source.GetOneShots().End(); e = e->GetNext()) ++n; return n; }());
    unsigned position = 0;
    source.GetMainChannel()->GetFMODChannel()->getPosition(&position, AudioKit::kTimeUnitPCM);
    EXPECT_GT(position, 0u);
    // Play on a source that is already playing starts the main channel again from frame 0, while
    // the one-shots started before it stay in their list.
    source.Play();
    source.GetMainChannel()->GetFMODChannel()->getPosition(&position, AudioKit::kTimeUnitPCM);
    EXPECT_EQ(0u, position);
    EXPECT_FALSE(source.GetOneShots().empty());

    source.Stop(true);
    EXPECT_TRUE(source.GetOneShots().empty());
    EXPECT_FALSE(source.GetMainChannel().IsValid());
    EXPECT_FALSE(source.IsPlaying());
    // Beyond the source's own handles, the sound manager must hold no channel either, so stopping
    // leaves no instance behind.
    EXPECT_TRUE(m_Sounds->GetAllChannels().empty());
}

TEST_F(AudioSourceTest, PauseKeepsTheChannelAndPlayResumesIt)
{
    AudioSource& source = MakeSource();
    source.Play();
    // The shared data serves as the channel's identity. Finding the same pointer after the pause
    // shows that Play resumed the channel, where on an unpaused source it would have restarted it.
    SoundChannel::SharedData* channel = source.GetMainChannel().GetSharedData();
    source.Pause();
    EXPECT_TRUE(source.GetMainChannel()->m_Paused);
    source.Play();
    EXPECT_EQ(channel, source.GetMainChannel().GetSharedData());
    EXPECT_FALSE(source.GetMainChannel()->m_Paused);
    source.Pause();
    // A one-shot on a paused source lifts the pause of the whole source, so the main channel runs
    // on as well.
    source.PlayOneShot(m_Clip, 1.0f);
    EXPECT_FALSE(source.GetMainChannel()->m_Paused);
}

TEST_F(AudioSourceTest, DisabledSourcesAndMissingClipsPlayNothing)
{
    AudioSource& source = MakeSource();
    // Disabling comes before any Play, so both ways of starting a sound are tried on a source that
    // has no channel yet.
    source.SetEnabled(false);
    {
        TestConsoleCapture console;
        source.Play();
        source.PlayOneShot(m_Clip, 1.0f);
        EXPECT_TRUE(console.Contains("Can not play a disabled audio source"));
    }
    EXPECT_FALSE(source.GetMainChannel().IsValid());
    EXPECT_TRUE(source.GetOneShots().empty());
    source.SetEnabled(true);
    source.SetAudioClip(nullptr);
    TestConsoleCapture console;
    source.Play();
    // The name in brackets is that of the source's object, here the default one from MakeSource.
    EXPECT_TRUE(console.Contains("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (source)."));
    EXPECT_FALSE(source.GetMainChannel().IsValid());
}

TEST_F(AudioSourceTest, SettersClampAndPitchRefusesWhatItCannotPlay)
{
    AudioSource& source = MakeSource();
    // Priorities are held to 0 to 256 with both ends allowed: 300 is stored as 256 and -5 as 0.
    const struct
    {
        int priority, stored;
    } priorities[] = {{300, 256}, {-5, 0}, {256, 256}, {100, 100}};
    for (const auto& c : priorities)
    {
        source.SetPriority(c.priority);
        EXPECT_EQ(c.stored, source.GetPriority()) << c.priority;
    }
    source.SetMinDistance(5.0f);
    // A maximum below the minimum is raised to it, so 2 becomes 5. CheckConsistency then puts the
    // maximum a hair above the minimum, which keeps the range between them from being empty.
    source.SetMaxDistance(2.0f);
    EXPECT_EQ(5.0f, source.GetMaxDistance());
    source.CheckConsistency();
    EXPECT_FLOAT_EQ(5.000001f, source.GetMaxDistance());

    // A valid 1.5 goes in first, so that each refused value can be seen to leave the stored pitch
    // alone.
    source.SetPitch(1.5f);
    const struct
    {
        float pitch;
        const char* message;
    } refused[] = {{std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"},
                   {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"}};
    for (const auto& c : refused)
    {
        TestConsoleCapture console;
        source.SetPitch(c.pitch);
        EXPECT_TRUE(console.Contains(c.message));
        EXPECT_EQ(1.5f, source.GetPitch());
    }
    m_Clip->m_CompressionFormat = 1;
    m_Clip->m_LoadType = 1;
    {
        TestConsoleCapture console;
        source.SetPitch(-1.0f);
        EXPECT_TRUE(console.Contains("Attempt to set pitch to a negative value"));
        EXPECT_EQ(1.5f, source.GetPitch());
    }
    // Only the load type changes here and the compression format stays at 1, yet the same pitch of
    // -1 that was just refused is now taken.
    m_Clip->m_LoadType = 0;
    source.SetPitch(-1.0f);
    EXPECT_EQ(-1.0f, source.GetPitch());
}

TEST_F(AudioSourceTest, ResetCurvesDifferFromConstructedOnes)
{
    // The source is made without a game object and without Reset, so the first checks see what the
    // constructor alone leaves: a pan level of 1 and no rolloff keys.
    AudioSource* fresh = Object::Produce<AudioSource>();
    EXPECT_EQ(1.0f, fresh->m_PanLevelCustomCurve.GetKey(0).value);
    EXPECT_EQ(0, fresh->m_RolloffCustomCurve.GetKeyCount());
    fresh->Reset();
    ASSERT_EQ(1, fresh->m_PanLevelCustomCurve.GetKeyCount());
    EXPECT_EQ(0.0f, fresh->m_PanLevelCustomCurve.GetKey(0).value);
    ASSERT_EQ(2, fresh->m_RolloffCustomCurve.GetKeyCount());
    EXPECT_EQ(1.0f, fresh->m_RolloffCustomCurve.GetKey(1).time);
    EXPECT_EQ(1.0f, fresh->m_ReverbZoneMixCustomCurve.GetKey(0).value);
    DeleteObject(fresh);
}

TEST_F(AudioSourceTest, RolloffGainsAndReverbRooms)
{
    AudioSource& source = MakeSource();
    const struct
    {
        int mode;
        // The logarithmic rows follow min / (min + scale * (distance - min)): at distance 2 that
        // is 1 / (1 + 1) = 0.5, and 1 / (1 + 2) with a scale of 2. Nearer than the minimum the
        // gain stays 1. The linear row gives (10 - 5) / (10 - 0) = 0.5. Equal distances, a custom
        // maximum of 0 and an unknown mode all give 1.
        float min, max, scale, distance, gain;
    } cases[] = {
        {0, 1, 500, 1, 2, 0.5f},   {0, 1, 500, 1, 0.5f, 1.0f}, {0, 1, 500, 2, 2, 1.0f / 3.0f},
        {1, 1, 1, 1, 7, 1.0f},     {1, 0, 10, 1, 5, 0.5f},     {2, 0, 0, 1, 3, 1.0f},
        {7, 1, 10, 1, 5, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.distance);
        // The fields are written past the setters so that the distances arrive as listed;
        // SetMaxDistance, for one, would raise a maximum below the minimum.
        source.m_RolloffMode = c.mode;
        source.m_MinDistance = c.min;
        source.m_MaxDistance = c.max;
        m_Manager->m_RolloffScale = c.scale;
        // The manager's active scale is the stored one here (no reload between cases).
        EXPECT_NEAR(c.gain, source.GetRolloffAttenuation(c.distance), 1e-6f);
    }
    const struct
    {
        float mix;
        // Rooms are in hundredths of a decibel. Up to a mix of 1 they follow 2000 * log10(mix), so
        // 0.1 gives -2000. Above 1 the rise is much steeper: 1.1 gives 1000, where the logarithm
        // would give about 83. Mixes of 0 and below have no logarithm and get the floor of -10000.
        int room;
    } rooms[] = {{0.1f, -2000}, {1.0f, 0}, {1.1f, 1000}, {0.0f, -10000}, {-1.0f, -10000}};
    for (const auto& r : rooms)
        EXPECT_EQ(r.room, AudioSource::ReverbRoomFromMix(r.mix)) << r.mix;
}

TEST_F(AudioSourceTest, TheHeardListenerIsTheOneAddedLastAndSourcesMeasureToIt)
{
    GameObject& a = CreateGameObjectWithComponents("a", "Transform", "AudioListener", nullptr);
    GameObject& b = CreateGameObjectWithComponents("b", "Transform", "AudioListener", nullptr);
    m_Objects.push_back(&a);
    m_Objects.push_back(&b);
    b.GetTransform().SetPosition(Vector3f(100, 0, 0));
    EXPECT_EQ(b.QueryComponent<AudioListener>(), m_Manager->GetActiveListener());
    AudioListener& listener = *b.QueryComponent<AudioListener>();
    m_Manager->Update();
    EXPECT_EQ(2, listener.GetVelocityUpdateMode());
    EXPECT_EQ(100.0f, listener.GetLastPosition().x);

    AudioSource& source = MakeSource();
    // With one key the curve has the same value at every distance, so the expected pan level of
    // 0.3 does not depend on where the listener is.
    source.m_PanLevelCustomCurve.GetKeys().clear();
    source.m_PanLevelCustomCurve.AddKey(Keyframe(0.0f, 0.3f));
    source.m_MaxDistance = 200.0f;
    source.Play();
    m_Manager->Update();
    m_Manager->Update();
    AudioKit::Channel::Impl* kit = static_cast<AudioKit::Channel::Impl*>(source.GetMainChannel()->GetFMODChannel());
    EXPECT_FLOAT_EQ(0.3f, kit->panLevel);
    // 100 from the listener of the 200 maximum: the single reverb key 1 gives room 0.
    EXPECT_EQ(0, kit->reverb.room);
    // The room follows the mix frame by frame, back and forth.
    source.SetBypassReverbZones(true);
    // Bypassing the reverb zones sends the same floor of -10000 that a mix of 0 gives.
    m_Manager->Update();
    EXPECT_EQ(-10000, kit->reverb.room);
    source.SetBypassReverbZones(false);
    source.m_ReverbZoneMixCustomCurve.GetKeys().clear();
    source.m_ReverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 0.1f));
    m_Manager->Update();
    EXPECT_EQ(-2000, kit->reverb.room);
    // Going back to a mix of 1 matters because the source keeps the room of the last mix it worked
    // out: the kept -2000 must give way to 0 again.
    source.m_ReverbZoneMixCustomCurve.GetKeys().clear();
    source.m_ReverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    m_Manager->Update();
    EXPECT_EQ(0, kit->reverb.room);
}

// Curves of one key skip the distance; a curve with more still follows it each frame.
TEST_F(AudioSourceTest, ACurveOfSeveralKeysFollowsTheDistanceToTheListener)
{
    GameObject& heard = CreateGameObjectWithComponents("heard", "Transform", "AudioListener", nullptr);
    m_Objects.push_back(&heard);
    heard.GetTransform().SetPosition(Vector3f(100, 0, 0));
    AudioSource& source = MakeSource();
    source.m_PanLevelCustomCurve.GetKeys().clear();
    for (float at : {0.0f, 1.0f})
    {
        Keyframe key(at, at);
        // Slopes of 1 at both keys make the curve a straight line from (0, 0) to (1, 1), so the
        // pan level equals the distance as a fraction of the maximum: 100 / 200 = 0.5.
        key.inSlope = key.outSlope = 1.0f;
        source.m_PanLevelCustomCurve.AddKey(key);
    }
    source.m_MaxDistance = 200.0f;
    source.Play();
    m_Manager->Update();
    m_Manager->Update();
    AudioKit::Channel::Impl* kit = static_cast<AudioKit::Channel::Impl*>(source.GetMainChannel()->GetFMODChannel());
    EXPECT_NEAR(0.5f, kit->panLevel, 1e-5f);
    // Halfway to the listener the distance is 50, and 50 / 200 = 0.25.
    source.GetGameObject().GetTransform().SetPosition(Vector3f(50, 0, 0));
    m_Manager->Update();
    EXPECT_NEAR(0.25f, kit->panLevel, 1e-5f);
}

TEST_F(AudioSourceTest, StoredFormKeepsItsOrderAndConvertsOlderVersions)
{
    AudioSource* source = Object::Produce<AudioSource>();
    TypeTree tree;
    GenerateTypeTreeOfObject(*source, tree, 0);
    EXPECT_EQ(4, tree.Root().GetNode().m_Version);
    std::string fields;
    for (TypeTreeIterator c = tree.Root().Children(); !c.IsNull(); c = c.Next())
        fields += std::string(c.Name()) + " ";
    // The names are looked for as one run because fields of the base classes may surround them.
    // Their order is the order of the stored bytes, so moving a Transfer call breaks this check.
    EXPECT_NE(std::string::npos,
              fields.find("OutputAudioMixerGroup m_audioClip m_PlayOnAwake m_Volume m_Pitch Loop Mute Priority DopplerLevel "
                          "MinDistance MaxDistance Pan2D rolloffMode BypassEffects BypassListenerEffects BypassReverbZones "
                          "rolloffCustomCurve panLevelCustomCurve spreadCustomCurve reverbZoneMixCustomCurve "));
    EXPECT_EQ(0x800u, FindChildNode(tree.Root(), "m_PlayOnAwake").GetNode().m_MetaFlag & 0x800u);

    // Version 2: curve times were distances.
    source->m_MaxDistance = 100.0f;
    source->m_PanLevelCustomCurve.GetKeys().clear();
    Keyframe key(50.0f, 0.5f);
    key.inSlope = key.outSlope = 0.02f;
    source->m_PanLevelCustomCurve.AddKey(key);
    const std::vector<uint8_t> bytes = FuzzWriteObject(*source);
    // Only the version number in the tree is changed. The bytes keep the current layout, which
    // version 2 data is read with too, so the read differs just in the conversion at its end.
    EditableNode(tree.Root()).m_Version = 2;
    AudioSource* read = Object::Produce<AudioSource>();
    FuzzConvertInto(*read, tree, bytes.data(), bytes.size());
    ASSERT_EQ(1, read->m_PanLevelCustomCurve.GetKeyCount());
    EXPECT_FLOAT_EQ(0.5f, read->m_PanLevelCustomCurve.GetKey(0).time);
    // Times are multiplied by 1 / 100, so 50 becomes 0.5. Slopes are value per time and must grow
    // by the same factor to keep the curve's shape: 0.02 becomes 2.
    EXPECT_FLOAT_EQ(2.0f, read->m_PanLevelCustomCurve.GetKey(0).inSlope);
    EXPECT_TRUE(read->NeedsLegacy3DUpgrade());

    // The same with a stored distance of 0 leaves the times and logs.
    source->m_MaxDistance = 0.0f;
    const std::vector<uint8_t> zero = FuzzWriteObject(*source);
    AudioSource* guarded = Object::Produce<AudioSource>();
    {
        TestConsoleCapture console;
        FuzzConvertInto(*guarded, tree, zero.data(), zero.size());
    }
    EXPECT_FLOAT_EQ(50.0f, guarded->m_PanLevelCustomCurve.GetKey(0).time);
    DeleteObject(source);
    DeleteObject(read);
    DeleteObject(guarded);
}

TEST_F(AudioSourceTest, VersionOneDataGetsTheLegacyRolloffCurve)
{
    AudioSource* source = Object::Produce<AudioSource>();
    source->m_Volume = 1.0f;
    source->BuildLegacyRolloffCurve(1.0f, 0.0f, 1.0f);
    const AnimationCurve& curve = source->m_RolloffCustomCurve;
    // After the key at 0 the times double from 0.1. The values are 1 / time held to the maximum
    // volume of 1: 0.8 would give 1.25 and is cut to 1, while 1.6 gives 0.625.
    const float times[] = {0.0f, 0.1f, 0.2f, 0.4f, 0.8f, 1.6f};
    const float values[] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.625f};
    ASSERT_GE(curve.GetKeyCount(), 14);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(times[i], curve.GetKey(i).time);
        EXPECT_FLOAT_EQ(values[i], curve.GetKey(i).value);
    }
    // 409.6 is 0.1 doubled twelve times. The next doubling, 819.2, would pass 500, so the curve is
    // closed by a key at exactly 500.
    EXPECT_NEAR(409.6f, curve.GetKey(curve.GetKeyCount() - 2).time, 1e-3f);
    EXPECT_EQ(500.0f, curve.GetKey(curve.GetKeyCount() - 1).time);
    DeleteObject(source);
}
} // namespace

TEST_F(AudioSourceTest, EveryChannelOfAMovingSourceGetsTheSameVelocity)
{
    TimeManager* time = Object::Produce<TimeManager>();
    ASSERT_NE(nullptr, time);
    // With 50 updates a second, a move of 0.1 between two updates is a velocity of 0.1 * 50 = 5.
    time->activeTime.inverseDeltaTime = 50.0f;
    SetManagerPtrByIndex(kTimeManagerSlot, time);
    AudioSource& source = MakeSource();
    source.SetLoop(true);
    source.Play();
    source.PlayOneShot(m_Clip, 0.5f);
    source.PlayOneShot(m_Clip, 0.5f);
    // This update records the starting position, from which the next one measures the move. The
    // velocity has to be worked out once for the source: if each channel took it and moved the
    // recorded position on, the later ones would see no movement.
    m_Manager->Update();
    source.GetGameObject().GetTransform().SetPosition(Vector3f(0.1f, 0, 0));
    m_Manager->Update();

    std::vector<AudioKit::Channel*> channels = {source.GetMainChannel()->GetFMODChannel()};
    for (ListElement* e = source.GetOneShots().First(); e != source.GetOneShots().End(); e = e->GetNext())
        channels.push_back(static_cast<AudioSource::OneShot*>(e)->channel->GetFMODChannel());
    ASSERT_EQ(3u, channels.size());
    for (AudioKit::Channel* channel : channels)
    {
        AudioKit::Vector position = {}, velocity = {};
        ASSERT_EQ(AudioKit::kOK, channel->get3DAttributes(&position, &velocity));
        EXPECT_FLOAT_EQ(0.1f, position.x);
        EXPECT_FLOAT_EQ(5.0f, velocity.x);
    }
    // The slot is emptied before the manager is deleted, so that the fixture's teardown cannot
    // reach a dead object through it.
    SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
    DeleteObject(time);
}

// The forward sent as the cone orientation is kept between updates of the same rotation: a turn
// must still reach the channel on the next update, and a turn back too.
TEST_F(AudioSourceTest, TheConeFollowsEachTurnOfTheSource)
{
    AudioSource& source = MakeSource();
    source.SetLoop(true);
    source.Play();
    Transform& transform = source.GetGameObject().GetTransform();
    // Each call runs one whole update before it reads the buffer, so every result shows what a
    // single update sends.
    auto orientation = [&] {
        m_Manager->Update();
        return source.GetMainChannel()->m_ParameterBuffer.orientation;
    };
    AudioKit::Vector o = orientation();
    EXPECT_EQ(1.0f, o.z);
    // A quarter turn about the y axis carries the forward from +z to +x.
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    o = orientation();
    EXPECT_NEAR(1.0f, o.x, 1e-6f);
    EXPECT_NEAR(0.0f, o.z, 1e-6f);
    o = orientation();
    EXPECT_NEAR(1.0f, o.x, 1e-6f) << "an unchanged rotation keeps its forward";
    transform.SetRotation(Quaternionf(0, 0, 0, 1));
    o = orientation();
    EXPECT_EQ(0.0f, o.x);
    EXPECT_EQ(1.0f, o.z);
}

// The spatial update walks a flat copy of the source's channels: one that ended must leave it
// and one that started must join it before the next update.
TEST_F(AudioSourceTest, ChannelsThatStartOrEndBetweenUpdatesGetTheNextPosition)
{
    AudioSource& source = MakeSource();
    source.SetLoop(true);
    source.Play();
    source.PlayOneShot(m_Clip, 0.5f);
    source.PlayOneShot(m_Clip, 0.5f);
    m_Manager->Update();
    // The one-shot is stopped in the kit, behind the source's back, much as a sound that runs out
    // by itself. The source has to drop it from both its list and its flat copy.
    ASSERT_EQ(AudioKit::kOK, static_cast<AudioSource::OneShot*>(source.GetOneShots().First())->channel->GetFMODChannel()->stop());
    m_Manager->Update();
    source.Play(); // restarts the main channel on a new instance
    m_Manager->Update();
    source.PlayOneShot(m_Clip, 0.5f);
    Transform& transform = source.GetGameObject().GetTransform();
    // The first position goes out on the update that rebuilds the flat copy, the second on one
    // that reuses it. Both numbers are exact in binary, so they can be compared for equality.
    for (float x : {0.25f, 0.5f})
    {
        transform.SetPosition(Vector3f(x, 0, 0));
        m_Manager->Update();
        std::vector<AudioKit::Channel*> channels = {source.GetMainChannel()->GetFMODChannel()};
        for (ListElement* e = source.GetOneShots().First(); e != source.GetOneShots().End(); e = e->GetNext())
            channels.push_back(static_cast<AudioSource::OneShot*>(e)->channel->GetFMODChannel());
        // The main channel, the one-shot that was left and the one started last make three.
        ASSERT_EQ(3u, channels.size());
        for (AudioKit::Channel* channel : channels)
        {
            AudioKit::Vector position = {};
            ASSERT_EQ(AudioKit::kOK, channel->get3DAttributes(&position, nullptr));
            EXPECT_EQ(x, position.x);
        }
    }
}

// The loading thread makes sources and clips while the main thread makes and destroys others:
// both join the global lists the audio system walks when it closes and reloads.
TEST_F(AudioSourceTest, SourcesAndClipsMadeOnALoadingThreadWhileOthersComeAndGo)
{
    constexpr int kCount = 200;
    // Both vectors get their full size before the thread starts, so the loader only fills elements
    // in place and the main thread reads them after the join.
    std::vector<AudioSource*> sources(kCount);
    std::vector<AudioClip*> clips(kCount);
    std::thread loader([&] {
        for (int i = 0; i < kCount; ++i)
        {
            sources[i] = Object::Produce<AudioSource>();
            clips[i] = Object::Produce<AudioClip>();
        }
    });
    // These sources and clips join and leave the global lists while the loader is adding to them.
    // There is no value to compare: the test passes when the lists survive this and every object
    // can still be deleted afterwards.
    for (int i = 0; i < kCount; ++i)
    {
        DeleteObject(Object::Produce<AudioSource>());
        DeleteObject(Object::Produce<AudioClip>());
    }
    loader.join();
    for (int i = 0; i < kCount; ++i)
    {
        DeleteObject(sources[i]);
        DeleteObject(clips[i]);
    }
}
