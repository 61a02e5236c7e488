// Animator: plays an animator controller on its game object's hierarchy, optionally through an
// avatar. It owns the runtime records of one controller instance, builds them on Rebind and drops
// them when the avatar, the controller or a clip changes, is driven by the AnimatorManager, answers
// the script-facing operations (triggers, Play, state info, Rebind), applies root motion and culls by
// the visibility of the renderers below it.
#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimatorRecords.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/ControllerBindings.h"
#include "Runtime/Animation/ObjectUserList.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Foundation/Jobs/JobTypes.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Joins a scene component to the plain records that the evaluation code in the movarin namespace
// reads and writes. AnimatorEvaluationSet gathers the pointers for one bound controller, and the
// Animator holds that set by value beside its allocator, job fence and renderer lists. The frame
// is cut into public steps, from PrepareFrame to the write steps, and the static ones take a void
// pointer so they fit a plain job function. The state machine step calls back into the same object
// through the sender interface.
class Renderer;
struct AnimatorTransformBuffers;
class SkeletonTransformMap;
class ExposedTransformList;

namespace movarin
{
struct AvatarConstant;
struct ControllerConstant;
} // namespace movarin

// What a state query answers (the script-side record: three hashes, time, duration, tag, loop).
struct AnimatorStateInfo
{
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    float m_NormalizedTime = 0.0f;
    float m_Length = 0.0f;
    uint32_t m_TagID = 0;
    // An integer rather than a bool keeps the record at seven four-byte fields, 28 bytes without
    // padding. A script-side record that mirrors it depends on that order and width.
    int32_t m_Loop = 0;
};

// Success is zero, so a result tested as a plain condition is true on failure. Compare it with
// kParameterOk instead.
enum ParameterResult
{
    kParameterOk = 0,
    kParameterWrongType = 1,
    kParameterNotFound = 2,
    kParameterNotInitialized = 3,
    // EvaluateControllerLayers copies curve values over the float parameters they drive at the end
    // of an evaluation, so a value set from outside on such a parameter would not last beyond it.
    kParameterDrivenByCurve = 4,
};

// Copying the set copies the pointers, not the records behind them, and the struct frees nothing
// itself. In a default-built set each pointer is null, which is the state before binding. The
// controller constant is reached through a const pointer, while the memory, output and workspace
// change during a frame.
struct AnimatorEvaluationSet
{
    movarin::AvatarConstant* m_AvatarConstant = nullptr;
    movarin::AnimatorFrameInput* m_Input = nullptr;
    movarin::AnimatorFrameOutput* m_Output = nullptr;
    movarin::AnimatorMemory* m_Memory = nullptr;
    movarin::AnimatorWorkspace* m_Workspace = nullptr;
    const movarin::ControllerConstant* m_ControllerConstant = nullptr;
    movarin::ClipMemorySet* m_ClipMemories = nullptr;
    AnimatorCurveTargets* m_CurveTargets = nullptr;
    SkeletonTransformMap* m_SkeletonTransformMap = nullptr;
    ExposedTransformList* m_ExposedTransforms = nullptr;
    const movarin::ControllerCurveBindings* m_CurveBindings = nullptr;
    // The pointer alone cannot tell an avatar constant that belongs to this set from a borrowed
    // one, so the code that releases the set needs this flag.
    bool m_OwnsAvatarConstant = false;
};

class Animator : public Behaviour, public movarin::IStateMachineBehaviourSender
{
    VELTO_DECLARE_OBJECT_CLASS(Animator, 95, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    // The mode is stored and passed as a plain integer, so these explicit numbers are the
    // interface; renumbering them changes the meaning of values already stored.
    enum CullingMode
    {
        kAlwaysAnimate = 0,
        kCullUpdateTransforms = 1,
        kCullCompletely = 2,
    };
    enum UpdateMode
    {
        kNormalUpdate = 0,
        kAnimatePhysics = 1,
        kUnscaledTime = 2,
    };

    explicit Animator(MemoryLabel label);
    ~Animator() override;

    static void InitializeClass();
    static void CleanupClass();

    void Awake(int awakeMode) override;
    void Deactivate(int deactivateMode) override;
    void CleanupOnDestroy() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // IStateMachineBehaviourSender
    bool IsValid() override { return IsInitialized(); }
    // Reached while a state machine is being stepped. The receiver may change this animator, which
    // is why the stepping code asks IsValid again after a machine has run.
    void SendStateMachineMessage(uint32_t fullPathID, uint32_t eventBits) override;

    // State machine behaviours: this animator's instances (clones unless shared) and their messages.
    const dynamic_array<int32_t>& GetBehaviourInstances() const { return m_BehaviourInstances; }
    const StateMachineBehaviourVectorDescription* GetBehaviourLookup() const;
    bool SendStateMachineMessages(uint32_t mask);
    // The events of the clips evaluated in the frame, between each clip's previous and current time.
    void FireAnimationEvents();
    bool SendStateMessage(const AnimatorStateInfo& info, int layer, uint32_t id);
    bool DispatchBehaviourMessage(uint32_t stateID, int32_t layer, const AnimatorStateInfo* info, uint32_t id);
    bool FindStateInfoByHash(int layer, uint32_t hash, AnimatorStateInfo& info) const;
    // Renderers whose material properties this animator's curves drive.
    const dynamic_array<Renderer*>& GetPropertyBlockRenderers() const { return m_PropertyBlockRenderers; }

    // Also the answer IsValid gives to StepStateMachines: once it turns false in the middle of a
    // step, the step stops before it touches the records again.
    bool IsInitialized() const;
    bool EnsureInitialized();
    void Rebind();
    void RebindAll();
    void ClearObject();
    void OnTransformChanged(int mask);

    // Script-facing operations.
    bool GetStateInfo(int layer, int which, AnimatorStateInfo& info) const;
    bool GetCurrentAnimatorStateInfo(int layer, AnimatorStateInfo& info) const { return GetStateInfo(layer, 0, info); }
    void GotoState(int layer, uint32_t stateHash, float normalizedTime, float transitionDuration, float transitionTime);
    // A jump without a transition, since duration and transition time are both zero. Hash and
    // layer come in the opposite order to GotoState. The defaults are markers rather than real
    // arguments: -1 is no layer index, and minus infinity cannot be mistaken for a start time,
    // whereas zero or a negative number could.
    void Play(uint32_t stateHash, int layer = -1, float normalizedTime = -INFINITY)
    {
        GotoState(layer, stateHash, normalizedTime, 0.0f, 0.0f);
    }
    // A trigger is held as a bool parameter. Setting it raises the value, and StepStateMachines
    // lowers it again once a transition has consumed it.
    ParameterResult SetTrigger(uint32_t hash) { return SetTriggerParameter(hash, true); }
    ParameterResult ResetTrigger(uint32_t hash) { return SetTriggerParameter(hash, false); }
    ParameterResult SetTriggerParameter(uint32_t hash, bool value);
    // Parameter values as the state machines see them (tests and tools).
    bool GetBool(uint32_t hash, bool& value) const;
    bool GetFloat(uint32_t hash, float& value) const;
    ParameterResult SetFloat(uint32_t hash, float value);

    // Visibility culling.
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible != 0; }
    void SubscribeRenderers();
    void UnsubscribeRenderers();
    bool AnyRendererVisible() const;

    // The phases' steps (the AnimatorManager's batch routine calls them).
    void PrepareFrame(float stepTime);
    void EvaluateStateMachinesOnMainThread();
    void ApplyRootMotion();
    void WriteMainThreadTargets(bool deltaTimeIsZero);
    // The void pointer keeps nothing alive, so the animator has to outlive the job it was handed
    // to.
    static void StateMachineJob(void* animator);
    static void HumanPoseJob(void* animator);
    static void RetargetJob(void* animator);
    static void WriteJob(void* animator);
    bool HasHumanAvatar() const;
    void RunIKPass(int layer);

    // Accessors.
    RuntimeAnimatorController* GetRuntimeAnimatorController() const { return m_Controller; }
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    Avatar* GetAvatar() const { return m_Avatar; }
    void SetAvatar(Avatar* avatar);
    // Reads the ID from the pointer wrapper itself, not from the controller object it refers to.
    int32_t GetControllerInstanceID() const { return m_Controller.GetInstanceID(); }
    int GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int mode);
    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool allow) { m_AllowConstantClipSamplingOptimization = allow; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    bool MultiThreadedStateMachine() const { return m_MultiThreadedStateMachine; }
    const AnimatorEvaluationSet& GetEvaluationSet() const { return m_EvaluationSet; }
    // Returned by reference so that the caller can replace or wait on the animator's own fence
    // rather than on a copy.
    JobGroupRef& GetFence() { return m_Fence; }
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }
    // Whether the scene writes of this animator run on the main thread (see docs/AnimatorThreads.md).
    bool WritesOnMainThread() const { return m_WritesOnMainThread; }
    const dynamic_array<Renderer*>& GetSubscribedRenderers() const { return m_Renderers; }

    // There is one index per manager list, and -1, which is no valid position, marks an animator
    // that starts outside both.
    int32_t m_NormalListIndex = -1;
    int32_t m_PhysicsListIndex = -1;

private:
    void BindAvatar();
    void BindController();
    void CollectMotions();
    void InstantiateBehaviours();
    void DestroyBehaviourInstances();
    void CollectPropertyBlockRenderers();
    void ReleasePropertyBlocks();
    void SyncManagerLists();
    bool ValidateLayer(int layer) const;
    bool ResolveGotoLayer(int& layer, uint32_t stateHash) const;
    int FindStateLayer(uint32_t stateHash) const;
    const movarin::StateMachineMemory* LayerMachineMemory(int layer) const;
    void CollectRenderers(Transform& transform);
    static void OnRendererEvent(void* userData, Object* sender, int eventKind);
    Transform& GetAvatarTransformRoot();
    void StateMachineStep();
    void Write();

    uint8_t m_Visible = 0;
    uint32_t m_PhaseFlags = 0;
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kAlwaysAnimate;
    int32_t m_UpdateMode = kNormalUpdate;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

    // Declared before the evaluation set and the arrays, so it is constructed ahead of them and
    // destroyed after them.
    movarin::memory::MovarinAllocator m_Allocator;
    AnimatorEvaluationSet m_EvaluationSet;
    JobGroupRef m_Fence;
    Vector3f m_DeltaPosition = Vector3f(0, 0, 0);
    // The components are x, y, z, w, so this is the identity. Four zeros would not be a rotation.
    Quaternionf m_DeltaRotation = Quaternionf(0, 0, 0, 1);
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_AngularVelocity = Vector3f(0, 0, 0);
    // Plain pointers that keep no renderer alive. An entry has to leave the list before its
    // renderer is destroyed.
    dynamic_array<Renderer*> m_Renderers{MemoryLabel::Animation};
    dynamic_array<Renderer*> m_PropertyBlockRenderers{MemoryLabel::Animation};
    // Holds instance IDs instead of pointers, so a behaviour that has been destroyed leaves no
    // dangling address here.
    dynamic_array<int32_t> m_BehaviourInstances{MemoryLabel::Animation};
    bool m_MultiThreadedStateMachine = true;
    bool m_WritesOnMainThread = false;
    AnimatorTransformBuffers* m_TransformBuffers = nullptr;
    ObjectUserListEntry m_AvatarLink;
    ObjectUserListEntry m_ControllerLink;
    dynamic_array<const movarin::ClipMuscleConstant*> m_Motions{MemoryLabel::Animation};
    dynamic_array<bool> m_ExposedNeedsScale{MemoryLabel::Animation};
    movarin::ClipMuscleList m_ClipList;
};

void RegisterClass_Animator();
