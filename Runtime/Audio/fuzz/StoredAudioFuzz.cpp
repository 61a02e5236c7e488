// Fuzz target of stored sound objects. Input: byte 0 picks the class (value % 3: 0 AudioClip,
// 1 AudioSource, 2 AudioListener) and the read ((value / 3) % 3: 0 native stream, 1 byte-swapped
// stream, 2 converting read); byte 1 picks the stored version of a converted source (1 to 4);
// the rest is the stored data. After the read and the consistency pass every value is a number
// in its range, and a clip's load does not reach outside its resource.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_SampleClip, &RegisterClass_AudioClip, &RegisterClass_AudioBehaviour,
                             &RegisterClass_AudioListener, &RegisterClass_AudioSource});
    StartFuzzObjectClasses();
    QuietFuzzLog();
    return 0;
}

namespace
{
void CheckSource(AudioSource& source)
{
    VELTO_FUZZ_CHECK(source.m_Volume >= 0.0f && source.m_Volume <= 1.0f, "volume in range");
    VELTO_FUZZ_CHECK(source.m_Pitch >= -3.0f && source.m_Pitch <= 3.0f, "pitch in range");
    VELTO_FUZZ_CHECK(source.m_Priority >= 0 && source.m_Priority <= 256, "priority in range");
    VELTO_FUZZ_CHECK(source.m_DopplerLevel >= 0.0f && source.m_DopplerLevel <= 5.0f, "Doppler level in range");
    VELTO_FUZZ_CHECK(source.m_MinDistance >= 0.0f, "minimum distance not negative");
    VELTO_FUZZ_CHECK(source.m_MaxDistance >= source.m_MinDistance, "maximum at least the minimum");
    VELTO_FUZZ_CHECK(source.m_RolloffCustomCurve.GetKeyCount() > 0, "a rolloff curve");
    VELTO_FUZZ_CHECK(source.m_PanLevelCustomCurve.GetKeyCount() > 0, "a pan curve");
    for (float d : {0.0f, 1.0f, 10.0f, 1000.0f})
    {
        const float gain = source.GetRolloffAttenuation(d);
        VELTO_FUZZ_CHECK(gain >= 0.0f && gain <= 1.0f, "rolloff gain in range");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int which = data[0] % 3;
    const int kind = (data[0] / 3) % 3;
    const int version = data[1] % 4 + 1;
    GuardedBuffer stored(data + 2, size - 2, GuardedBuffer::kGuardEnd);
    const int classID = which == 0 ? AudioClip::kClassID : which == 1 ? AudioSource::kClassID : AudioListener::kClassID;
    Object* object = Object::Produce(classID, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    VELTO_FUZZ_CHECK(object != nullptr, "the object is produced");
    if (which == 1 && kind == 2)
    {
        TypeTree tree;
        GenerateTypeTreeOfObject(*object, tree, 0);
        EditableNode(tree.Root()).m_Version = version;
        FuzzConvertInto(*object, tree, stored.Data(), stored.Size());
    }
    else
        FuzzReadInto(*object, kind, stored.Data(), stored.Size());
    object->CheckConsistency();
    if (which == 0)
    {
        AudioClip& clip = *static_cast<AudioClip*>(object);
        VELTO_FUZZ_CHECK(clip.m_LoadType >= 0 && clip.m_LoadType <= 2, "load type in range");
        VELTO_FUZZ_CHECK(clip.m_Channels >= 0 && clip.m_Frequency >= 0, "channels and rate not negative");
        VELTO_FUZZ_CHECK(std::isfinite(clip.m_Length) && clip.m_Length >= 0.0f, "length a number");
        // No manager runs here: the clip makes no sound, and says so.
        VELTO_FUZZ_CHECK(clip.GetLoadState() == 0, "no sound without a manager");
        clip.CreateChannel(false, 0);
    }
    else if (which == 1)
        CheckSource(*static_cast<AudioSource*>(object));
    DeleteObject(object);
    return 0;
}
