/*
 * Checks a zone first as plain data, then against a running kit. The property test needs no audio
 * manager, because choosing between table and fields touches neither manager nor kit. The kit
 * tests use the fixture's manager and read the values back from the reverb itself, so they cover
 * the whole path from field to kit.
 */
#include <gtest/gtest.h>

#include "Runtime/Audio/AudioTestFixture.h"
#include "Runtime/Audio/ReverbZone.h"

TEST(ReverbZoneProperties, PresetsAndOwnValues)
{
    ReverbZone zone;
    zone.m_ReverbPreset = 0;
    AudioKit::ReverbProperties off = zone.GetReverbProperties();
    EXPECT_EQ(-1, off.environment);
    EXPECT_EQ(-10000, off.room);
    EXPECT_EQ(-10000, off.roomHF);
    EXPECT_EQ(0x33Fu, off.flags);
    EXPECT_FLOAT_EQ(0.0f, off.density);

    zone.m_ReverbPreset = 1;
    AudioKit::ReverbProperties generic = zone.GetReverbProperties();
    EXPECT_EQ(0, generic.environment);
    EXPECT_EQ(-1000, generic.room);
    EXPECT_EQ(-100, generic.roomHF);
    EXPECT_FLOAT_EQ(1.49f, generic.decayTime);
    EXPECT_FLOAT_EQ(0.83f, generic.decayHFRatio);
    EXPECT_FLOAT_EQ(100.0f, generic.diffusion);
    EXPECT_EQ(0x3Fu, generic.flags);
    // Ties each row's place to its environment number, so a dropped or swapped row fails here; row
    // 0 was checked above.
    for (int i = 1; i < ReverbZone::kPresetCount; ++i)
        EXPECT_EQ(i - 1, ReverbZone::GetPreset(i).environment) << i;

    // Above the table and below it (never an index): the zone's own values and fixed members.
    zone.m_Room = -1234;
    // The values set here occur in no table row, so a match below can only come from the zone's
    // fields.
    zone.m_RoomLF = -5;
    zone.m_DecayTime = 3.5f;
    zone.m_Reverb = 77;
    zone.m_Density = 42.0f;
    // 27 is the first index past the table, whose last row is 26.
    for (int preset : {27, 1000, -1})
    {
        zone.m_ReverbPreset = preset;
        AudioKit::ReverbProperties own = zone.GetReverbProperties();
        EXPECT_EQ(-1, own.environment) << preset;
        EXPECT_EQ(-1234, own.room);
        EXPECT_EQ(-5, own.roomLF);
        EXPECT_FLOAT_EQ(3.5f, own.decayTime);
        EXPECT_EQ(77, own.reverb);
        EXPECT_FLOAT_EQ(42.0f, own.density);
        // From here on the members have no field in the zone, so they must hold the constants.
        EXPECT_FLOAT_EQ(1.0f, own.envDiffusion);
        EXPECT_FLOAT_EQ(1.0f, own.decayLFRatio);
        EXPECT_FLOAT_EQ(0.25f, own.modulationTime);
        EXPECT_EQ(0x33Fu, own.flags);
    }
}

using ReverbZoneKitTest = AudioKitFixture;

TEST_F(ReverbZoneKitTest, InitPlacesAnActiveReverbAndCleanupReleasesIt)
{
    ReverbZone zone;
    zone.m_Position = Vector3f(1, 2, 3);
    zone.m_MinDistance = 4;
    zone.m_MaxDistance = 9;
    // Differs from the default preset 1, so the room value read back shows that the field was
    // used.
    zone.m_ReverbPreset = 0;
    zone.Init();
    AudioKit::Reverb* reverb = zone.GetReverb3D();
    ASSERT_NE(nullptr, reverb);
    bool active = false;
    reverb->getActive(&active);
    EXPECT_TRUE(active);
    AudioKit::Vector position = {};
    float minDistance = 0, maxDistance = 0;
    reverb->get3DAttributes(&position, &minDistance, &maxDistance);
    EXPECT_FLOAT_EQ(2.0f, position.y);
    EXPECT_FLOAT_EQ(4.0f, minDistance);
    EXPECT_FLOAT_EQ(9.0f, maxDistance);
    AudioKit::ReverbProperties applied = {};
    reverb->getProperties(&applied);
    EXPECT_EQ(-10000, applied.room);

    // A second Init keeps the one reverb and applies the new values.
    zone.m_ReverbPreset = 1;
    zone.Init();
    // The same pointer shows that no second reverb was created, while room moving from -10000 to
    // -1000 shows the new preset arrived.
    EXPECT_EQ(reverb, zone.GetReverb3D());
    reverb->getProperties(&applied);
    EXPECT_EQ(-1000, applied.room);

    // The local reverb pointer must not be used after this call.
    zone.Cleanup();
    EXPECT_EQ(nullptr, zone.GetReverb3D());
}

// Init must return before it creates anything, even though the manager and its kit exist.
TEST_F(ReverbZoneKitTest, NothingWhenAudioIsDisabled)
{
    m_Manager->SetAudioDisabled(true);
    ReverbZone zone;
    zone.Init();
    EXPECT_EQ(nullptr, zone.GetReverb3D());
    m_Manager->SetAudioDisabled(false);
}
