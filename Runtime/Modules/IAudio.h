// IAudio: the one door from the player loop, pause and quit handling, level loading and the
// script-behaviour layer into the audio module (slot 9 of the module-interface table).
#pragma once

class AudioClip;
class AudioCustomFilter;
class MonoBehaviour;
class WWW;
namespace AudioKit
{
class DSP;
}

class IAudio
{
public:
    virtual void SetListenerPause(bool pause) = 0;
    virtual void SetPause(bool pause) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void StopMediaObjects() = 0;
    virtual void UpdateMediaObjects() = 0;
    virtual void PrepareMediaObjectsForLevelLoad() = 0;
    virtual void ForEachMediaObjectA() = 0;
    virtual void ForEachMediaObjectB() = 0;
    virtual AudioClip* CreateAudioClipFromWWW(WWW& download, bool stream, bool secondDownloadFlag, int audioType) = 0;
    virtual bool IsSupportedAudioExtension(const char* extension) = 0;
    virtual AudioKit::DSP* GetOrCreateFilterDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) = 0;
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual AudioKit::DSP* GetFilterDSP(AudioCustomFilter* filter) = 0;
    virtual void SetDSPBypass(AudioKit::DSP* dsp, bool bypass) = 0;
    virtual void AwakeAudioManager(int awakeMode) = 0;

protected:
    // Destroyed by its module only.
    ~IAudio() = default;
};
