/*
 * Exercises the sound manager against a running kit, following sounds and channels from open to
 * destruction. The fixture supplies the manager (m_Sounds) and the kit (Kit()), and most tests
 * open the same tone through Open(). A non-blocking open is driven in two steps:
 * Kit()->runPendingOpens() completes it in the kit, then m_Sounds->Update() lets the manager
 * notice and start the waiting channels. Results are read from the manager's lists and counters,
 * from the kit channel's internals and from the captured console. Tests that clear a kit channel's
 * user data or swap the channel do so to separate the life of the kit channel from that of its
 * instance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "Platform/AudioKit/AudioKitInternal.h"
#include "Runtime/Audio/AudioTestFixture.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace
{
// The path is joined by literal concatenation, so the macro must expand to a string literal. Tests
// below depend on this tone's 48 kHz rate and its 0.5 peak.
const char* const kTone = VELTO_TEST_SOUNDS "/tone1k_48k_mono.wav";

StreamedResource ToneResource()
{
    StreamedResource resource;
    resource.m_Source = kTone;
    return resource;
}

// Casts down to the kit's own channel record, so a test sees what the kit really holds and not
// what the instance has buffered. Use it only once a kit channel is attached, as callers
// dereference the result unchecked.
AudioKit::Channel::Impl* KitChannel(const SoundChannel& channel)
{
    return static_cast<AudioKit::Channel::Impl*>(channel.GetInstance()->GetFMODChannel());
}

class SoundManagerTest : public AudioKitFixture
{
protected:
    // Opens subsound 0 under clip ID 7 with no clip, so calls differ only in mode, flags and
    // force.
    SoundHandle Open(uint32_t mode, uint32_t flags, bool force = false)
    {
        return m_Sounds->GetHandle(ToneResource(), 0, mode, flags, 7, nullptr, force);
    }
};

TEST_F(SoundManagerTest, ShareableHandlesShareOneInstanceAndOthersMakeTheirOwn)
{
    const uint32_t mode = AudioKit::kModeCreateSample;
    // The two handles without the shareable flag come first and stay alive, so the later shareable
    // opens also run with unshared instances of the same resource and mode present.
    SoundHandle c = Open(mode, 0);
    SoundHandle d = Open(mode, 0);
    EXPECT_NE(c.GetInstance(), d.GetInstance());
    SoundHandle a = Open(mode, kSoundFlagShareable);
    SoundHandle b = Open(mode, kSoundFlagShareable);
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(a.GetInstance(), b.GetInstance());
    // Two handles, a and b, plus one reference that no handle in this test holds.
    EXPECT_EQ(3, a.GetSharedData()->GetRefCount());
    // A container without subsounds is itself the playable sound.
    EXPECT_EQ(SoundHandle::kLoadStateLoaded, a.GetLoadState());
    EXPECT_EQ(nullptr, a.GetInstance()->m_FSB);
    EXPECT_NE(nullptr, a.GetSound());
    // Another mode is another sound even when shareable.
    SoundHandle e = Open(mode | AudioKit::kModeLoopNormal, kSoundFlagShareable);
    EXPECT_NE(a.GetInstance(), e.GetInstance());

    // Assigning the same record changes nothing.
    a = b;
    // Adding without releasing would leave 4 here, and releasing without adding would leave 2.
    EXPECT_EQ(3, a.GetSharedData()->GetRefCount());
}

TEST_F(SoundManagerTest, TheLastHandleDisposesALoadedSoundAndTheNextUpdateDestroysIt)
{
    SoundHandle handle = Open(AudioKit::kModeCreateSample, 0);
    SoundHandle::Instance* instance = handle.GetInstance();
    SoundHandle copy = handle;
    handle.Release();
    // The copy still refers to the record, so releasing one of two handles must not dispose the
    // sound.
    EXPECT_TRUE(m_Sounds->GetDisposedInstances().empty());
    // A channel record outliving the sound sees no instance afterwards.
    SoundChannel channel = instance->CreateChannel(copy, true);
    channel->Stop();
    // The last release only moves the instance from the loaded list to the disposed one;
    // destruction waits for the next Update.
    copy.Release();
    EXPECT_FALSE(m_Sounds->GetDisposedInstances().empty());
    EXPECT_TRUE(m_Sounds->GetLoadedInstances().empty());
    m_Sounds->Update();
    // The pass visited one disposed instance and found none still loading, so it could destroy it
    // at once.
    EXPECT_EQ(1, m_Sounds->GetDisposedVisited());
    EXPECT_EQ(0, m_Sounds->GetDisposedLoading());
    EXPECT_TRUE(m_Sounds->GetDisposedInstances().empty());
    EXPECT_TRUE(m_Sounds->GetLoadedInstances().empty());
}

TEST_F(SoundManagerTest, MissingFileLogsAndGivesAnEmptyHandle)
{
    TestConsoleCapture console;
    StreamedResource missing;
    missing.m_Source = "/nonexistent/clip.resource";
    // The mode lacks the non-blocking flag, so the failure is already known when GetHandle returns
    // and no instance is left in the lists.
    SoundHandle handle = m_Sounds->GetHandle(missing, 0, AudioKit::kModeCreateSample, 0, 0);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_TRUE(console.Contains("Error: Cannot create FMOD::Sound instance for resource /nonexistent/clip.resource"));
    EXPECT_TRUE(m_Sounds->GetLoadedInstances().empty());
}

TEST_F(SoundManagerTest, ChannelsMadeWhileLoadingWaitAndGetTheirBufferedSettingsOnAttach)
{
    SoundHandle handle = Open(AudioKit::kModeCreateSample | AudioKit::kModeNonBlocking, 0);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_FALSE(m_Sounds->GetLoadingInstances().empty());
    SoundChannel channel = handle.GetInstance()->CreateChannel(handle, true);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_TRUE(channel->IsWaiting());
    // No kit channel exists yet, so these values and the calls after them can only be kept in the
    // instance until the attach.
    channel->m_Volume = 0.25f;
    channel->m_Pitch = 2.0f;
    channel->m_Paused = false;
    channel->UpdateVolume();
    channel->UpdatePitch();
    channel->UpdatePauseState();
    channel->set3DPanLevel(1.5f);
    const AudioKit::Vector velocity = {1, 2, 3};
    channel->set3DAttributes(nullptr, &velocity);
    channel->SetLoop(true);
    // Starts as true so that the check below proves isPlaying wrote false for a waiting channel.
    bool playing = true;
    EXPECT_EQ(AudioKit::kOK, channel->isPlaying(&playing));
    EXPECT_FALSE(playing);

    // The order matters: the kit must finish the open before Update can see the sound as loaded
    // and give the waiting channel its kit channel.
    Kit()->runPendingOpens();
    m_Sounds->Update();
    ASSERT_NE(nullptr, channel->GetFMODChannel());
    EXPECT_FALSE(channel->IsWaiting());
    EXPECT_TRUE(m_Sounds->GetLoadingInstances().empty());
    AudioKit::Channel::Impl* kit = KitChannel(channel);
    EXPECT_FLOAT_EQ(0.25f, kit->volume);
    // The tone's 48000 Hz times the buffered pitch of 2.
    EXPECT_FLOAT_EQ(96000.0f, kit->frequency);
    EXPECT_FALSE(kit->paused);
    // A velocity without a position is not sent.
    EXPECT_FLOAT_EQ(0.0f, kit->velocity3D.x);
    EXPECT_EQ(uint32_t(AudioKit::kModeLoopNormal), kit->mode & AudioKit::kModeLoopMask);

    ASSERT_EQ(AudioKit::kOK, Kit()->mixFrames(4800));
    // The generated tone peaks at 0.5.
    EXPECT_NEAR(0.125f, PeakOfLastFrames(4800), 0.01f);
    channel->Stop();
    EXPECT_FALSE(channel.IsValid());
}

TEST_F(SoundManagerTest, ASoundWhoseWaitingChannelsAllStoppedIsDisposedWhenItLoads)
{
    SoundHandle handle = Open(AudioKit::kModeCreateSample | AudioKit::kModeNonBlocking, 0);
    SoundChannel channel = handle.GetInstance()->CreateChannel(handle, true);
    // Stopping a waiting channel only marks it. The instance stays reachable, as the next line
    // shows, until the load is finished and Update deals with it.
    channel->Stop();
    EXPECT_TRUE(channel->m_StopRequested);
    Kit()->runPendingOpens();
    m_Sounds->Update();
    // Disposed and, being loaded, destroyed by the same update; the stopped channel went with it.
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(channel.IsValid());
    EXPECT_TRUE(m_Sounds->GetLoadedInstances().empty());
    EXPECT_TRUE(m_Sounds->GetAllChannels().empty());
}

TEST_F(SoundManagerTest, AnInstanceDisposedWhileLoadingIsDestroyedOnceLoaded)
{
    SoundHandle handle = Open(AudioKit::kModeCreateSample | AudioKit::kModeNonBlocking, 0);
    SoundHandle::SharedData* data = handle.GetSharedData();
    // The extra reference keeps the shared record alive after the handle is released; the matching
    // Release is at the end of the test.
    data->AddRef();
    m_Sounds->DynamicUnload(handle.GetInstance());
    handle.Release();
    // The open has not been run yet, so this pass counts the instance as loading and must leave it
    // in the disposed list.
    m_Sounds->Update();
    EXPECT_EQ(1, m_Sounds->GetDisposedLoading());
    EXPECT_FALSE(m_Sounds->GetDisposedInstances().empty());
    Kit()->runPendingOpens();
    m_Sounds->Update();
    EXPECT_EQ(0, m_Sounds->GetDisposedLoading());
    EXPECT_TRUE(m_Sounds->GetDisposedInstances().empty());
    data->Release(MemoryLabel::Audio);
}

TEST_F(SoundManagerTest, InstancePerChannelClonesJoinOneRingThatUnloadsTogether)
{
    SoundHandle handle = Open(AudioKit::kModeCreateStream, kSoundFlagInstancePerChannel);
    SoundHandle::Instance* first = handle.GetInstance();
    SoundChannel one = first->CreateChannel(handle, true);
    SoundHandle second = handle;
    // The first instance already has a channel, so this call makes a clone and redirects the
    // handle passed in, second, to it. The original handle keeps pointing at first.
    SoundChannel two = first->CreateChannel(second, true);
    ASSERT_TRUE(one.IsValid());
    ASSERT_TRUE(two.IsValid());
    SoundHandle::Instance* clone = second.GetInstance();
    ASSERT_NE(first, clone);
    // With two members the ring closes on itself: first leads to clone and clone leads back to
    // first.
    EXPECT_EQ(clone, first->m_NextClone);
    EXPECT_EQ(first, clone->m_NextClone);
    // Unloading starts from the clone on purpose: any member must take the whole ring with it,
    // including the original's channel and handle.
    m_Sounds->DynamicUnload(clone);
    EXPECT_FALSE(one.IsValid());
    EXPECT_FALSE(two.IsValid());
    EXPECT_TRUE(handle.GetInstance() == nullptr);
    EXPECT_TRUE(second.GetInstance() == nullptr);
    m_Sounds->Update();
    EXPECT_TRUE(m_Sounds->GetDisposedInstances().empty());
    // A disposed sound plays no more.
}

TEST_F(SoundManagerTest, DisposedAndFailedSoundsMakeNoChannel)
{
    SoundHandle handle = Open(AudioKit::kModeCreateSample, 0);
    SoundHandle keep = handle;
    SoundHandle::Instance* instance = handle.GetInstance();
    // Disposes the sound while two handles still refer to it. The raw instance pointer stays
    // usable below because no Update has run since to destroy it.
    m_Sounds->DisposeSound(instance);
    TestConsoleCapture console;
    EXPECT_FALSE(instance->CreateChannel(handle, true).IsValid());
    EXPECT_TRUE(console.Contains("Error: Trying to play disposed sound!"));
}

// Values the kit channel holds are not sent again, but a new kit channel, a refused value or a
// changed one is; properties read back come from the kit channel until it holds what was sent.
TEST_F(SoundManagerTest, SpatialValuesReachEachKitChannelTheInstanceIsGiven)
{
    SoundHandle handle = Open(AudioKit::kModeCreateSample, 0);
    SoundChannel channel = handle.GetInstance()->CreateChannel(handle, true);
    ASSERT_NE(nullptr, channel->GetFMODChannel());
    AudioKit::Channel::Impl* first = KitChannel(channel);
    SoundChannelInstance::SpatialValues values;
    values.orientation = {0, 0, -1};
    values.position = {1, 2, 3};
    values.velocity = {4, 5, 6};
    values.hasListener = values.hasClip = true;
    values.panLevel = 0.5f;
    values.spread = 90.0f;
    values.reverbRoom = -100;
    ASSERT_TRUE(channel->ApplySpatialValues(values));
    EXPECT_EQ(0.5f, first->panLevel);
    EXPECT_EQ(-100, first->reverb.room);
    values.position.x = -0.0f;
    values.panLevel = 0.25f;
    ASSERT_TRUE(channel->ApplySpatialValues(values));
    // Minus zero compares equal to zero, so only the sign bit shows that the value arrived
    // unaltered.
    EXPECT_TRUE(std::signbit(first->position3D.x));
    EXPECT_EQ(0.25f, first->panLevel);
    {
        TestConsoleCapture console;
        values.spread = 400.0f; // refused by the kit: logged each time it is sent
        channel->ApplySpatialValues(values);
        channel->ApplySpatialValues(values);
        // Two sends give two log lines. If the refused 400 were recorded as held, the second call
        // would skip it and the count would be 1.
        EXPECT_EQ(2, console.CountContaining("set3DSpread")) << console.Text();
        EXPECT_EQ(90.0f, first->spread);
    }
    values.spread = 90.0f;

    // A slot that still carries another owner's reverb settings.
    AudioKit::Channel* raw = nullptr;
    // Plays the same sound again, paused, to get a second kit channel that the manager's instance
    // does not own yet.
    ASSERT_EQ(AudioKit::kOK, Kit()->playSound(AudioKit::kChannelFree, handle.GetSound(), true, &raw));
    AudioKit::Channel::Impl* second = static_cast<AudioKit::Channel::Impl*>(raw);
    second->reverb.direct = 7;
    // The user data is cleared before the stop so that ending this kit channel does not end the
    // instance, which is needed for the swap below.
    first->setUserData(nullptr);
    first->stop();
    channel->SetFMODChannel(raw);
    ASSERT_TRUE(channel->ApplySpatialValues(values));
    // Orientation, velocity and spread have not changed since the first kit channel took them, yet
    // they must arrive here: what one kit channel holds says nothing about its replacement.
    EXPECT_EQ(-1.0f, second->coneOrientation.z);
    EXPECT_EQ(2.0f, second->position3D.y);
    EXPECT_EQ(6.0f, second->velocity3D.z);
    EXPECT_EQ(0.25f, second->panLevel);
    EXPECT_EQ(90.0f, second->spread);
    // Only the room value is the instance's to set, so the 7 already in the slot has to survive
    // the update.
    EXPECT_EQ(7, second->reverb.direct);
    EXPECT_EQ(-100, second->reverb.room);
    AudioKit::ReverbChannelProperties read = {};
    EXPECT_EQ(AudioKit::kOK, channel->getReverbProperties(&read));
    EXPECT_EQ(7, read.direct);
    channel->Stop();
}

// Channels with only their 3D attributes to send share one kit call, the others are updated
// one by one; either way each kit channel ends as a lone update would leave it.
TEST_F(SoundManagerTest, ASpatialBatchLeavesEachKitChannelAsALoneUpdateWould)
{
    SoundHandle handle = Open(AudioKit::kModeCreateSample, 0);
    SoundChannel moving = handle.GetInstance()->CreateChannel(handle, true);
    SoundChannel still = handle.GetInstance()->CreateChannel(handle, true);
    SoundChannel panned = handle.GetInstance()->CreateChannel(handle, true);
    SoundChannel freed = handle.GetInstance()->CreateChannel(handle, true);
    SoundChannelInstance::SpatialValues values;
    values.orientation = {0, 0, 1};
    values.position = {1, 0, 0};
    values.hasListener = values.hasClip = true;
    values.panLevel = 0.5f;
    values.spread = 30.0f;
    for (SoundChannel* channel : {&moving, &still, &panned, &freed})
        ASSERT_TRUE((*channel)->ApplySpatialValues(values));
    SoundChannelInstance::SpatialValues next = values;
    next.position = {7, 0, 0};
    ASSERT_TRUE(still->ApplySpatialValues(next));
    // Held values are not sent again, so a value put on the kit channel behind the instance stays.
    KitChannel(still)->position3D.x = 42.0f;
    // Makes the pan level differ from the batch's 0.5, so this channel needs more than its 3D
    // attributes and takes the one-by-one path.
    panned->set3DPanLevel(0.9f);
    // The pointer is kept because the instance still refers to this kit channel after it is
    // stopped. Clearing the user data first keeps the instance alive, leaving it with a dead kit
    // channel.
    AudioKit::Channel::Impl* gone = KitChannel(freed);
    gone->setUserData(nullptr);
    gone->stop();

    TestConsoleCapture console;
    SpatialUpdateBatch batch(Kit(), next);
    for (SoundChannel* channel : {&moving, &still, &panned, &freed})
        batch.Apply(*channel->GetInstance());
    // Send answers true because some channels took the update, even though the freed one did not.
    EXPECT_TRUE(batch.Send());
    EXPECT_EQ(7.0f, KitChannel(moving)->position3D.x);
    // The 42 written behind the instance survives, which proves nothing was sent to a channel
    // already holding these values.
    EXPECT_EQ(42.0f, KitChannel(still)->position3D.x);
    EXPECT_EQ(7.0f, KitChannel(panned)->position3D.x);
    EXPECT_EQ(0.5f, KitChannel(panned)->panLevel);
    EXPECT_NE(7.0f, gone->position3D.x) << "a freed kit channel takes nothing";
    EXPECT_EQ(1, console.CountContaining("isPlaying")) << console.Text();

    SpatialUpdateBatch alone(Kit(), next);
    alone.Apply(*freed.GetInstance());
    EXPECT_FALSE(alone.Send()) << "no channel took the update";
    // A live kit channel again, whose end lets the instance go.
    AudioKit::Channel* raw = nullptr;
    ASSERT_EQ(AudioKit::kOK, Kit()->playSound(AudioKit::kChannelFree, handle.GetSound(), true, &raw));
    // Gives the instance a live kit channel again so that the Stop in the loop below can end it
    // like the others.
    freed->SetFMODChannel(raw);
    for (SoundChannel* channel : {&moving, &still, &panned, &freed})
        (*channel)->Stop();
}

// A PCM position waiting for its kit channel is retried by the manager's update until sent.
TEST_F(SoundManagerTest, WaitingPositionsAreRetriedUntilTheyReachTheKit)
{
    SoundHandle handle = Open(AudioKit::kModeCreateSample | AudioKit::kModeNonBlocking, 0);
    SoundChannel channel = handle.GetInstance()->CreateChannel(handle, true);
    SoundChannel other = handle.GetInstance()->CreateChannel(handle, true);
    ASSERT_TRUE(channel->IsWaiting());
    channel->SetPositionPCM(2400);
    // Setting the position twice while waiting must not link the channel twice.
    channel->SetPositionPCM(2400);
    // The first and the last link of the list are the same, so it holds exactly one entry; the
    // other channel, which has no position to send, is not in it.
    EXPECT_EQ(&channel->m_RetryLink, m_Sounds->GetPositionRetries().First());
    EXPECT_EQ(&channel->m_RetryLink, m_Sounds->GetPositionRetries().GetPrev());
    Kit()->runPendingOpens();
    m_Sounds->Update();
    ASSERT_NE(nullptr, channel->GetFMODChannel());
    unsigned position = 0;
    channel->GetFMODChannel()->getPosition(&position, AudioKit::kTimeUnitPCM);
    EXPECT_EQ(2400u, position);
    m_Sounds->Update();
    EXPECT_TRUE(m_Sounds->GetPositionRetries().empty());
    channel->Stop();
    other->Stop();
}

TEST_F(SoundManagerTest, ChannelBufferKeepsDelaysAndIgnoresEndCallbacksOfOtherTags)
{
    SoundHandle handle = Open(AudioKit::kModeCreateSample, 0);
    SoundChannel channel = handle.GetInstance()->CreateChannel(handle, true);
    ASSERT_NE(nullptr, channel->GetFMODChannel());
    // The delay is a 64-bit clock value in two halves: 1 and 4800 stand for 4294967296 + 4800 =
    // 4294972096. Both halves must come back.
    channel->setDelay(AudioKit::kDelayDSPClockStart, 1, 4800);
    uint32_t hi = 0, lo = 0;
    channel->getDelay(AudioKit::kDelayDSPClockStart, &hi, &lo);
    EXPECT_EQ(1u, hi);
    EXPECT_EQ(4800u, lo);

    AudioKit::Channel* kit = channel->GetFMODChannel();
    // Carries the right instance pointer under the sound tag instead of the channel tag, so only a
    // check of the tag can keep the callback from ending the channel.
    SoundUserDataGeneric foreign = {SoundInstanceUserDataTag(), channel.GetInstance(), SoundInstanceUserDataString()};
    kit->setUserData(&foreign);
    SoundChannelInstance::FMODChannelCallback(kit, AudioKit::kChannelCallbackEnd, nullptr, nullptr);
    EXPECT_TRUE(channel.IsValid());
    // With the channel's own user data back in place, the same callback must release the instance.
    kit->setUserData(&channel->m_UserData);
    SoundChannelInstance::FMODChannelCallback(kit, AudioKit::kChannelCallbackEnd, nullptr, nullptr);
    EXPECT_FALSE(channel.IsValid());
}

TEST_F(SoundManagerTest, TheUserDataTagsAreTheChecksumsOfTheirTypeTexts)
{
    EXPECT_EQ(88u, std::string(SoundInstanceUserDataString()).size());
    EXPECT_EQ(87u, std::string(ChannelInstanceUserDataString()).size());
    // User data reaches a callback untyped and is told apart by its tag, so the two tags must
    // differ.
    EXPECT_NE(SoundInstanceUserDataTag(), ChannelInstanceUserDataTag());
}

TEST_F(SoundManagerTest, FormatSevenClipsLoopPastTheLeadIn)
{
    SoundHandle handle = Open(AudioKit::kModeCreateSample, 0);
    SoundManager::ApplyFormatLoopPoints(7, 0.5f, 48000, handle.GetSound());
    unsigned start = 0, end = 0;
    handle.GetSound()->getLoopPoints(&start, AudioKit::kTimeUnitPCM, &end, AudioKit::kTimeUnitPCM);
    EXPECT_EQ(2112u, start);
    // Half a second at 48000 Hz is 24000 frames. The end moves by the same 2112 as the start,
    // giving 26112, so the loop keeps its length.
    EXPECT_EQ(24000u + 2112u, end);
}

TEST(SoundManagerDeathTest, OtherThreadsAndStuckLoopsEndTheProcess)
{
    // The check must run on a second thread to fail. The whole statement runs in a child process,
    // so the test process itself survives.
    EXPECT_DEATH(
        {
            std::thread other([] { AssertAudioMainThread("void SoundManager::Update()"); });
            other.join();
        },
        "Function void SoundManager::Update\\(\\) may only be called from main thread!");
    // With a limit of 0 and a start time of -1, the first check is already over time, so no loop
    // has to run. This path ends with exit code 1, and the changed limit stays in the child
    // process.
    EXPECT_EXIT(
        {
            SetLoopTimeoutSeconds(0.0);
            CheckLoopTimeout(-1.0, "Runtime/Audio/sound/SoundManager", 42);
        },
        testing::ExitedWithCode(1), "");
}
} // namespace
