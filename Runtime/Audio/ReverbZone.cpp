/*
 * Turns a zone's fields into a live kit reverb and brings the two into step on request. Init gets
 * the kit's system from the audio manager, makes the reverb on the first successful call and hands
 * over to ApplyProperties, which pushes the position, the distances and the set chosen by
 * GetReverbProperties. Changing a field does not reach the kit until Init or ApplyProperties runs
 * again. m_Reverb3D is the state they share: null means no kit reverb, and ApplyProperties and
 * Cleanup then do nothing.
 */
#include "Runtime/Audio/ReverbZone.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

// Off, then the 26 standard environments (numbers 0..25) in their usual order: generic,
// padded cell, room, bathroom, living room, stone room, auditorium, concert hall, cave, arena,
// hangar, carpeted hallway, hallway, stone corridor, alley, forest, city, mountains, quarry,
// plain, parking lot, sewer pipe, underwater, drugged, dizzy, psychotic.
const AudioKit::ReverbProperties ReverbZone::s_Presets[kPresetCount] = {
    {0, -1, 1.00f, -10000, -10000, 0, 1.00f, 1.00f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 0.0f, 0.0f, 0x33f},
    {0, 0, 1.00f, -1000, -100, 0, 1.49f, 0.83f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 1, 1.00f, -1000, -6000, 0, 0.17f, 0.10f, 1.0f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 2, 1.00f, -1000, -454, 0, 0.40f, 0.83f, 1.0f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 3, 1.00f, -1000, -1200, 0, 1.49f, 0.54f, 1.0f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 60.0f, 0x3f},
    {0, 4, 1.00f, -1000, -6000, 0, 0.50f, 0.10f, 1.0f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 5, 1.00f, -1000, -300, 0, 2.31f, 0.64f, 1.0f, -711, 0.012f, 83, 0.017f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 6, 1.00f, -1000, -476, 0, 4.32f, 0.59f, 1.0f, -789, 0.020f, -289, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 7, 1.00f, -1000, -500, 0, 3.92f, 0.70f, 1.0f, -1230, 0.020f, -2, 0.029f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 8, 1.00f, -1000, 0, 0, 2.91f, 1.30f, 1.0f, -602, 0.015f, -302, 0.022f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f},
    {0, 9, 1.00f, -1000, -698, 0, 7.24f, 0.33f, 1.0f, -1166, 0.020f, 16, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 10, 1.00f, -1000, -1000, 0, 10.05f, 0.23f, 1.0f, -602, 0.020f, 198, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 11, 1.00f, -1000, -4000, 0, 0.30f, 0.10f, 1.0f, -1831, 0.002f, -1630, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 12, 1.00f, -1000, -300, 0, 1.49f, 0.59f, 1.0f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 13, 1.00f, -1000, -237, 0, 2.70f, 0.79f, 1.0f, -1214, 0.013f, 395, 0.020f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 14, 0.30f, -1000, -270, 0, 1.49f, 0.86f, 1.0f, -1204, 0.007f, -4, 0.011f, 0.125f, 0.950f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 15, 0.30f, -1000, -3300, 0, 1.49f, 0.54f, 1.0f, -2560, 0.162f, -229, 0.088f, 0.125f, 1.000f, 5000.0f, 250.0f, 79.0f, 100.0f, 0x3f},
    {0, 16, 0.50f, -1000, -800, 0, 1.49f, 0.67f, 1.0f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 50.0f, 100.0f, 0x3f},
    {0, 17, 0.27f, -1000, -2500, 0, 1.49f, 0.21f, 1.0f, -2780, 0.300f, -1434, 0.100f, 0.25f, 0.000f, 5000.0f, 250.0f, 27.0f, 100.0f, 0x1f},
    {0, 18, 1.00f, -1000, -1000, 0, 1.49f, 0.83f, 1.0f, -10000, 0.061f, 500, 0.025f, 0.125f, 0.700f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 19, 0.21f, -1000, -2000, 0, 1.49f, 0.50f, 1.0f, -2466, 0.179f, -1926, 0.100f, 0.25f, 0.000f, 5000.0f, 250.0f, 21.0f, 100.0f, 0x3f},
    {0, 20, 1.00f, -1000, 0, 0, 1.65f, 1.50f, 1.0f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f},
    {0, 21, 0.80f, -1000, -1000, 0, 2.81f, 0.14f, 1.0f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.000f, 5000.0f, 250.0f, 80.0f, 60.0f, 0x3f},
    {0, 22, 1.00f, -1000, -4000, 0, 1.49f, 0.10f, 1.0f, -449, 0.007f, 1700, 0.011f, 1.18f, 0.348f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f},
    {0, 23, 0.50f, -1000, 0, 0, 8.39f, 1.39f, 1.0f, -115, 0.002f, 985, 0.030f, 0.25f, 1.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f},
    {0, 24, 0.60f, -1000, -400, 0, 17.23f, 0.56f, 1.0f, -1713, 0.020f, -613, 0.030f, 1.00f, 0.810f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f},
    {0, 25, 0.50f, -1000, -151, 0, 7.56f, 0.91f, 1.0f, -626, 0.020f, 774, 0.030f, 4.00f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f},
};

// May be called repeatedly: a later call keeps the existing reverb, sets it active and sends the
// current field values. Without usable audio it returns before touching the zone, so a later call
// can still create the reverb.
void ReverbZone::Init()
{
    // The null test must come first, since the other two conditions call through the manager;
    // createReverb below needs a non-null system.
    AudioManager* manager = GetAudioManagerIfExists();
    if (!manager || manager->IsAudioDisabled() || !manager->GetFMODSystem())
        return;
    AudioKit::System* system = manager->GetFMODSystem();
    if (!m_Reverb3D)
    {
        const AudioKit::Result result = system->createReverb(&m_Reverb3D);
        if (result != AudioKit::kOK)
        {
            ErrorString(AudioKit::ResultText(result));
            // Cleared whatever the failed call left in it, so the zone stays in its no-reverb
            // state and the next Init tries again.
            m_Reverb3D = nullptr;
            return;
        }
    }
    m_Reverb3D->setActive(true);
    manager->RerouteSFXReverb();
    ApplyProperties();
    // Comes last, so that this update runs with the new position, distances and properties already
    // set.
    system->update();
}

// Can be called alone after a field changes, to push the values without the rerouting and update
// that Init adds.
void ReverbZone::ApplyProperties()
{
    if (!m_Reverb3D)
        return;
    const AudioKit::Vector position = {m_Position.x, m_Position.y, m_Position.z};
    m_Reverb3D->set3DAttributes(&position, m_MinDistance, m_MaxDistance);
    // A local copy, so the kit is not handed the address of the shared preset row.
    const AudioKit::ReverbProperties properties = GetReverbProperties();
    m_Reverb3D->setProperties(&properties);
}

// Preset 8 returns a copy of row 8, with environment 7 and decay time 3.92, and the zone's own
// fields are ignored; preset 27 falls through to them. Needs neither manager nor kit.
AudioKit::ReverbProperties ReverbZone::GetReverbProperties() const
{
    // A negative preset would index before the table: it reads as a zone of its own values.
    if (m_ReverbPreset >= 0 && m_ReverbPreset < kPresetCount)
        return s_Presets[m_ReverbPreset];
    // With the default fields this matches row 1 (decay time 1.49, reverb 200 and so on), except
    // for environment -1 and flags 0x33F where that row has 0 and 0x3f.
    AudioKit::ReverbProperties own = {};
    own.instance = 0;
    // The standard environments are numbered from 0, so -1 is none of them; row 0 of the table
    // carries it too.
    own.environment = -1;
    own.envDiffusion = 1.0f;
    own.room = m_Room;
    own.roomHF = m_RoomHF;
    own.roomLF = m_RoomLF;
    own.decayTime = m_DecayTime;
    own.decayHFRatio = m_DecayHFRatio;
    // The zone has no field for this ratio, nor for envDiffusion and the two modulation members,
    // so all four are fixed at the values of the generic row.
    own.decayLFRatio = 1.0f;
    own.reflections = m_Reflections;
    own.reflectionsDelay = m_ReflectionsDelay;
    own.reverb = m_Reverb;
    own.reverbDelay = m_ReverbDelay;
    own.modulationTime = 0.25f;
    own.modulationDepth = 0.0f;
    own.hfReference = m_HFReference;
    own.lfReference = m_LFReference;
    own.diffusion = m_Diffusion;
    own.density = m_Density;
    own.flags = 0x33F;
    return own;
}

// Runs from the destructor too, so the pointer must be cleared after the release: otherwise a zone
// cleaned up by hand would release its reverb twice. A later Init makes a new one.
void ReverbZone::Cleanup()
{
    if (!m_Reverb3D)
        return;
    m_Reverb3D->release();
    m_Reverb3D = nullptr;
}
