// The Animator component.
#include "Runtime/Animation/Animator.h"

#include <cmath>

#include "Runtime/Animation/AnimatorEvaluation.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/Assets/AvatarRootSearch.h"
#include "Runtime/Animation/ClipMotion.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/ConvertingReadTables.h"

// Binds an avatar and a controller to a GameObject and turns them into transform, float and object
// values frame by frame. Rebind builds the shared evaluation set and sets the controller memory
// last, so IsInitialized doubles as the test for a finished binding; ClearObject takes everything
// down again. Within a frame PrepareFrame stores the time step, StateMachineStep evaluates layers
// and root motion, the job functions solve and write the pose, and WriteMainThreadTargets and
// ApplyRootMotion finish on the scene. Script handlers may drop the binding during a frame, so the
// code tests IsInitialized again after calls that can reach them.
VELTO_IMPLEMENT_CLASS(Animator)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Animator)

using namespace movarin;

namespace
{
constexpr int kRendererClassID = 25;
// Bits of m_PhaseFlags that stand while ApplyRootMotion or RunIKPass runs. Whoever adds an early
// return to those methods has to clear the bit on that path too.
constexpr uint32_t kApplyingRootMotion = 1u << 2;
constexpr uint32_t kRunningIKPass = 1u << 4;

Vector3f ToVector3(const float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// The caller picks w: the avatar's root pose uses 0 for a position and 1 for a scale.
float4 ToFloat4(const Vector3f& v, float w)
{
    return float4(v.x, v.y, v.z, w);
}

float4 ToFloat4(const Quaternionf& q)
{
    return float4(q.x, q.y, q.z, q.w);
}

// Saves, sets and restores the immediate-destroy guard around script calls.
struct ImmediateDestroyGuard
{
    // The member initializer runs before the constructor body, so this holds the value from before
    // the guard set it to true. Guards can therefore nest: an inner one puts back true, the outer
    // one puts back the first value.
    bool previous = IsImmediateDestroyDisallowed();
    ImmediateDestroyGuard() { SetImmediateDestroyDisallowed(true); }
    ~ImmediateDestroyGuard() { SetImmediateDestroyDisallowed(previous); }
};

void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetData<int32_t>());
}

void OnModifiedMessage(Object* receiver, int, MessageData&)
{
    // The binding points into the changed asset's constants, so it is dropped at once. Nothing is
    // rebuilt here; EnsureInitialized binds again when the animator is next needed.
    static_cast<Animator*>(receiver)->ClearObject();
}

void OnDidAddComponentMessage(Object* receiver, int, MessageData& data)
{
    // Renderers decide visibility, so other component kinds are ignored. The whole subscription is
    // rebuilt instead of adding the one renderer, which keeps a renderer from being listed twice.
    Object* component = data.GetObject();
    if (component && component->IsDerivedFrom(kRendererClassID))
        static_cast<Animator*>(receiver)->SubscribeRenderers();
}

// Float4 value arrays to the transform writers' vector types.
void ConvertTransformValues(const ValueArray& values, dynamic_array<Vector3f>& positions,
                            dynamic_array<Quaternionf>& rotations, dynamic_array<Vector3f>& scales)
{
    // Each loop stops at the shorter of the two sides. BindController sizes the buffers from the
    // default values' counts, so normally both agree.
    for (uint32_t i = 0; i < values.m_PositionCount && i < positions.size(); ++i)
        positions[i] = ToVector3(values.m_PositionValues[i]);
    for (uint32_t i = 0; i < values.m_QuaternionCount && i < rotations.size(); ++i)
        rotations[i] = ToQuaternion(values.m_QuaternionValues[i]);
    for (uint32_t i = 0; i < values.m_ScaleCount && i < scales.size(); ++i)
        scales[i] = ToVector3(values.m_ScaleValues[i]);
}

} // namespace

// Conversion buffers of each animator, kept beside it so that its jobs touch only its own memory.
struct AnimatorTransformBuffers
{
    dynamic_array<Vector3f> positions{MemoryLabel::Animation};
    dynamic_array<Quaternionf> rotations{MemoryLabel::Animation};
    dynamic_array<Vector3f> scales{MemoryLabel::Animation};
};

Animator::Animator(MemoryLabel label) : Behaviour(label), m_Allocator(MemoryLabel::Animation)
{
    // The links are entries for the avatar's and the controller's user lists. Rebind adds them and
    // ClearObject takes them out.
    m_AvatarLink.owner = this;
    m_ControllerLink.owner = this;
}

Animator::~Animator()
{
    // An animator deleted without its clean-up still leaves no list or record behind.
    RemoveFromManager();
    // Waits for running jobs and frees the evaluation set, which nothing else would release.
    ClearObject();
    UnsubscribeRenderers();
}

// The order of the fields is the stored layout, so a field moved or inserted here changes what
// older streams mean. Version 3 is the one written; readers of version 2 or lower get the
// conversion below.
template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", 0x800000);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", 0x800000);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", 0x800000);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
    transfer.Align();
    // Data up to version 2 stored one bool where version 3 stores the update mode. True becomes
    // kAnimatePhysics and false kNormalUpdate; when the old field is missing the local stays
    // false, which also gives kNormalUpdate.
    if (transfer.IsConvertingRead() && transfer.IsVersionSmallerOrEqual(2))
    {
        bool animatePhysics = false;
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        m_UpdateMode = animatePhysics ? kAnimatePhysics : kNormalUpdate;
    }
    // A stored mode is moved to the nearer end of its range with a warning: -1 becomes the first
    // mode and 7 the last. SetCullingMode and SetUpdateMode behave differently and fall back to
    // the first mode on both sides.
    if (transfer.IsReading())
    {
        // Stored modes past the known ones would index nothing sensible.
        if (m_CullingMode < kAlwaysAnimate || m_CullingMode > kCullCompletely)
        {
            WarningStringObject(FormatString("Animator culling mode %d is out of range; %d is used.", m_CullingMode,
                                             m_CullingMode < 0 ? 0 : 2),
                                GetInstanceID());
            m_CullingMode = m_CullingMode < 0 ? kAlwaysAnimate : kCullCompletely;
        }
        if (m_UpdateMode < kNormalUpdate || m_UpdateMode > kUnscaledTime)
        {
            WarningStringObject(FormatString("Animator update mode %d is out of range; %d is used.", m_UpdateMode,
                                             m_UpdateMode < 0 ? 0 : 2),
                                GetInstanceID());
            m_UpdateMode = m_UpdateMode < 0 ? kNormalUpdate : kUnscaledTime;
        }
    }
}

void Animator::InitializeClass()
{
    // The transform message carries an int mask of what changed, which OnTransformChanged tests
    // bit by bit.
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageDataInt);
    // The three asset messages share a handler without data, since each of them ends in the same
    // ClearObject.
    for (const MessageIdentifier* message : {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidModifyAvatar})
        GameObject::RegisterMessageHandler(kClassID, *message, &OnModifiedMessage, kMessageDataNone);
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponentMessage, Component::GetClassIDStatic());
    AnimatorManager::Create();
    // The first name is the one found in older data, the second the field that takes its value. A
    // renamed constant field needs such an entry, or converted old data would leave it unfilled.
    RegisterRenamedField("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterRenamedField("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterRenamedField("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterRenamedField("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
    RegisterStateConstantRename();
}

void Animator::CleanupClass()
{
    AnimatorManager::Destroy();
}

void Animator::Reset()
{
    // The avatar and controller references are not among the settings given defaults here.
    Super::Reset();
    m_CullingMode = kAlwaysAnimate;
    m_UpdateMode = kNormalUpdate;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

void Animator::AddToManager()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->AddAnimator(*this);
}

void Animator::RemoveFromManager()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->RemoveAnimator(*this);
}

void Animator::SyncManagerLists()
{
    // An index of -1 in both lists means that the manager does not hold this animator. An animator
    // without a controller has nothing to evaluate and is kept out, even when its component is
    // enabled.
    const bool listed = m_NormalListIndex != -1 || m_PhysicsListIndex != -1;
    const bool wanted = m_Controller.GetInstanceID() != 0 && IsAddedToManager();
    if (listed && !wanted)
        RemoveFromManager();
    else if (!listed && wanted)
        AddToManager();
}

void Animator::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Loading may have changed the update mode while the animator sat in the other list. For
    // example, with mode kAnimatePhysics and only m_NormalListIndex set, this is false, the
    // animator is unlisted, and SyncManagerLists below adds it afresh under the new mode.
    const bool inRightList = m_UpdateMode == kAnimatePhysics ? m_PhysicsListIndex != -1 : m_NormalListIndex != -1;
    if (!inRightList)
        RemoveFromManager();
    // Binding comes before the subscription and the listing, so the manager gets an animator whose
    // binding has already been tried.
    Rebind();
    SubscribeRenderers();
    SyncManagerLists();
}

// The part of Awake that a changed controller or avatar needs again. The update mode is not
// touched by those, so the check for the right list is left out.
void Animator::RebindAll()
{
    Rebind();
    SubscribeRenderers();
    SyncManagerLists();
}

void Animator::Deactivate(int deactivateMode)
{
    Super::Deactivate(deactivateMode);
    // Property blocks are cleared on deactivation and not in ClearObject, so a plain rebind leaves
    // the last animated material values on the renderers instead of dropping them for a moment.
    ReleasePropertyBlocks();
    ClearObject();
    UnsubscribeRenderers();
}

void Animator::CleanupOnDestroy()
{
    // Goes first because it waits for the jobs that still use this animator. The base class
    // clean-up comes last, after the lists and links have let go of the object.
    ClearObject();
    UnsubscribeRenderers();
    RemoveFromManager();
    ObjectUserList::RemoveEntry(m_AvatarLink);
    ObjectUserList::RemoveEntry(m_ControllerLink);
    Super::CleanupOnDestroy();
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    // On an inactive object just the reference changes. Awake performs the binding when the object
    // is activated.
    m_Controller = controller;
    if (GetGameObjectPtr() && GetGameObject().IsActive())
        RebindAll();
}

void Animator::SetAvatar(Avatar* avatar)
{
    m_Avatar = avatar;
    if (GetGameObjectPtr() && GetGameObject().IsActive())
        RebindAll();
}

void Animator::SetCullingMode(int mode)
{
    // An unknown mode falls back to kAlwaysAnimate, the mode under which nothing is culled.
    m_CullingMode = mode < kAlwaysAnimate || mode > kCullCompletely ? kAlwaysAnimate : mode;
    // The mode decides whether renderers are watched at all, so the subscription is rebuilt with
    // it.
    if (GetGameObjectPtr() && GetGameObject().IsActive())
        SubscribeRenderers();
}

void Animator::SetUpdateMode(int mode)
{
    m_UpdateMode = mode < kNormalUpdate || mode > kUnscaledTime ? kNormalUpdate : mode;
    // Unlisted before the sync because SyncManagerLists acts only on the difference between listed
    // and wanted; an animator that stayed listed would keep its place in the list of the former
    // mode.
    RemoveFromManager();
    SyncManagerLists();
}

bool Animator::IsInitialized() const
{
    // BindController stores the controller memory as its last step, so a non-null pointer here
    // means that the targets, clip memories, workspace and output exist as well. An animator with
    // an avatar but no controller has m_Memory and still counts as uninitialized.
    return m_EvaluationSet.m_Memory && !m_EvaluationSet.m_Memory->m_ControllerMemory.IsNull();
}

bool Animator::EnsureInitialized()
{
    if (!IsInitialized())
        Rebind();
    // Tested again since Rebind reports nothing: it gives up quietly on an inactive object, a
    // missing controller or a failed allocation.
    return IsInitialized();
}

bool Animator::HasHumanAvatar() const
{
    return m_EvaluationSet.m_AvatarConstant && HasHumanSkeleton(*m_EvaluationSet.m_AvatarConstant);
}

// ---------------------------------------------------------------------------------------------
// Binding

Transform& Animator::GetAvatarTransformRoot()
{
    // The animator's own transform is the answer whenever there is no avatar, no skeleton, or no
    // transform that matches the skeleton. Callers therefore get a valid root in each case.
    Transform& own = GetGameObject().GetTransform();
    Avatar* avatar = m_Avatar;
    const AvatarConstant* constant = avatar ? avatar->GetConstant() : nullptr;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return own;
    Transform* found = FindAvatarRoot(*constant->m_AvatarSkeleton, constant->m_SkeletonNameIDArray.Get(),
                                      constant->m_SkeletonNameIDCount, own, m_HasTransformHierarchy);
    return found ? *found : own;
}

void Animator::Rebind()
{
    // Returns before ClearObject, so a call on an inactive object changes nothing.
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    // Everything below allocates into an empty set, and the old pieces would leak if they were
    // overwritten.
    ClearObject();
    if (Avatar* avatar = m_Avatar)
    {
        // The constant is borrowed from the avatar and may be null, in which case BindAvatar makes
        // one. m_OwnsAvatarConstant stays false for a borrowed one, so ClearObject leaves it
        // alone.
        m_EvaluationSet.m_AvatarConstant = avatar->GetConstant();
        avatar->GetUserList().AddEntry(m_AvatarLink);
    }
    BindAvatar();
    RuntimeAnimatorController* controller = m_Controller;
    // Without a controller the avatar half of the binding stays in place, and IsInitialized keeps
    // returning false.
    if (controller == nullptr || m_EvaluationSet.m_Memory == nullptr)
        return;
    controller->GetUserList().AddEntry(m_ControllerLink);
    m_EvaluationSet.m_ControllerConstant = controller->GetControllerConstant();
    m_EvaluationSet.m_CurveBindings = controller->GetCurveBindings();
    if (m_EvaluationSet.m_ControllerConstant && m_EvaluationSet.m_CurveBindings)
    {
        // Comes before the renderer collection, which reads the curve targets made here.
        BindController();
        CollectPropertyBlockRenderers();
        InstantiateBehaviours();
        CollectMotions();
    }
}

void Animator::BindAvatar()
{
    AnimatorEvaluationSet& set = m_EvaluationSet;
    if (set.m_AvatarConstant == nullptr)
    {
        // An animator without avatar data works on a constant made for it. The ownership flag
        // below tells ClearObject to destroy that constant along with the rest.
        set.m_AvatarConstant = CreateAvatarConstantRuntime(m_Allocator);
        set.m_OwnsAvatarConstant = set.m_AvatarConstant != nullptr;
        if (set.m_AvatarConstant == nullptr)
            return;
    }
    set.m_Memory = CreateAnimatorMemory(m_Allocator);
    set.m_Input = CreateAnimatorFrameInput(m_Allocator);
    set.m_Workspace = CreateAnimatorWorkspace(*set.m_AvatarConstant, m_Allocator);
    set.m_Output = CreateAnimatorFrameOutput(*set.m_AvatarConstant, m_HasTransformHierarchy, m_Allocator);
    // A partial allocation is not kept. ClearObject also resets the set that `set` refers to, so
    // Rebind sees a null m_Memory and stops.
    if (!set.m_Memory || !set.m_Input || !set.m_Workspace || !set.m_Output)
    {
        ClearObject();
        return;
    }
    Transform& root = GetAvatarTransformRoot();
    // Exactly one of the two maps is built. With a transform hierarchy the skeleton nodes are
    // matched to scene transforms; without one just the exposed transforms are, and the rest of
    // the pose lives in the skeleton pose output.
    if (m_HasTransformHierarchy)
    {
        set.m_SkeletonTransformMap = VELTO_NEW(SkeletonTransformMap, MemoryLabel::Animation)();
        BuildSkeletonTransformMap(*set.m_SkeletonTransformMap, root, *set.m_AvatarConstant);
    }
    else
    {
        set.m_ExposedTransforms = VELTO_NEW(ExposedTransformList, MemoryLabel::Animation)();
        BuildExposedTransforms(*set.m_ExposedTransforms, root, *set.m_AvatarConstant);
    }
    Transform& own = GetGameObject().GetTransform();
    // The world pose the root motion starts from. From here on OnTransformChanged and
    // ApplyRootMotion keep it in step with the scene, and StateMachineStep moves it forward.
    set.m_Memory->m_AvatarX =
        xform(ToFloat4(own.GetPosition(), 0.0f), ToFloat4(own.GetRotation()), ToFloat4(own.GetWorldScaleLossy(), 1.0f));
}

namespace
{
// An animator below another animator writes its scene targets on the main thread, after the workers
// wrote the outer one: two animators' targets can only overlap when one root holds the other.
bool HasAnimatorAbove(Transform& transform)
{
    // Starts at the parent, so the animator does not count itself. The walk goes up to the scene
    // root, however far away the outer animator is.
    for (Transform* parent = transform.GetParent(); parent; parent = parent->GetParent())
        if (parent->GetGameObjectPtr() && parent->GetGameObject().QueryComponent<Animator>())
            return true;
    return false;
}
} // namespace

void Animator::BindController()
{
    AnimatorEvaluationSet& set = m_EvaluationSet;
    const ControllerCurveBindings& bindings = *set.m_CurveBindings;
    const ControllerClipSet& clipSet = *bindings.m_ClipSet;
    Transform& root = GetAvatarTransformRoot();
    // Resolves the controller's curves to scene objects below the root and lays out the value
    // arrays that evaluation fills. The memories below are sized from these value bindings, so
    // this has to come first.
    set.m_CurveTargets =
        BindControllerToAnimator(bindings, root, *set.m_AvatarConstant, *set.m_ControllerConstant,
                                 m_HasTransformHierarchy, m_AllowConstantClipSamplingOptimization, m_Allocator);
    if (set.m_CurveTargets == nullptr)
        return;
    const AnimatorValueBindings& values = set.m_CurveTargets->values;
    // Root motion has three possible sources: a human skeleton, a root motion bone, or clips with
    // root motion. With none of them no motion record is allocated, and the missing record makes
    // StateMachineStep skip the root motion part.
    const bool motion = HasHumanSkeleton(*set.m_AvatarConstant) || set.m_AvatarConstant->m_RootMotionBoneIndex != -1 ||
                        clipSet.m_HasRootMotion;
    // Held in a local until the end so that IsInitialized stays false while the binding is
    // incomplete.
    ControllerMemory* controllerMemory = CreateControllerMemory(*set.m_ControllerConstant, *set.m_AvatarConstant,
                                                                clipSet, *values.m_DynamicConstant, motion, m_Allocator);
    set.m_ClipMemories = CreateClipMemorySet(clipSet, set.m_CurveTargets->constantOptimisation, m_Allocator);
    set.m_Workspace->m_ControllerScratch = CreateControllerScratch(
        *set.m_ControllerConstant, *set.m_AvatarConstant, clipSet, *values.m_DynamicConstant, motion, m_Allocator);
    if (motion)
        set.m_Output->m_MotionOutput = CreateMotionDeltaRecord(m_Allocator);
    set.m_Output->m_DynamicValues = CreateValueArray(*values.m_DynamicConstant, m_Allocator);
    const uint32_t layers = set.m_ControllerConstant->m_LayerCount;
    // One pending request per layer, indexed by layer in GotoState. The count stays 0 when the
    // allocation failed, so no index would pass the bounds test there.
    set.m_Input->m_GotoStateRequests = NewBlobArray<GotoStateRequest>(m_Allocator, layers);
    set.m_Input->m_LayerCount = set.m_Input->m_GotoStateRequests ? layers : 0;
    if (!controllerMemory || !set.m_ClipMemories || !set.m_Workspace->m_ControllerScratch ||
        !set.m_Output->m_DynamicValues || (motion && !set.m_Output->m_MotionOutput) ||
        (layers && !set.m_Input->m_GotoStateRequests))
    {
        // The controller memory has not been handed to m_Memory yet, so ClearObject would not find
        // it and it is released by hand first. A controller with zero layers is no failure: the
        // request array is required only when there are layers.
        ReleaseControllerMemory(controllerMemory, m_Allocator);
        ClearObject();
        return;
    }
    // Defaults into the output and every layer's blending state.
    ValueArrayCopy(*values.m_DefaultValues, *set.m_Output->m_DynamicValues);
    // Gives each layer's blending state the bound defaults, so a value that no clip has written
    // yet starts from its default and not from unset memory.
    for (uint32_t l = 0; l < controllerMemory->m_LayerCount; ++l)
        ValueArrayCopy(*values.m_DefaultValues, *controllerMemory->m_BlendingStateArray[l].m_DynamicValuesBlending);

    // Transform writers' buffers.
    AnimatorTransformBuffers* buffers = VELTO_NEW(AnimatorTransformBuffers, MemoryLabel::Animation)();
    // Sized once from the value counts, so the per-frame conversion does not allocate. The initial
    // entries are neutral: zero position, identity rotation, scale one.
    buffers->positions.resize_initialized(values.m_DefaultValues->m_PositionCount, Vector3f(0, 0, 0));
    buffers->rotations.resize_initialized(values.m_DefaultValues->m_QuaternionCount, Quaternionf(0, 0, 0, 1));
    buffers->scales.resize_initialized(values.m_DefaultValues->m_ScaleCount, Vector3f(1, 1, 1));
    m_TransformBuffers = buffers;
    // Decided once per binding. WriteJob leaves such an animator alone, and WriteMainThreadTargets
    // calls Write for it instead.
    m_WritesOnMainThread = set.m_CurveTargets->hasRectTransform || HasAnimatorAbove(GetGameObject().GetTransform());

    // This store is what turns IsInitialized true, so it stays the last step; whatever is added to
    // the binding belongs above it.
    set.m_Memory->m_ControllerMemory.Set(controllerMemory);
}

void Animator::CollectMotions()
{
    m_Motions.clear();
    // The bindings are null when BindController gave up and cleared the set, and the clip list
    // then comes out empty.
    const ControllerClipSet* clipSet = m_EvaluationSet.m_CurveBindings ? m_EvaluationSet.m_CurveBindings->m_ClipSet
                                                                       : nullptr;
    for (uint32_t c = 0; clipSet && c < clipSet->m_ClipCount; ++c)
        m_Motions.push_back(clipSet->m_Clips[c].m_Clip);
    // The clip list borrows the vector's storage, so it is set after the last push_back; a later
    // growth of m_Motions would leave it pointing at freed memory.
    m_ClipList.m_Clips = m_Motions.data();
    m_ClipList.m_Count = uint32_t(m_Motions.size());
}

void Animator::ClearObject()
{
    m_Motions.clear();
    m_ClipList = ClipMuscleList();
    InvokeEvent(3);
    // The jobs get a raw pointer to this animator and work on m_EvaluationSet, so they have to
    // finish before its parts are freed.
    if (!m_Fence.IsNull())
        WaitForJobGroup(m_Fence);
    AnimatorEvaluationSet& set = m_EvaluationSet;
    DestroyClipMemorySet(set.m_ClipMemories, m_Allocator);
    ReleaseAnimatorCurveTargets(set.m_CurveTargets, m_Allocator);
    if (set.m_SkeletonTransformMap)
        VELTO_DELETE(set.m_SkeletonTransformMap, MemoryLabel::Animation);
    if (set.m_ExposedTransforms)
        VELTO_DELETE(set.m_ExposedTransforms, MemoryLabel::Animation);
    // The scratch belongs to the controller half but hangs on the workspace, so it is released
    // while the workspace still exists. The controller memory and m_Memory below follow the same
    // order.
    if (set.m_Workspace)
    {
        ReleaseControllerScratch(set.m_Workspace->m_ControllerScratch, m_Allocator);
        set.m_Workspace->m_ControllerScratch = nullptr;
    }
    DestroyAnimatorFrameOutput(set.m_Output, m_Allocator);
    DestroyAnimatorFrameInput(set.m_Input, m_Allocator);
    if (set.m_Memory)
        ReleaseControllerMemory(set.m_Memory->m_ControllerMemory.Get(), m_Allocator);
    DestroyAnimatorMemory(set.m_Memory, m_Allocator);
    DestroyAnimatorWorkspace(set.m_Workspace, m_Allocator);
    // A constant borrowed from an avatar is still that avatar's and is left untouched.
    if (set.m_OwnsAvatarConstant)
        DestroyAvatarConstantRuntime(set.m_AvatarConstant, m_Allocator);
    // Nulls each pointer at once. A second ClearObject then finds nothing to free, which matters
    // because destruction, deactivation and failed binds can all lead here for the same animator.
    set = AnimatorEvaluationSet();
    if (m_TransformBuffers)
        VELTO_DELETE(m_TransformBuffers, MemoryLabel::Animation);
    m_TransformBuffers = nullptr;
    m_WritesOnMainThread = false;
    ObjectUserList::RemoveEntry(m_AvatarLink);
    ObjectUserList::RemoveEntry(m_ControllerLink);
    // Done last, since destroying a behaviour can run script code; such code meets an animator
    // that is plainly uninitialized instead of one half torn down.
    DestroyBehaviourInstances();
}

namespace
{
bool IsSharedBehaviour(const MonoBehaviour& behaviour)
{
    // A shared script's behaviour is used directly from the controller: it is neither cloned by
    // InstantiateBehaviours nor destroyed with the animator. A behaviour without a script cache
    // counts as not shared.
    const MonoScriptCache* cache = behaviour.GetScriptCache();
    return cache && cache->isSharedBetweenAnimators;
}

constexpr int kBehaviourCloneHideFlags = 61;

constexpr int32_t kRendererMaterialPropertyTarget = 22;
} // namespace

void Animator::InstantiateBehaviours()
{
    m_BehaviourInstances.clear();
    // A runtime controller of another class gets no behaviour instances.
    AnimatorController* controller = ObjectCast<AnimatorController>(static_cast<RuntimeAnimatorController*>(m_Controller));
    if (controller == nullptr)
        return;
    m_MultiThreadedStateMachine = controller->GetMultiThreadedStateMachine();
    // The IDs are copied in the controller's order, because the behaviour lookup hands out
    // positions in this list. An entry that cannot be used keeps its place; removing it would
    // shift the later ones onto the wrong states.
    for (const PPtr<MonoBehaviour>& entry : controller->GetStateMachineBehaviours())
        m_BehaviourInstances.push_back(entry.GetInstanceID());
    for (int32_t& id : m_BehaviourInstances)
    {
        MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(PPtrToObject(id));
        // A missing or shared behaviour keeps the ID from the controller.
        if (behaviour == nullptr || IsSharedBehaviour(*behaviour))
            continue;
        MonoBehaviour* clone = ObjectCast<MonoBehaviour>(CloneObject(*behaviour));
        // A failed clone leaves ID 0 in its slot, for which DispatchBehaviourMessage finds no
        // object and moves on.
        id = clone ? clone->GetInstanceID() : 0;
        if (clone)
            clone->SetHideFlags(kBehaviourCloneHideFlags);
    }
}

void Animator::DestroyBehaviourInstances()
{
    // Taken first: a destroyed behaviour's script may rebind this animator.
    dynamic_array<int32_t> instances(MemoryLabel::TempAlloc);
    instances.swap(m_BehaviourInstances);
    for (int32_t id : instances)
    {
        MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(PPtrToObject(id));
        // Shared behaviours belong to the controller and may be in use by other animators, so just
        // this animator's own clones are destroyed.
        if (behaviour && !IsSharedBehaviour(*behaviour))
            DestroyObjectChecked(behaviour, 0);
    }
}

void Animator::CollectPropertyBlockRenderers()
{
    m_PropertyBlockRenderers.clear();
    const AnimatorCurveTargets* targets = m_EvaluationSet.m_CurveTargets;
    if (targets == nullptr)
        return;
    for (const CurveTarget& target : targets->floats.targets)
    {
        if (target.kind != kRendererMaterialPropertyTarget)
            continue;
        Renderer* renderer = ObjectCast<Renderer>(target.targetObject);
        // Compares with the last entry only, which is enough to fold runs of targets on one
        // renderer. Targets on A, A, B give A, B; targets on A, B, A would give three entries, and
        // A would be cleared twice.
        if (renderer && (m_PropertyBlockRenderers.empty() || m_PropertyBlockRenderers.back() != renderer))
            m_PropertyBlockRenderers.push_back(renderer);
    }
}

void Animator::ReleasePropertyBlocks()
{
    for (Renderer* renderer : m_PropertyBlockRenderers)
        renderer->ClearPropertyBlock();
    m_PropertyBlockRenderers.clear();
}

const StateMachineBehaviourVectorDescription* Animator::GetBehaviourLookup() const
{
    const AnimatorController* controller =
        ObjectCast<AnimatorController>(static_cast<RuntimeAnimatorController*>(m_Controller));
    // Null for a missing controller or one of another class, which DispatchBehaviourMessage treats
    // as nothing to send.
    return controller ? &controller->GetStateMachineBehaviourVectorDescription() : nullptr;
}

bool Animator::FindStateInfoByHash(int layer, uint32_t hash, AnimatorStateInfo& info) const
{
    // Tries the current, next and exit state in that order and takes the first whose full path
    // matches. GetStateInfo refuses the next state outside a transition, so stale data of a
    // finished transition is not picked up.
    for (int which = 0; which < 3; ++which)
    {
        AnimatorStateInfo candidate;
        if (GetStateInfo(layer, which, candidate) && candidate.m_FullPathID == hash)
        {
            info = candidate;
            return true;
        }
    }
    return false;
}

// Calls one script method on the behaviours attached to a state. With info the arguments are
// animator, state info and layer; without it they are animator and state hash, the form for state
// machine messages. Returns true when at least one call came back without an exception.
bool Animator::DispatchBehaviourMessage(uint32_t stateID, int32_t layer, const AnimatorStateInfo* info, uint32_t id)
{
    const StateMachineBehaviourVectorDescription* lookup = GetBehaviourLookup();
    if (lookup == nullptr)
        return false;
    const std::pair<const uint32_t*, uint32_t> range = lookup->Find(stateID, layer);
    int entry = -1;
    // The id has to be a single message bit. A combination of bits matches no case, leaves entry
    // at -1 and is reported for each behaviour that would have heard it.
    switch (id)
    {
    case movarin::kStateEnter: entry = kOnStateEnter; break;
    case movarin::kStateExit: entry = kOnStateExit; break;
    case movarin::kStateUpdate: entry = kOnStateUpdate; break;
    case movarin::kStateMove: entry = kOnStateMove; break;
    case movarin::kStateIK: entry = kOnStateIK; break;
    case movarin::kStateMachineEnter: entry = kOnStateMachineEnter; break;
    case movarin::kStateMachineExit: entry = kOnStateMachineExit; break;
    default: break;
    }
    bool handled = false;
    for (uint32_t k = 0; k < range.second; ++k)
    {
        // An earlier handler in this loop may have dropped the binding, and the behaviour list
        // with it.
        if (!IsInitialized())
            break;
        const uint32_t index = range.first[k];
        if (index >= m_BehaviourInstances.size())
            continue;
        MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(PPtrToObject(m_BehaviourInstances[index]));
        // Covers a destroyed or uncloned behaviour, one whose script object does not exist, and a
        // disabled one.
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            continue;
        if (entry < 0)
        {
            WarningStringObject(FormatString("Unknow Message ID: %x", id), GetInstanceID());
            continue;
        }
        ScriptingMethodPtr method = behaviour->GetMethod(entry);
        // The script does not implement this message, which is normal and leaves handled
        // unchanged.
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(method);
        invocation.object = behaviour->GetInstance();
        invocation.logContextInstanceID = behaviour->GetInstanceID();
        invocation.arguments.AddObject(GetScriptingObject(this));
        // Declared outside the branch so that the pointer given to AddStruct is still valid when
        // Invoke runs.
        VeltoEngine::AnimatorStateInfo scriptInfo{};
        if (info)
        {
            scriptInfo.m_Name = int32_t(info->m_NameID);
            scriptInfo.m_Path = int32_t(info->m_PathID);
            scriptInfo.m_FullPath = int32_t(info->m_FullPathID);
            scriptInfo.m_NormalizedTime = info->m_NormalizedTime;
            scriptInfo.m_Length = info->m_Length;
            // The state info carries no speed, so scripts read 1 for both speed fields.
            scriptInfo.m_Speed = 1.0f;
            scriptInfo.m_SpeedMultiplier = 1.0f;
            scriptInfo.m_Tag = int32_t(info->m_TagID);
            scriptInfo.m_Loop = info->m_Loop;
            invocation.arguments.AddStruct(&scriptInfo);
            invocation.arguments.AddInt(layer);
        }
        else
            invocation.arguments.AddInt(int32_t(stateID));
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        // A handler that threw does not count. For the move message that means ApplyRootMotion
        // still applies the built-in motion, unless another handler succeeded.
        if (exception == nullptr)
            handled = true;
    }
    return handled;
}

bool Animator::SendStateMessage(const AnimatorStateInfo& info, int layer, uint32_t id)
{
    return DispatchBehaviourMessage(info.m_FullPathID, layer, &info, id);
}

void Animator::SendStateMachineMessage(uint32_t fullPathID, uint32_t eventBits)
{
    // State machine messages have no state info and are looked up under layer 0.
    DispatchBehaviourMessage(fullPathID, 0, nullptr, eventBits);
}

bool Animator::SendStateMachineMessages(uint32_t mask)
{
    if (m_BehaviourInstances.empty() || !IsInitialized())
        return false;
    const ControllerMemory* memory = m_EvaluationSet.m_Memory->m_ControllerMemory.Get();
    // Until a first step with non-zero time there are no evaluated outputs to read events from.
    if (memory->m_FirstEval == 0)
        return false;
    const ControllerConstant& controller = *m_EvaluationSet.m_ControllerConstant;
    bool handled = false;
    for (uint32_t m = 0; m < memory->m_Evaluation->m_StateMachineCount && IsInitialized(); ++m)
    {
        const StateMachineOutput& output = *memory->m_Evaluation->m_Outputs[m];
        const StateOutput* states[] = {&output.m_CurrentState, &output.m_NextState};
        for (uint32_t l = 0; l < controller.m_LayerCount && IsInitialized(); ++l)
        {
            // Several layers can share one state machine, and each of them gets the messages under
            // its own layer index. A layer without a state machine matches no m.
            if (controller.m_LayerArray[l]->m_StateMachineIndex != m)
                continue;
            for (const StateOutput* state : states)
            {
                // The binding test comes first because the handler of the former state may have
                // freed the outputs. Event bits at or above kNoStateEvent mark a state with
                // nothing to report.
                if (!IsInitialized() || state->m_EventBits >= kNoStateEvent)
                    continue;
                const uint32_t bits = mask & state->m_EventBits;
                AnimatorStateInfo info;
                // Skipped when the state raised none of the wanted events, or when the layer no
                // longer has it as current, next or exit state.
                if (bits && FindStateInfoByHash(int(l), state->m_FullPathID, info))
                    handled |= SendStateMessage(info, int(l), bits);
            }
        }
    }
    return handled;
}

void Animator::OnTransformChanged(int mask)
{
    AnimatorMemory* memory = m_EvaluationSet.m_Memory;
    if (memory == nullptr)
        return;
    Transform& own = GetGameObject().GetTransform();
    // Bit 1 stands for position, 2 for rotation and 8 for scale. A mask of 3 refreshes t and q and
    // leaves s as it was. Before binding there is nothing to update, since BindAvatar reads the
    // full pose itself.
    if (mask & 1)
        memory->m_AvatarX.t = ToFloat4(own.GetPosition(), 0.0f);
    if (mask & 2)
        memory->m_AvatarX.q = ToFloat4(own.GetRotation());
    if (mask & 8)
        memory->m_AvatarX.s = ToFloat4(own.GetWorldScaleLossy(), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Parameters, states and Play

ParameterResult Animator::SetTriggerParameter(uint32_t hash, bool value)
{
    if (!IsInitialized())
        return kParameterNotInitialized;
    const ValueArrayConstant* parameters = m_EvaluationSet.m_ControllerConstant->m_Values.Get();
    const int32_t index = FindValueIndex(parameters, hash);
    if (index < 0)
        return kParameterNotFound;
    const ControllerClipSet& clipSet = *m_EvaluationSet.m_CurveBindings->m_ClipSet;
    // An index other than -1 means that a clip curve supplies this parameter. A value set by hand
    // would compete with the curve, so it is refused with its own result code.
    if (uint32_t(index) < clipSet.m_ParameterCount && clipSet.m_ParameterFloatIndex[index] != -1)
        return kParameterDrivenByCurve;
    const ValueConstant& parameter = parameters->m_ValueArray[index];
    // Bools and triggers share the bool array, so this method serves both.
    if (parameter.m_Type != kBoolValue && parameter.m_Type != kTriggerValue)
        return kParameterWrongType;
    ValueArray& values = *m_EvaluationSet.m_Memory->m_ControllerMemory->m_Values;
    // m_Index counts within the array of the parameter's type, not within the parameter list. With
    // parameters float, bool, bool, the last has list index 2 and could have m_Index 1.
    if (parameter.m_Index >= values.m_BoolCount)
        return kParameterWrongType;
    values.m_BoolValues[parameter.m_Index] = value;
    return kParameterOk;
}

bool Animator::GetBool(uint32_t hash, bool& value) const
{
    // On failure the caller's value is left untouched, here and in GetFloat.
    if (!IsInitialized())
        return false;
    const ValueArrayConstant* parameters = m_EvaluationSet.m_ControllerConstant->m_Values.Get();
    const int32_t index = FindValueIndex(parameters, hash);
    if (index < 0)
        return false;
    const ValueConstant& parameter = parameters->m_ValueArray[index];
    const ValueArray& values = *m_EvaluationSet.m_Memory->m_ControllerMemory->m_Values;
    if ((parameter.m_Type != kBoolValue && parameter.m_Type != kTriggerValue) || parameter.m_Index >= values.m_BoolCount)
        return false;
    value = values.m_BoolValues[parameter.m_Index];
    return true;
}

bool Animator::GetFloat(uint32_t hash, float& value) const
{
    if (!IsInitialized())
        return false;
    const ValueArrayConstant* parameters = m_EvaluationSet.m_ControllerConstant->m_Values.Get();
    const int32_t index = FindValueIndex(parameters, hash);
    if (index < 0)
        return false;
    const ValueConstant& parameter = parameters->m_ValueArray[index];
    const ValueArray& values = *m_EvaluationSet.m_Memory->m_ControllerMemory->m_Values;
    // Ints are not converted: a parameter of another type fails just as a missing one does.
    if (parameter.m_Type != kFloatValue || parameter.m_Index >= values.m_FloatCount)
        return false;
    value = values.m_FloatValues[parameter.m_Index];
    return true;
}

// The result codes follow the order of the tests, so a curve-driven parameter is reported as such
// even when its type is wrong too.
ParameterResult Animator::SetFloat(uint32_t hash, float value)
{
    if (!IsInitialized())
        return kParameterNotInitialized;
    const ValueArrayConstant* parameters = m_EvaluationSet.m_ControllerConstant->m_Values.Get();
    const int32_t index = FindValueIndex(parameters, hash);
    if (index < 0)
        return kParameterNotFound;
    const ControllerClipSet& clipSet = *m_EvaluationSet.m_CurveBindings->m_ClipSet;
    if (uint32_t(index) < clipSet.m_ParameterCount && clipSet.m_ParameterFloatIndex[index] != -1)
        return kParameterDrivenByCurve;
    const ValueConstant& parameter = parameters->m_ValueArray[index];
    ValueArray& values = *m_EvaluationSet.m_Memory->m_ControllerMemory->m_Values;
    if (parameter.m_Type != kFloatValue || parameter.m_Index >= values.m_FloatCount)
        return kParameterWrongType;
    values.m_FloatValues[parameter.m_Index] = value;
    return kParameterOk;
}

bool Animator::ValidateLayer(int layer) const
{
    if (!IsInitialized())
        return false;
    // The sign is tested before the cast, which would turn -1 into a huge index. A bad layer is
    // logged, whereas an uninitialized animator returns false in silence.
    if (layer < 0 || uint32_t(layer) >= m_EvaluationSet.m_ControllerConstant->m_LayerCount)
    {
        ErrorStringObject("Invalid Layer Index", GetInstanceID());
        return false;
    }
    return true;
}

const StateMachineMemory* Animator::LayerMachineMemory(int layer) const
{
    // Needs an initialized animator and a layer that passed ValidateLayer. Null means that the
    // layer has no state machine.
    const ControllerConstant& controller = *m_EvaluationSet.m_ControllerConstant;
    const uint32_t machine = controller.m_LayerArray[layer]->m_StateMachineIndex;
    const ControllerMemory& memory = *m_EvaluationSet.m_Memory->m_ControllerMemory;
    if (machine == kNoStateMachine || machine >= memory.m_StateMachineCount)
        return nullptr;
    return memory.m_StateMachineMemory[machine];
}

bool Animator::GetStateInfo(int layer, int which, AnimatorStateInfo& info) const
{
    if (!ValidateLayer(layer))
        return false;
    const StateMachineMemory* memory = LayerMachineMemory(layer);
    if (memory == nullptr)
        return false;
    const ControllerConstant& controller = *m_EvaluationSet.m_ControllerConstant;
    const StateMachineConstant& machine =
        *controller.m_StateMachineArray[controller.m_LayerArray[layer]->m_StateMachineIndex];
    uint32_t state = 0;
    float time = 0.0f, duration = 0.0f;
    // Selects by which: 0 current, 1 next, 2 exit. Asking for 1 outside a transition misses its
    // branch and ends in the final else, so false is returned and info stays unwritten. The exit
    // state has no running time and reports 1, its end.
    if (which == 0)
        state = memory->m_CurrentStateIndex, time = memory->m_CurrentStatePreviousTime,
        duration = memory->m_CurrentStateDuration;
    else if (which == 1 && memory->m_InTransition)
        state = memory->m_NextStateIndex, time = memory->m_NextStatePreviousTime, duration = memory->m_NextStateDuration;
    else if (which == 2)
        state = memory->m_ExitStateIndex, time = 1.0f, duration = memory->m_ExitStateDuration;
    else
        return false;
    // The stored index may name no state of this machine, for example where no such state is set.
    if (state >= machine.m_StateConstantCount)
        return false;
    const StateConstant& constant = *machine.m_StateConstantArray[state];
    info.m_NameID = constant.m_NameID;
    info.m_PathID = constant.m_PathID;
    info.m_FullPathID = constant.m_FullPathID;
    info.m_NormalizedTime = time;
    info.m_Length = duration;
    info.m_TagID = constant.m_TagID;
    info.m_Loop = constant.m_Loop;
    return true;
}

int Animator::FindStateLayer(uint32_t stateHash) const
{
    const ControllerConstant& controller = *m_EvaluationSet.m_ControllerConstant;
    for (uint32_t l = 0; l < controller.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *controller.m_LayerArray[l];
        // A layer with a non-zero motion set index follows another layer's machine and cannot be
        // sent to a state itself, so the search passes over it. The first of the remaining layers
        // that knows the state wins.
        if (layer.m_StateMachineMotionSetIndex != 0 || layer.m_StateMachineIndex == kNoStateMachine ||
            layer.m_StateMachineIndex >= controller.m_StateMachineCount)
            continue;
        if (FindStateIndex(*controller.m_StateMachineArray[layer.m_StateMachineIndex], stateHash) >= 0)
            return int(l);
    }
    return -1;
}

bool Animator::ResolveGotoLayer(int& layer, uint32_t stateHash) const
{
    if (!IsInitialized())
        return false;
    // Layer -1 asks for a search by state; hash 0 names no state to search for and means layer 0.
    // When nothing is found the layer stays -1, and ValidateLayer below rejects it.
    if (layer == -1)
    {
        layer = stateHash == 0 ? 0 : FindStateLayer(stateHash);
        if (layer == -1)
            ErrorStringObject("Animator.GotoState: State could not be found", GetInstanceID());
    }
    if (!ValidateLayer(layer))
        return false;
    const ControllerConstant& controller = *m_EvaluationSet.m_ControllerConstant;
    const LayerConstant& constant = *controller.m_LayerArray[layer];
    if (constant.m_StateMachineIndex >= controller.m_StateMachineCount)
    {
        ErrorStringObject("Animator.GotoState: Cannot find statemachine", GetInstanceID());
        return false;
    }
    // A synchronized layer takes its state from the layer it follows, so a jump has to be asked
    // for on that layer, whose motion set index is 0.
    if (constant.m_StateMachineMotionSetIndex != 0)
    {
        ErrorStringObject("Calling Animator.GotoState on Synchronize layer", GetInstanceID());
        return false;
    }
    return true;
}

void Animator::GotoState(int layer, uint32_t stateHash, float normalizedTime, float transitionDuration,
                         float transitionTime)
{
    if (!ResolveGotoLayer(layer, stateHash))
        return;
    // Negative infinity stands for no given time. If the layer is already in the requested state
    // under its name, path or full path, the call does nothing and the state plays on; otherwise
    // the state starts at 0. An explicit time, 0 included, is passed on and restarts the state.
    if (std::isinf(normalizedTime) && normalizedTime < 0.0f)
    {
        AnimatorStateInfo current;
        if (GetStateInfo(layer, 0, current) &&
            (current.m_NameID == stateHash || current.m_PathID == stateHash || current.m_FullPathID == stateHash))
            return;
        normalizedTime = 0.0f;
    }
    StateMachineMemory* memory = const_cast<StateMachineMemory*>(LayerMachineMemory(layer));
    AnimatorFrameInput& input = *m_EvaluationSet.m_Input;
    if (memory == nullptr || uint32_t(layer) >= input.m_LayerCount)
        return;
    // Nothing is switched here. The flag and the request wait for the next state machine step, so
    // a second call on the same layer before it replaces the first.
    memory->m_ActiveGotoState = true;
    GotoStateRequest& request = input.m_GotoStateRequests[layer];
    request = GotoStateRequest();
    request.m_StateID = stateHash;
    request.m_NormalizedTime = normalizedTime;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
}

// ---------------------------------------------------------------------------------------------
// Visibility

void Animator::CollectRenderers(Transform& transform)
{
    if (transform.GetGameObjectPtr())
        if (Renderer* renderer = transform.GetGameObject().QueryComponent<Renderer>())
        {
            m_Renderers.push_back(renderer);
            // The renderer now holds a raw pointer to this animator. UnsubscribeRenderers has to
            // pass the same function and pointer to take it back, and has to run before the
            // animator goes.
            renderer->AddEventCallback(&Animator::OnRendererEvent, this);
        }
    // Descends through the whole subtree, including children that carry an animator of their own.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectRenderers(transform.GetChild(i));
}

void Animator::UnsubscribeRenderers()
{
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEventCallback(&Animator::OnRendererEvent, this);
    m_Renderers.clear();
}

void Animator::SubscribeRenderers()
{
    // Dropping the old callbacks first keeps repeated calls from registering a renderer twice.
    UnsubscribeRenderers();
    // Nothing is culled in this mode, so the animator counts as visible without watching
    // renderers.
    if (m_CullingMode == kAlwaysAnimate)
    {
        m_Visible = 1;
        return;
    }
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    CollectRenderers(GetGameObject().GetTransform());
    // With an empty list AnyRendererVisible is false, so a culled animator without renderers
    // counts as invisible.
    if (m_Renderers.empty())
        m_Visible = AnyRendererVisible();
}

bool Animator::AnyRendererVisible() const
{
    // One visible renderer is enough. A renderer without a scene handle is not in the scene, and
    // its visibility is not asked for.
    for (const Renderer* renderer : m_Renderers)
        if (renderer->GetSceneHandle() != kInvalidSceneHandle && renderer->IsVisible())
            return true;
    return false;
}

void Animator::OnRendererEvent(void* userData, Object* sender, int eventKind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    if (eventKind == 0)
        animator.SetVisible(true);
    else if (eventKind == 1)
        animator.SetVisible(animator.AnyRendererVisible());
    else if (eventKind == kWillDestroyEvent)
    {
        dynamic_array<Renderer*>& renderers = animator.m_Renderers;
        // Order does not matter in this list, so the last entry fills the gap. The renderer is
        // taken out before visibility is recomputed, which keeps a dying object from being asked.
        for (uint64_t i = 0; i < renderers.size(); ++i)
            if (renderers[i] == sender)
            {
                renderers[i] = renderers.back();
                renderers.pop_back();
                break;
            }
        animator.SetVisible(animator.AnyRendererVisible());
    }
}

void Animator::SetVisible(bool visible)
{
    // Only the change from hidden to visible needs more work; going hidden just records the flag.
    const bool becameVisible = !m_Visible && visible;
    m_Visible = visible;
    if (!becameVisible || GetTimeManagerPtr() == nullptr)
        return;
    const float deltaTime = GetTimeManager().dynamicTime.deltaTime;
    // A zero time step, as in a paused game, or an animator the manager does not hold gives no
    // reason to update.
    if (deltaTime == 0.0f || (m_NormalListIndex == -1 && m_PhysicsListIndex == -1) || !EnsureInitialized())
        return;
    AnimatorMemory& memory = *m_EvaluationSet.m_Memory;
    // An animator culled completely, or one whose first evaluation has not been finished, also
    // needs the preparing phase. This m_FirstEval belongs to the animator memory and is true while
    // a first evaluation is due; the field of the same name in the controller memory runs the
    // other way, 0 until the first step.
    const bool prepare = m_CullingMode == kCullCompletely || memory.m_FirstEval;
    memory.m_FirstEval = true;
    memory.m_SkeletonPoseOutputReady = false;
    Animator* self = this;
    // Runs at once, inside the renderer's event, instead of waiting for the manager's next pass,
    // so that the object does not appear with the pose it had when it was hidden.
    AnimatorUpdate::UpdateAnimators(&self, 1, prepare, true, deltaTime, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Phases

void Animator::PrepareFrame(float stepTime)
{
    AnimatorFrameInput& input = *m_EvaluationSet.m_Input;
    input.m_DeltaTime = stepTime;
    ControllerMemory& memory = *m_EvaluationSet.m_Memory->m_ControllerMemory;
    // Marks that a real step has begun. A step of zero time does not count, and
    // SendStateMachineMessages stays silent until this is set.
    if (memory.m_FirstEval == 0 && stepTime != 0.0f)
        memory.m_FirstEval = 1;
    input.m_LinearVelocityBlending = m_LinearVelocityBlending;
}

// The counterpart to the stepping in StateMachineStep: here state behaviours hear their messages,
// since this animator is passed as their sender.
void Animator::EvaluateStateMachinesOnMainThread()
{
    AnimatorEvaluationSet& set = m_EvaluationSet;
    set.m_Input->m_BehaviourSender = this;
    StepStateMachines(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_Memory, *set.m_Workspace,
                      *set.m_ControllerConstant, m_ClipList, this);
    // A behaviour may have unbound the animator during the step, and m_Input would then be null.
    if (IsInitialized())
        set.m_Input->m_BehaviourSender = nullptr;
}

void Animator::StateMachineStep()
{
    AnimatorEvaluationSet& set = m_EvaluationSet;
    // Reset first, so an animator without root motion reports no movement instead of the last
    // frame's.
    m_DeltaPosition = Vector3f(0, 0, 0);
    m_DeltaRotation = Quaternionf(0, 0, 0, 1);
    m_Velocity = Vector3f(0, 0, 0);
    m_AngularVelocity = Vector3f(0, 0, 0);
    // Passes no sender, because scripts cannot be called from a worker. When the controller does
    // not allow this, the machines have to be stepped by EvaluateStateMachinesOnMainThread before
    // this point.
    if (m_MultiThreadedStateMachine)
        StepStateMachines(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_Memory, *set.m_Workspace,
                          *set.m_ControllerConstant, m_ClipList, nullptr);
    AnimatorEvaluationContext context;
    context.m_DefaultValues = set.m_CurveTargets->values.m_DefaultValues;
    context.m_RootMotionLayerFlags = set.m_CurveTargets->values.m_RootMotionLayerFlags;
    context.m_Avatar = set.m_AvatarConstant;
    context.m_Controller = set.m_ControllerConstant;
    context.m_ClipSet = set.m_CurveBindings->m_ClipSet;
    context.m_Clips = &m_ClipList;
    context.m_Bindings = &set.m_CurveTargets->values;
    context.m_RootMotionPoses = set.m_Workspace->m_RootMotionPoses;
    EvaluateControllerLayers(context, *set.m_Input, *set.m_Output, *set.m_Memory, *set.m_Workspace, *set.m_ClipMemories);

    const AvatarConstant& avatar = *set.m_AvatarConstant;
    const bool human = HasHumanSkeleton(avatar);
    if (set.m_Output->m_MotionOutput &&
        (human || avatar.m_RootMotionBoneIndex != -1 || set.m_CurveBindings->m_ClipSet->m_HasRootMotion))
    {
        const xform& root = set.m_Memory->m_AvatarX;
        const float4 q = QuatNormalize(root.q);
        const float h = human ? avatar.m_Human->m_Scale : 1.0f;
        const MotionDeltaRecord& motion = *set.m_Output->m_MotionOutput;
        const float4 delta = DeltaPosition(motion);
        // Clip motion is in avatar units, so it is scaled by the root and, for a human, by the
        // avatar's size, and then turned into world space. With root scale 2, h 1 and a root
        // turned 90 degrees about y, a delta of (0, 0, 1) becomes (0, 0, 2) and then (2, 0, 0).
        auto scaled = [&](const float4& v) {
            return float4(v.x * root.s.x * h, v.y * root.s.y * h, v.z * root.s.z * h, 0.0f);
        };
        m_DeltaPosition = ToVector3(QuatRotate(q, scaled(delta)));
        m_DeltaRotation = ToQuaternion(QuatNormalize(DeltaRotation(motion)));
        m_Velocity = ToVector3(QuatRotate(q, scaled(motion.m_Velocity)));
        // Angles do not grow with the body, so the angular velocity is rotated but not scaled.
        m_AngularVelocity = ToVector3(QuatRotate(q, motion.m_AngularVelocity));
        // Comes last: the deltas above are measured from the root's pose before this step, which
        // this call moves on.
        AdvanceAvatarRoot(avatar, *set.m_Output, *set.m_Memory);
    }
}

void Animator::StateMachineJob(void* animator)
{
    static_cast<Animator*>(animator)->StateMachineStep();
}

void Animator::HumanPoseJob(void* animator)
{
    AnimatorEvaluationSet& set = static_cast<Animator*>(animator)->m_EvaluationSet;
    PrepareHumanGoals(*set.m_AvatarConstant, *set.m_Input, *set.m_Output, *set.m_Memory, *set.m_Workspace);
}

void Animator::RetargetJob(void* animator)
{
    AnimatorEvaluationSet& set = static_cast<Animator*>(animator)->m_EvaluationSet;
    ControllerScratch* scratch = set.m_Workspace->m_ControllerScratch;
    // Set when the layers left a human pose to solve. Without it there is nothing to retarget, as
    // with a generic avatar.
    if (scratch == nullptr || !scratch->m_RetargetPending)
        return;
    // The goals are solved before the pose is written out, so the written bones already contain
    // the result.
    SolveHumanIK(*set.m_AvatarConstant, *set.m_Output, *set.m_Memory, *set.m_Workspace, scratch->m_FirstPass);
    AvatarWriteHumanPose(*set.m_AvatarConstant, *set.m_Output, *set.m_Memory, *set.m_Workspace);
}

void Animator::WriteJob(void* animator)
{
    Animator& self = *static_cast<Animator*>(animator);
    // Animators marked for the main thread are written in WriteMainThreadTargets; writing them
    // here as well could race with an outer animator's worker.
    if (!self.m_WritesOnMainThread)
        self.Write();
}

void Animator::Write()
{
    AnimatorEvaluationSet& set = m_EvaluationSet;
    ControllerScratch* scratch = set.m_Workspace->m_ControllerScratch;
    if (scratch == nullptr || !scratch->m_WritePending)
        return;
    // Cleared up front, so each evaluated pose is written at most once even if Write is reached
    // twice.
    scratch->m_WritePending = false;
    const ValueArray& values = *set.m_Output->m_DynamicValues;
    if (m_HasTransformHierarchy)
    {
        if (m_TransformBuffers == nullptr)
            return;
        ConvertTransformValues(values, m_TransformBuffers->positions, m_TransformBuffers->rotations,
                               m_TransformBuffers->scales);
        const CurveTargetSet& targets = set.m_CurveTargets->transforms;
        WriteTransformTargets(targets.targets.data(), uint32_t(targets.targets.size()),
                              m_TransformBuffers->positions.data(), m_TransformBuffers->rotations.data(),
                              m_TransformBuffers->scales.data(), &GetGameObject().GetTransform(),
                              set.m_CurveTargets->hasRectTransform ? 1 : 0);
        // Written after the curve targets, so where both touch a transform the human pose stands.
        if (HasHumanAvatar() && set.m_SkeletonTransformMap && set.m_Output->m_SkeletonPoseOutput)
            WriteHumanBoneTransforms(*set.m_SkeletonTransformMap, *set.m_Output->m_SkeletonPoseOutput,
                                     *set.m_AvatarConstant);
        return;
    }
    // Without a hierarchy no scene transform is touched here: the values go into the skeleton
    // pose, from which WriteMainThreadTargets fills the exposed transforms.
    const AvatarConstant& avatar = *set.m_AvatarConstant;
    if (avatar.m_AvatarSkeleton.IsNull() || avatar.m_AvatarSkeleton->m_NodeCount == 0 ||
        set.m_Output->m_SkeletonPoseOutput == nullptr)
        return;
    SkeletonLocalPoseFromValues(avatar, set.m_CurveTargets->values, values, *set.m_Memory,
                                *set.m_Output->m_SkeletonPoseOutput);
}

void Animator::WriteMainThreadTargets(bool deltaTimeIsZero)
{
    if (!IsInitialized())
        return;
    AnimatorEvaluationSet& set = m_EvaluationSet;
    // Does nothing when no write is pending.
    if (m_WritesOnMainThread)
        Write();
    // The repair may have happened on a worker, so just a flag was left. It is cleared before the
    // warning, which gives one message per repair.
    if (set.m_Workspace->m_PoseRepaired)
    {
        set.m_Workspace->m_PoseRepaired = false;
        WarningStringObject("The humanoid pose was not finite (damaged avatar or clip data); the default pose stands in.",
                            GetInstanceID());
    }
    const ValueArray& values = *set.m_Output->m_DynamicValues;
    CurveTargetSet& floats = set.m_CurveTargets->floats;
    // The targets and the value array run in parallel, so the shorter one sets the limit.
    WriteFloatTargets(floats.targets.data(), values.m_FloatValues.Get(),
                      std::min<uint32_t>(uint32_t(floats.targets.size()), values.m_FloatCount));
    // Setting a property can run code that unbinds the animator, and the references above would
    // then point at freed memory. The same holds after the object targets.
    if (!IsInitialized())
        return;
    CurveTargetSet& objects = set.m_CurveTargets->objects;
    WriteObjectTargets(objects.targets.data(), values.m_IntValues.Get(),
                       std::min<uint32_t>(uint32_t(objects.targets.size()), values.m_IntCount));
    if (!IsInitialized())
        return;
    // The bound transforms all lie below the animator's own transform.
    if (m_HasTransformHierarchy)
        GetGameObject().GetTransform().SendPendingTransformChanged();
    else if (set.m_ExposedTransforms && set.m_Output->m_SkeletonPoseOutput && set.m_Memory->m_SkeletonPoseOutputReady)
    {
        // Each exposed transform takes the flag of its pose node.
        const dynamic_array<uint8_t>& nodes = set.m_CurveTargets->needsScale;
        dynamic_array<ExposedTransform>& entries = set.m_ExposedTransforms->entries;
        // Refilled on each call. An exposed transform without a pose node, with a negative index,
        // or past the flag list gets false.
        m_ExposedNeedsScale.resize_initialized(entries.size(), false);
        for (uint64_t i = 0; i < entries.size(); ++i)
            m_ExposedNeedsScale[i] = entries[i].poseIndex >= 0 && uint64_t(entries[i].poseIndex) < nodes.size() &&
                                     nodes[uint64_t(entries[i].poseIndex)];
        WriteExposedTransforms(*set.m_ExposedTransforms, m_ExposedNeedsScale.data(), *set.m_Output->m_SkeletonPoseOutput);
    }
    // A zero step does not complete the first evaluation, so the flag stays up for the next real
    // one.
    if (!deltaTimeIsZero)
        set.m_Memory->m_FirstEval = false;
}

void Animator::ApplyRootMotion()
{
    // Cleared again on both ways out of this method.
    m_PhaseFlags |= kApplyingRootMotion;
    bool handled = false;
    GameObject& gameObject = GetGameObject();
    // A script that handles the move message takes over the movement completely, whatever
    // m_ApplyRootMotion says.
    if (gameObject.WillHandleMessage(kOnAnimatorMove))
    {
        ImmediateDestroyGuard guard;
        MessageData data;
        gameObject.SendEngineMessage(kOnAnimatorMove, data);
        handled = true;
    }
    if (IsInitialized())
    {
        ImmediateDestroyGuard guard;
        // The compound assignment does not short-circuit, so state behaviours are told even when
        // the GameObject's own handler already took the move.
        handled |= SendStateMachineMessages(kStateMove);
    }
    if (!IsInitialized())
    {
        m_PhaseFlags &= ~kApplyingRootMotion;
        return;
    }
    Transform& transform = gameObject.GetTransform();
    AnimatorEvaluationSet& set = m_EvaluationSet;
    if (!handled)
    {
        // Other components are offered the motion first through the record; one that moves the
        // object itself sets didApply. If none does, the transform goes straight to the root pose
        // that StateMachineStep advanced.
        if (m_ApplyRootMotion)
        {
            const AnimatorMemory& memory = *set.m_Memory;
            RootMotionData record;
            record.deltaPosition = m_DeltaPosition;
            record.targetRotation = ToQuaternion(QuatNormalize(memory.m_AvatarX.q));
            record.gravityWeight = set.m_Output->m_MotionOutput ? set.m_Output->m_MotionOutput->m_GravityWeight : 0.0f;
            record.didApply = false;
            MessageData data;
            data.SetData(&record, kMessageDataRootMotion);
            gameObject.SendEngineMessage(kOnAnimatorMoveBuiltin, data);
            if (!record.didApply && IsInitialized())
                transform.SetPositionAndRotation(ToVector3(memory.m_AvatarX.t),
                                                 ToQuaternion(QuatNormalize(memory.m_AvatarX.q)));
        }
        // Covers curves that animate the animator's own transform, which are applied separately
        // from root motion. The values are converted again here, so the write does not depend on
        // Write having filled the buffers.
        if (IsInitialized() && m_TransformBuffers &&
            RootTransformNeedsWrite(set.m_CurveTargets->root, m_ApplyRootMotion))
        {
            ConvertTransformValues(*set.m_Output->m_DynamicValues, m_TransformBuffers->positions,
                                   m_TransformBuffers->rotations, m_TransformBuffers->scales);
            WriteRootTransform(set.m_CurveTargets->root, m_TransformBuffers->positions.data(),
                               m_TransformBuffers->rotations.data(), m_TransformBuffers->scales.data(), transform,
                               m_ApplyRootMotion);
        }
    }
    if (IsInitialized())
    {
        // Reads back where the object really ended up, since a script or a component may have
        // moved it elsewhere. If the root was advanced to z 2 but the object stopped at 1.5, the
        // next step starts from 1.5. With root motion off this also discards the advance.
        set.m_Memory->m_AvatarX.t = ToFloat4(transform.GetPosition(), 0.0f);
        set.m_Memory->m_AvatarX.q = ToFloat4(transform.GetRotation());
    }
    m_PhaseFlags &= ~kApplyingRootMotion;
}

void Animator::RunIKPass(int layer)
{
    m_PhaseFlags |= kRunningIKPass;
    GameObject& gameObject = GetGameObject();
    if (gameObject.WillHandleMessage(kOnAnimatorIK))
    {
        ImmediateDestroyGuard guard;
        MessageData data;
        // The script on the GameObject receives the layer that this pass belongs to.
        data.SetData(int32_t(layer));
        gameObject.SendEngineMessage(kOnAnimatorIK, data);
    }
    // The first handler may have dropped the binding; state behaviours are then not called, and
    // the phase flag is still cleared below.
    if (IsInitialized())
    {
        ImmediateDestroyGuard guard;
        SendStateMachineMessages(kStateIK);
    }
    m_PhaseFlags &= ~kRunningIKPass;
}

void RegisterClass_Animator()
{
    Object::RegisterClassCallbacks(Animator::kClassID, &Animator::RegisterClass, &Animator::InitializeClass, nullptr,
                                   &Animator::CleanupClass);
}
