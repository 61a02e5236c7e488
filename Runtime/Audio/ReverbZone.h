// ReverbZone: one 3D reverb of the audio kit at a point, full inside the minimum distance and
// gone past the maximum, its character from the preset table (0..26) or its own values (27 up).
// No stored zone reaches the player, so this is the manager's set of operations on a zone object
// built in code; its position stands in for the transform's world position.
#pragma once

#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Foundation/Math/Vector3.h"

class ReverbZone
{
public:
    enum { kPresetCount = 27 };

    ReverbZone() = default;
    ~ReverbZone() { Cleanup(); }
    ReverbZone(const ReverbZone&) = delete;
    ReverbZone& operator=(const ReverbZone&) = delete;

    // Creates (once) and activates the kit reverb, then applies the properties.
    void Init();
    void ApplyProperties();
    AudioKit::ReverbProperties GetReverbProperties() const;
    void Cleanup();

    AudioKit::Reverb* GetReverb3D() const { return m_Reverb3D; }
    static const AudioKit::ReverbProperties& GetPreset(int index) { return s_Presets[index]; }

    Vector3f m_Position = Vector3f::zero;
    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int32_t m_ReverbPreset = 1;
    int32_t m_Room = -1000;
    int32_t m_RoomHF = -100;
    int32_t m_RoomLF = 0;
    float m_DecayTime = 1.49f;
    float m_DecayHFRatio = 0.83f;
    int32_t m_Reflections = -2602;
    float m_ReflectionsDelay = 0.007f;
    int32_t m_Reverb = 200;
    float m_ReverbDelay = 0.011f;
    float m_HFReference = 5000.0f;
    float m_LFReference = 250.0f;
    float m_RoomRolloffFactor = 10.0f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;

private:
    static const AudioKit::ReverbProperties s_Presets[kPresetCount];
    AudioKit::Reverb* m_Reverb3D = nullptr;
};
