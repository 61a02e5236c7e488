// Tests of the audio layer: a started audio manager over a thread-free kit on the null output,
// with the real sound manager, capturing the newest mixed frames.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"

// The bytes of one of the test sounds made at build time; empty when it cannot be read.
inline std::vector<uint8_t> TestSoundBytes(const char* name)
{
    std::vector<uint8_t> bytes;
    FILE* file = fopen((std::string(VELTO_TEST_SOUNDS) + "/" + name).c_str(), "rb");
    if (file == nullptr)
        return bytes;
    uint8_t buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof(buffer), file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(file);
    return bytes;
}

class AudioKitFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = AudioKit::GetKitSettings();
        AudioKit::GetKitSettings().threadFree = true;
        AudioKit::GetKitSettings().preferredOutput = AudioKit::kOutputNoSound;
        AudioKit::GetKitSettings().captureFrames = 4800;
        m_Manager = static_cast<AudioManager*>(
            Object::Produce(AudioManager::kClassID, 0, MemoryLabel::BaseObject, kCreateObjectDefault));
        SetManagerPtrByIndex(kAudioManagerSlot, m_Manager);
        m_Manager->Awake(kDidLoadFromDisk);
        m_Sounds = GetSoundManager();
        ASSERT_NE(nullptr, m_Sounds);
    }
    void TearDown() override
    {
        SetManagerPtrByIndex(kAudioManagerSlot, nullptr);
        DeleteObject(m_Manager);
        AudioKit::GetKitSettings() = m_Saved;
    }
    AudioKit::System* Kit() const { return m_Manager->GetFMODSystem(); }
    float PeakOfLastFrames(unsigned frames)
    {
        std::vector<float> samples(frames * 2);
        unsigned got = 0;
        Kit()->getCapturedOutput(samples.data(), frames, &got);
        float peak = 0;
        for (unsigned i = 0; i < got * 2; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    }

    AudioKit::KitSettings m_Saved;
    AudioManager* m_Manager = nullptr;
    SoundManager* m_Sounds = nullptr;
};
