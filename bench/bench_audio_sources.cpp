// 200 moving sources, each with a looping main channel and 4 one-shots: a frame of the audio
// manager's update (sources, listener, 3D attributes of every channel) plus the sound manager's,
// beside the same 3D-attribute calls made directly on the kit's channels. Both move every source
// each frame; the counter "us_per_frame" is microseconds per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace
{
// With the main channel and the one-shots, 200 sources make 200 * 5 = 1000 channels.
const int kSources = 200;
const int kOneShots = 4;

struct Scene
{
    AudioManager* manager = nullptr;
    AudioClip* clip = nullptr;
    std::vector<AudioSource*> sources;
    std::vector<AudioKit::Channel*> channels; // every source's main channel and one-shots, in order
};

// The scene is built on the first call and then shared by both benchmarks, so the class system
// starts once and the setup stays outside the timed loops.
Scene& GetScene()
{
    static Scene scene = [] {
        Scene s;
        KeepRegistrationsLinked({&RegisterClass_AudioManager, &RegisterClass_SampleClip, &RegisterClass_AudioClip,
                                 &RegisterClass_AudioBehaviour, &RegisterClass_AudioListener,
                                 &RegisterClass_AudioSource});
        StartClassSystem(&CreateMessageHandler);
        InitializeMessageHandlerClasses();
        AudioKit::GetKitSettings().threadFree = true;
        AudioKit::GetKitSettings().preferredOutput = AudioKit::kOutputNoSound;
        s.manager = static_cast<AudioManager*>(
            Object::Produce(AudioManager::kClassID, 0, MemoryLabel::BaseObject, kCreateObjectDefault));
        // 1000 channels plus 32 spare gives 1032 for both counts, set before the manager's Awake.
        s.manager->m_RealVoiceCount = kSources * (kOneShots + 1) + 32;
        s.manager->m_VirtualVoiceCount = kSources * (kOneShots + 1) + 32;
        SetManagerPtrByIndex(kAudioManagerSlot, s.manager);
        s.manager->Awake(kDidLoadFromDisk);
        s.clip = Object::Produce<AudioClip>();
        // The clip is described by hand, source path, channel count and rate, before its Awake.
        s.clip->m_Resource.m_Source = VELTO_TEST_SOUNDS "/tone1k_48k_mono.wav";
        s.clip->m_Channels = 1;
        s.clip->m_Frequency = 48000;
        s.clip->Awake(kDidLoadFromDisk);
        // Stays in scope until the lambda returns, so it spans the creation of the objects and the
        // start of their sounds.
        TestConsoleCapture quiet;
        CreateGameObjectWithComponents("listener", "Transform", "AudioListener", nullptr);
        for (int i = 0; i < kSources; ++i)
        {
            GameObject& object = CreateGameObjectWithComponents("source", "Transform", "AudioSource", nullptr);
            AudioSource& source = *object.QueryComponent<AudioSource>();
            source.SetAudioClip(s.clip);
            source.SetLoop(true);
            source.Play();
            for (int k = 0; k < kOneShots; ++k)
                source.PlayOneShot(s.clip, 0.5f);
            s.sources.push_back(&source);
        }
        s.manager->Update();
        // Channel pointers are collected once, after one manager update, and the list isn't
        // refreshed later. Each source adds its main channel first, then its one-shots.
        for (AudioSource* source : s.sources)
        {
            if (SoundChannelInstance* main = source->GetMainChannel().GetInstance())
                s.channels.push_back(main->GetFMODChannel());
            for (ListElement* e = source->GetOneShots().First(); e != source->GetOneShots().End(); e = e->GetNext())
                if (SoundChannelInstance* shot = static_cast<AudioSource::OneShot*>(e)->channel.GetInstance())
                    s.channels.push_back(shot->GetFMODChannel());
        }
        return s;
    }();
    return scene;
}

Vector3f PositionOf(int source, int frame)
{
    // Sources stand on a grid 20 wide and 10 deep, shifted along x by 0 to 0.99 with the frame.
    // Source 45 at frame 7 is at x 5.07, z 2. Consecutive frames always differ, even where the
    // shift wraps from 0.99 to 0, so no update sees an unmoved source.
    return Vector3f(float(source % 20) + 0.01f * float(frame % 100), 0.0f, float(source / 20));
}

void ManagerUpdate(benchmark::State& state)
{
    Scene& s = GetScene();
    // GetScene leaves out channels without an instance, which would move all later entries
    // forward. Only a full list of 1000 has source i's channels at i * 5 to i * 5 + 4.
    if (s.channels.size() != size_t(kSources * (kOneShots + 1)))
    {
        state.SkipWithError("not every channel started");
        return;
    }
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        // Moving the transforms is part of the timed frame, so this figure includes the component
        // lookups and position changes as well as the two manager updates.
        for (int i = 0; i < kSources; ++i)
            s.sources[i]->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(PositionOf(i, frame));
        s.manager->Update();
        GetSoundManager()->Update();
    }
    // The rate is millionths of a frame per second, and kInvert turns it into microseconds per
    // frame: 2000 frames in 1 s give 0.002, inverted to 500.
    state.counters["us_per_frame"] = benchmark::Counter(double(state.iterations()) * 1e-6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ManagerUpdate);

void DirectChannelCalls(benchmark::State& state)
{
    Scene& s = GetScene();
    int frame = 0;
    const AudioKit::Vector still = {0, 0, 0};
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < kSources; ++i)
        {
            // The position is worked out once per source and goes straight to its channels,
            // without passing through a Transform.
            const Vector3f p = PositionOf(i, frame);
            const AudioKit::Vector position = {p.x, p.y, p.z};
            // k = 0 is the main channel and 1 to 4 are the one-shots, hence the <=. Source 3's
            // second one-shot is entry 3 * 5 + 2 = 17.
            for (int k = 0; k <= kOneShots; ++k)
                s.channels[size_t(i) * (kOneShots + 1) + k]->set3DAttributes(&position, &still);
        }
    }
    state.counters["us_per_frame"] = benchmark::Counter(double(state.iterations()) * 1e-6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(DirectChannelCalls);
} // namespace
