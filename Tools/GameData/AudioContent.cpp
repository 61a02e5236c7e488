/*
 * Fills the sound part of a bundle: each sound file is put in place first, then a clip asset is
 * built that describes it, and last the clips are wired to the sound manager. Copied sounds and
 * rendered music take separate paths that meet in MakeClip, which hands the finished clip to the
 * kit. The paths depend on the folder kept by SetAudioBundleFolder, so that call has to come
 * before AddAudioContent. A failed copy or music write comes back as a null clip or array with its
 * reason in error, and AddAudioContent turns that into false.
 */
#include "Tools/GameData/AudioContent.h"

#include <filesystem>
#include <system_error>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/Audio/Audio.h"
#include "Tools/GameData/MusicTracks.h"

#ifndef VELTO_GAME_SOUNDS
#error "VELTO_GAME_SOUNDS names the folder of the synthesised sounds"
#endif

namespace
{
namespace fs = std::filesystem;
std::string s_BundleFolder;

// The files are numbered from zero, so 39 clips means effect0.ogg to effect38.ogg must exist in
// VELTO_GAME_SOUNDS.
constexpr int kEffectClips = 39;

template<class T>
T& Add(GameObject& go)
{
    T* component = Object::Produce<T>();
    component->Reset();
    go.AppendComponentNoMessages(component);
    return *component;
}
// The cast is unchecked: T has to be the script type that matches the native object passed in.
template<class T>
Ref<T> Wrap(Object& object)
{
    return Ref<T>(static_cast<T*>(GetScriptingObject(&object)));
}

// Built anew on each call; a relative bundle folder is resolved against the current working
// directory.
fs::path SoundsFolder() { return fs::absolute(fs::path(s_BundleFolder) / "Data" / "Sounds"); }

// How a clip's sound is loaded (the clip's load type).
constexpr int kDecompressOnLoad = 0;
constexpr int kStreamed = 2;

// A clip that reads the bundle's sound of that name whole.
AudioClip* MakeClip(const AudioContentKit& kit, const std::string& name, float length, int frequency, int loadType)
{
    // For "music0" this is the absolute path of Data/Sounds/music0.ogg, used here only to measure
    // the file, while the clip itself stores "Sounds/music0.ogg".
    const fs::path to = SoundsFolder() / (name + ".ogg");
    AudioClip* clip = Object::Produce<AudioClip>();
    clip->Reset();
    clip->SetName(name.c_str());
    // Relative to the data folder, so the bundle plays wherever it is moved.
    clip->m_Resource.m_Source = (std::string("Sounds/") + name + ".ogg").c_str();
    clip->m_Resource.m_Offset = 0;
    // The file must already be in place: this overload of file_size throws when it is missing
    // instead of reporting through error.
    clip->m_Resource.m_Size = fs::file_size(to);
    clip->m_Channels = 1;
    clip->m_Frequency = frequency;
    clip->m_BitsPerSample = 16;
    // Length and frequency are taken from the caller, not read from the file, so they have to
    // agree with the sound itself.
    clip->m_Length = length;
    clip->m_LoadType = loadType;
    clip->m_PreloadAudioData = true;
    kit.addAsset(*clip);
    return clip;
}

// One sound synthesised at build time, copied into the bundle.
AudioClip* Clip(const AudioContentKit& kit, const std::string& name, float length, std::string& error)
{
    const fs::path from = fs::path(VELTO_GAME_SOUNDS) / (name + ".ogg");
    std::error_code failed;
    fs::create_directories(SoundsFolder(), failed);
    // The error code decides, not the return value, because create_directories returns false
    // without an error when the folder already exists.
    if (!failed)
        fs::copy_file(from, SoundsFolder() / (name + ".ogg"), fs::copy_options::overwrite_existing, failed);
    if (failed)
    {
        error = "cannot copy the sound " + from.string() + ": " + failed.message();
        return nullptr;
    }
    return MakeClip(kit, name, length, 22050, kDecompressOnLoad);
}

// The music, rendered from its scores and written into the bundle here.
Ref<System::Array<Ref<VeltoEngine::AudioClip>>> MusicClips(const AudioContentKit& kit, std::string& error)
{
    // Makes the folder itself, so the music does not rely on a sound having been copied before it.
    std::error_code failed;
    fs::create_directories(SoundsFolder(), failed);
    if (failed)
    {
        error = "cannot make " + SoundsFolder().string() + ": " + failed.message();
        return Ref<System::Array<Ref<VeltoEngine::AudioClip>>>();
    }
    auto clips = System::Array<Ref<VeltoEngine::AudioClip>>::New(musictracks::kTrackCount);
    for (int i = 0; i < musictracks::kTrackCount; ++i)
    {
        const std::string name = "music" + std::to_string(i);
        const musictracks::Track track = musictracks::Render(i);
        if (!musictracks::WriteOggVorbis((SoundsFolder() / (name + ".ogg")).string(), track.samples, musictracks::kRate, error))
            return Ref<System::Array<Ref<VeltoEngine::AudioClip>>>();
        // Tens of seconds each: decoded as they play, not held whole as samples.
        (*clips)[i] = Wrap<VeltoEngine::AudioClip>(*MakeClip(kit, name, track.Seconds(), musictracks::kRate, kStreamed));
    }
    return clips;
}

// Copies a numbered family of sounds that share one length: "loop" with a count of 1 takes just
// loop0.ogg. The first failure gives up the whole array, though clips already made stay with the
// kit.
Ref<System::Array<Ref<VeltoEngine::AudioClip>>> Clips(const AudioContentKit& kit, const char* prefix, int count, float length,
                                                      std::string& error)
{
    Ref<System::Array<Ref<VeltoEngine::AudioClip>>> clips = System::Array<Ref<VeltoEngine::AudioClip>>::New(count);
    for (int i = 0; i < count; ++i)
    {
        AudioClip* clip = Clip(kit, prefix + std::to_string(i), length, error);
        if (!clip)
            return Ref<System::Array<Ref<VeltoEngine::AudioClip>>>();
        (*clips)[i] = Wrap<VeltoEngine::AudioClip>(*clip);
    }
    return clips;
}
} // namespace

void SetAudioBundleFolder(const std::string& bundleFolder) { s_BundleFolder = bundleFolder; }

bool AddAudioContent(const AudioContentKit& kit, std::string& error)
{
    // The listener sits with the sources, so every sound is heard at full volume.
    GameObject& go = kit.make("SoundManager", 0, 0, nullptr);
    Add<AudioListener>(go);
    AudioSource* native[4];
    Ref<VeltoEngine::AudioSource> sources[4];
    // Each source is held twice, natively to set its properties and as a script reference for the
    // manager. The index fixes its role: 0 music, 1 effects, 2 loop, 3 ambient.
    for (int i = 0; i < 4; ++i)
    {
        native[i] = &Add<AudioSource>(go);
        native[i]->SetPlayOnAwake(false);
        sources[i] = Wrap<VeltoEngine::AudioSource>(*native[i]);
    }
    native[2]->SetLoop(true);
    // The waterfall plays from the start, silent until a waterfall ground fades it in.
    AudioClip* waterfall = Clip(kit, "waterfall", 4.0f, error);
    if (!waterfall)
        return false;
    native[3]->SetAudioClip(waterfall);
    native[3]->SetLoop(true);
    native[3]->SetVolume(0.0f);
    // Overrides the false set for all four sources in the loop above.
    native[3]->SetPlayOnAwake(true);
    Ref<Golf::SoundManager> sound = kit.addSoundManager(go);
    sound->musicSource = sources[0];
    sound->effectSource = sources[1];
    sound->loopSource = sources[2];
    sound->ambientSource = sources[3];
    // All three groups are attempted before the result is tested, so a later failure can replace
    // an earlier reason in error.
    sound->effectClips = Clips(kit, "effect", kEffectClips, 0.2f, error);
    sound->musicClips = MusicClips(kit, error);
    sound->loopClips = Clips(kit, "loop", 1, 2.0f, error);
    return sound->effectClips && sound->musicClips && sound->loopClips;
}
