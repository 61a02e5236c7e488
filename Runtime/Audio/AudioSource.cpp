/*
 * Plays clips, one-shots and script audio filters for a game object, and keeps the playing
 * channels in step with the object's parameters, position and pause state. Play fills one main
 * channel and PlayOneShot adds entries to a list; both feed a dry channel group, which runs
 * through a wet group carrying the filters unless effects are bypassed. The audio manager drives
 * the source through list links and their callbacks, while setters store a value and pass it to
 * the live channels. Stop, OnChannelDestroyed and the destructor clear the pointers that tie
 * channels and source together.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(AudioSource)
VELTO_IMPLEMENT_OBJECT_TRANSFER(AudioSource)

namespace
{
const char* const kSourceFile = "Runtime/Audio/AudioSource";
const int kMonoBehaviourClassID = 114;
const int kRigidbodyClassID = 54;

inline void Log(AudioKit::Result result, int line, const char* text)
{
    LogSoundKitCall(result, kSourceFile, line, text);
}

void SourceUpdate(void* owner)
{
    static_cast<AudioSource*>(owner)->Update();
}
void SourceFixedUpdate(void* owner)
{
    static_cast<AudioSource*>(owner)->FixedUpdate();
}
void SourcePause(void* owner)
{
    static_cast<AudioSource*>(owner)->UpdatePauseState();
}
void SourceSchedule(void* owner, uint64_t clock)
{
    static_cast<AudioSource*>(owner)->ScheduleStart(clock);
}
void SourceSetupOutput(void* owner)
{
    static_cast<AudioSource*>(owner)->SetupGroups();
}
// The callbacks are matched by position, so their order has to follow the fields of
// AudioListEntryCalls. The owner handed to each one is the this pointer given to the two links in
// the constructor, which is what makes the casts above valid.
const AudioListEntryCalls kSourceCalls = {&SourceUpdate, &SourceFixedUpdate, &SourcePause, &SourceSchedule,
                                          &SourceSetupOutput};

// A newly added component may be a script filter, so the wet group's filter chain is rebuilt.
// Before the first play there is no wet group and ApplyFilters returns at once.
void OnDidAddComponentMessage(Object* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

// Sources go first: Cleanup stops their channels and releases their groups before the clip sounds
// those channels play are released.
void CloseAllSources()
{
    for (AudioSource* source : AudioManager::AllSourcesNow())
        source->Cleanup();
    ReleaseAllClipSounds();
}

// Clip sounds come back before the sources are woken. Cleanup left the group pointers null, so
// SetupGroups does nothing here for a closed source, and its groups are made again by the next
// Play or PlayOneShot.
void ReloadAllSources()
{
    ReloadAllClipSounds();
    for (AudioSource* source : AudioManager::AllSourcesNow())
        source->Awake(0);
}

// Gives the manager only when it exists, audio is not disabled and the sound system is present, so
// callers that get a pointer may use GetFMODSystem without a further check.
AudioManager* ManagerIfEnabled()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager && !manager->IsAudioDisabled() && manager->GetFMODSystem() ? manager : nullptr;
}

AudioKit::Vector KitVector(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

// Reads a curve without ever leaving its key range: t is clamped to the first and last key time,
// so the infinity modes set in the constructor play no part. An empty curve gives 0 and a single
// key gives its value for any t.
float CurveValue(AnimationCurve& curve, float t)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return 0.0f;
    if (keys == 1)
        return curve.GetKey(0).value;
    const std::pair<float, float> range = curve.GetRange();
    return curve.Evaluate(std::clamp(t, range.first, range.second));
}

void SingleKey(AnimationCurve& curve, float time, float value)
{
    curve.GetKeys().clear();
    curve.AddKey(Keyframe(time, value));
}

// A curve with one key acts as a plain constant, so its value can be limited like a number. Curves
// with more keys are left as they are. The key is written in place, which is why the caches have
// to be dropped afterwards.
void ClampSingleKey(AnimationCurve& curve, float low, float high)
{
    if (curve.GetKeyCount() != 1)
        return;
    curve.GetKeys()[0].value = std::clamp(curve.GetKeys()[0].value, low, high);
    curve.InvalidateCaches();
}
} // namespace

// The source starts as user-paused with no groups and no channels; Play or PlayOneShot clears the
// pause. The rolloff curve is left without keys here and gets its default line in
// CheckConsistency.
AudioSource::AudioSource(MemoryLabel label)
    : AudioBehaviour(label),
      m_PlayOnAwake(true),
      m_Volume(1.0f),
      m_Pitch(1.0f),
      m_Loop(false),
      m_Mute(false),
      m_Priority(128),
      m_DopplerLevel(1.0f),
      m_MinDistance(1.0f),
      m_MaxDistance(500.0f),
      m_Pan2D(0.0f),
      m_RolloffMode(kRolloffLogarithmic),
      m_BypassEffects(false),
      m_BypassListenerEffects(false),
      m_BypassReverbZones(false),
      m_ConeInsideAngle(360.0f),
      m_ConeOutsideAngle(360.0f),
      m_ConeOutsideVolume(1.0f),
      m_IgnoreListenerVolume(false),
      m_IgnoreListenerPause(false),
      m_dryGroup(nullptr),
      m_wetGroup(nullptr),
      m_PlayingDSP(nullptr),
      m_HasScheduledStartDelay(false),
      m_ScheduledDelay(0.0),
      m_VelocityUpdateMode(0),
      m_LastPosition(Vector3f::zero),
      m_PauseDSPClock(0),
      m_UserPaused(true),
      m_NeedsLegacy3DUpgrade(false),
      m_SourceLink(this, &kSourceCalls),
      m_ScheduledLink(this, &kSourceCalls)
{
    // Ties the scheduled link to the active link of the same source, so code holding the first can
    // reach the second.
    m_ScheduledLink.activeLink = &m_SourceLink;
    m_AllLink.source = this;
    AudioManager::AddToAllSources(m_AllLink);
    m_PanLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    m_SpreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
    m_ReverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve})
    {
        curve->SetPreInfinity(2);
        curve->SetPostInfinity(2);
    }
}

// Takes the source off the lists before the object is torn down, so no list walk meets it between
// this call and the destructor, which makes the same removals.
void AudioSource::CleanupOnDestroy()
{
    AudioManager::RemoveFromAllSources(m_AllLink);
    m_ScheduledLink.RemoveFromList();
    m_SourceLink.RemoveFromList();
}

AudioSource::~AudioSource()
{
    AudioManager::RemoveFromAllSources(m_AllLink);
    m_ScheduledLink.RemoveFromList();
    m_SourceLink.RemoveFromList();
    // Channels still waiting for their sound must not call back into a source that is gone.
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->m_AudioSource = nullptr;
    // The back pointer is cleared before the entry is deleted, because the instance can outlive
    // the entry and would otherwise still point at this source.
    while (!m_OneShots.empty())
    {
        OneShot* shot = static_cast<OneShot*>(m_OneShots.First());
        if (SoundChannelInstance* instance = shot->channel.GetInstance())
            instance->m_AudioSource = nullptr;
        shot->RemoveFromList();
        VELTO_DELETE(shot, MemoryLabel::Audio);
    }
    m_Channel.Release();
}

void AudioSource::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponentMessage, Component::GetClassIDStatic());
}

// ---- parameters

void AudioSource::ForEachChannel(void (*apply)(SoundChannelInstance& channel, AudioSource& source))
{
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        apply(*main, *this);
    for (ListElement* e = m_OneShots.First(); e != m_OneShots.End();)
    {
        // The next element is read before apply runs, so the walk can go on even if the call ends
        // the channel and OnChannelDestroyed deletes this entry.
        ListElement* next = e->GetNext();
        if (SoundChannelInstance* instance = static_cast<OneShot*>(e)->channel.GetInstance())
            apply(*instance, *this);
        e = next;
    }
}

void AudioSource::ApplyCone()
{
    ForEachChannel([](SoundChannelInstance& c, AudioSource& s) {
        c.set3DConeSettings(s.m_ConeInsideAngle, s.m_ConeOutsideAngle, s.m_ConeOutsideVolume);
    });
}

void AudioSource::SetConeInsideAngle(float angle)
{
    m_ConeInsideAngle = angle;
    ApplyCone();
}
void AudioSource::SetConeOutsideAngle(float angle)
{
    m_ConeOutsideAngle = angle;
    ApplyCone();
}
void AudioSource::SetConeOutsideVolume(float volume)
{
    m_ConeOutsideVolume = std::clamp(volume, 0.0f, 1.0f);
    ApplyCone();
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachChannel([](SoundChannelInstance& c, AudioSource& s) { c.set3DDopplerLevel(s.m_DopplerLevel); });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 256);
    ForEachChannel([](SoundChannelInstance& c, AudioSource& s) { c.setPriority(s.m_Priority); });
}

// Leaves m_MaxDistance alone even when the new minimum is above it; SetMaxDistance is the one that
// restores the order of the two.
void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(distance, 0.0f);
    ForEachChannel([](SoundChannelInstance& c, AudioSource& s) { c.set3DMinMaxDistance(s.m_MinDistance, s.m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // The maximum never drops below the minimum: with a minimum of 10, a request for 5 stores 10.
    m_MaxDistance = std::max(distance, m_MinDistance);
    ForEachChannel([](SoundChannelInstance& c, AudioSource& s) { c.set3DMinMaxDistance(s.m_MinDistance, s.m_MaxDistance); });
}

void AudioSource::SetPan(float pan)
{
    m_Pan2D = std::clamp(pan, -1.0f, 1.0f);
    ForEachChannel([](SoundChannelInstance& c, AudioSource& s) { c.setPan(s.m_Pan2D); });
}

// The volume is stored on the instance and applied by UpdateVolume instead of being sent straight
// to the kit, so the scale a one-shot carries in m_VolumeScale is not overwritten.
void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    ForEachChannel([](SoundChannelInstance& c, AudioSource& s) {
        c.m_Volume = s.m_Volume;
        c.UpdateVolume();
    });
}

// Infinite and NaN values are refused with a warning and the old pitch stays. They are tested
// first because a clamp would let NaN through and the comparisons below would be false for it.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    AudioClip* clip = m_AudioClip;
    // A negative pitch is refused only when both fields are non-zero; if either is 0, or there is
    // no clip, it is accepted and stored.
    if (clip && pitch < 0.0f && clip->m_CompressionFormat != 0 && clip->m_LoadType != 0)
    {
        WarningStringObject("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                            "supported for AudioClips which are stored in an uncompressed format or will be decompressed "
                            "at load time.",
                            GetInstanceID());
        return;
    }
    // Clips fed by an external source cannot run backwards or faster than three times: -1 becomes
    // 0 and 5 becomes 3.
    if (clip && clip->GetExternalSource())
        pitch = std::clamp(pitch, 0.0f, 3.0f);
    m_Pitch = pitch;
    ForEachChannel([](SoundChannelInstance& c, AudioSource& s) {
        c.m_Pitch = s.m_Pitch;
        c.UpdatePitch();
    });
}

// Looping belongs to the main channel. One-shots are set to not loop whatever the value, so
// calling this through ApplyParameters cannot turn a one-shot into a sound that never ends.
void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->SetLoop(m_Loop);
    for (ListElement* e = m_OneShots.First(); e != m_OneShots.End(); e = e->GetNext())
        if (SoundChannelInstance* instance = static_cast<OneShot*>(e)->channel.GetInstance())
            instance->SetLoop(false);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([](SoundChannelInstance& c, AudioSource& s) { c.setMute(s.m_Mute); });
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    SetupGroups();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_BypassListenerEffects = bypass;
    SetupGroups();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    m_IgnoreListenerVolume = ignore;
    SetupGroups();
}

void AudioSource::SetIgnoreListenerPause(bool ignore)
{
    m_IgnoreListenerPause = ignore;
    UpdatePauseState();
}

// Sends every stored parameter again through its setter, so a new channel gets the same clamping
// and the same path as a later change. It reaches existing one-shots and the main channel alike,
// not just the newest channel.
void AudioSource::ApplyParameters()
{
    SetupGroups();
    SetConeOutsideAngle(m_ConeOutsideAngle);
    SetConeInsideAngle(m_ConeInsideAngle);
    SetConeOutsideVolume(m_ConeOutsideVolume);
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    // The minimum has to come before the maximum, because SetMaxDistance lifts the maximum to the
    // stored minimum: stored values of 10 and 5 end as 10 and 10.
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan(m_Pan2D);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
}

// ---- groups and filters

void AudioSource::CreateGroups()
{
    AudioManager* manager = ManagerIfEnabled();
    if (manager == nullptr)
        return;
    if (m_dryGroup == nullptr)
        Log(manager->GetFMODSystem()->createChannelGroup("ASrcDryGroup", &m_dryGroup), __LINE__,
            "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
    if (m_wetGroup == nullptr)
        Log(manager->GetFMODSystem()->createChannelGroup("ASrcWetGroup", &m_wetGroup), __LINE__,
            "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");
    SetupGroups();
}

// Links the groups to match the bypass flags. With effects the path is channel, dry group, wet
// group, manager group; with m_BypassEffects the dry group goes straight to the manager group and
// so skips the filters on the wet one. Runs on setter calls and also when the manager asks through
// SourceSetupOutput.
void AudioSource::SetupGroups()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (m_dryGroup == nullptr || m_wetGroup == nullptr || manager == nullptr)
        return;
    // The mixer's groups are not linked here: the manager's routing groups are the parents.
    AudioKit::ChannelGroup* newParentGroup =
        m_BypassListenerEffects
            ? (m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume() : manager->GetChannelGroup_NoFX_UseVolume())
            : (m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume() : manager->GetChannelGroup_FX_UseVolume());
    if (newParentGroup == nullptr)
        return;
    // The present parent is read first so that a group already in place is not linked again.
    AudioKit::ChannelGroup* parentGroup = nullptr;
    if (m_BypassEffects)
    {
        Log(m_dryGroup->getParentGroup(&parentGroup), __LINE__, "m_dryGroup->getParentGroup(&parentGroup)");
        if (parentGroup != newParentGroup)
            Log(newParentGroup->addGroup(m_dryGroup), __LINE__, "newParentGroup->addGroup(m_dryGroup)");
    }
    else
    {
        Log(m_dryGroup->getParentGroup(&parentGroup), __LINE__, "m_dryGroup->getParentGroup(&parentGroup)");
        if (parentGroup != m_wetGroup)
            Log(m_wetGroup->addGroup(m_dryGroup), __LINE__, "m_wetGroup->addGroup(m_dryGroup)");
        Log(m_wetGroup->getParentGroup(&parentGroup), __LINE__, "m_wetGroup->getParentGroup(&parentGroup)");
        if (parentGroup != newParentGroup)
            Log(newParentGroup->addGroup(m_wetGroup), __LINE__, "newParentGroup->addGroup(m_wetGroup)");
    }
}

// Collects the DSPs of the object's script filters in component order, so units[0] is the first
// filter on the object. At most maxUnits are returned, although components past that limit are
// still asked for their DSP. Returns false with a count of 0 when there is no object or no filter.
bool AudioSource::GetFilterDSPs(bool create, AudioKit::DSP** units, int maxUnits, int* count)
{
    *count = 0;
    GameObject* object = GetGameObjectPtr();
    if (object == nullptr)
        return false;
    for (int i = 0; i < object->GetComponentCount(); ++i)
    {
        Component& component = object->GetComponentAtIndex(i);
        // Built-in filters (class 181) are not registered in this system.
        if (!component.IsDerivedFrom(kMonoBehaviourClassID))
            continue;
        if (AudioKit::DSP* dsp = GetScriptFilterDSP(component, create); dsp && *count < maxUnits)
            units[(*count)++] = dsp;
    }
    return *count > 0;
}

// Rebuilds the wet group's chain by taking each filter out and adding it again in component order,
// so a filter added or moved later does not leave the chain in an old order.
void AudioSource::ApplyFilters()
{
    if (m_wetGroup == nullptr)
        return;
    AudioKit::DSP* units[64];
    int count = 0;
    GetFilterDSPs(true, units, 64, &count);
    for (int i = 0; i < count; ++i)
    {
        AudioKit::DSP* dsp = units[i];
        // This DSP is the sound generator of the main channel and not an effect on the group;
        // removing it here would cut the channel off from its input.
        if (dsp == m_PlayingDSP)
            continue;
        Log(dsp->remove(), __LINE__, "dsp->remove()");
        Log(m_wetGroup->addDSP(dsp, nullptr), __LINE__, "m_wetGroup->addDSP(dsp, 0)");
    }
}

// ---- playing

void AudioSource::AddToManager()
{
    if (m_PlayOnAwake)
        Play(0.0);
}

// One-shots are stopped along with the main channel, and the groups are released; a source that is
// enabled again gets new ones from CreateGroups.
void AudioSource::RemoveFromManager()
{
    Stop(true);
    Cleanup();
}

void AudioSource::Awake(int awakeMode)
{
    if (IsAddedToManager())
    {
        ApplyParameters();
        // Starts the velocity measurement at the present position. Without this an object placed
        // at x = 100 with a last position of 0 would, at 50 updates a second, report a speed of
        // 5000 on its first update.
        if ((awakeMode & (1 | 4 | 8)) && GetGameObjectPtr() && GetGameObject().FindTransform())
            m_LastPosition = GetGameObject().GetTransform().GetPosition();
    }
    Super::Awake(awakeMode);
}

// Shared last part of Play for clip and filter channels. Group, filters, parameters and position
// are all set before UpdatePauseState lets the channel run, so nothing is heard with stale
// settings.
void AudioSource::StartMainChannel()
{
    AudioManager* manager = ManagerIfEnabled();
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (manager == nullptr || instance == nullptr)
        return;
    instance->setChannelGroup(m_dryGroup);
    ApplyFilters();
    ApplyParameters();
    UpdateChannelAttributes(m_Channel);
    if (SoundChannelInstance* live = m_Channel.GetInstance())
        live->SetPositionPCM(0);
    // Registers the source with no delay; Play then registers the same link again with the delay
    // it was given, and that value is the one left in m_ScheduledDelay.
    m_ScheduledDelay = 0.0;
    manager->AddScheduledSource(m_ScheduledLink, m_ScheduledDelay);
    m_UserPaused = false;
    UpdatePauseState();
}

// Starts the main channel, or resumes it if it is paused. The source has to be added to the
// manager, otherwise only a warning results. Without a clip the object's first script filter is
// played instead.
void AudioSource::Play(double delay)
{
    AudioManager* manager = ManagerIfEnabled();
    if (manager == nullptr)
        return;
    if (!IsAddedToManager())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    CreateGroups();
    AudioClip* clip = m_AudioClip;
    if (clip && clip->GetLoadState() == 0)
        clip->StartDynamicLoad();
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->setChannelGroup(m_dryGroup);
        // A paused channel goes on from where it was, with fresh parameters, and the delay
        // argument is not used on this path.
        if (instance->m_Paused)
        {
            ApplyParameters();
            m_UserPaused = false;
            UpdatePauseState();
            return;
        }
        // A channel that is already running is restarted from the beginning; false keeps the
        // one-shots playing.
        Stop(false);
    }
    if (clip)
    {
        m_Channel = clip->CreateChannel(true, 0);
        NoteChannelsChanged();
        SoundChannelInstance* instance = m_Channel.GetInstance();
        if (instance == nullptr)
            return;
        // The back pointer lets RolloffCallback find this source from the kit channel. Stop and
        // the destructor have to clear it again.
        instance->m_AudioSource = this;
    }
    else if (!PlayFilterDSP())
        return;
    StartMainChannel();
    manager->AddScheduledSource(m_ScheduledLink, delay);
    m_ScheduledDelay = delay;
}

// Plays the first script filter as a sound generator through a kit channel of its own; further
// filters stay effects on the wet group. Returns false, leaving m_Channel unset, when there is no
// filter, the listener holds it or the kit gives no channel.
bool AudioSource::PlayFilterDSP()
{
    AudioKit::DSP* units[64];
    int count = 0;
    if (!GetFilterDSPs(true, units, 64, &count))
    {
        WarningString(FormatString("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                                   "audiosource (%s).",
                                   GetGameObjectPtr() ? GetGameObject().GetName() : ""));
        return false;
    }
    AudioKit::DSP* dsp = units[0];
    AudioCustomFilter* filter = GetScriptFilterOfDSP(dsp);
    AudioFilterUsers* users = GetFilterUsers(filter);
    if (users == nullptr)
        return false;
    if (users->listener)
    {
        WarningStringObject("GameObject has both an AudioSource and an AudioListener attached. While built-in filters like "
                            "lowpass are instantiated separately, the custom script DSP filter components may only be used "
                            "by either the AudioSource or AudioListener at a time. In this case it was attached to the "
                            "AudioListener first, so it remains connected to this.",
                            GetInstanceID());
        return false;
    }
    // Both sides are recorded before StartMainChannel runs: ApplyFilters there relies on
    // m_PlayingDSP to skip this unit, and Stop uses it to find the users entry and clear
    // playingSource.
    users->playingSource = this;
    m_PlayingDSP = dsp;
    // The unit may still sit in the wet group from an earlier ApplyFilters, so it is detached
    // before it becomes the input of a channel.
    Log(dsp->remove(), __LINE__, "m_PlayingDSP->remove()");
    AudioKit::System* system = GetAudioManager().GetFMODSystem();
    AudioKit::Channel* fmodChannel = nullptr;
    // The channel starts paused (third argument), so mode, frequency and position can be set
    // before it is heard.
    const AudioKit::Result result = system->playDSP(AudioKit::kChannelFree, dsp, true, &fmodChannel);
    if (result != AudioKit::kOK || fmodChannel == nullptr)
    {
        if (result == AudioKit::kErrChannelAlloc)
            WarningStringObject("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
        else
            ErrorStringObject(FormatString("Sound could not be played. FMOD Error: %s", AudioKit::ResultText(result)),
                              GetInstanceID());
        return false;
    }
    const uint32_t mode = AudioKit::kModeSoftware | AudioKit::kMode3D | AudioKit::kModeLoopNormal;
    Log(fmodChannel->setMode(mode), __LINE__, "fmodChannel->setMode (mode)");
    // A generator has no sample rate of its own, so the channel runs at the mixer's output rate,
    // which gives one generated sample for each mixed sample at pitch 1.
    int samplerate = 0;
    Log(system->getSoftwareFormat(&samplerate, nullptr, nullptr, nullptr, nullptr, nullptr), __LINE__,
        "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    Log(fmodChannel->setFrequency(float(samplerate)), __LINE__, "fmodChannel->setFrequency(samplerate)");
    // There is no clip sound behind this channel, so the instance is made with an empty handle and
    // then given the kit channel directly.
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    NoteChannelsChanged();
    m_Channel->SetFMODChannel(fmodChannel);
    m_Channel->m_AudioSource = this;
    return true;
}

// Plays a clip next to the main channel and to other one-shots, each with its own list entry and
// volume scale. It starts without delay, so the source goes on the active list through
// m_SourceLink and not through the scheduled link.
void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    AudioManager* manager = ManagerIfEnabled();
    if (manager == nullptr)
        return;
    if (!IsAddedToManager())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    CreateGroups();
    if (clip == nullptr)
        return;
    if (clip->GetLoadState() == 0)
        clip->StartDynamicLoad();
    OneShot* shot = VELTO_NEW(OneShot, MemoryLabel::Audio)();
    shot->channel = clip->CreateChannel(true, 0);
    SoundChannelInstance* instance = shot->channel.GetInstance();
    // Without an instance there is nothing to track, so the entry is freed before it ever reaches
    // the list.
    if (instance == nullptr)
    {
        shot->channel.Release();
        VELTO_DELETE(shot, MemoryLabel::Audio);
        return;
    }
    instance->m_ChannelFlags |= SoundChannelSharedDefs::kChannelFlagOneShot;
    instance->m_VolumeScale = volumeScale;
    instance->UpdateVolume();
    instance->SetLoop(false);
    instance->m_AudioSource = this;
    ApplyFilters();
    if (m_dryGroup)
        instance->setChannelGroup(m_dryGroup);
    // Places the sound at the object before it starts, since the first spatial update comes later.
    // No velocity is sent with it.
    if (GetGameObjectPtr() && GetGameObject().FindTransform())
    {
        const AudioKit::Vector position = KitVector(GetGameObject().GetTransform().GetPosition());
        instance->set3DAttributes(&position, nullptr);
    }
    // The entry has to be in the list before ApplyParameters and UpdatePauseState, as both find
    // one-shots by walking it.
    m_OneShots.PushBack(*shot);
    NoteChannelsChanged();
    ApplyParameters();
    manager->AddSource(m_SourceLink);
    // The pause flag is shared by all channels of the source, so playing a one-shot also resumes a
    // main channel that Pause had halted.
    m_UserPaused = false;
    UpdatePauseState();
}

// Ends the main channel and, if asked, the one-shots. While one-shots remain, the filters stay
// connected and the source stays on its list, because those sounds still run through the same
// groups and need updates.
void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStartDelay = false;
    NoteChannelsChanged();
    if (m_Channel.GetSharedData())
    {
        if (SoundChannelInstance* instance = m_Channel.GetInstance())
            instance->Stop();
        // The shared data is fetched again because stopping may already have led to
        // OnChannelDestroyed, which releases m_Channel.
        if (SoundChannel::SharedData* data = m_Channel.GetSharedData())
        {
            // A channel still waiting for its sound was only marked: nothing may reach it now.
            if (SoundChannelInstance* instance = data->Get())
                instance->m_AudioSource = nullptr;
            m_Channel.Release();
        }
    }
    if (stopOneShots && !m_OneShots.empty())
    {
        // The handles are copied out first, since stopping a channel can make OnChannelDestroyed
        // delete its list entry, and a walk over m_OneShots would then step through freed memory.
        // Handles with the same shared data are taken once.
        std::vector<SoundChannel> stopList;
        for (ListElement* e = m_OneShots.First(); e != m_OneShots.End(); e = e->GetNext())
        {
            const SoundChannel& channel = static_cast<OneShot*>(e)->channel;
            if (std::none_of(stopList.begin(), stopList.end(),
                             [&](const SoundChannel& c) { return c.GetSharedData() == channel.GetSharedData(); }))
                stopList.push_back(channel);
        }
        for (SoundChannel& channel : stopList)
            if (SoundChannelInstance* instance = channel.GetInstance())
                instance->Stop();
        // Waiting one-shots were only marked; their entries go now so the source is left alone.
        while (!m_OneShots.empty())
        {
            OneShot* shot = static_cast<OneShot*>(m_OneShots.First());
            if (SoundChannelInstance* instance = shot->channel.GetInstance())
                instance->m_AudioSource = nullptr;
            shot->RemoveFromList();
            VELTO_DELETE(shot, MemoryLabel::Audio);
        }
    }
    if (m_PlayingDSP)
    {
        Log(m_PlayingDSP->remove(), __LINE__, "m_PlayingDSP->remove()");
        // Frees the filter for other use: a null playingSource says that no source is generating
        // sound with it.
        if (AudioFilterUsers* users = GetFilterUsers(GetScriptFilterOfDSP(m_PlayingDSP)))
            users->playingSource = nullptr;
        m_PlayingDSP = nullptr;
    }
    // With nothing left to play, the filters are detached and the source leaves the manager.
    // GetFilterDSPs is asked with create set to false, as there is no point in making units just
    // to remove them.
    if (m_OneShots.empty())
    {
        AudioKit::DSP* units[64];
        int count = 0;
        GetFilterDSPs(false, units, 64, &count);
        for (int i = 0; i < count; ++i)
            Log(units[i]->remove(), __LINE__, "dsp->remove()");
        if (AudioManager* manager = GetAudioManagerIfExists())
            manager->RemoveSource(m_SourceLink, &m_ScheduledLink);
        else
        {
            m_SourceLink.RemoveFromList();
            m_ScheduledLink.RemoveFromList();
        }
    }
}

void AudioSource::Pause()
{
    m_UserPaused = true;
    UpdatePauseState();
}

// Works out one paused state from the user's flag and the manager's, and gives it to all channels.
// When the manager's pause ends, a scheduled start is also moved back by the length of that pause.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerIfExists();
    const bool managerPaused = manager && manager->IsPaused(m_IgnoreListenerPause);
    const bool paused = m_UserPaused || managerPaused;
    if (manager)
    {
        // m_PauseDSPClock keeps the clock at which the manager's pause began, and 0 means that no
        // such pause is being timed. Testing for 0 keeps repeated calls during one pause from
        // moving the starting point.
        if (managerPaused && m_PauseDSPClock == 0)
            m_PauseDSPClock = manager->GetDSPClock();
        else if (!managerPaused && m_PauseDSPClock != 0)
        {
            SoundChannelInstance* main = m_Channel.GetInstance();
            // The DSP clock runs on during the pause, so the start moves by the time lost. With a
            // start at 48000, a pause seen at 10000 and its end at 34000, the new start is 48000 +
            // 24000 = 72000. A pause by the user alone does not shift it.
            if (m_HasScheduledStartDelay && main)
            {
                uint32_t hi = 0, lo = 0;
                main->getDelay(AudioKit::kDelayDSPClockStart, &hi, &lo);
                const uint64_t start = (uint64_t(hi) << 32 | lo) + (manager->GetDSPClock() - m_PauseDSPClock);
                main->setDelay(AudioKit::kDelayDSPClockStart, uint32_t(start >> 32), uint32_t(start));
            }
            m_PauseDSPClock = 0;
        }
    }
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        main->m_Paused = paused;
        main->UpdatePauseState();
    }
    for (ListElement* e = m_OneShots.First(); e != m_OneShots.End(); e = e->GetNext())
        if (SoundChannelInstance* instance = static_cast<OneShot*>(e)->channel.GetInstance())
        {
            instance->m_Paused = paused;
            instance->UpdatePauseState();
        }
}

// Called through the source's list link with the clock at which to start. The kit takes the 64-bit
// clock as two 32-bit halves: 0x100000005 is sent as 1 and 5. The flag tells UpdatePauseState that
// there is a start time to shift.
void AudioSource::ScheduleStart(uint64_t dspClock)
{
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->setDelay(AudioKit::kDelayDSPClockStart, uint32_t(dspClock >> 32), uint32_t(dspClock));
    m_HasScheduledStartDelay = true;
}

// Reports on the main channel alone; one-shots do not count. A channel that the user has not
// paused counts as playing as long as the kit answers, even when the manager's pause is holding it
// silent.
bool AudioSource::IsPlaying() const
{
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
        return false;
    bool playing = false;
    if (instance->isPlaying(&playing) != AudioKit::kOK)
        return false;
    if (!m_UserPaused)
        return true;
    return playing && !instance->m_Paused;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Compared by instance ID, with 0 for no clip, so setting the same clip again does not
    // interrupt it. Any other value stops the main channel and the one-shots before the clip
    // changes.
    if ((clip ? clip->GetInstanceID() : 0) == m_AudioClip.GetInstanceID())
        return;
    Stop(true);
    m_AudioClip = clip;
}

// Drops the handle that refers to a channel which has ended, matching it by shared data. For the
// main channel any pending start is cancelled too; for a one-shot the list entry is deleted.
// Nothing is stopped here, as the channel is already going away.
void AudioSource::OnChannelDestroyed(SoundChannel::SharedData* channel)
{
    NoteChannelsChanged();
    if (channel == m_Channel.GetSharedData())
    {
        m_Channel.Release();
        m_HasScheduledStartDelay = false;
        if (AudioManager* manager = GetAudioManagerIfExists())
            manager->RemoveScheduledSource(m_ScheduledLink);
        else
            m_ScheduledLink.RemoveFromList();
        return;
    }
    for (ListElement* e = m_OneShots.First(); e != m_OneShots.End();)
    {
        ListElement* next = e->GetNext();
        OneShot* shot = static_cast<OneShot*>(e);
        if (shot->channel.GetSharedData() == channel)
        {
            shot->RemoveFromList();
            shot->channel.Release();
            VELTO_DELETE(shot, MemoryLabel::Audio);
        }
        e = next;
    }
}

// Channels are stopped before the groups they play into are released. Nulling both pointers makes
// CreateGroups build new groups on the next play.
void AudioSource::Cleanup()
{
    Stop(true);
    if (m_dryGroup)
        Log(m_dryGroup->release(), __LINE__, "m_dryGroup->release()");
    if (m_wetGroup)
        Log(m_wetGroup->release(), __LINE__, "m_wetGroup->release()");
    m_dryGroup = m_wetGroup = nullptr;
}

// ---- consistency

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    // Values that are not numbers take their defaults before the clamps.
    if (!std::isfinite(m_Volume))
        m_Volume = 1.0f;
    if (!std::isfinite(m_Pitch))
        m_Pitch = 1.0f;
    if (!std::isfinite(m_DopplerLevel))
        m_DopplerLevel = 1.0f;
    if (std::isnan(m_MinDistance))
        m_MinDistance = 1.0f;
    if (std::isnan(m_MaxDistance))
        m_MaxDistance = 500.0f;
    if (!std::isfinite(m_Pan2D))
        m_Pan2D = 0.0f;
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Keeps a small gap so that the linear rolloff has a range to divide by. At a minimum of 500
    // the added amount is below float precision and the two can still be equal, a case
    // GetRolloffAttenuation handles itself.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 0.000001f);
    // The default custom rolloff is a fall from 1 at the source to 0 at the maximum distance, as
    // key times are fractions of that distance.
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
        m_RolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    }
    ClampSingleKey(m_RolloffCustomCurve, 0.0f, 1.0f);
    // An emptied pan level curve becomes 0, unlike the 1 the constructor sets, so a source has a
    // pan level of 0 after Reset.
    if (m_PanLevelCustomCurve.GetKeyCount() == 0)
        m_PanLevelCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
    if (m_SpreadCustomCurve.GetKeyCount() == 0)
        m_SpreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
    if (m_ReverbZoneMixCustomCurve.GetKeyCount() == 0)
        m_ReverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    ClampSingleKey(m_PanLevelCustomCurve, 0.0f, 1.0f);
    ClampSingleKey(m_SpreadCustomCurve, 0.0f, 1.0f);
    // The upper limit is 1.1 and not 1 because ReverbRoomFromMix turns the part above 1 into a
    // boost.
    ClampSingleKey(m_ReverbZoneMixCustomCurve, 0.0f, 1.1f);
    if (m_NeedsLegacy3DUpgrade)
    {
        AudioClip* clip = m_AudioClip;
        // Sources that need the upgrade get pan level 0 when their clip is not marked m_Legacy3D.
        // A pan curve with several keys is taken as it is, and the reverb mix is likewise changed
        // only when it has one key.
        if (clip && m_PanLevelCustomCurve.GetKeyCount() == 1 && !clip->m_Legacy3D)
        {
            SingleKey(m_PanLevelCustomCurve, m_PanLevelCustomCurve.GetKey(0).time, 0.0f);
            if (m_ReverbZoneMixCustomCurve.GetKeyCount() == 1)
                SingleKey(m_ReverbZoneMixCustomCurve, m_ReverbZoneMixCustomCurve.GetKey(0).time, 0.0f);
        }
    }
}

void AudioSource::Reset()
{
    Super::Reset();
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = m_Mute = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_ConeInsideAngle = m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    m_IgnoreListenerPause = false;
    // The curves are only emptied here; CheckConsistency at the end puts the default keys in, so
    // it has to run after this loop.
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve})
    {
        curve->GetKeys().clear();
        curve->InvalidateCaches();
    }
    CheckConsistency();
}

// Stretches the curves along the time axis without changing their shape: slopes are divided by the
// factor that times are multiplied by. With a factor of 0.1 a key at time 10 with slope 0.2 moves
// to time 1 with slope 2. The factor must not be 0, and the reverb mix curve is not scaled.
void AudioSource::ScaleCurveTimes(float factor)
{
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve})
    {
        for (Keyframe& key : curve->GetKeys())
        {
            key.time *= factor;
            key.inSlope /= factor;
            key.outSlope /= factor;
        }
        curve->InvalidateCaches();
    }
}

// Samples an inverse-distance falloff into the custom curve. Key times are plain distances up to
// m_MaxDistance, whereas GetRolloffAttenuation reads the curve at distance / maximum;
// ScaleCurveTimes with 1 / maximum brings the two together.
void AudioSource::BuildLegacyRolloffCurve(float a, float lo, float hi)
{
    m_RolloffCustomCurve.GetKeys().clear();
    m_RolloffCustomCurve.InvalidateCaches();
    const float v = m_Volume;
    // With a = 1 and volume 1 the gain is 1 / x, so x = 4 gives 0.25 before the limits lo and hi
    // apply. Where the divisor is 0 or less, as at x = 0 here, the factor is 1 instead.
    auto g = [&](float x) {
        const float d = (x - 1.0f) * a + 1.0f;
        const float k = d > 0.0f ? 1.0f / d : 1.0f;
        return std::max(lo, std::min(hi, v * k));
    };
    const float M = m_MaxDistance;
    m_RolloffCustomCurve.AddKey(Keyframe(0.0f, g(0.0f)));
    // A huge or non-finite distance would make the doubling run long: it stops at the float range.
    for (float e = 0.1f; e < M && std::isfinite(e); e *= 2.0f)
    {
        Keyframe key(e, g(e));
        // The slopes are taken separately on each side over a tenth of the distance, so a key
        // where the limits cut in can have a flat side and a steep side.
        const float step = e / 10.0f;
        key.inSlope = (g(e) - g(e - step)) / step;
        key.outSlope = (g(e + step) - g(e)) / step;
        m_RolloffCustomCurve.AddKey(key);
    }
    if (std::isfinite(M))
        m_RolloffCustomCurve.AddKey(Keyframe(M, g(M)));
}

// ---- spatial update and rolloff

void AudioSource::Update()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr())
        m_VelocityUpdateMode = ::GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        UpdateAllChannels();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr())
        m_VelocityUpdateMode = ::GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        UpdateAllChannels();
}

// Sends the spatial state of the source to all its channels in one pass: the channel list is taken
// from the cache, the values are worked out once, and the batch passes them on.
void AudioSource::UpdateAllChannels()
{
    if (!IsAddedToManager())
        return;
    // Start loading every channel's state now: working out the values below hides the misses.
    const std::vector<SpatialChannel>& channels = SpatialChannels();
    for (const SpatialChannel& channel : channels)
    {
        __builtin_prefetch(&channel.instance->m_FMODChannel);
        __builtin_prefetch(&channel.instance->m_ParameterBuffer.held);
        __builtin_prefetch(channel.kitChannel);
    }
    // Every channel gets the same values: the velocity is the move since the last update, so
    // the last position moves on only once all channels have theirs.
    SpatialValues values;
    Vector3f position;
    if (!ComputeSpatialValues(values, position))
        return;
    // One lock acquisition for every channel's kit calls; channels with only their 3D
    // attributes to send take them in one call.
    AudioKit::System* system = GetAudioManager().GetFMODSystem();
    AudioKit::CallBatch batch(system);
    SpatialUpdateBatch update(system, values);
    for (const SpatialChannel& channel : channels)
        update.Apply(*channel.instance);
    // If the send reports false the old position stays, so the next update measures the move from
    // there.
    if (update.Send())
        m_LastPosition = position;
}

// Returns the live channels, one-shots first and the main channel last, and rebuilds the list only
// when it is marked stale. The entries are raw pointers, so code that adds or drops a channel has
// to call NoteChannelsChanged. The reference shows new contents after the next rebuild.
const std::vector<AudioSource::SpatialChannel>& AudioSource::SpatialChannels()
{
    if (!m_SpatialChannelsStale)
        return m_SpatialChannels;
    m_SpatialChannels.clear();
    for (ListElement* e = m_OneShots.First(); e != m_OneShots.End(); e = e->GetNext())
        if (SoundChannelInstance* shot = static_cast<OneShot*>(e)->channel.GetInstance())
            m_SpatialChannels.push_back({shot, shot->GetFMODChannel()});
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        m_SpatialChannels.push_back({main, main->GetFMODChannel()});
    m_SpatialChannelsStale = false;
    return m_SpatialChannels;
}

// Converts a linear mix to hundredths of a decibel: 1 gives 0, 0.5 gives about -602, and 0 or less
// gives the floor of -10000. Above 1 the scale is linear instead, so 1.1 gives about 1000.
int AudioSource::ReverbRoomFromMix(float mix)
{
    if (mix > 1.0f)
        return int((mix - 1.0f) * 10000.0f);
    if (mix > 0.0f)
        return int(std::log10(mix) * 2000.0f);
    return -10000;
}

// Single-channel form of UpdateChannelAttributes, used when the main channel starts. It moves
// m_LastPosition on as well, so the next update measures its velocity from here.
bool AudioSource::UpdateChannelAttributes(SoundChannel& channel)
{
    SoundChannelInstance* instance = channel.GetInstance();
    if (instance == nullptr)
        return false;
    SpatialValues values;
    Vector3f position;
    if (!ComputeSpatialValues(values, position) || !ApplySpatialValues(channel, values))
        return false;
    m_LastPosition = position;
    return true;
}

// Works out everything a spatial update sends and returns false when there is no object or
// transform. The caller moves m_LastPosition on afterwards, because this method still needs the
// old one for the velocity. Listener and clip values are filled only when hasListener and hasClip
// are set.
bool AudioSource::ComputeSpatialValues(SpatialValues& values, Vector3f& position)
{
    GameObject* object = GetGameObjectPtr();
    Transform* transform = object ? object->FindTransform() : nullptr;
    if (transform == nullptr)
        return false;
    // By value: results through references come back as pieces the reads below would stall on.
    position = transform->GetPosition();
    const Quaternionf rotation = transform->GetRotation();
    TimeManager* time = GetTimeManagerPtr();
    const float inverseDelta = time ? time->activeTime.inverseDeltaTime : 0.0f;
    // Rigid bodies (class 54) are not linked here; the position difference gives the velocity.
    (void)kRigidbodyClassID;
    // Distance moved times updates per second: a move of 0.5 with an inverse delta of 50 gives 25
    // units a second. Without a time manager the velocity is zero.
    const Vector3f velocity = (position - m_LastPosition) * inverseDelta;
    // Most sources turn seldom: the forward of the same rotation bits is the one worked out before.
    if (!m_ForwardKnown || memcmp(&rotation, &m_ForwardRotation, sizeof(rotation)) != 0)
    {
        Vector3f forward = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
        const float length = Magnitude(forward);
        // A rotation that yields almost no length would make the division blow up, so the forward
        // becomes zero instead.
        m_Forward = length > 0.00001f ? forward / length : Vector3f::zero;
        m_ForwardRotation = rotation;
        m_ForwardKnown = true;
    }
    values.orientation = KitVector(m_Forward);
    values.position = KitVector(position);
    values.velocity = KitVector(velocity);
    AudioManager* manager = GetAudioManagerIfExists();
    AudioListener* listener = manager ? static_cast<AudioListener*>(manager->GetActiveListener()) : nullptr;
    values.hasListener = listener != nullptr;
    if (listener)
    {
        // A curve of one key answers it whatever the distance: the square root waits for a curve with more.
        float t = 0.0f;
        if (m_PanLevelCustomCurve.GetKeyCount() > 1 || m_ReverbZoneMixCustomCurve.GetKeyCount() > 1 ||
            m_SpreadCustomCurve.GetKeyCount() > 1)
        {
            const float distance = Magnitude(position - listener->GetLastPosition());
            // Curves are read at the fraction of the maximum distance: 250 away with a maximum of
            // 500 gives 0.5. A maximum of 0 reads them at 0 and avoids dividing by zero.
            t = m_MaxDistance != 0.0f ? distance / m_MaxDistance : 0.0f;
        }
        values.panLevel = CurveValue(m_PanLevelCustomCurve, t);
        const float mix = m_BypassReverbZones ? 0.0f : CurveValue(m_ReverbZoneMixCustomCurve, t);
        // The logarithm is worked out again only when the mix has changed. Comparing bits also
        // lets a NaN match itself, which a float comparison would not.
        if (std::bit_cast<uint32_t>(mix) != std::bit_cast<uint32_t>(m_ReverbMix))
        {
            m_ReverbMix = mix;
            m_ReverbRoom = ReverbRoomFromMix(mix);
        }
        values.reverbRoom = m_ReverbRoom;
        // The ID is tested first so that a source without a clip skips resolving the pointer.
        values.hasClip = m_AudioClip.GetInstanceID() != 0 && (AudioClip*)m_AudioClip;
        if (values.hasClip)
            values.spread = CurveValue(m_SpreadCustomCurve, t) * 360.0f;
    }
    return true;
}

bool AudioSource::ApplySpatialValues(SoundChannel& channel, const SpatialValues& values)
{
    SoundChannelInstance* instance = channel.GetInstance();
    return instance != nullptr && instance->ApplySpatialValues(values);
}

float AudioSource::GetRolloffAttenuation(float d)
{
    AudioManager* manager = GetAudioManagerIfExists();
    return GetRolloffAttenuation(d, manager ? manager->GetRolloffScale() : 1.0f);
}

// Gives the gain between 0 and 1 for a distance under the chosen rolloff mode. It takes the scale
// as an argument so that RolloffCallback can use it without touching the manager.
float AudioSource::GetRolloffAttenuation(float d, float scale)
{
    const float min = m_MinDistance, max = m_MaxDistance;
    float gain = 1.0f;
    switch (m_RolloffMode)
    {
    case kRolloffLogarithmic:
        // The scale stretches only the part beyond the minimum distance. With a minimum of 1, a
        // scale of 2 and d = 10, the distance becomes 1 + 2 * 9 = 19 and the gain 1 / 19, about
        // 0.05. Inside the minimum the quotient is above 1 and the final clamp makes it 1.
        if (d > min && scale != 1.0f)
            d = min + scale * (d - min);
        gain = min / std::max(d, 0.000001f);
        break;
    // Halfway between the distances the gain is 0.5: with 1 and 500, d = 250.5 gives 249.5 / 499.
    // Equal distances leave no range to divide by and give full gain.
    case kRolloffLinear: gain = max - min <= 0.0f ? 1.0f : (max - d) / (max - min); break;
    case kRolloffCustom: gain = max > 0.0f ? m_RolloffCustomCurve.Evaluate(d / max) : 1.0f; break;
    default: gain = 1.0f;
    }
    // Infinite distances can produce NaN, which the clamp would pass through, so it becomes full
    // gain first.
    if (std::isnan(gain))
        return 1.0f;
    return std::clamp(gain, 0.0f, 1.0f);
}

// Finds the source behind a kit channel and asks it for the gain. Every lookup that fails returns
// 1, meaning no attenuation.
float AudioSource::RolloffCallback(AudioKit::Channel* channel, float distance)
{
    void* data = nullptr;
    if (channel == nullptr || channel->getUserData(&data) != AudioKit::kOK || data == nullptr)
        return 1.0f;
    SoundUserDataGeneric* userData = static_cast<SoundUserDataGeneric*>(data);
    // The user data is an untyped pointer, so the tag has to confirm that it belongs to a channel
    // instance before owner is cast to one.
    if (userData->tag != ChannelInstanceUserDataTag() || userData->owner == nullptr)
        return 1.0f;
    SoundChannelInstance* instance = static_cast<SoundChannelInstance*>(userData->owner);
    // Null once Stop or the destructor has cut the channel off from its source, while the kit
    // channel may still be mixed.
    if (instance->m_AudioSource == nullptr)
        return 1.0f;
    // The mixer thread calls this: the scale comes from the sound system the manager set it on, not
    // from the manager table, which a level load rewrites on the main thread.
    float scale = 1.0f;
    AudioKit::System* system = nullptr;
    if (channel->getSystemObject(&system) != AudioKit::kOK || system == nullptr ||
        system->get3DSettings(nullptr, nullptr, &scale) != AudioKit::kOK)
        scale = 1.0f;
    return instance->m_AudioSource->GetRolloffAttenuation(distance, scale);
}

void RegisterClass_AudioSource()
{
    Object::RegisterClassCallbacks(AudioSource::kClassID, &AudioSource::RegisterClass, &AudioSource::InitializeClass,
                                   nullptr, nullptr);
}

void CloseAllAudioSources()
{
    CloseAllSources();
}

void ReloadAllAudioSources()
{
    ReloadAllSources();
}
