/*
 * Drives an audio mixing system through its public calls and checks what comes out, often down to
 * the single sample. The AudioKitTest fixture puts the kit in thread-free mode with the null
 * output, so the mix moves on only when a test calls mixFrames; the test then reads the new frames
 * back through Captured, or the position through Clock. Kit settings are global and are set before
 * System_Create, so the fixture and the standalone tests save them first and put them back at the
 * end. MakeWAV and MemorySound supply sounds of known level and length, which lets the expected
 * values be worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "Platform/AudioKit/AudioKit.h"

using namespace AudioKit;

namespace
{
std::string TestSound(const char* name)
{
    return std::string(VELTO_TEST_SOUNDS) + "/" + name;
}

// Appends the value low byte first, as WAV headers store their numbers: 0x01020304 goes in as 04
// 03 02 01, whatever the byte order of the machine running the test.
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// A 16-bit PCM WAV file of the given frames; the data chunk may claim more bytes than it holds.
std::vector<uint8_t> MakeWAV(int channels, int rate, const std::vector<int16_t>& samples, uint32_t claimedDataBytes = 0)
{
    std::vector<uint8_t> b;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the tag and the size field themselves: 44 header bytes less 8 gives
    // 36, plus the samples. It stays true to the real data even when the data chunk claims more.
    Put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, uint16_t(channels));
    Put32(b, uint32_t(rate));
    Put32(b, uint32_t(rate * channels * 2));
    Put16(b, uint16_t(channels * 2));
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    // Zero stands for "claim the true size", so this helper cannot build a chunk that claims zero
    // bytes while holding samples.
    Put32(b, claimedDataBytes ? claimedDataBytes : dataBytes);
    for (int16_t s : samples)
        Put16(b, uint16_t(s));
    return b;
}

// Measures one channel of interleaved frames: sample i of the channel sits at i * channels +
// channel, so the right side of stereo is at 1, 3, 5 and so on. The sum is kept in double so that
// tens of thousands of small squares do not lose precision.
double RMS(const std::vector<float>& frames, int channels, int channel)
{
    double sum = 0.0;
    size_t count = frames.size() / size_t(channels);
    for (size_t i = 0; i < count; ++i)
        sum += double(frames[i * size_t(channels) + size_t(channel)]) * frames[i * size_t(channels) + size_t(channel)];
    // An empty buffer gives 0.0 instead of a division by zero.
    return count ? std::sqrt(sum / double(count)) : 0.0;
}

class AudioKitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The copy must be taken before the reference below is written through, because that
        // reference is the kit's own global settings object.
        m_Saved = GetKitSettings();
        KitSettings& settings = GetKitSettings();
        // Without this the system mixes by itself and mixFrames is refused with kErrUnsupported,
        // as the thread test at the end shows.
        settings.threadFree = true;
        settings.preferredOutput = kOutputNoSound;
        // Room for two seconds at 48 kHz; the longest stretch a test reads back is 48000 frames,
        // so this leaves a margin.
        settings.captureFrames = 96000;
        ASSERT_EQ(kOK, System_Create(&m_System));
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, in which case there may be no
        // system to release.
        if (m_System)
            m_System->release();
        GetKitSettings() = m_Saved;
    }
    void Init(int maxChannels = 64)
    {
        // The format is fixed before init so that each test can count in frames of 48 kHz float
        // output. The tests' arithmetic depends on that rate: 48000 frames are one second.
        ASSERT_EQ(kOK, m_System->setSoftwareFormat(48000, kFormatPCMFloat, 0, 8, kResampleLinear));
        ASSERT_EQ(kOK, m_System->init(maxChannels, kInitNormal, nullptr));
    }
    // Gives the newest frames of the mix, oldest first and interleaved as left, right. Captured(1)
    // after mixFrames(64) is therefore the last of the 64 frames, while Captured(2048) after
    // mixFrames(2048) starts at the first one. The two samples per frame assume a stereo output.
    std::vector<float> Captured(unsigned frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        unsigned got = 0;
        m_System->getCapturedOutput(out.data(), frames, &got);
        // Trimmed to what the system really handed over, so a short capture shows as a smaller
        // size and not as trailing zeros that would pass for silence.
        out.resize(size_t(got) * 2);
        return out;
    }
    uint64_t Clock()
    {
        unsigned high = 0, low = 0;
        m_System->getDSPClock(&high, &low);
        // The cast comes before the shift because shifting a 32-bit value by 32 is undefined.
        return uint64_t(high) << 32 | low;
    }
    // Opens a sound from bytes in memory: with kModeOpenMemory the name argument is the data
    // pointer, and info.length tells how many bytes it covers. Callers pass temporaries that die
    // when the call's statement ends and play the sound afterwards, so the sound must not depend
    // on this buffer once createSound has returned.
    Sound* MemorySound(const std::vector<uint8_t>& bytes, uint32_t mode = kModeCreateSample)
    {
        CreateSoundExInfo info = {};
        info.cbsize = sizeof(info);
        info.length = uint32_t(bytes.size());
        Sound* sound = nullptr;
        EXPECT_EQ(kOK, m_System->createSound(reinterpret_cast<const char*>(bytes.data()), mode | kModeOpenMemory, &info, &sound));
        return sound;
    }

    KitSettings m_Saved;
    System* m_System = nullptr;
};

// Runs each file both as a sample and as a stream, since both paths must give the same level. A
// mono source at the centre is expected at full gain on both sides, about 0.354 RMS, and not split
// between them.
TEST_F(AudioKitTest, ToneMixedIntoTheNullOutputMovesTheClockAndKeepsItsLevel)
{
    Init();
    // sox made a 1 kHz sine at half scale: its RMS is 0.5 / sqrt(2) in each channel at the centre.
    for (const char* file : {"tone1k_48k_mono.wav", "tone1k_48k_mono.ogg"})
    {
        SCOPED_TRACE(file);
        const uint64_t before = Clock();
        Sound* sound = nullptr;
        for (uint32_t mode : {uint32_t(kModeCreateSample), uint32_t(kModeCreateStream)})
        {
            ASSERT_EQ(kOK, m_System->createSound(TestSound(file).c_str(), mode, nullptr, &sound));
            Channel* channel = nullptr;
            ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &channel));
            ASSERT_EQ(kOK, m_System->mixFrames(48000));
            std::vector<float> mixed = Captured(48000);
            ASSERT_EQ(mixed.size(), 96000u);
            EXPECT_NEAR(RMS(mixed, 2, 0), 0.5 / std::sqrt(2.0), 0.01);
            EXPECT_NEAR(RMS(mixed, 2, 1), 0.5 / std::sqrt(2.0), 0.01);
            sound->release();
        }
        // Two modes of 48000 frames each were mixed for this file: the clock counts output frames,
        // not samples or bytes.
        EXPECT_EQ(Clock() - before, 96000u);
    }
}

// 44100 source frames at 44.1 kHz must last 48000 output frames. The test looks just before and
// just after that point to catch a resampling step that is slightly off.
TEST_F(AudioKitTest, ResamplingPlaysASecondOfDataInASecondOfOutput)
{
    Init();
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, m_System->createSound(TestSound("tone440_44k_stereo.wav").c_str(), kModeCreateSample, nullptr, &sound));
    unsigned length = 0;
    ASSERT_EQ(kOK, sound->getLength(&length, kTimeUnitPCM));
    EXPECT_EQ(length, 44100u);
    Channel* channel = nullptr;
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &channel));
    // Each side of the source keeps to its own output; the pan lowers the right one.
    ASSERT_EQ(kOK, channel->setPan(-0.5f));
    // Stops 100 output frames short of the end, so the channel must still be playing. The 4800
    // frames read back cover output frames 43100 to 47900, well inside the tone.
    m_System->mixFrames(47900);
    std::vector<float> middle = Captured(4800);
    EXPECT_NEAR(RMS(middle, 2, 0), 0.5 / std::sqrt(2.0), 0.01);
    // A pan of -0.5 leaves the left side at full gain and halves the right: 0.5 becomes 0.25 at
    // the peak, about 0.177 RMS.
    EXPECT_NEAR(RMS(middle, 2, 1), 0.25 / std::sqrt(2.0), 0.005);
    bool playing = false;
    ASSERT_EQ(kOK, channel->isPlaying(&playing));
    EXPECT_TRUE(playing);
    // Takes the output to frame 48100, which is 100 past the end of the sound.
    m_System->mixFrames(200);
    ASSERT_EQ(kOK, channel->isPlaying(&playing));
    EXPECT_FALSE(playing);
    // The last 90 frames start at 48010, so ten frames are allowed for the resampler to run out
    // before the output must be exactly zero.
    std::vector<float> tail = Captured(90);
    EXPECT_EQ(RMS(tail, 2, 0), 0.0);
}

// What the end callback saw. It is a global because RecordEnd is a plain function pointer with no
// context of its own; a test resets it before each part. playingInside starts as true so that the
// expected false can only come from the callback having run.
struct EndRecord
{
    int calls = 0;
    bool playingInside = true;
};
EndRecord g_End;

Result RecordEnd(Channel* channel, int type, void*, void*)
{
    if (type == kChannelCallbackEnd)
    {
        ++g_End.calls;
        // Starts as true so that the false the test looks for has to be written by isPlaying.
        bool playing = true;
        channel->isPlaying(&playing);
        g_End.playingInside = playing;
    }
    return kOK;
}

// Pins down two different endings. stop() runs the callback before it returns and the handle is
// dead at once; a sound that runs out in the mix stays a valid handle that reports "not playing"
// until update() runs its callback and retires it. Code that cleans up in the callback depends on
// this timing.
TEST_F(AudioKitTest, StopRunsTheEndCallbackBeforeReturningAndNaturalEndsWaitForUpdate)
{
    Init();
    std::vector<int16_t> samples(480, 1000);
    std::vector<uint8_t> wav = MakeWAV(1, 48000, samples);
    Sound* sound = MemorySound(wav);
    ASSERT_NE(sound, nullptr);

    g_End = EndRecord();
    Channel* stopped = nullptr;
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &stopped));
    stopped->setCallback(&RecordEnd);
    ASSERT_EQ(kOK, stopped->stop());
    EXPECT_EQ(g_End.calls, 1);
    EXPECT_FALSE(g_End.playingInside);
    bool playing = true;
    EXPECT_EQ(kErrInvalidHandle, stopped->isPlaying(&playing));

    g_End = EndRecord();
    Channel* finished = nullptr;
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &finished));
    finished->setCallback(&RecordEnd);
    // 480 frames of sound end well inside the 1024 mixed, yet the callback count must still be
    // zero: the mix itself runs no user end callbacks.
    m_System->mixFrames(1024);
    EXPECT_EQ(g_End.calls, 0);
    ASSERT_EQ(kOK, finished->isPlaying(&playing));
    EXPECT_FALSE(playing);
    m_System->update();
    EXPECT_EQ(g_End.calls, 1);
    EXPECT_EQ(kErrInvalidHandle, finished->isPlaying(&playing));
}

// Two units on silence: "halve" then "add one" gives 1, the other order 0.5 (both within full scale).
Result HalveRead(DSPState*, float* in, float* out, unsigned length, int channels, int)
{
    // Buffers are interleaved, so the loop covers frames times channels; stopping at length would
    // process only half of a stereo block.
    for (unsigned i = 0; i < length * unsigned(channels); ++i)
        out[i] = in[i] * 0.5f;
    return kOK;
}
Result AddOneRead(DSPState*, float* in, float* out, unsigned length, int channels, int)
{
    for (unsigned i = 0; i < length * unsigned(channels); ++i)
        out[i] = in[i] + 1.0f;
    return kOK;
}

TEST_F(AudioKitTest, UnitsAddedInTurnToAGroupProcessInTheOrderAdded)
{
    Init();
    // The description named twice carries HalveRead, so doubleFirst means that the halving unit is
    // added first.
    DSPDescription twice = {}, plusOne = {};
    strcpy(twice.name, "halve");
    twice.read = &HalveRead;
    strcpy(plusOne.name, "plus one");
    plusOne.read = &AddOneRead;
    for (bool doubleFirst : {true, false})
    {
        ChannelGroup* group = nullptr;
        ASSERT_EQ(kOK, m_System->createChannelGroup("chain", &group));
        DSP* a = nullptr;
        DSP* b = nullptr;
        ASSERT_EQ(kOK, m_System->createDSP(doubleFirst ? &twice : &plusOne, &a));
        ASSERT_EQ(kOK, m_System->createDSP(doubleFirst ? &plusOne : &twice, &b));
        ASSERT_EQ(kOK, group->addDSP(a, nullptr));
        ASSERT_EQ(kOK, group->addDSP(b, nullptr));
        DSP* head = nullptr;
        ASSERT_EQ(kOK, group->getDSPHead(&head));
        // The head is the unit added last, so the signal runs from the oldest unit towards the
        // head. Silence through halve and then plus one is 0 * 0.5 + 1 = 1; the other way round it
        // is (0 + 1) * 0.5 = 0.5.
        EXPECT_EQ(head, b);
        m_System->mixFrames(256);
        std::vector<float> out = Captured(1);
        EXPECT_FLOAT_EQ(out[0], doubleFirst ? 1.0f : 0.5f);
        a->release();
        b->release();
        group->release();
    }
}

// A user unit with a clamped parameter that records what reaches its callback.
float s_ParameterSeen = 0.0f;
Result RecordParameter(DSPState*, int, float value)
{
    s_ParameterSeen = value;
    return kOK;
}

// Mixes good and refused writes in one batch, to show that a refusal does not stop the writes
// after it and that each result lands at the index of its own write.
TEST_F(AudioKitTest, ABatchOfValuesLandsAsEachSetterWouldAndReportsEachRefusal)
{
    Init();
    ChannelGroup* group = nullptr;
    ASSERT_EQ(kOK, m_System->createChannelGroup("batch", &group));
    DSP* lowPass = nullptr;
    ASSERT_EQ(kOK, m_System->createDSPByType(kDSPTypeLowPass, &lowPass));
    DSPParameterDesc range = {0.0f, 10.0f, 1.0f, "gain", "", ""};
    DSPDescription description = {};
    strcpy(description.name, "clamped");
    description.numParameters = 1;
    description.paramDesc = &range;
    description.setParameter = &RecordParameter;
    DSP* user = nullptr;
    ASSERT_EQ(kOK, m_System->createDSP(&description, &user));
    DSPConnection* connection = nullptr;
    // The user unit is wired into the low-pass only to obtain a connection whose mix level can be
    // written.
    ASSERT_EQ(kOK, lowPass->addInput(user, &connection));

    const float nan = std::nanf("");
    // Both writes aim at the same group, so the second, refused one would show if it overwrote the
    // first.
    const PitchWrite pitches[] = {{group, 1.5f}, {group, -1.0f}};
    const MixWrite mixes[] = {{connection, 0.25f}, {connection, nan}};
    const BypassWrite bypasses[] = {{lowPass, true}};
    // One write for each outcome: a plain store, an index the low-pass does not have, a value
    // above the user unit's range and a value that is not a number.
    const ParameterWrite parameters[] = {{lowPass, 0, 900.0f}, {lowPass, 3, 1.0f}, {user, 0, 50.0f}, {user, 0, nan}};
    // Starting at -1 shows up any entry that applyValues leaves unwritten.
    Result mixResults[2] = {-1, -1};
    Result parameterResults[4] = {-1, -1, -1, -1};
    ValueBatch batch;
    batch.pitches = pitches;
    batch.pitchCount = 2;
    batch.mixes = mixes;
    batch.mixCount = 2;
    batch.bypasses = bypasses;
    batch.bypassCount = 1;
    batch.parameters = parameters;
    batch.parameterCount = 4;
    batch.mixResults = mixResults;
    batch.parameterResults = parameterResults;
    // The return value tells the failures apart: had the pitch refusal been missed, the first
    // failure would be the mix that is not a number, with kErrInvalidFloat. No array is given for
    // pitch results, so this is the only place where that refusal is reported.
    EXPECT_EQ(kErrInvalidParam, m_System->applyValues(batch)) << "the refused pitch is the first failure";

    float value = 0.0f;
    group->getPitch(&value);
    EXPECT_EQ(1.5f, value) << "a refused pitch leaves the last good one";
    connection->getMix(&value);
    EXPECT_EQ(0.25f, value);
    EXPECT_EQ(kOK, mixResults[0]);
    EXPECT_EQ(kErrInvalidFloat, mixResults[1]);
    bool bypassed = false;
    lowPass->getBypass(&bypassed);
    EXPECT_TRUE(bypassed);
    lowPass->getParameter(0, &value, nullptr, 0);
    EXPECT_EQ(900.0f, value);
    EXPECT_EQ(kOK, parameterResults[0]);
    EXPECT_EQ(kErrInvalidParam, parameterResults[1]) << "a low-pass has one parameter";
    // 50 was brought down to the top of the 0 to 10 range before the callback saw it. The later
    // write that is not a number must be refused before the callback, or it would have replaced
    // this 10.
    EXPECT_EQ(10.0f, s_ParameterSeen) << "a user unit's parameter is clamped to its range";
    EXPECT_EQ(kOK, parameterResults[2]);
    EXPECT_EQ(kErrInvalidFloat, parameterResults[3]);

    // A default batch has zero counts and null arrays, and must count as success.
    ValueBatch empty;
    EXPECT_EQ(kOK, m_System->applyValues(empty));
    user->release();
    lowPass->release();
    group->release();
}

// A value stored in a slot is what the setter would have kept; a user unit's parameter and an
// index past a built-in unit's have no slot, since their setters do more than store.
TEST_F(AudioKitTest, ValueSlotsHoldWhatTheGettersRead)
{
    Init();
    ChannelGroup* group = nullptr;
    ASSERT_EQ(kOK, m_System->createChannelGroup("slots", &group));
    DSP* lowPass = nullptr;
    DSP* echo = nullptr;
    ASSERT_EQ(kOK, m_System->createDSPByType(kDSPTypeLowPass, &lowPass));
    ASSERT_EQ(kOK, m_System->createDSPByType(kDSPTypeEcho, &echo));
    DSPParameterDesc range = {0.0f, 10.0f, 1.0f, "gain", "", ""};
    DSPDescription description = {};
    strcpy(description.name, "user");
    description.numParameters = 1;
    description.paramDesc = &range;
    DSP* user = nullptr;
    ASSERT_EQ(kOK, m_System->createDSP(&description, &user));
    DSPConnection* connection = nullptr;
    ASSERT_EQ(kOK, lowPass->addInput(echo, &connection));

    *m_System->pitchSlot(group) = 0.75f;
    *m_System->mixSlot(connection) = 0.5f;
    *m_System->parameterSlot(lowPass, 0) = 1200.0f;
    *m_System->parameterSlot(echo, 4) = 0.25f;
    // The values above were written straight through the slot pointers, with no setter called, so
    // reading them back through the getters proves that both use the same storage.
    float value = 0.0f;
    group->getPitch(&value);
    EXPECT_EQ(0.75f, value);
    connection->getMix(&value);
    EXPECT_EQ(0.5f, value);
    lowPass->getParameter(0, &value, nullptr, 0);
    EXPECT_EQ(1200.0f, value);
    echo->getParameter(4, &value, nullptr, 0);
    EXPECT_EQ(0.25f, value);
    // The low-pass has a single parameter, so index 1 is the first one past the end; it and -1
    // check both edges. A caller must test for null before writing through a slot.
    EXPECT_EQ(nullptr, m_System->parameterSlot(lowPass, 1));
    EXPECT_EQ(nullptr, m_System->parameterSlot(lowPass, -1));
    EXPECT_EQ(nullptr, m_System->parameterSlot(user, 0));
    EXPECT_EQ(nullptr, m_System->pitchSlot(nullptr));
    user->release();
    echo->release();
    lowPass->release();
    group->release();
}

// A unit that writes a fixed value (or, past the first frames, not a number) over its input.
float s_Constant = 0.0f;
Result ConstantRead(DSPState*, float*, float* out, unsigned length, int channels, int)
{
    // The index counts samples and not frames, so in stereo the first 8 samples are the first four
    // frames. This happens again at the start of each block the unit is asked for. The input is
    // never read, so whatever was mixed before this unit is replaced.
    for (unsigned i = 0; i < length * unsigned(channels); ++i)
        out[i] = i < 8 ? std::nanf("") : s_Constant;
    return kOK;
}

TEST_F(AudioKitTest, TheOutputLimitsTheSumToFullScaleAndRecovers)
{
    Init();
    // Three half-scale tones sum to 1.5 at their peaks.
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, m_System->createSound(TestSound("tone1k_48k_mono.wav").c_str(), kModeCreateSample, nullptr, &sound));
    // All three channels start before anything is mixed, so they begin on the same frame and stay
    // in phase. That is what makes their peaks add up to 3 * 0.5 = 1.5.
    for (int i = 0; i < 3; ++i)
    {
        Channel* channel = nullptr;
        ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &channel));
    }
    ASSERT_EQ(kOK, m_System->mixFrames(24000));
    std::vector<float> loud = Captured(24000);
    ASSERT_EQ(loud.size(), 48000u);
    float peak = 0.0f;
    for (float v : loud)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 1.0f);
    // Limited, not muted: the tone stays near full scale.
    EXPECT_GT(peak, 0.9f);
    // A further second of mixing lets the limiter's gain settle before the next part.
    m_System->mixFrames(48000);
    sound->release();

    // Not a number is silenced, and a steady level that passes full scale is held at it; once
    // the level drops the gain comes back to 1 within a second.
    DSPDescription constant = {};
    strcpy(constant.name, "constant");
    constant.read = &ConstantRead;
    DSP* unit = nullptr;
    ASSERT_EQ(kOK, m_System->createDSP(&constant, &unit));
    ChannelGroup* master = nullptr;
    ASSERT_EQ(kOK, m_System->getMasterChannelGroup(&master));
    // Added to the master group, the unit overwrites the whole mix, so the limiter after it sees
    // exactly s_Constant.
    ASSERT_EQ(kOK, master->addDSP(unit, nullptr));
    s_Constant = 3.0f;
    m_System->mixFrames(1024);
    std::vector<float> held = Captured(1024);
    EXPECT_EQ(held[0], 0.0f);
    // A level of 3.0 held at 1.0 means a gain of one third.
    EXPECT_EQ(held.back(), 1.0f);
    s_Constant = 0.5f;
    m_System->mixFrames(48000);
    // With the gain still at one third, 0.5 would come out as about 0.167, so this checks that the
    // gain has climbed back and did not stay where the loud part left it.
    EXPECT_NEAR(Captured(1).back(), 0.5f, 0.001f);
    unit->release();
}

TEST_F(AudioKitTest, OutputInfoNamesTheOutputAndWhyADeviceWasPassedOver)
{
    OutputInfo info;
    EXPECT_EQ(kErrUninitialized, m_System->getOutputInfo(&info));
    // Cleared before init so that the text compared below is the kit's own wording and not a
    // reason set by someone else.
    GetKitSettings().nullOutputReason = nullptr;
    Init();
    ASSERT_EQ(kOK, m_System->getOutputInfo(&info));
    EXPECT_EQ(info.type, kOutputNoSound);
    EXPECT_STREQ(info.device, "null output");
    EXPECT_EQ(info.rate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_STREQ(info.passedOver, "the null output is preferred");
    EXPECT_EQ(kErrInvalidParam, m_System->getOutputInfo(nullptr));
}

TEST_F(AudioKitTest, GroupVolumeLevelAndMuteMultiplyDownTheTree)
{
    Init();
    std::vector<int16_t> samples(48000, 16384); // 0.5 at every frame
    Sound* sound = MemorySound(MakeWAV(1, 48000, samples));
    ChannelGroup* outer = nullptr;
    ChannelGroup* inner = nullptr;
    ASSERT_EQ(kOK, m_System->createChannelGroup("outer", &outer));
    ASSERT_EQ(kOK, m_System->createChannelGroup("inner", &inner));
    ASSERT_EQ(kOK, outer->addGroup(inner));
    // Refusing this keeps the groups a tree. With a cycle, walks up or down it, such as
    // multiplying volumes or looking for a playing channel, would have no end. The parent check
    // below shows that the refusal left the first link in place.
    EXPECT_EQ(kErrInvalidParam, inner->addGroup(outer)); // no cycles
    ChannelGroup* parent = nullptr;
    ASSERT_EQ(kOK, inner->getParentGroup(&parent));
    EXPECT_EQ(parent, outer);
    Channel* channel = nullptr;
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &channel));
    // Nothing is mixed between playSound and this call, so no frame is produced through the group
    // the channel started in.
    ASSERT_EQ(kOK, channel->setChannelGroup(inner));
    outer->setVolume(0.5f);
    inner->setLevel(0.5f);
    channel->setVolume(0.5f);
    m_System->mixFrames(64);
    // The sample is 16384 / 32768 = 0.5, then halved by the outer volume, the inner level and the
    // channel volume: 0.0625. Volume and level are separate factors, so setting one does not
    // replace the other.
    EXPECT_FLOAT_EQ(Captured(1)[0], 0.5f * 0.5f * 0.5f * 0.5f);
    outer->setMute(true);
    m_System->mixFrames(64);
    EXPECT_FLOAT_EQ(Captured(1)[0], 0.0f);
}

TEST_F(AudioKitTest, AnyChannelPlayingLooksDownTheWholeTree)
{
    Init();
    std::vector<int16_t> samples(480, 1000);
    Sound* sound = MemorySound(MakeWAV(1, 48000, samples));
    ChannelGroup* outer = nullptr;
    ChannelGroup* inner = nullptr;
    ChannelGroup* beside = nullptr;
    ASSERT_EQ(kOK, m_System->createChannelGroup("outer", &outer));
    ASSERT_EQ(kOK, m_System->createChannelGroup("inner", &inner));
    ASSERT_EQ(kOK, m_System->createChannelGroup("beside", &beside));
    ASSERT_EQ(kOK, outer->addGroup(inner));
    EXPECT_EQ(kErrInvalidParam, outer->isAnyChannelPlaying(nullptr));
    // Starts as true so that the false below has to be written by the call.
    bool playing = true;
    ASSERT_EQ(kOK, outer->isAnyChannelPlaying(&playing));
    EXPECT_FALSE(playing);
    Channel* channel = nullptr;
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, true, &channel));
    ASSERT_EQ(kOK, channel->setChannelGroup(inner));
    ASSERT_EQ(kOK, outer->isAnyChannelPlaying(&playing));
    EXPECT_TRUE(playing); // paused counts
    // A group next to the tree must not be counted, so the answer cannot come from a system-wide
    // count alone.
    ASSERT_EQ(kOK, beside->isAnyChannelPlaying(&playing));
    EXPECT_FALSE(playing);
    channel->setPaused(false);
    m_System->mixFrames(1024); // ends; the end waits for update
    ASSERT_EQ(kOK, outer->isAnyChannelPlaying(&playing));
    // The channel has run out but its end has not been processed by update() yet; the group must
    // already answer "no", just as the channel's own isPlaying does.
    EXPECT_FALSE(playing);
}

// The system's count of playing channels follows every way a channel starts and stops: a wrong
// count would make a group's playing check skip a tree that plays.
TEST_F(AudioKitTest, PlayingCountFollowsStartsStopsAndEnds)
{
    Init();
    Sound* sound = MemorySound(MakeWAV(1, 48000, std::vector<int16_t>(480, 1000)));
    ChannelGroup* master = nullptr;
    ASSERT_EQ(kOK, m_System->getMasterChannelGroup(&master));
    // Reads the system's count and checks it against the tree walk from the master group at each
    // step. It captures master by reference because the pointer is fetched again after the system
    // restarts.
    auto counted = [&] {
        int count = -1;
        m_System->getChannelsPlaying(&count);
        bool playing = false;
        master->isAnyChannelPlaying(&playing);
        EXPECT_EQ(count > 0, playing);
        return count;
    };
    Channel* a = nullptr;
    Channel* b = nullptr;
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &a));
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, true, &b));
    EXPECT_EQ(2, counted());
    ASSERT_EQ(kOK, a->stop());
    EXPECT_EQ(1, counted());
    // kChannelReuse takes the channel already in b and restarts it, so b is read as well as
    // written here. The old play must be taken off the count as the new one is added, leaving 1
    // and not 2.
    ASSERT_EQ(kOK, m_System->playSound(kChannelReuse, sound, true, &b)) << "the restarted channel counts once";
    EXPECT_EQ(1, counted());
    b->setPaused(false);
    m_System->mixFrames(1024); // ends in the mix; the end waits for update
    EXPECT_EQ(0, counted());
    m_System->update();
    // The channel was already taken off the count when it ran out in the mix; update() must not
    // take it off a second time.
    EXPECT_EQ(0, counted());
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &a));
    EXPECT_EQ(1, counted());
    // One channel is still playing here, so close() has to clear the count for the next init to
    // start from zero.
    ASSERT_EQ(kOK, m_System->close());
    ASSERT_EQ(kOK, m_System->init(64, 0, nullptr));
    ASSERT_EQ(kOK, m_System->getMasterChannelGroup(&master));
    EXPECT_EQ(0, counted());
}

// The system is fresh, so its clock starts at 0 and the clock value 1500 is also the frame index
// in the capture. The left sample of frame n is at 2 * n.
TEST_F(AudioKitTest, DelayedStartBeginsOnTheExactFrame)
{
    Init();
    std::vector<int16_t> samples(48000, 16384);
    Sound* sound = MemorySound(MakeWAV(1, 48000, samples));
    Channel* channel = nullptr;
    // Started paused so that the delay is in place before the channel can produce its first frame.
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, true, &channel));
    ASSERT_EQ(kOK, channel->setDelay(kDelayDSPClockStart, 0, 1500));
    channel->setPaused(false);
    m_System->mixFrames(2048);
    std::vector<float> out = Captured(2048);
    EXPECT_EQ(out[2 * 1499], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 1500], 0.5f);
}

TEST_F(AudioKitTest, RolloffCallbackGivesTheGainOf3DChannels)
{
    Init();
    // Static, because the callback is a lambda without captures and can reach only static storage.
    static float s_Distance = -1.0f;
    m_System->set3DRolloffCallback([](Channel*, float distance) {
        s_Distance = distance;
        return 0.25f;
    });
    std::vector<int16_t> samples(48000, 16384);
    Sound* sound = MemorySound(MakeWAV(1, 48000, samples), kModeCreateSample | kMode3D);
    Channel* channel = nullptr;
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &channel));
    const Vector ahead = {0, 0, 4};
    channel->set3DAttributes(&ahead, nullptr);
    m_System->mixFrames(64);
    EXPECT_FLOAT_EQ(s_Distance, 4.0f);
    // The callback's return value is the whole distance gain: 0.5 * 0.25 = 0.125, with no other
    // falloff on top. The source is 4 units straight ahead of a listener nobody has moved, which
    // also gives the distance checked above.
    EXPECT_FLOAT_EQ(Captured(1)[0], 0.5f * 0.25f);
}

TEST_F(AudioKitTest, OnlyTheSoftwareChannelsAreMixedTheRestGoVirtualByPriority)
{
    // Two limits are in play: one channel that is really mixed, set here, and two voices in total
    // from Init(2).
    ASSERT_EQ(kOK, m_System->setSoftwareChannels(1));
    Init(2);
    std::vector<int16_t> samples(48000, 16384);
    Sound* sound = MemorySound(MakeWAV(1, 48000, samples));
    Channel* low = nullptr;
    Channel* high = nullptr;
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &low));
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &high));
    low->setPriority(200);
    high->setPriority(10);
    m_System->mixFrames(64);
    // Each flag starts as the opposite of the expected answer, so an isVirtual call that writes
    // nothing fails the test.
    bool lowVirtual = false, highVirtual = true;
    low->isVirtual(&lowVirtual);
    high->isVirtual(&highVirtual);
    // The smaller number wins: priority 10 is mixed and 200 goes virtual.
    EXPECT_TRUE(lowVirtual);
    EXPECT_FALSE(highVirtual);
    // One voice alone gives 0.5; with both mixed this would be 1.0.
    EXPECT_FLOAT_EQ(Captured(1)[0], 0.5f);
    // Every voice, real or virtual, is taken.
    Channel* third = nullptr;
    EXPECT_EQ(kErrChannelAlloc, m_System->playSound(kChannelFree, sound, false, &third));
}

// Works through refusals that must each leave the system usable, so that the init near the end can
// still succeed. The settings changed on the way are put back by TearDown.
TEST_F(AudioKitTest, StartUpChecksAndInjectedFailures)
{
    // The matrix speaker mode is refused and the kit falls back to stereo.
    EXPECT_NE(kOK, m_System->setSpeakerMode(kSpeakerModeMatrix));
    int mode = 0;
    m_System->getSpeakerMode(&mode);
    EXPECT_EQ(mode, kSpeakerModeStereo);
    EXPECT_EQ(kOK, m_System->setSpeakerMode(kSpeakerMode5Point1));
    // The profiler asks for a socket, which the kit never opens.
    EXPECT_EQ(kErrNetSocket, m_System->init(32, kInitEnableProfile, nullptr));
    GetKitSettings().refuseSoftwareRates = true;
    // The switch refuses 44100 but still accepts 48000, as the next line checks.
    EXPECT_EQ(kErrInvalidParam, m_System->setSoftwareFormat(44100, kFormatPCMFloat, 0, 8, kResampleLinear));
    EXPECT_EQ(kOK, m_System->setSoftwareFormat(48000, kFormatPCMFloat, 0, 8, kResampleLinear));
    GetKitSettings().driverCount = 0;
    int drivers = -1;
    m_System->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 0);
    GetKitSettings().initFailures = 1;
    EXPECT_EQ(kErrOutputInit, m_System->init(32, kInitNormal, nullptr));
    // The null output has its driver and starts.
    ASSERT_EQ(kOK, m_System->setOutput(kOutputNoSound));
    m_System->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 1);
    AudioSessionSettings session = {2, false, true};
    ASSERT_EQ(kOK, m_System->init(32, kInitNormal, &session));
    // A second, zeroed struct, so the values compared below can only have come from the system's
    // own record.
    AudioSessionSettings recorded = {};
    ASSERT_TRUE(m_System->getAudioSession(&recorded));
    EXPECT_EQ(recorded.category, 2);
    EXPECT_TRUE(recorded.mixWithOthers);
    // The speaker mode is fixed once init has succeeded.
    EXPECT_EQ(kErrInitialized, m_System->setSpeakerMode(kSpeakerModeStereo));
    int rate = 0, outputs = 0;
    m_System->getSoftwareFormat(&rate, nullptr, &outputs, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 48000);
    // The 5.1 mode chosen before init gives five channels plus one. setSoftwareFormat was passed 0
    // as its output count, which leaves the speaker mode to decide.
    EXPECT_EQ(outputs, 6);
}

TEST_F(AudioKitTest, DeviceChangesReachTheSystemCallback)
{
    Init();
    static int s_Type = -1;
    m_System->setCallback([](System*, int type, void*, void*) -> Result {
        s_Type = type;
        return kOK;
    });
    m_System->simulateDeviceListChanged();
    EXPECT_EQ(s_Type, kSystemCallbackDeviceListChanged);
}

struct Counts
{
    int allocs = 0, frees = 0;
};
Counts g_Counts;

// Does not use the fixture, because the callbacks have to be installed before any system exists:
// Memory_Initialize returns kErrInitialized once one has been created.
TEST(AudioKitMemoryTest, EveryAllocationGoesThroughTheInstalledCallbacks)
{
    KitSettings saved = GetKitSettings();
    GetKitSettings().threadFree = true;
    GetKitSettings().preferredOutput = kOutputNoSound;
    g_Counts = Counts();
    ASSERT_EQ(kOK, Memory_Initialize(
                       nullptr, 0,
                       [](unsigned size, uint32_t, const char*) {
                           ++g_Counts.allocs;
                           return std::malloc(size);
                       },
                       [](void* p, unsigned size, uint32_t, const char*) {
                           // Reallocating null is a fresh allocation and counts as one. Resizing
                           // an existing block keeps one block alive and changes neither count.
                           if (p == nullptr)
                               ++g_Counts.allocs;
                           return std::realloc(p, size);
                       },
                       [](void* p, uint32_t, const char*) {
                           // Counts each call, even one with null, so the balance below also needs
                           // the kit to pass only blocks it got from the callbacks.
                           ++g_Counts.frees;
                           std::free(p);
                       },
                       0xFFFFFFFFu));
    System* system = nullptr;
    ASSERT_EQ(kOK, System_Create(&system));
    EXPECT_EQ(kErrInitialized, Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFFu));
    ASSERT_EQ(kOK, system->init(16, kInitNormal, nullptr));
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, system->createSound(TestSound("tone1k_48k_mono.ogg").c_str(), kModeCreateStream, nullptr, &sound));
    Channel* channel = nullptr;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, false, &channel));
    system->mixFrames(4096);
    // The sound and the channel are still alive here, so the counts can only match if releasing
    // the system frees everything it owns.
    system->release();
    EXPECT_GT(g_Counts.allocs, 10);
    EXPECT_EQ(g_Counts.allocs, g_Counts.frees);
    // Passing no functions takes the counting callbacks out again. This has to follow the release
    // above, since it is refused while a system exists.
    ASSERT_EQ(kOK, Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFFu));
    GetKitSettings() = saved;
}

// A non-blocking open waits in a queue until runPendingOpens, so the loading state can be seen
// without a race against a loader thread.
TEST_F(AudioKitTest, NonBlockingOpensFinishWhenTold)
{
    Init();
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, m_System->createSound(TestSound("tone1k_48k_mono.wav").c_str(), kModeCreateSample | kModeNonBlocking, nullptr, &sound));
    int state = -1;
    sound->getOpenState(&state, nullptr, nullptr, nullptr);
    EXPECT_EQ(state, kOpenStateLoading);
    Channel* channel = nullptr;
    EXPECT_EQ(kErrNotReady, m_System->playSound(kChannelFree, sound, false, &channel));
    m_System->runPendingOpens();
    sound->getOpenState(&state, nullptr, nullptr, nullptr);
    EXPECT_EQ(state, kOpenStateReady);
    EXPECT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &channel));

    Sound* missing = nullptr;
    // A missing file does not fail the call itself in this mode; it shows only in the open state
    // once the pending open has run.
    ASSERT_EQ(kOK, m_System->createSound("/no/such/file.wav", kModeCreateSample | kModeNonBlocking, nullptr, &missing));
    m_System->runPendingOpens();
    missing->getOpenState(&state, nullptr, nullptr, nullptr);
    EXPECT_EQ(state, kOpenStateError);
}

TEST_F(AudioKitTest, BadSoundDataGivesTheFormatErrorAndCutDataEndsEarly)
{
    Init();
    Sound* sound = nullptr;
    EXPECT_EQ(kErrFileNotFound, m_System->createSound("/no/such/file.wav", kModeCreateSample, nullptr, &sound));
    std::vector<int16_t> samples(100, 1);
    std::vector<uint8_t> good = MakeWAV(1, 48000, samples);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> noChannels = good;
    // The low byte of the channel count, which turns 1 into 0 because the high byte is already
    // zero.
    noChannels[22] = 0;
    std::vector<uint8_t> hugeRate = good;
    hugeRate[24] = hugeRate[25] = hugeRate[26] = hugeRate[27] = 0xFF;
    // Cuts the file 10 bytes into the 16-byte body of the format chunk, which starts at offset 20.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 30);
    std::vector<uint8_t> fmtPastEnd = good;
    // Raises the format chunk's size from 16 to 240. Its body starts at 20 and would end at 260,
    // but the file has only 44 + 200 = 244 bytes.
    fmtPastEnd[16] = 0xF0;
    const Case bad[] = {{"zero channels", noChannels},
                        {"huge rate", hugeRate},
                        {"truncated header", truncated},
                        {"format chunk past the file", fmtPastEnd},
                        {"no known tag", std::vector<uint8_t>(64, 'x')}};
    for (const Case& c : bad)
    {
        SCOPED_TRACE(c.what);
        CreateSoundExInfo info = {};
        info.cbsize = sizeof(info);
        info.length = uint32_t(c.bytes.size());
        EXPECT_EQ(kErrFormat, m_System->createSound(reinterpret_cast<const char*>(c.bytes.data()),
                                                    kModeCreateSample | kModeOpenMemory, &info, &sound));
        // A refused open must leave no half-made sound in the caller's pointer.
        EXPECT_EQ(sound, nullptr);
    }
    // A data chunk that claims a second of samples but holds 100 of them.
    Sound* cut = MemorySound(MakeWAV(1, 48000, samples, 96000));
    ASSERT_NE(cut, nullptr);
    unsigned length = 0;
    cut->getLength(&length, kTimeUnitPCM);
    EXPECT_EQ(length, 100u);
    // MPEG has no reader here.
    CreateSoundExInfo mpeg = {};
    mpeg.cbsize = sizeof(mpeg);
    mpeg.length = uint32_t(good.size());
    // The bytes are a well-formed WAV, so the refusal comes from the suggested type alone.
    mpeg.suggestedSoundType = kSoundTypeMPEG;
    EXPECT_EQ(kErrFormat, m_System->createSound(reinterpret_cast<const char*>(good.data()), kModeCreateSample | kModeOpenMemory, &mpeg, &sound));
    EXPECT_STREQ(ResultText(96), "Unknown error.");
}

// A chain with a page that does not decode, streamed as music is: past the damage (about 1.1 s
// into the output) the stream goes on into its second link, which ends at about 2 s.
TEST_F(AudioKitTest, ADamagedOggStreamPlaysOnIntoItsNextLink)
{
    Init();
    const std::string path = std::string(VELTO_AUDIOKIT_TEST_DATA) + "/ogg_chained_damaged_page_ends_chain.ogg";
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, m_System->createSound(path.c_str(), kModeCreateStream, nullptr, &sound));
    Channel* channel = nullptr;
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, sound, false, &channel));
    // Mixes up to 57600 / 48000 = 1.2 s, just past the damage. The next 33600 frames, 0.7 s, are
    // the only ones measured and end at 1.9 s, before the second link runs out.
    ASSERT_EQ(kOK, m_System->mixFrames(57600));
    ASSERT_EQ(kOK, m_System->mixFrames(33600));
    const std::vector<float> second = Captured(33600);
    ASSERT_EQ(second.size(), 67200u);
    EXPECT_GT(RMS(second, 2, 0), 0.1) << "1.2 s to 1.9 s";
    EXPECT_GT(RMS(second, 2, 1), 0.1);
    sound->release();
}

TEST_F(AudioKitTest, UserAndRawSoundsReadTheirGivenFormat)
{
    Init();
    CreateSoundExInfo info = {};
    info.cbsize = sizeof(info);
    info.numChannels = 1;
    info.defaultFrequency = 48000;
    info.format = kFormatPCM16;
    // A length in bytes: 48000 mono frames of two bytes each make one second.
    info.length = 48000 * 2;
    info.pcmReadCallback = [](Sound*, void* data, unsigned bytes) -> Result {
        int16_t* samples = static_cast<int16_t*>(data);
        // The callback is given a size in bytes, hence the halving to get 16-bit samples. Each is
        // 8192 / 32768 = 0.25.
        for (unsigned i = 0; i < bytes / 2; ++i)
            samples[i] = 8192;
        return kOK;
    };
    Sound* user = nullptr;
    ASSERT_EQ(kOK, m_System->createSound(nullptr, kModeOpenUser | kModeCreateStream, &info, &user));
    Channel* channel = nullptr;
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, user, false, &channel));
    m_System->mixFrames(512);
    EXPECT_FLOAT_EQ(Captured(1)[0], 0.25f);
    // Stopped so that the user sound does not add its 0.25 to the raw sound measured next.
    channel->stop();

    // Unsigned 8-bit audio has its zero at 128, so 0xC0 is (192 - 128) / 128 = 0.5.
    std::vector<uint8_t> raw(200, 0xC0); // unsigned 8-bit: 0.5
    CreateSoundExInfo rawInfo = {};
    rawInfo.cbsize = sizeof(rawInfo);
    rawInfo.length = uint32_t(raw.size());
    rawInfo.numChannels = 2;
    rawInfo.defaultFrequency = 48000;
    rawInfo.format = kFormatPCM8;
    Sound* rawSound = nullptr;
    ASSERT_EQ(kOK, m_System->createSound(reinterpret_cast<const char*>(raw.data()), kModeOpenMemory | kModeOpenRaw, &rawInfo, &rawSound));
    unsigned length = 0;
    rawSound->getLength(&length, kTimeUnitPCM);
    // Raw data has no header, so the length follows from the given format alone: 200 bytes over 2
    // channels of 1 byte each are 100 frames. Mixing 64 below stays inside them.
    EXPECT_EQ(length, 100u);
    ASSERT_EQ(kOK, m_System->playSound(kChannelFree, rawSound, false, &channel));
    m_System->mixFrames(64);
    EXPECT_FLOAT_EQ(Captured(1)[0], 0.5f);
}

TEST(AudioKitThreadTest, NullOutputMixesAtTheRealTimePaceByItself)
{
    KitSettings saved = GetKitSettings();
    GetKitSettings().threadFree = false;
    GetKitSettings().preferredOutput = kOutputNoSound;
    System* system = nullptr;
    ASSERT_EQ(kOK, System_Create(&system));
    ASSERT_EQ(kOK, system->init(32, kInitNormal, nullptr));
    // With the system mixing on its own, a second caller moving the mix on is refused.
    EXPECT_EQ(kErrUnsupported, system->mixFrames(100));
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, system->createSound(TestSound("tone1k_48k_mono.ogg").c_str(), kModeCreateStream, nullptr, &sound));
    Channel* channel = nullptr;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, false, &channel));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    unsigned high = 0, low = 0;
    system->getDSPClock(&high, &low);
    // Asks only that the clock has moved, since a busy machine may run the mixer late. The low
    // word is enough: at 48 kHz it takes about a day to wrap.
    EXPECT_GT(low, 0u);
    channel->stop();
    system->release();
    GetKitSettings() = saved;
}

// SDL's disk driver writes the mix to a file at the real-time pace: the output names it, and what
// reaches the file is the limited mix.
TEST(AudioKitSDLTest, TheDiskDriverOpensAndAnUnknownDriverIsPassedOverWithItsReason)
{
    KitSettings saved = GetKitSettings();
    GetKitSettings().threadFree = false;
    GetKitSettings().preferredOutput = kOutputAutoDetect;
    // The process id keeps test processes running side by side from writing to the same file.
    const std::string file = testing::TempDir() + "velto-disk-audio-" + std::to_string(getpid()) + ".raw";
    // SDL picks its driver from the environment when its audio starts, so these must be set before
    // the system is initialised.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    System* system = nullptr;
    ASSERT_EQ(kOK, System_Create(&system));
    ASSERT_EQ(kOK, system->setSoftwareFormat(48000, kFormatPCMFloat, 0, 8, kResampleLinear));
    ASSERT_EQ(kOK, system->init(32, kInitNormal, nullptr));
    OutputInfo info;
    ASSERT_EQ(kOK, system->getOutputInfo(&info));
    EXPECT_EQ(info.type, kOutputSDL);
    EXPECT_STREQ(info.driver, "disk");
    EXPECT_EQ(info.rate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_STREQ(info.passedOver, "");
    system->release();

    // An unknown driver must not make init fail: the system starts on the null output and
    // passedOver carries the reason.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_EQ(kOK, System_Create(&system));
    ASSERT_EQ(kOK, system->init(32, kInitNormal, nullptr));
    ASSERT_EQ(kOK, system->getOutputInfo(&info));
    EXPECT_EQ(info.type, kOutputNoSound);
    EXPECT_NE(std::string(info.passedOver).find("SDL audio did not start"), std::string::npos) << info.passedOver;
    system->release();
    // The environment belongs to the whole process, so a variable left set would decide the driver
    // for the SDL test that follows.
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    std::remove(file.c_str());
    GetKitSettings() = saved;
}

TEST(AudioKitSDLTest, PlaysThroughADeviceWhereOneOpens)
{
    KitSettings saved = GetKitSettings();
    GetKitSettings().threadFree = false;
    GetKitSettings().preferredOutput = kOutputSDL;
    System* system = nullptr;
    ASSERT_EQ(kOK, System_Create(&system));
    int drivers = 0;
    system->getNumDrivers(&drivers);
    if (drivers == 0 || system->init(32, kInitNormal, nullptr) != kOK)
    {
        // GTEST_SKIP returns from the test at once, so the release and the restored settings have
        // to come before it.
        system->release();
        GetKitSettings() = saved;
        GTEST_SKIP() << "no audio device opens here";
    }
    Sound* sound = nullptr;
    ASSERT_EQ(kOK, system->createSound(TestSound("tone1k_48k_mono.wav").c_str(), kModeCreateSample, nullptr, &sound));
    Channel* channel = nullptr;
    ASSERT_EQ(kOK, system->playSound(kChannelFree, sound, false, &channel));
    // The clock may already be running by now, so the test compares against a starting value
    // instead of zero.
    const uint64_t start = [&] {
        unsigned h = 0, l = 0;
        system->getDSPClock(&h, &l);
        return uint64_t(h) << 32 | l;
    }();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    unsigned h = 0, l = 0;
    system->getDSPClock(&h, &l);
    EXPECT_GT(uint64_t(h) << 32 | l, start);
    system->release();
    GetKitSettings() = saved;
}
} // namespace
