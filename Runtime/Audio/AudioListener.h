// AudioBehaviour (class 180): the abstract base of the two audio components. AudioListener
// (class 81): the component that hears; while enabled it is in the audio manager's listener list,
// gives its object's position, velocity and orientation to the kit as listener 0, and puts its
// object's filter units into the listener-effects group.
#pragma once

#include "Runtime/Audio/AudioListEntry.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Foundation/Math/Vector3.h"

namespace AudioKit
{
class DSP;
}
class Component;
class AudioCustomFilter;

class AudioBehaviour : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(AudioBehaviour, 180, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioBehaviour(MemoryLabel label) : Behaviour(label) {}
};

class AudioListener : public AudioBehaviour
{
    VELTO_DECLARE_OBJECT_CLASS(AudioListener, 81, AudioBehaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioListener(MemoryLabel label);
    ~AudioListener() override;

    static void InitializeClass();
    void Awake(int awakeMode) override { Super::Awake(awakeMode); }
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void ApplyFilters();

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

private:
    void DoUpdate();

    Vector3f m_LastPosition;
    int32_t m_VelocityUpdateMode;
    AudioListEntry m_ManagerLink;
};

// The script filter's unit of a component (class 114), made when create is set and the script
// qualifies (AudioCustomFilter.cpp). Null: no script filter.
AudioKit::DSP* GetScriptFilterDSP(Component& component, bool create);
// The filter behind a unit's user data when it is a script filter, else null.
AudioCustomFilter* GetScriptFilterOfDSP(AudioKit::DSP* dsp);

// Which of a source and a listener a script filter serves.
struct AudioFilterUsers
{
    class AudioSource* playingSource = nullptr;
    AudioListener* listener = nullptr;
};
// The users of a live script filter, else null.
AudioFilterUsers* GetFilterUsers(AudioCustomFilter* filter);

void RegisterClass_AudioBehaviour();
void RegisterClass_AudioListener();

template<class TransferFunction>
void AudioBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
