// Writes the seed corpus of the storedaudio fuzz target: each class through the engine's own
// writer, behind the bytes that pick the class, the read and a converted source's version.
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    KeepRegistrationsLinked({&RegisterClass_SampleClip, &RegisterClass_AudioClip, &RegisterClass_AudioBehaviour,
                             &RegisterClass_AudioListener, &RegisterClass_AudioSource});
    StartFuzzObjectClasses();
    const std::string folder = argv[1];
    AudioClip* clip = Object::Produce<AudioClip>();
    clip->m_Resource.m_Source = "sharedassets0.resource";
    clip->m_Resource.m_Offset = 4096;
    clip->m_Resource.m_Size = 65536;
    clip->m_Channels = 2;
    clip->m_Frequency = 44100;
    clip->m_LoadType = 1;
    clip->m_CompressionFormat = 1;
    clip->m_Length = 1.5f;
    AudioSource* source = Object::Produce<AudioSource>();
    source->Reset();
    source->m_MaxDistance = 100.0f;
    source->m_RolloffMode = AudioSource::kRolloffCustom;
    AudioListener* listener = Object::Produce<AudioListener>();
    for (int kind : {0, 2})
    {
        const char* suffix = kind == 0 ? "-stream" : "-converted";
        uint8_t head[2] = {uint8_t(0 + kind * 3), 3};
        FuzzWriteSeed(folder + "/clip" + suffix, head, 2, *clip);
        head[0] = uint8_t(2 + kind * 3);
        FuzzWriteSeed(folder + "/listener" + suffix, head, 2, *listener);
        for (int version = 0; version < (kind == 2 ? 4 : 1); ++version)
        {
            head[0] = uint8_t(1 + kind * 3);
            head[1] = uint8_t(version == 0 ? 3 : version - 1);
            FuzzWriteSeed(folder + "/source" + suffix + (kind == 2 ? "-v" + std::to_string(head[1] + 1) : ""), head, 2,
                          *source);
        }
    }
    return 0;
}
