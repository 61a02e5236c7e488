/*
 * Reports the listener's position, velocity and axes to the audio manager and attaches the script
 * filters on its object to the listener-effects group. Once enabled, its link sits in the
 * manager's listener list, and the manager's walks call back through a function table. Both the
 * frame and the fixed-step walk arrive here, but one of them does the work, depending on whether a
 * rigidbody moves the object. Velocity is the position change since the last report, so the stored
 * position has to be set before the first one.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_ABSTRACT_CLASS(AudioBehaviour)
VELTO_IMPLEMENT_OBJECT_TRANSFER(AudioBehaviour)
VELTO_IMPLEMENT_CLASS(AudioListener)
VELTO_IMPLEMENT_OBJECT_TRANSFER(AudioListener)

namespace
{
const char* const kSourceFile = "Runtime/Audio/AudioListener";
const int kBuiltinFilterClassID = 181;
const int kMonoBehaviourClassID = 114;

// The owner is the AudioListener pointer the constructor gave to the link, so the cast restores
// exactly that type.
void ListenerUpdate(void* owner)
{
    static_cast<AudioListener*>(owner)->Update();
}
void ListenerFixedUpdate(void* owner)
{
    static_cast<AudioListener*>(owner)->FixedUpdate();
}
// The manager tests an entry for null before calling it, so the three calls a listener does not
// take part in stay empty.
const AudioListEntryCalls kListenerCalls = {&ListenerUpdate, &ListenerFixedUpdate, nullptr, nullptr, nullptr};

void OnDidAddComponentMessage(Object* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

AudioKit::Vector KitVector(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

// Scales to unit length. A vector of length 0.00001 or less gives zero instead of a division by
// almost nothing.
Vector3f Direction(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f::zero;
}
} // namespace

// Velocity mode 0 means undecided; the first walk that finds a game object settles it.
AudioListener::AudioListener(MemoryLabel label)
    : AudioBehaviour(label), m_LastPosition(Vector3f::zero), m_VelocityUpdateMode(0), m_ManagerLink(this, &kListenerCalls)
{
}

// The link is a member, so it must leave the list before its memory goes.
AudioListener::~AudioListener()
{
    m_ManagerLink.RemoveFromList();
}

void AudioListener::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponentMessage, Component::GetClassIDStatic());
}

// The position is stored before the listener joins the list. Otherwise a listener enabled at x =
// 100 would report a jump from its old position as a huge velocity and a false Doppler shift.
void AudioListener::AddToManager()
{
    if (GameObject* object = GetGameObjectPtr(); object && object->FindTransform())
        m_LastPosition = object->GetTransform().GetPosition();
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->AddListener(m_ManagerLink);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->RemoveListener(m_ManagerLink);
}

void AudioListener::Update()
{
    // Decided once and then kept: a rigidbody added later does not move this listener to the fixed
    // step. Mode 2 reports per frame, mode 1 per fixed step.
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr())
        m_VelocityUpdateMode = ::GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0 && GetGameObjectPtr())
        m_VelocityUpdateMode = ::GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    GameObject* object = GetGameObjectPtr();
    Transform* transform = object ? object->FindTransform() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    const float inverseDelta = time ? time->activeTime.inverseDeltaTime : 0.0f;
    // Half a unit moved with an inverse delta of 50 gives 25 units per second. Without a time
    // manager the factor is 0 and the listener counts as still.
    const Vector3f velocity = (position - m_LastPosition) * inverseDelta;
    const Vector3f up = Direction(transform->TransformDirection(Vector3f(0, 1, 0)));
    const Vector3f forward = Direction(transform->TransformDirection(Vector3f(0, 0, 1)));
    if (AudioManager* manager = GetAudioManagerIfExists())
        manager->SetListenerAttributes(KitVector(position), KitVector(velocity), KitVector(up), KitVector(forward));
    // Stored even when no manager took the report, so the next velocity spans a single step.
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    GameObject* object = GetGameObjectPtr();
    AudioManager* manager = GetAudioManagerIfExists();
    // The group is missing while audio is disabled or shut down; the filters then wait for a later
    // call.
    if (object == nullptr || manager == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr)
        return;
    for (int i = 0; i < object->GetComponentCount(); ++i)
    {
        Component& component = object->GetComponentAtIndex(i);
        AudioKit::DSP* dsp = nullptr;
        // Built-in filters (class 181) are not registered in this system.
        if (component.IsDerivedFrom(kMonoBehaviourClassID))
            dsp = GetScriptFilterDSP(component, true);
        else if (component.IsDerivedFrom(kBuiltinFilterClassID))
            dsp = nullptr;
        if (dsp == nullptr)
            continue;
        if (AudioFilterUsers* users = GetFilterUsers(GetScriptFilterOfDSP(dsp)))
        {
            // A script filter has one unit, which cannot serve two places. A playing source keeps
            // it, and the listener goes on with the next component.
            if (users->playingSource)
            {
                WarningStringObject("GameObject has both an AudioSource and an AudioListener attached. While built-in "
                                    "filters like lowpass are instantiated separately, the custom script DSP filter "
                                    "components may only be used by either the AudioSource or AudioListener at a time. In "
                                    "this case it was attached to the AudioListener first, so it remains connected to this.",
                                    GetInstanceID());
                continue;
            }
            users->listener = this;
        }
        // This runs again on later component additions, so the unit may already be connected; it
        // is taken out before it is added anew.
        LogSoundKitCall(dsp->remove(), kSourceFile, __LINE__, "dsp->remove()");
        LogSoundKitCall(manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr), kSourceFile, __LINE__,
                        "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
    }
}

void RegisterClass_AudioBehaviour()
{
    Object::RegisterClassCallbacks(AudioBehaviour::kClassID, &AudioBehaviour::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_AudioListener()
{
    Object::RegisterClassCallbacks(AudioListener::kClassID, &AudioListener::RegisterClass, &AudioListener::InitializeClass,
                                   nullptr, nullptr);
}
