/*
 * Checks the mixer runtime from the constant block to the kit: the gains, pitches, bypasses and
 * mixes it leaves there, the snapshot blending in between, and the two sample processors run on
 * their own without a kit. Kit tests describe a mixer in a MixerConstantBuilder, turn it into a
 * block and build a runtime over it, either directly through the fixture or through an AudioMixer.
 * They then set runtime fields, run updates with chosen time steps and read the result back from
 * the kit's objects. The block has to outlive the runtime built on it, and most kit tests also
 * check that everything allocated was freed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Runtime/Audio/AudioEffectPluginAdapter.h"
#include "Runtime/Audio/AudioTestFixture.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Audio/mixer/MixerConstantBuilder.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace
{
// Values: 0 master volume, 1 master pitch, 2 A volume, 3 B volume, 4 a wet level, 5 a parameter.
MixerConstantBuilder ThreeGroups()
{
    // Master is the root with parent -1, A hangs under Master and B under A. A and B have volumes
    // of their own but share value 1 as pitch, so a change of that value reaches all three groups.
    MixerConstantBuilder b;
    b.groups = {{-1, 0, 1, 0, 0, 0, "Master"}, {0, 2, 1, 0, 0, 0, "A"}, {1, 3, 1, 0, 0, 0, "B"}};
    b.snapshots = {{{0.0f, 1.0f, -20.0f, -80.0f, 0.0f, 500.0f}}};
    return b;
}

// Holds the block, its view and the allocator for one runtime at a time. They are members because
// the runtime's layout keeps addresses inside the block after Create returns.
class AudioMixerTest : public AudioKitFixture
{
protected:
    // Replaces m_Block, so a runtime from an earlier call must be destroyed first or its layout
    // would point into freed bytes. The result is null when the block is refused.
    AudioMixerMemory* Create(const MixerConstantBuilder& builder, int32_t start = 0, bool suspend = false)
    {
        m_Block = builder.Build();
        m_Constant = {m_Block.data(), m_Block.size()};
        return AudioMixerRuntime::CreateMemory(m_Constant, Kit(), m_Allocator, start, suspend);
    }
    // Expects a count of zero, which holds only if no other runtime of this allocator is still
    // alive.
    void Destroy(AudioMixerMemory* memory)
    {
        AudioMixerRuntime::DestroyMemory(memory, m_Constant, Kit(), m_Allocator);
        EXPECT_EQ(0, m_Allocator.live);
    }
    // Tells suspended from awake: the head unit of the root group is inactive while the mixer
    // sleeps.
    bool HeadActive(AudioMixerMemory* memory)
    {
        AudioKit::DSP* head = nullptr;
        memory->groups[0]->getDSPHead(&head);
        bool active = false;
        head->getActive(&active);
        return active;
    }
    std::vector<uint8_t> m_Block;
    AudioMixerConstant m_Constant;
    CountingMixerAllocator m_Allocator;
};
} // namespace

TEST(AudioMixerNumbers, DecibelsToGain)
{
    // -80 dB is the floor: it and everything below give exactly 0, not a tiny gain, so a group at
    // the floor is truly silent.
    EXPECT_EQ(0.0f, DecibelToLinear(-80.0f));
    EXPECT_EQ(0.0f, DecibelToLinear(-120.0f));
    EXPECT_EQ(1.0f, DecibelToLinear(0.0f));
    // The expected numbers are those of the fast approximation. The exact gain for -20 dB is 0.1
    // and for -6 dB about 0.50119, so a more exact formula would fail here.
    EXPECT_NEAR(0.10047f, DecibelToLinear(-20.0f), 1e-5f);
    EXPECT_NEAR(0.50106f, DecibelToLinear(-6.0f), 1e-5f);
    EXPECT_NEAR(8.0f, FastExp2(3.0f), 1e-6f);
    EXPECT_NEAR(0.5f, FastExp2(-1.0f), 1e-6f);
    // A length of 0 gives coefficient 1, a jump straight to the target. For length 4 the exact
    // value is 1 - 0.5^(1/4), about 0.159, and the wide tolerance leaves room for the
    // approximation.
    EXPECT_EQ(1.0f, SmoothingCoefficient(0.5f, 0.0f));
    EXPECT_NEAR(1.0f - std::pow(0.5f, 0.25f), SmoothingCoefficient(0.5f, 4.0f), 6e-3f);
}

TEST_F(AudioMixerTest, GroupVolumesReachTheFadersAndGroupsChainUnderTheMuteGroup)
{
    AudioMixerMemory* memory = Create(ThreeGroups());
    ASSERT_NE(nullptr, memory);
    // The start snapshot's volumes are 0, -20 and -80 dB, which become gains 1, about 0.1 and
    // exactly 0 before any update has run.
    EXPECT_EQ(1.0f, memory->vuFaders[0].targetGain);
    EXPECT_NEAR(0.10047f, memory->vuFaders[1].targetGain, 1e-5f);
    EXPECT_EQ(0.0f, memory->vuFaders[2].targetGain);
    AudioKit::ChannelGroup* parent = nullptr;
    memory->groups[2]->getParentGroup(&parent);
    EXPECT_EQ(memory->groups[1], parent);
    memory->groups[0]->getParentGroup(&parent);
    EXPECT_EQ(memory->muteGroup, parent);
    // No group here has an embedded fader effect, so each keeps its VU unit.
    for (int g = 0; g < 3; ++g)
        EXPECT_NE(nullptr, memory->vuUnits[g]);
    Destroy(memory);
}

// Mute spreads down the tree: muting A silences its child B but not Master. Solo on a group keeps
// it and its children audible and mutes the rest, parents included, so solo on B mutes A and
// Master while solo on A leaves B playing.
TEST_F(AudioMixerTest, SoloAndMuteFollowTheGroupTree)
{
    struct Case
    {
        // The numbers are the byte offsets of the two flags in a group record, as the builder
        // writes them.
        int flag; // 12 mute, 13 solo
        int group;
        bool muted[3];
    } cases[] = {
        {12, 1, {false, true, true}},
        {13, 2, {true, true, false}},
        {13, 1, {true, false, false}},
    };
    for (const Case& c : cases)
    {
        MixerConstantBuilder builder = ThreeGroups();
        (c.flag == 12 ? builder.groups[c.group].mute : builder.groups[c.group].solo) = 1;
        m_Block = builder.Build();
        m_Constant = {m_Block.data(), m_Block.size()};
        {
            // Lives in an inner scope so that its destructor has run before the allocation count
            // is checked.
            AudioMixer mixer(m_Constant, m_Allocator);
            ASSERT_TRUE(mixer.EnsureRuntime());
            AudioMixerMemory* runtime = mixer.GetRuntime();
            EXPECT_TRUE(mixer.EnsureRuntime());
            EXPECT_EQ(runtime, mixer.GetRuntime()) << "built once";
            for (uint32_t g = 0; g < 3; ++g)
            {
                EXPECT_EQ(c.muted[g], runtime->muted[g] != 0) << "flag " << c.flag << " on " << c.group << ", group " << g;
                AudioKit::ChannelGroup* handed = mixer.GetGroupChannelGroup(MixerConstantBuilder::GUIDOf(g));
                // A muted group hands out the mute group in place of its own, so what is played
                // into it lands there.
                EXPECT_EQ(c.muted[g] ? runtime->muteGroup : runtime->groups[g], handed);
            }
            // A GUID that no group has gives null, not the root group.
            EXPECT_EQ(nullptr, mixer.GetGroupChannelGroup(MixerGroupGUID{{9, 9, 9, 9}}));
            mixer.DestroyRuntime();
            EXPECT_EQ(nullptr, mixer.GetRuntime());
            // The runtime can be built again after it was destroyed, and this second one is left
            // for the mixer's destructor to free.
            EXPECT_TRUE(mixer.EnsureRuntime());
        }
        EXPECT_EQ(0, m_Allocator.live);
    }
}

TEST_F(AudioMixerTest, BadConstantsBuildNothingAndLogOneError)
{
    // Copies the low bytes of the number, which relies on a little-endian machine. With width 4,
    // -1 becomes the 32-bit -1; references need width 8.
    auto write32 = [](std::vector<uint8_t>& b, size_t at, int64_t v, size_t width = 4) { memcpy(&b[at], &v, width); };
    // Group records are 16 bytes, so group 1 starts at 256 and group 2 at 272, each with its
    // parent in the first four bytes and its volume index in the next four.
    const size_t groupsAt = 240; // the first table the builder appends
    // Each case spoils either the finished bytes or the builder. One that changes the builder has
    // to build again and replace the block, and byte edits come after that or they would be lost.
    std::vector<std::pair<const char*, std::function<void(MixerConstantBuilder&, std::vector<uint8_t>&)>>> cases = {
        {"short block", [](MixerConstantBuilder&, std::vector<uint8_t>& b) { b.resize(200); }},
        {"group table past the end", [&](MixerConstantBuilder&, std::vector<uint8_t>& b) { write32(b, 8, 1 << 20, 8); }},
        {"negative reference", [&](MixerConstantBuilder&, std::vector<uint8_t>& b) { write32(b, 96, -4096, 8); }},
        {"group count past the table", [&](MixerConstantBuilder&, std::vector<uint8_t>& b) { write32(b, 0, 100000); }},
        {"group loop", [&](MixerConstantBuilder&, std::vector<uint8_t>& b) {
             // Groups 1 and 2 become each other's parent, so a walk towards the root would never
             // end unless the check finds the loop.
             write32(b, groupsAt + 16, 2);
             write32(b, groupsAt + 32, 1);
         }},
        // Group 1's parent is group 2, whose own parent lies far past the table.
        {"a parent's parent past the table", [&](MixerConstantBuilder&, std::vector<uint8_t>& b) {
             write32(b, groupsAt + 16, 2);
             write32(b, groupsAt + 32, 1 << 30);
         }},
        {"second root", [&](MixerConstantBuilder&, std::vector<uint8_t>& b) { write32(b, groupsAt + 32, -1); }},
        {"volume past the values", [&](MixerConstantBuilder&, std::vector<uint8_t>& b) { write32(b, groupsAt + 4, 6); }},
        {"effect group past the table", [](MixerConstantBuilder& m, std::vector<uint8_t>& b) {
             m.effects = {{3, 7}};
             b = m.Build();
         }},
        {"send target past the table", [](MixerConstantBuilder& m, std::vector<uint8_t>& b) {
             m.effects = {{-3, 0, 5}};
             b = m.Build();
         }},
        {"parameter past the values", [](MixerConstantBuilder& m, std::vector<uint8_t>& b) {
             // The only parameter reads value 40, but the snapshot has six values, 0 to 5.
             m.effects = {{3, 0, -1, -1, -1, 0, {40}}};
             b = m.Build();
         }},
        {"unknown effect type", [](MixerConstantBuilder& m, std::vector<uint8_t>& b) {
             m.effects = {{0, 0}};
             b = m.Build();
         }},
        {"plug-in names past the end", [&](MixerConstantBuilder& m, std::vector<uint8_t>& b) {
             m.effects = {{1000, 0}};
             b = m.Build();
             write32(b, 184, 1 << 20, 8);
         }},
        {"sidechain users past the buffers", [](MixerConstantBuilder& m, std::vector<uint8_t>& b) {
             // A receive needs a sidechain buffer and the builder's count is still 0.
             m.effects = {{-4, 0}};
             b = m.Build();
         }},
        {"override past the values", [](MixerConstantBuilder& m, std::vector<uint8_t>& b) {
             m.snapshots[0].overrideTypes = {0};
             m.snapshots[0].overrideIndices = {6};
             b = m.Build();
         }},
        {"no snapshot", [](MixerConstantBuilder& m, std::vector<uint8_t>& b) {
             m.snapshots.clear();
             b = m.Build();
         }},
    };
    for (auto& [name, spoil] : cases)
    {
        // A fresh builder for each case, since a case may change it.
        MixerConstantBuilder builder = ThreeGroups();
        std::vector<uint8_t> block = builder.Build();
        spoil(builder, block);
        // Taken after the spoiling, because a rebuilt block may have other storage and a shortened
        // one has another size.
        AudioMixerConstant constant{block.data(), block.size()};
        TestConsoleCapture console;
        EXPECT_EQ(nullptr, AudioMixerRuntime::CreateMemory(constant, Kit(), m_Allocator, 0, false)) << name;
        // Exactly one message: neither a silent refusal nor a second error from a later step
        // passes. The zero count below shows that a refused block leaves no allocation behind.
        EXPECT_EQ(1, console.Total()) << name << ": " << console.Text();
        EXPECT_TRUE(console.Contains("AudioMixer: the mixer constant is malformed")) << name;
        EXPECT_EQ(0, m_Allocator.live) << name;
    }
    // The mixer operations report the failed build.
    std::vector<uint8_t> shortBlock(100);
    // 100 bytes cannot even hold the 240-byte header.
    AudioMixer mixer({shortBlock.data(), shortBlock.size()}, m_Allocator);
    TestConsoleCapture console;
    EXPECT_EQ(nullptr, mixer.GetGroupChannelGroup(MixerConstantBuilder::GUIDOf(0)));
    EXPECT_TRUE(console.Contains("Mixer is not initialized"));
}

TEST_F(AudioMixerTest, SnapshotsAndTransitions)
{
    MixerConstantBuilder builder = ThreeGroups();
    // The two override lists pair up by position: type 4 goes to value 2 and type 5 to value 3.
    // The other values follow the snapshot's own transition type, 0.
    builder.snapshots.push_back({{-10.0f, 2.0f, 0.0f, 0.0f, 0.0f, 100.0f}, 0, {4, 5}, {2, 3}});
    builder.snapshots.push_back({{-40.0f, 1.0f, 0.0f, 0.0f, 0.0f, 100.0f}, 9});
    // There are three snapshots, so start index 7 is brought down to 2, the last; further down, -1
    // is brought up to 0.
    AudioMixerMemory* memory = Create(builder, 7);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(2, memory->snapshotIndex);
    // Type 9 is unknown: a value that moves becomes 0 at once with no transition time.
    EXPECT_EQ(0.0f, memory->currentValues[0]);
    // Value 1 is 1.0 in snapshot 2 as it is in snapshot 0, so it does not move and the unknown
    // type leaves it alone.
    EXPECT_EQ(1.0f, memory->currentValues[1]);
    Destroy(memory);

    memory = Create(builder, -1);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(0, memory->snapshotIndex);
    // To snapshot 1 over 1 s: linear for most values, type 4 and 5 overrides on values 2 and 3.
    memory->snapshotIndex = 1;
    // A transition started by hand: the present values become the start, then the time and a
    // fraction of 0 are set. Without this copy the blend would run from whatever start values were
    // left from before.
    memcpy(memory->startValues, memory->currentValues, 6 * sizeof(float));
    memory->transitionTime = 1.0f;
    memory->transitionFraction = 0.0f;
    AudioMixerRuntime::Update(m_Constant, *memory, Kit(), 0.0f, 0.0f);
    EXPECT_EQ(0.0f, memory->currentValues[0]);
    EXPECT_EQ(-20.0f, memory->currentValues[2]) << "type 4 at fraction 0 keeps the start";
    AudioMixerRuntime::Update(m_Constant, *memory, Kit(), 0.000001f, 0.0f);
    EXPECT_EQ(0.0f, memory->currentValues[2]) << "type 4 takes the target once the fraction moves";
    // Half a second of a one-second transition brings the fraction to about 0.500001, counting the
    // tiny step before. Value 0 goes from 0 to -10 and stands near -5, value 1 goes from 1 to 2
    // and stands near 1.5.
    AudioMixerRuntime::Update(m_Constant, *memory, Kit(), 0.5f, 0.0f);
    EXPECT_NEAR(-5.0f, memory->currentValues[0], 1e-4f);
    EXPECT_NEAR(1.5f, memory->currentValues[1], 1e-4f);
    EXPECT_EQ(-80.0f, memory->currentValues[3]) << "type 5 waits for the end";
    EXPECT_NEAR(DecibelToLinear(-5.0f), memory->vuFaders[0].targetGain, 1e-6f);
    // Five seconds overshoot the end; the fraction stops at 1, so values land on the target and do
    // not run past it.
    AudioMixerRuntime::Update(m_Constant, *memory, Kit(), 5.0f, 0.0f);
    EXPECT_EQ(1.0f, memory->transitionFraction);
    EXPECT_EQ(0.0f, memory->currentValues[3]);
    EXPECT_EQ(-10.0f, memory->currentValues[0]);
    // An exposed value overrides the snapshot.
    Destroy(memory);
    // Exposed slot 0 now drives value 0. The list is part of the block, so a new runtime is
    // needed.
    builder.exposed = {0};
    memory = Create(builder);
    memory->exposedValues[0] = -6.0f;
    AudioMixerRuntime::Update(m_Constant, *memory, Kit(), 0.0f, 0.0f);
    EXPECT_NEAR(0.50106f, memory->vuFaders[0].targetGain, 1e-5f);
    Destroy(memory);
}

TEST_F(AudioMixerTest, EffectsUnitsBypassAndSends)
{
    MixerConstantBuilder builder = ThreeGroups();
    builder.sidechains = 1;
    builder.effects = {
        {AudioKit::kDSPTypeLowPass, 1, -1, 3, -1, 0, {5}}, // wet -80 dB: bypassed
        {AudioKit::kDSPTypeLowPass, 1, -1, 4},             // wet 0 dB: runs
        {-3, 0, -1, 4},                                  // send without target: left out silently
        {-4, 2},                                         // receive
        {-3, 0, 3, 4},                                   // send into the receive
        {-2, 1},                                         // embedded fader of A
        {-5, 2, -1, 3, -1, 1},                           // duck volume with wet -80 and bypass: never bypassed
    };
    // The receive and the duck volume each take a buffer of their own. The send takes none and
    // writes into that of its target, effect 3.
    builder.sidechains = 2;
    TestConsoleCapture console;
    AudioMixerMemory* memory = Create(builder);
    ASSERT_NE(nullptr, memory) << console.Text();
    EXPECT_TRUE(console.Empty()) << console.Text();
    auto bypassed = [&](int e) {
        bool value = false;
        memory->effects[e].dsp->getBypass(&value);
        return value;
    };
    EXPECT_TRUE(bypassed(0));
    EXPECT_FALSE(bypassed(1));
    EXPECT_EQ(nullptr, memory->effects[2].dsp);
    // The wet level stays 0 for an effect that has no unit, although its wet value is 0 dB.
    EXPECT_EQ(0.0f, memory->effects[2].wetLevel);
    EXPECT_NE(nullptr, memory->effects[4].dsp);
    EXPECT_EQ(memory->effects[3].sidechain, memory->effects[4].sidechain);
    EXPECT_NE(memory->effects[3].sidechain, memory->effects[6].sidechain);
    EXPECT_FALSE(bypassed(6));
    float cutoff = 0;
    memory->effects[0].dsp->getParameter(0, &cutoff, nullptr, 0);
    EXPECT_EQ(500.0f, cutoff);
    // The embedded fader takes A's gain over from its VU unit, which A then lacks.
    EXPECT_NEAR(0.10047f, memory->embeddedFaders[1].targetGain, 1e-5f);
    EXPECT_EQ(nullptr, memory->vuUnits[1]);
    ASSERT_NE(nullptr, memory->effects[1].wetConnection);
    ASSERT_NE(nullptr, memory->effects[1].dryConnection);
    // Both start at the opposite of what is expected, so a read that stores nothing fails the
    // test.
    float wet = 0, dry = 1;
    memory->effects[1].wetConnection->getMix(&wet);
    memory->effects[1].dryConnection->getMix(&dry);
    EXPECT_EQ(1.0f, wet);
    EXPECT_EQ(0.0f, dry);
    Destroy(memory);
}

// The runtime sends a bypass only when it changes: it must still follow the wet level both ways,
// also after an update of the bypass outside the frame.
TEST_F(AudioMixerTest, BypassFollowsTheWetLevelFrameByFrame)
{
    MixerConstantBuilder builder = ThreeGroups();
    builder.effects = {{AudioKit::kDSPTypeLowPass, 1, -1, 3, -1, 0, {5}}};
    // Exposed slot 0 drives value 3, the wet level of the only effect.
    builder.exposed = {3};
    AudioMixerMemory* memory = Create(builder);
    ASSERT_NE(nullptr, memory);
    auto bypassedAfter = [&](float wet) {
        memory->exposedValues[0] = wet;
        AudioMixerRuntime::Update(m_Constant, *memory, Kit(), 0.0f, 0.0f);
        bool value = false;
        memory->effects[0].dsp->getBypass(&value);
        return value;
    };
    EXPECT_TRUE(bypassedAfter(-80.0f));
    EXPECT_FALSE(bypassedAfter(0.0f));
    EXPECT_FALSE(bypassedAfter(-3.0f)) << "a changed wet level that keeps the unit running";
    EXPECT_TRUE(bypassedAfter(-80.0f));
    EXPECT_FALSE(bypassedAfter(-6.0f));
    // Changes the unit behind the runtime's back. The runtime last sent "not bypassed", and the
    // next frame has the same wet level, so a frame alone would send nothing; UpdateBypass has to
    // restore it.
    memory->effects[0].dsp->setBypass(true);
    AudioMixerRuntime::UpdateBypass(m_Constant, *memory);
    EXPECT_FALSE(bypassedAfter(-6.0f)) << "the bypass update put the unit back";
    EXPECT_TRUE(bypassedAfter(-80.0f));
    Destroy(memory);
}

// Values the kit would refuse still go through its checked call (a refused parameter is logged, a
// refused pitch is not); the rest land where the kit keeps them.
TEST_F(AudioMixerTest, RefusedValuesTakeTheCheckedCallAndTheRestLand)
{
    MixerConstantBuilder builder = ThreeGroups();
    builder.effects = {{AudioKit::kDSPTypeLowPass, 1, -1, 4, -1, 0, {5}}};
    // Slot 0 is the low-pass parameter, slot 1 the master pitch.
    builder.exposed = {5, 1};
    AudioMixerMemory* memory = Create(builder);
    ASSERT_NE(nullptr, memory);
    auto update = [&](float cutoff, float pitch, float& cutoffNow, float& pitchNow) {
        memory->exposedValues[0] = cutoff;
        memory->exposedValues[1] = pitch;
        // A new capture for each update, so the returned text holds only what that update logged.
        TestConsoleCapture console;
        AudioMixerRuntime::Update(m_Constant, *memory, Kit(), 0.0f, 0.0f);
        memory->effects[0].dsp->getParameter(0, &cutoffNow, nullptr, 0);
        memory->groups[0]->getPitch(&pitchNow);
        return std::string(console.Text());
    };
    float cutoff = 0, pitch = 0;
    EXPECT_EQ("", update(700.0f, 1.25f, cutoff, pitch));
    EXPECT_EQ(700.0f, cutoff);
    EXPECT_EQ(1.25f, pitch);
    // NaN and a negative pitch are both refused, and the kit keeps 700 and 1.25 from the update
    // before.
    const std::string refused = update(std::nanf(""), -1.0f, cutoff, pitch);
    EXPECT_NE(std::string::npos, refused.find("FMOD error")) << refused;
    EXPECT_EQ(700.0f, cutoff);
    EXPECT_EQ(1.25f, pitch);
    // Valid values land again afterwards: a refusal does not block the later writes.
    EXPECT_EQ("", update(900.0f, 0.5f, cutoff, pitch));
    EXPECT_EQ(900.0f, cutoff);
    EXPECT_EQ(0.5f, pitch);
    Destroy(memory);
}

TEST_F(AudioMixerTest, SuspendsWithoutPlayingChannelsAndWakes)
{
    MixerConstantBuilder builder = ThreeGroups();
    m_Block = builder.Build();
    m_Constant = {m_Block.data(), m_Block.size()};
    AudioMixer mixer(m_Constant, m_Allocator);
    mixer.enableSuspend = true;
    mixer.startSnapshot = 0;
    ASSERT_TRUE(mixer.EnsureRuntime());
    AudioMixerMemory* memory = mixer.GetRuntime();
    // With suspend enabled the runtime is built asleep, before any update.
    EXPECT_FALSE(HeadActive(memory));
    EXPECT_EQ(-1, memory->vuFaders[0].countdown);
    mixer.WakeUp();
    EXPECT_TRUE(HeadActive(memory));
    EXPECT_EQ(-1, memory->vuFaders[0].countdown) << "waking an inactive head arms nothing";

    // Without the suspend flag no update suspends.
    AudioMixer awake(m_Constant, m_Allocator);
    ASSERT_TRUE(awake.EnsureRuntime());
    awake.Update(0.1f);
    EXPECT_TRUE(HeadActive(awake.GetRuntime()));
}

TEST(AudioMixerEffects, FaderKeepsItsGainNearUnityAndRampsFromIt)
{
    FaderState fader{};
    fader.flags = kFaderApplyGain;
    fader.currentGain = 0.25f;
    // Close enough to 1 to count as unity: the samples pass through unchanged and the current gain
    // is not moved, so it still holds 0.25 for the next ramp.
    fader.targetGain = 1.0005f;
    EffectInstanceState state{};
    state.effectData = &fader;
    float input[8] = {1, 1, 1, 1, 1, 1, 1, 1}, output[8] = {};
    FaderProcess(&state, input, output, 4, 2, 2);
    EXPECT_EQ(1.0f, output[7]);
    EXPECT_EQ(0.25f, fader.currentGain);
    fader.targetGain = 0.5f;
    // The gain climbs from 0.25 to 0.5 over four frames in steps of 0.0625: 0.25, 0.3125, 0.375,
    // 0.4375. Output 6 is the left sample of the last frame, and the target itself is reached only
    // after the block.
    FaderProcess(&state, input, output, 4, 2, 2);
    EXPECT_EQ(0.25f, output[0]);
    EXPECT_NEAR(0.4375f, output[6], 1e-6f);
    EXPECT_NEAR(0.5f, fader.currentGain, 1e-6f);
}

TEST(AudioMixerEffects, DuckVolumeWithHardKnee)
{
    struct Case
    {
        float ratio, sidechainLevel, expectedGain;
    } cases[] = {
        {2.0f, 0.01f, 1.0f},                              // below the -10 dB threshold
        {2.0f, 1.0f, std::pow(10.0f, 0.5f * -0.5f)},      // 10 dB over at ratio 2: half of it, -5 dB
        {1.0f, 1.0f, 1.0f},                               // ratio 1 never ducks
    };
    for (const Case& c : cases)
    {
        // Zero attack and release let the gain settle within the 32 frames, and a sidechain mix of
        // 1 takes the level from the sidechain alone. The first case shows it: the input of 0.5 is
        // about -6 dB, over the threshold, yet the -40 dB sidechain leaves the gain at 1.
        DuckVolumeState duck{0, 0, -10.0f, c.ratio, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        std::vector<float> sidechain(64, c.sidechainLevel), input(64, 0.5f), output(64);
        EffectInstanceState state{};
        state.effectData = &duck;
        state.sidechainBuffer = sidechain.data();
        state.sampleRate = 48000;
        DuckVolumeProcess(&state, input.data(), output.data(), 32, 2, 2);
        EXPECT_NEAR(c.expectedGain, duck.gain, 1e-3f) << c.ratio << " " << c.sidechainLevel;
        // At ratio 2 the gain is 10^-0.25, about 0.562, so the last sample is about 0.281.
        EXPECT_NEAR(0.5f * c.expectedGain, output[63], 1e-3f);
    }
}
