// AudioModule: the audio module's IAudio object, made at engine start-up through the module
// table and stored in slot 9; it installs the player loop's two audio steps.
#pragma once

#include "Runtime/Modules/IAudio.h"

class AudioModule final : public IAudio
{
public:
    static void Create();
    static void Destroy();

    void SetListenerPause(bool pause) override;
    void SetPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    void StopMediaObjects() override;
    void UpdateMediaObjects() override;
    void PrepareMediaObjectsForLevelLoad() override;
    void ForEachMediaObjectA() override;
    void ForEachMediaObjectB() override;
    AudioClip* CreateAudioClipFromWWW(WWW& download, bool stream, bool secondDownloadFlag, int audioType) override;
    bool IsSupportedAudioExtension(const char* extension) override;
    AudioKit::DSP* GetOrCreateFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override;
    void DestroyAudioCustomFilter(AudioCustomFilter* filter) override;
    AudioKit::DSP* GetFilterDSP(AudioCustomFilter* filter) override;
    void SetDSPBypass(AudioKit::DSP* dsp, bool bypass) override;
    void AwakeAudioManager(int awakeMode) override;
};

// A media object the fifth to ninth IAudio operations walk; nothing registers one in this system.
class AudioMediaObject
{
public:
    virtual ~AudioMediaObject() {}
    virtual void Stop() = 0;
    virtual int Query(int argument) = 0;
    virtual void Apply(int queried) = 0;
    virtual void FrameUpdate() = 0;
    virtual void PrepareForLevelLoad() = 0;
    virtual void OperationA() = 0;
    virtual void OperationB() = 0;
    bool playing = false;
    bool updatedThisFrame = false;
};
void RegisterAudioMediaObject(AudioMediaObject* object);
void UnregisterAudioMediaObject(AudioMediaObject* object);

void RegisterModule_Audio();

// Before the audio system starts: a run on the fixed-step clock mixes into the null output on
// the audio update, as much as the game's clock moved on (unless a device or an SDL driver was
// asked for by name).
void SetAudioMixedOnGameClock(bool on);
// That mix outside the player loop, as a device would go on pulling while the loop is paused (a
// full-screen movie); nothing unless the mix follows the game clock.
void MixAudioOnGameClock();
