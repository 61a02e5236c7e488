// The legacy Animation component: stored form, states, play and queue rules, culling, manager
// membership and the update step.
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/ConvertingReadTables.h"

// Runs the legacy animation component: it turns the clip list into states, starts and fades them,
// and advances them once per update. States are built on the first lookup, and every play call by
// name or clip goes through such a lookup. Plays end in the CrossFade that takes a state, at once
// or later through the queue, which holds clones that m_States owns. UpdateAnimation advances the
// times, deletes marked states, starts due queue entries and only then samples. Renderer events
// feed the visibility that decides, with the culling type, whether the component is linked to the
// manager.
VELTO_IMPLEMENT_CLASS(Animation)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Animation)

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
AnimationClock s_Clock = nullptr;

// The stop-all flag is tested as a bit: play mode 4 matches states of any layer, while mode 0
// matches only states with equal layers.
bool SameLayerOrAll(const AnimationState& a, const AnimationState& b, int playMode)
{
    return (playMode & Animation::kStopAll) != 0 || a.GetLayer() == b.GetLayer();
}
} // namespace

void SetAnimationClock(AnimationClock clock)
{
    s_Clock = clock;
}

double GetAnimationClock()
{
    // An installed clock wins over the time manager; with neither present, time stands at 0.
    if (s_Clock)
        return s_Clock();
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->activeTime.currentTime : 0.0;
}

// ---------------------------------------------------------------------------------------------
// Life cycle and stored form

Animation::Animation(MemoryLabel label) : Behaviour(label)
{
    m_ManagerNode.owner = this;
}

Animation::~Animation()
{
    // Renderers hold this component as callback user data, so the callbacks must go before the
    // memory does.
    ClearRenderers();
    for (AnimationState* state : m_States)
        VELTO_DELETE(state, MemoryLabel::Animation);
    m_States.clear();
    // Queue entries only borrow their clones, which were deleted with the states above, so
    // clearing the list is enough.
    m_Queue.clear();
    FreeBindings();
    m_ManagerNode.RemoveFromList();
}

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", 0x800);
    transfer.Transfer(m_Animations, "m_Animations", 0x800);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", 0x800);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    // Data up to version 2 stored a bool instead of the culling type: true becomes 1 (based on
    // renderers), false becomes 0 (always animate).
    if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(2))
    {
        bool onlyIfVisible = false;
        transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
        m_CullingType = onlyIfVisible ? kCullingBasedOnRenderers : kCullingAlwaysAnimate;
    }
    transfer.Transfer(m_CullingType, "m_CullingType");
    if (transfer.IsReading())
    {
        // Stored values 2 and 3 are folded into 1. A value such as 7 falls through to the check
        // below, is reported and becomes 0.
        if (m_CullingType == 2 || m_CullingType == 3)
            m_CullingType = kCullingBasedOnRenderers;
        // Other stored values would never animate or never cull: read as always animate.
        if (m_CullingType != kCullingAlwaysAnimate && m_CullingType != kCullingBasedOnRenderers)
        {
            ErrorStringObject(FormatString("Animation culling type %d is out of range; 0 is used.", m_CullingType),
                              GetInstanceID());
            m_CullingType = kCullingAlwaysAnimate;
        }
    }
}

void Animation::InitializeClass()
{
    // The manager exists from class initialisation to class cleanup; AddToManager still copes with
    // its absence.
    AnimationManager::Create();
    RegisterRenamedField("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterRenamedField("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::CleanupClass()
{
    AnimationManager::Destroy();
}

void Animation::CleanupOnDestroy()
{
    // Unlinking comes first, so the manager no longer reaches the component while its states are
    // being detached.
    m_ManagerNode.RemoveFromList();
    // The states sit in their clips' lists and their wrappers on the script heap; the memory may
    // go later on the batch-delete thread, while the main thread walks the lists and runs scripts.
    for (AnimationState* state : m_States)
    {
        state->RemoveFromList();
        state->ReleaseScriptHandle();
    }
    Super::CleanupOnDestroy();
}

void Animation::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    ClearRenderers();
    // Without states there is nothing to cull yet; BuildStates then sets up the renderer callbacks
    // itself once it runs.
    if (m_CullingType == kCullingBasedOnRenderers && !m_States.empty())
        RebuildCulling();
    const bool active = GetGameObjectPtr() && GetGameObject().IsActive();
    // The default clip starts only when the awake mode has bit 1, 4 or 8 set: mode 2 alone never
    // starts it, mode 6 does.
    if (m_PlayAutomatically && (awakeMode & (1 | 4 | 8)) != 0 && active)
        PlayDefaultAnimation(kStopAll);
}

void Animation::Deactivate(int)
{
    StopAll();
    if (!m_BoundProperties.empty())
    {
        // The bound targets are not kept while the component is inactive. The rebind flag records
        // that the bindings have to be made again before they can be used.
        FreeBindings();
        m_DirtyFlags |= kRebindDirty;
    }
}

// Recomputes membership from scratch: the node is unlinked first and linked again only if every
// condition holds. It can therefore be called after any change of enabled state, visibility,
// activity or states, and never links twice.
void Animation::AddToManager()
{
    m_ManagerNode.RemoveFromList();
    const bool visibleEnough = m_Visible || m_CullingType == kCullingAlwaysAnimate;
    const bool active = GetGameObjectPtr() && GetGameObject().IsActive();
    if (!GetEnabled() || !visibleEnough || !active || m_States.empty())
        return;
    if (AnimationManager* manager = GetAnimationManager())
        manager->Link(*this, m_AnimatePhysics);
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

// ---------------------------------------------------------------------------------------------
// States

void Animation::BuildStates()
{
    // States are built once. If every clip was null or not legacy, the list stays empty and the
    // next lookup walks the clips again, repeating the warnings.
    if (!m_States.empty() || m_Animations.empty())
        return;
    m_States.reserve(m_Animations.size());
    const double clock = GetAnimationClock();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            WarningStringObject(
                FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                             clip->GetName(), GetName()),
                clip->GetInstanceID());
            continue;
        }
        AnimationState* state = VELTO_NEW(AnimationState, MemoryLabel::Animation)();
        m_States.push_back(state);
        // The clip's own wrap mode wins, and 0 means it has none: clip 2 with component 1 gives 2,
        // clip 0 with component 1 gives 1.
        const int wrap = clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode;
        state->Init(EngineString(clip->GetName()), clip, wrap, clock);
    }
    if (m_CullingType == kCullingBasedOnRenderers)
        RebuildCulling();
    m_DirtyFlags |= kRebindDirty;
    AddToManager();
}

AnimationState* Animation::GetState(const char* name)
{
    BuildStates();
    const size_t length = strlen(name);
    // Comparing the length first makes this an exact match, not a prefix match. With duplicate
    // names the first state in the list wins.
    for (AnimationState* state : m_States)
        if (state->GetName().size() == length && memcmp(state->GetName().c_str(), name, length) == 0)
            return state;
    return nullptr;
}

AnimationState* Animation::GetState(AnimationClip* clip)
{
    BuildStates();
    // Queued clones share their source's clip but are appended at the end, so the source is found
    // before its clones.
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

int Animation::GetStateCount()
{
    BuildStates();
    return int(m_States.size());
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildStates();
    return index >= 0 && size_t(index) < m_States.size() ? m_States[size_t(index)] : nullptr;
}

// Drops every reference this component holds in its queue and active slots before freeing the
// state. The index must be valid. Later states move down by one, so a caller looping by index must
// not advance after the call.
void Animation::DeleteState(size_t index)
{
    AnimationState* state = m_States[index];
    for (size_t q = 0; q < m_Queue.size();)
    {
        if (m_Queue[q].clone == state)
            m_Queue.erase(m_Queue.begin() + q);
        else
            ++q;
    }
    for (int i = 0; i < kMaxActiveStates; ++i)
        if (m_ActiveStates[i] == state)
            m_ActiveStates[i] = nullptr;
    m_States.erase(m_States.begin() + index);
    VELTO_DELETE(state, MemoryLabel::Animation);
}

// ---------------------------------------------------------------------------------------------
// Playing

void Animation::ReportNotFound(const char* name) const
{
    ErrorStringObject(FormatString("The animation state %s could not be played because it couldn't be found!\nPlease "
                                   "attach an animation clip with the name '%s' or call this function only for "
                                   "existing animations.",
                                   name, name),
                      GetInstanceID());
}

void Animation::ReportNotAttached(const AnimationState& state) const
{
    ErrorStringObject(FormatString("The animation state %s could not be played because it is not attached to the "
                                   "animation component!\nYou have to provide an animation state that is attached to "
                                   "the same animation component.",
                                   state.GetName().c_str()),
                      GetInstanceID());
}

bool Animation::Play(const char* name, int playMode)
{
    // Mode 1 is compared as a whole value, not as a bit. The queued play gets queue mode 0, so it
    // waits, and play mode 0, so it concerns only its own layer.
    if (playMode == kPlayQueuedMode)
        PlayQueued(name, 0, 0, 0.0f);
    else
        CrossFade(name, playMode, 0.0f);
    return true;
}

bool Animation::PlayDefaultAnimation(int playMode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    // The lookup is by clip, so a default clip that is missing from m_Animations, or is not
    // legacy, is not played.
    if (AnimationState* state = GetState(clip))
    {
        Play(*state, playMode);
        return true;
    }
    VELTO_LOG_CALL("Default clip could not be found in attached animations list.", kLogModeLog, GetInstanceID());
    return false;
}

void Animation::Play(AnimationState& state, int playMode)
{
    if (playMode == kPlayQueuedMode)
        QueueCrossFade(state, 0, 0, 0.0f);
    else
        CrossFade(state, playMode, true, 0.0f);
}

void Animation::CrossFade(const char* name, int playMode, float fadeLength)
{
    if (AnimationState* state = GetState(name))
        CrossFade(*state, playMode, true, fadeLength);
    else
        ReportNotFound(name);
}

AnimationState* Animation::PlayQueued(const char* name, int queueMode, int playMode, float fadeLength)
{
    if (AnimationState* state = GetState(name))
        return QueueCrossFade(*state, queueMode, playMode, fadeLength);
    ReportNotFound(name);
    return nullptr;
}

// Brings the target to full weight and the other matching states to zero. States on other layers
// are left alone unless the stop-all bit is set. With clearQueue, pending plays that match by the
// same rule are dropped too.
void Animation::CrossFade(AnimationState& target, int playMode, bool clearQueue, float fadeLength)
{
    bool found = false;
    const double clock = GetAnimationClock();
    for (AnimationState* state : m_States)
    {
        if (!SameLayerOrAll(*state, target, playMode))
            continue;
        if (state == &target)
        {
            state->SetEnabled(true, clock);
            // Fades of 0.001 seconds or less count as immediate: the target jumps to weight 1 and
            // the others stop at weight 0.
            if (fadeLength > 0.001f)
                state->Fade(1.0f, fadeLength, false);
            else
                state->SetWeightImmediate(1.0f);
            state->SetAutoFadeLength(fadeLength);
            found = true;
        }
        else if (fadeLength > 0.001f)
            state->Fade(0.0f, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeightImmediate(0.0f);
        }
    }
    if (clearQueue)
    {
        for (size_t q = 0; q < m_Queue.size();)
        {
            AnimationState* clone = m_Queue[q].clone;
            if (!SameLayerOrAll(*clone, target, playMode))
            {
                ++q;
                continue;
            }
            clone->Stop();
            // The clone is only marked here, because m_States still owns it; the next
            // UpdateAnimation deletes it. Deleting it now would shift the state list under a
            // caller that is looping over it.
            clone->SetFlag(AnimationState::kMarkedForDestruction, true);
            m_Queue.erase(m_Queue.begin() + q);
        }
    }
    if (!found)
        ReportNotAttached(target);
}

AnimationState* Animation::CloneState(AnimationState& source)
{
    AnimationState* clone = VELTO_NEW(AnimationState, MemoryLabel::Animation)();
    // A clone of "Walk" is named "Walk - Queued Clone", so looking up "Walk" does not return it.
    // The plain name is kept as the source name.
    const EngineString name = source.GetName() + " - Queued Clone";
    clone->Init(name, source.GetClip(), source.GetWrapMode(), GetAnimationClock());
    clone->SetSourceName(source.GetName());
    clone->SetLayer(source.GetLayer());
    clone->ShareCurves(source);
    // The clone reuses the source's curves. Its dirty mask is then cleared, so the setup calls
    // above pass nothing on to the component; only the new sort order is flagged.
    clone->ClearDirtyMask();
    m_States.push_back(clone);
    m_DirtyFlags |= kSortDirty;
    return clone;
}

AnimationState* Animation::QueueCrossFade(AnimationState& state, int queueMode, int playMode, float fadeLength)
{
    BuildStates();
    // The pointer is searched for in the list before the state is read for cloning, so a state of
    // another component is refused with an error and null.
    if (std::find(m_States.begin(), m_States.end(), &state) == m_States.end())
    {
        ReportNotAttached(state);
        return nullptr;
    }
    // Playing a clone leaves the source free to go on playing, and lets the same clip be queued
    // several times.
    AnimationState* clone = CloneState(state);
    clone->SetFlag(AnimationState::kQueuedClone, true);
    // An immediate play clears matching queue entries, but this clone was never queued and so is
    // not marked for destruction by its own start.
    if (queueMode != 0)
        CrossFade(*clone, playMode, true, fadeLength);
    else
        m_Queue.push_back(QueuedAnimation{playMode, fadeLength, clone});
    return clone;
}

void Animation::StopAll()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
}

// Gives the longest time left among the enabled states looked at, or 0 when none is enabled. Wrap
// modes 0 and 1 end at the clip stop: stop 2.0 at time 1.5 leaves 0.5. Any other mode never ends
// by itself, so the result is infinity and stays so through later max calls.
float Animation::QueueTimeLeft(int layer, bool allLayers) const
{
    float left = 0.0f;
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled() || (!allLayers && state->GetLayer() != layer))
            continue;
        if (state->GetWrapMode() == 0 || state->GetWrapMode() == 1)
            left = std::max(left, float(double(state->GetClipStop()) - state->GetTime()));
        else
            left = kInfinity;
    }
    return left;
}

void Animation::UpdateQueue()
{
    // A negative value means not yet computed, since real results start at 0. The times are kept
    // between entries and measured again when the layer changes or a play has started.
    float layerLeft = -1.0f;
    float allLeft = -1.0f;
    int lastLayer = 0;
    for (size_t q = 0; q < m_Queue.size();)
    {
        // A copy is needed, because the entry is erased before its values are used for the
        // cross-fade.
        const QueuedAnimation entry = m_Queue[q];
        float left;
        if (entry.playMode & kStopAll)
        {
            if (allLeft < 0.0f)
                allLeft = QueueTimeLeft(0, true);
            left = allLeft;
        }
        else
        {
            if (layerLeft < 0.0f || entry.clone->GetLayer() != lastLayer)
            {
                lastLayer = entry.clone->GetLayer();
                layerLeft = QueueTimeLeft(lastLayer, false);
                allLeft = QueueTimeLeft(0, true);
            }
            left = layerLeft;
        }
        // The play starts as soon as its fade covers the time left: with a fade of 0.3 it waits at
        // 0.5 left and starts at 0.3 or less. With nothing playing, 0 is left and even a zero fade
        // starts at once.
        if (entry.fadeLength >= left)
        {
            m_Queue.erase(m_Queue.begin() + q);
            // The queue is not cleared here, so later entries survive. The cached times are reset
            // because the started clone now counts, which makes a following entry of that layer
            // wait for it.
            CrossFade(*entry.clone, entry.playMode, false, entry.fadeLength);
            layerLeft = allLeft = -1.0f;
        }
        else
            ++q;
    }
}

// ---------------------------------------------------------------------------------------------
// The update step

void Animation::UpdateAnimation(double time)
{
    bool needsSampling = false;
    AnimationState* justStopped[kMaxActiveStates];
    int stoppedCount = 0;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState& state = *m_States[i];
        // UpdateTime can run handlers that change the state list. States it reports as stopped are
        // remembered for one last sample, up to 32 of them; marked ones are left out because they
        // are deleted below.
        if (state.IsEnabled() && state.UpdateTime(*this, time) &&
            !state.HasFlag(AnimationState::kMarkedForDestruction) && stoppedCount < kMaxActiveStates)
            justStopped[stoppedCount++] = &state;
        // A handler may have removed states.
        if (i >= m_States.size() || m_States[i] != &state)
            continue;
        if (state.GetClip() && state.IsEnabled() && state.GetWeight() > 0.0001f)
            needsSampling = true;
        m_DirtyFlags |= state.TakeDirtyMask();
        if (state.HasFlag(AnimationState::kMarkedForDestruction))
        {
            // The deleted state must not get a final sample, so the last entry takes its place: A,
            // B, C without B becomes A, C.
            for (int s = 0; s < stoppedCount; ++s)
                if (justStopped[s] == &state)
                    justStopped[s] = justStopped[--stoppedCount];
            DeleteState(i);
            m_DirtyFlags |= kSortDirty;
            // DeleteState may have left a null in the active slots, so their count is no longer
            // valid.
            m_ActiveStateCount = 0;
            continue;
        }
        ++i;
    }
    const size_t queued = m_Queue.size();
    UpdateQueue();
    // A shorter queue means a cross-fade has just begun, which has to be sampled even if the loop
    // above found no weighted state.
    if (m_Queue.size() != queued)
        needsSampling = true;
    if (stoppedCount > 0)
    {
        // Stopped states are made to take part in exactly one more sample, so their end pose is
        // written. EndFinalSample must follow the sampling to undo this.
        for (int s = 0; s < stoppedCount; ++s)
            justStopped[s]->BeginFinalSample();
        needsSampling = true;
    }
    if (!needsSampling)
        return;
    SampleAndApply();
    for (int s = 0; s < stoppedCount; ++s)
        justStopped[s]->EndFinalSample();
}

// ---------------------------------------------------------------------------------------------
// Culling

void Animation::ClearRenderers()
{
    // The function and user data must be the same pair that RebuildCulling registered.
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEventCallback(&Animation::OnRendererEvent, this);
    m_Renderers.clear();
}

void Animation::RebuildCulling()
{
    ClearRenderers();
    if (GetGameObjectPtr() == nullptr)
        return;
    dynamic_array<Transform*> stack(MemoryLabel::TempAlloc);
    stack.push_back(&GetGameObject().GetTransform());
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        if (transform->GetGameObjectPtr())
            if (Renderer* renderer = transform->GetGameObject().QueryComponent<Renderer>())
            {
                m_Renderers.push_back(renderer);
                renderer->AddEventCallback(&Animation::OnRendererEvent, this);
            }
        // Children are pushed last to first, so the stack yields them in order, parents before
        // children.
        for (int c = transform->GetChildrenCount() - 1; c >= 0; --c)
            stack.push_back(&transform->GetChild(c));
    }
    RefreshVisibility();
}

void Animation::RefreshVisibility()
{
    bool any = false;
    for (const Renderer* renderer : m_Renderers)
        any = any || renderer->IsVisible();
    SetVisible(any);
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible ? 1 : 0;
    // This must be read before AddToManager, which always unlinks first. A component that has just
    // been linked is updated at once, so it does not show an old pose until the manager's next
    // update.
    const bool wasLinked = m_ManagerNode.IsInList();
    AddToManager();
    if (m_ManagerNode.IsInList() && !wasLinked)
        UpdateAnimation(GetAnimationClock());
}

void Animation::OnRendererEvent(void* userData, Object* sender, int eventKind)
{
    Animation& animation = *static_cast<Animation*>(userData);
    // One visible renderer is enough to animate. When one becomes hidden, others may still be
    // visible, so all of them are asked again.
    if (eventKind == 0)
        animation.SetVisible(true);
    else if (eventKind == 1)
        animation.RefreshVisibility();
    else if (eventKind == kWillDestroyEvent)
    {
        dynamic_array<Renderer*>& renderers = animation.m_Renderers;
        for (size_t i = 0; i < renderers.size(); ++i)
            if (renderers[i] == sender)
            {
                // The order of renderers does not matter, so the last one fills the gap and the
                // dying renderer's pointer is gone before anyone reads it again.
                renderers[i] = renderers.back();
                renderers.pop_back();
                break;
            }
    }
}

void RegisterClass_Animation()
{
    Object::RegisterClassCallbacks(Animation::kClassID, &Animation::RegisterClass, &Animation::InitializeClass, nullptr,
                                   &Animation::CleanupClass);
}
