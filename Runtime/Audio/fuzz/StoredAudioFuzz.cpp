// Fuzz target of stored sound objects and of downloads made into clips. Input: byte 0 picks the
// class (value % 3: 0 AudioClip, 1 AudioSource, 2 AudioListener) and the read ((value / 3) % 3:
// 0 native stream, 1 byte-swapped stream, 2 converting read); byte 1 picks the stored version of
// a converted source (1 to 4); the rest is the stored data. After the read and the consistency
// pass every value is a number in its range, and a clip's load does not reach outside its
// resource.
// Byte 0 of 240 or more is a download instead: its progress is (byte 0 - 240) / 15; byte 1 holds
// the stream flag (bit 0), the second download flag (bit 1) and the asked audio type (bits 2-7,
// an index into kDownloadTypes); byte 2 the URL's length; then the URL, then the bytes received.
// A clip is made through the module (finished downloads) or the clip (arriving ones) with a
// running manager: refused or silent for bad data, never reading past what arrived.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Modules/IAudio.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Web/WWW.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_SampleClip, &RegisterClass_AudioClip, &RegisterClass_AudioBehaviour,
                             &RegisterClass_AudioListener, &RegisterClass_AudioSource, &RegisterClass_AudioManager});
    StartFuzzObjectClasses();
    QuietFuzzLog();
    return 0;
}

namespace
{
const int kDownloadTypes[] = {AudioKit::kSoundTypeUnknown, AudioKit::kSoundTypeWAV,  AudioKit::kSoundTypeMPEG,
                              AudioKit::kSoundTypeOggVorbis, AudioKit::kSoundTypeRaw, AudioKit::kSoundTypeXM,
                              AudioKit::kSoundTypeIT,       AudioKit::kSoundTypeMOD,  AudioKit::kSoundTypeS3M};

// A manager over the thread-free kit on the null output, made once; it stands in its slot only
// while a download is tried, so stored clips never open the files they name.
AudioManager& DownloadManager()
{
    static AudioManager* manager = [] {
        AudioKit::GetKitSettings().threadFree = true;
        AudioKit::GetKitSettings().preferredOutput = AudioKit::kOutputNoSound;
        AudioManager* made = static_cast<AudioManager*>(
            Object::Produce(AudioManager::kClassID, 0, MemoryLabel::BaseObject, kCreateObjectDefault));
        SetManagerPtrByIndex(kAudioManagerSlot, made);
        made->Awake(kDidLoadFromDisk);
        SetManagerPtrByIndex(kAudioManagerSlot, nullptr);
        AudioModule::Create();
        return made;
    }();
    return *manager;
}

void TryDownload(const uint8_t* data, size_t size)
{
    if (size < 3)
        return;
    const float progress = float(data[0] - 240) / 15.0f;
    const bool stream = data[1] & 1;
    const bool second = data[1] & 2;
    const int type = kDownloadTypes[(data[1] >> 2) % (sizeof(kDownloadTypes) / sizeof(kDownloadTypes[0]))];
    const size_t urlSize = std::min<size_t>(data[2], size - 3);
    std::string url(reinterpret_cast<const char*>(data + 3), urlSize);
    std::vector<uint8_t> body(data + 3 + urlSize, data + size);
    MemoryWWW* download = new MemoryWWW(url, std::move(body));
    download->SetProgress(progress);

    AudioManager& manager = DownloadManager();
    SetManagerPtrByIndex(kAudioManagerSlot, &manager);
    AudioClip* clip = nullptr;
    if (download->IsDone())
        clip = GetIAudio()->CreateAudioClipFromWWW(*download, stream, second, type);
    else
    {
        clip = Object::Produce<AudioClip>();
        if (!clip->InitFromWWW(download, nullptr, stream, second, type))
        {
            DeleteObject(clip);
            clip = nullptr;
        }
    }
    VELTO_FUZZ_CHECK(download->GetAudioClip() == clip, "the download names the clip made from it, or none");
    if (clip)
    {
        const float length = clip->GetLengthSeconds();
        VELTO_FUZZ_CHECK(std::isfinite(length) && length >= 0.0f, "a clip's length is a number");
        SoundChannel channel = clip->CreateChannel(false, 0);
        if (channel.IsValid())
            channel->Stop();
        manager.Update();
        DeleteObject(clip);
        VELTO_FUZZ_CHECK(download->GetAudioClip() == nullptr, "a destroyed clip lets go of its download");
    }
    SetManagerPtrByIndex(kAudioManagerSlot, nullptr);
    download->Release();
}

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
    if (data[0] >= 240)
    {
        TryDownload(data, size);
        return 0;
    }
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
