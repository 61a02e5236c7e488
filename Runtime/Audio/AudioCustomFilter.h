// AudioCustomFilter: the bridge between a script component with OnAudioFilterRead and the kit.
// It owns a unit whose read callback runs on the mixing thread, hands the block to the script as
// a float array and copies the result back. ScriptAudioBuffers keeps the reused float arrays and
// the locks of the filter callbacks and of script PCM readers.
#pragma once

#include <cstdint>
#include <mutex>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Mono/ScriptingTypes.h"

class MonoBehaviour;
struct ManagedDomain;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    void Init();
    AudioKit::DSP* GetOrCreateDSP();
    AudioKit::DSP* GetDSP() const { return m_DSP; }
    // Stops the source that plays the unit, then releases the unit.
    void Cleanup();
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    bool IsInCallback() const { return m_InCallback; }
    AudioFilterUsers& GetUsers() { return m_Users; }
    bool m_SavedBypassState = false;

    static AudioKit::Result ProcessCallback(AudioKit::DSPState* state, float* input, float* output, unsigned int length,
                                            int inChannels, int outChannels);
    // The filter behind a unit, or null when the unit is not a live script filter's.
    static AudioCustomFilter* FromDSP(AudioKit::DSP* dsp);

private:
    ManagedDomain* m_ScriptDomain = nullptr;
    AudioKit::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Behaviour;
    bool m_InCallback = false;
    AudioFilterUsers m_Users;
};

class ScriptAudioBuffers
{
public:
    enum { kReaderLength = 4096 };
    ScriptAudioBuffers();
    ~ScriptAudioBuffers();
    ScriptAudioBuffers(const ScriptAudioBuffers&) = delete;
    ScriptAudioBuffers& operator=(const ScriptAudioBuffers&) = delete;

    // The shared array when its length is the count, else a new array for this call only. The
    // caller holds the matching mutex.
    ScriptingArrayPtr GetReaderArray(int64_t count);
    ScriptingArrayPtr GetFilterArray(int64_t count);
    int64_t GetFilterLength() const { return m_FilterLength; }

    std::mutex m_FilterMutex;
    std::mutex m_ReaderMutex;

private:
    void Init();
    ScriptingGCHandle m_ReaderHandle = 0;
    ScriptingGCHandle m_FilterHandle = 0;
    ScriptingArrayPtr m_ReaderArray = nullptr;
    ScriptingArrayPtr m_FilterArray = nullptr;
    int64_t m_FilterLength = 0;
    ManagedDomain* m_Domain = nullptr;
};

// The shared buffers, made on first use for the current audio manager and scripting domain.
ScriptAudioBuffers& GetScriptAudioBuffers();
