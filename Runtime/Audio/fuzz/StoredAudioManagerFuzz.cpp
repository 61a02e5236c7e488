// Fuzz target of the stored audio settings as "mainData" delivers them. Input: byte 0 picks the
// read (0 native stream, 1 byte-swapped stream, 2 converting read over the class's own tree);
// the rest is the stored data. After the read the settings are checked: every value in its range
// and a number, whatever the bytes held.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_AudioManager});
    StartFuzzObjectClasses();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    Object* object = Object::Produce(AudioManager::kClassID, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    VELTO_FUZZ_CHECK(object != nullptr, "the manager is produced");
    AudioManager& manager = *static_cast<AudioManager*>(object);
    FuzzReadInto(manager, data[0] % 3, stored.Data(), stored.Size());
    manager.CheckConsistency();
    VELTO_FUZZ_CHECK(manager.m_Volume >= 0.0f && manager.m_Volume <= 1.0f, "volume in range");
    VELTO_FUZZ_CHECK(manager.m_RolloffScale >= 0.0f && manager.m_RolloffScale <= 10.0f, "rolloff scale in range");
    VELTO_FUZZ_CHECK(manager.m_DopplerFactor >= 0.0f && manager.m_DopplerFactor <= 10.0f, "Doppler factor in range");
    VELTO_FUZZ_CHECK(manager.m_DefaultSpeakerMode >= 1 && manager.m_DefaultSpeakerMode <= 7, "speaker mode in range");
    VELTO_FUZZ_CHECK(manager.m_SampleRate >= 0 && manager.m_SampleRate <= 96000, "rate in range");
    VELTO_FUZZ_CHECK(manager.m_DSPBufferSize >= 0 && manager.m_DSPBufferSize <= 8192, "buffer size in range");
    VELTO_FUZZ_CHECK(manager.m_VirtualVoiceCount >= 1 && manager.m_VirtualVoiceCount <= 4095, "virtual voices in range");
    VELTO_FUZZ_CHECK(manager.m_RealVoiceCount >= 1 && manager.m_RealVoiceCount <= 255, "real voices in range");
    // Audio stays off here: the read settings are not started on a device.
    DeleteObject(object);
    return 0;
}
