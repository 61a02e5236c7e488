// Fuzz target of the stored legacy Animation component. Byte 0 picks the read (0 native stream,
// 1 byte-swapped stream, 2 converting read over the component's own type tree); the rest is the
// stored component. Culling types out of range load as one of the two kept; the component is put
// on a small scene and played with the clip references it read (which may name nothing, or an
// object of another class), then again with its references turned into prepared clips (none, a
// legacy one, a non-legacy one, a legacy one with events): by default, by name, queued and
// crossfaded, stepped on its own clock, exchanged through the network provider, and stopped. What
// it kept writes and reads back the same.
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/fuzz/AnimationFuzzSupport.h"
#include "Runtime/BaseClasses/AnimationStateNetworkProvider.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
GameObject* g_Scene = nullptr;
AnimationClip* g_Clips[4] = {};
double g_Now = 0.0;

double FuzzClock() { return g_Now; }

AnimationClip& MoveClip(const char* name, bool legacy, bool events)
{
    AnimationClip& clip = *Object::Produce<AnimationClip>();
    clip.SetName(name);
    clip.SetLegacy(legacy);
    Vector3Curve curve;
    curve.path = "Club";
    curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    curve.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 0, 0)));
    clip.GetPositionCurves().push_back(curve);
    if (events)
        for (float time : {0.0f, 0.5f, 1.0f})
        {
            AnimationEvent event;
            event.time = time;
            event.functionName = "Swung";
            clip.GetEvents().push_back(event);
        }
    clip.Awake(kDidLoadFromDisk);
    return clip;
}

void MakeScene()
{
    g_Scene = &CreateGameObjectWithComponents("Ball", "Transform", nullptr);
    CreateGameObjectWithComponents("Club", "Transform", nullptr).GetTransform().SetParent(&g_Scene->GetTransform());
    g_Clips[1] = &MoveClip("swing", true, false);
    g_Clips[2] = &MoveClip("walk", false, false);
    g_Clips[3] = &MoveClip("wave", true, true);
    SetAnimationClock(&FuzzClock);
}

void Steps(Animation& animation, int count)
{
    for (int step = 0; step < count; ++step)
    {
        g_Now += 0.3;
        animation.UpdateAnimation(g_Now);
    }
}

void Exchange(Animation& animation)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    if (provider == nullptr)
        return;
    const int32_t count = provider->GetStateCount(animation);
    VELTO_FUZZ_CHECK(count == animation.GetStateCount(), "the provider counts the component's states");
    AnimationStateSyncRecord records[8] = {};
    const int32_t exchanged = count < 8 ? count : 8;
    provider->GetStates(animation, records, exchanged);
    for (int32_t i = 0; i < exchanged; ++i)
    {
        records[i].enabled = uint8_t(i & 1);
        records[i].time += 0.25f;
    }
    provider->SetStates(animation, records, exchanged);
}

void PlayEverything(Animation& animation)
{
    animation.PlayDefaultAnimation(Animation::kStopSameLayer);
    Steps(animation, 2);
    for (const char* name : {"swing", "walk", "wave", "", "missing"})
    {
        animation.Play(name, Animation::kStopSameLayer);
        animation.PlayQueued(name, 0, Animation::kStopSameLayer, 0.2f);
        animation.CrossFade(name, Animation::kStopAll, 0.3f);
        Steps(animation, 1);
    }
    // Queued play clones each state, so the walk covers the states there were before it.
    const int count = animation.GetStateCount();
    for (int i = 0; i < count; ++i)
        if (AnimationState* state = animation.GetStateAtIndex(i))
            animation.Play(*state, Animation::kPlayQueuedMode);
    Exchange(animation);
    Steps(animation, 4);
    animation.StopAll();
    Steps(animation, 1);
}

void PlayAnimation(Animation& animation)
{
    const int32_t culling = animation.GetCullingType();
    VELTO_FUZZ_CHECK(culling == Animation::kCullingAlwaysAnimate || culling == Animation::kCullingBasedOnRenderers,
                     "culling types load as one of the two kept");
    g_Scene->AddComponentInternal(&animation);
    animation.Awake(kDidLoadFromDisk);
    PlayEverything(animation);
    animation.Deactivate(0);

    // Again with the stored references turned into the prepared clips, chosen by what they held.
    dynamic_array<PPtr<AnimationClip>>& clips = animation.GetAnimations();
    for (size_t i = 0; i < clips.size(); ++i)
        clips[i] = PPtr<AnimationClip>(g_Clips[(size_t(clips[i].GetInstanceID()) + i) & 3]);
    animation.SetClip(PPtr<AnimationClip>(g_Clips[(clips.size() + 1) & 3]).GetInstanceID());
    animation.Awake(kDidLoadFromDisk);
    PlayEverything(animation);
    animation.Deactivate(0);
    g_Scene->RemoveComponentAtIndex(g_Scene->GetComponentIndex(&animation));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!LinkAnimationAssetClasses())
        return 0;
    KeepRegistrationsLinked({&RegisterClass_Animation});
    StartFuzzObjectClasses(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    MakeScene();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzStoredAnimationAsset<Animation>(data, size, PlayAnimation, [](Animation& animation, Animation& again) {
        return again.GetCullingType() == animation.GetCullingType() &&
               again.GetWrapMode() == animation.GetWrapMode() &&
               again.GetPlayAutomatically() == animation.GetPlayAutomatically() &&
               again.GetAnimatePhysics() == animation.GetAnimatePhysics() &&
               again.GetAnimations().size() == animation.GetAnimations().size();
    });
}
