// Animator controllers: clip dependencies, change forwarding, the stored form and its check.
#include "Runtime/Animation/Assets/AnimatorController.h"

#include <algorithm>
#include <vector>

#include "Runtime/Animation/ControllerBindings.h"

#include "Runtime/Animation/Evaluation/StateMachine.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

// Holds a controller's state machine constant, clip list and behaviour tables, and passes clip
// changes on to its users. Transfer reads the constant, completes and checks it, and empties the
// controller if any of that fails. Awake then links the controller to its clips and builds the
// curve binding layout, which GetCurveBindings caches until a clip changes or the constant is
// released. The constant and the layout are built with the same allocator, so releasing the
// constant ends both.
VELTO_IMPLEMENT_ABSTRACT_CLASS(RuntimeAnimatorController)
VELTO_IMPLEMENT_OBJECT_TRANSFER(RuntimeAnimatorController)
VELTO_IMPLEMENT_CLASS(AnimatorController)
VELTO_IMPLEMENT_OBJECT_TRANSFER(AnimatorController)

namespace
{
// A clip the controller plays changed: every animator that plays the controller rebinds.
void OnDidModifyMotion(Object* receiver, int, MessageData&)
{
    // The cast holds because InitializeClass registers this handler under this class's ID.
    AnimatorController& controller = *static_cast<AnimatorController*>(receiver);
    // The layout points into the clips' muscle clips: it is rebuilt on next use.
    controller.ForgetCurveBindings();
    // Sent after the layout is dropped, so a user that asks for bindings while handling the
    // message gets a newly built layout.
    controller.GetUserList().SendMessage(kOnDidModifyAnimatorController);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// RuntimeAnimatorController

template<class TransferFunction>
void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

void RuntimeAnimatorController::CleanupOnDestroy()
{
    // Every animator still linked hears that its controller goes, before any link is removed.
    m_Users.SendMessage(kOnDidModifyAnimatorController);
    m_Dependencies.Clear();
    m_Users.Clear();
    Super::CleanupOnDestroy();
}

void RuntimeAnimatorController::LinkClipDependencies()
{
    const dynamic_array<PPtr<AnimationClip>> clips = CollectAnimationClips();
    // Old links go first, so a repeated call replaces them instead of adding to them.
    m_Dependencies.Clear();
    m_Dependencies.Reserve(clips.size());
    // References that resolve to no clip are skipped; they have nothing to link to.
    for (const PPtr<AnimationClip>& reference : clips)
        if (AnimationClip* clip = reference)
            clip->LinkUser(m_Dependencies);
}

void RegisterClass_RuntimeAnimatorController()
{
    Object::RegisterClassCallbacks(RuntimeAnimatorController::kClassID, &RuntimeAnimatorController::RegisterClass,
                                   nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Behaviour ranges

std::pair<const uint32_t*, uint32_t> StateMachineBehaviourVectorDescription::Find(uint32_t stateID,
                                                                                   int32_t layerIndex) const
{
    const StateKey key{stateID, layerIndex};
    auto found = std::lower_bound(m_StateMachineBehaviourRanges.begin(), m_StateMachineBehaviourRanges.end(), key,
                                  [](const std::pair<StateKey, StateRange>& entry, const StateKey& k) { return entry.first < k; });
    // lower_bound gives the first entry not less than the key, which may belong to a larger key.
    // The second test turns that case into "not found".
    if (found == m_StateMachineBehaviourRanges.end() || key < found->first)
        return std::make_pair(nullptr, 0u);
    const StateRange& range = found->second;
    // Start is compared with the size first, so the subtraction cannot wrap. With 10 indices,
    // start 8 and count 3, 3 > 10 - 8 and the lookup finds nothing. Adding start and count instead
    // could overflow and let a bad range pass.
    if (range.m_Count == 0 || range.m_StartIndex > m_StateMachineBehaviourIndices.size() ||
        range.m_Count > m_StateMachineBehaviourIndices.size() - range.m_StartIndex)
        return std::make_pair(nullptr, 0u);
    return std::make_pair(m_StateMachineBehaviourIndices.data() + range.m_StartIndex, range.m_Count);
}

template<class TF>
void StateMachineBehaviourVectorDescription::Transfer(TF& transfer)
{
    typedef StoredPair<StateKey, StateRange> Entry;
    StoredMap<Entry> entries;
    // The ranges go through a temporary map, which needs filling when values are written or
    // references remapped. On a read it starts empty.
    if (transfer.IsWriting() || transfer.IsRemapPPtrTransfer())
        for (const auto& pair : m_StateMachineBehaviourRanges)
            entries.push_back(Entry{pair.first, pair.second});
    transfer.Transfer(entries, "m_StateMachineBehaviourRanges");
    // If the field was not read, the ranges already held are kept.
    if (transfer.IsReading() && transfer.DidReadLastField())
    {
        // Lookups search the ranges by key: stored ranges out of order would hide behaviours.
        m_StateMachineBehaviourRanges.clear();
        for (const Entry& entry : entries)
            m_StateMachineBehaviourRanges.push_back(std::make_pair(entry.first, entry.second));
        // Stable, so entries with equal keys keep their stored order and Find returns the first
        // one stored.
        std::stable_sort(m_StateMachineBehaviourRanges.begin(), m_StateMachineBehaviourRanges.end(),
                         [](const std::pair<StateKey, StateRange>& a, const std::pair<StateKey, StateRange>& b) {
                             return a.first < b.first;
                         });
    }
    transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
}

// ---------------------------------------------------------------------------------------------
// AnimatorController

AnimatorController::AnimatorController(MemoryLabel label)
    : RuntimeAnimatorController(label), m_AnimationClips(MemoryLabel::DynamicArray),
      m_Allocator(movarin::memory::kAssetBlockSize), m_Controller(nullptr), m_ControllerSize(0),
      m_MultiThreadedStateMachine(true), m_StateMachineBehaviours(MemoryLabel::DynamicArray), m_Linked(false)
{
}

AnimatorController::~AnimatorController()
{
    ReleaseConstant();
}

void AnimatorController::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMotion, &OnDidModifyMotion, kMessageDataNone);
    // The animator's class set-up registers this rename; controllers are read before it exists.
    movarin::RegisterStateConstantRename();
}

void AnimatorController::ReleaseConstant()
{
    // The layout is built with m_Allocator, so its pointer must be dropped before the blocks are
    // freed.
    ForgetCurveBindings();
    m_Controller = nullptr;
    // Lets the next Awake link again, for the clip list may differ by then.
    m_Linked = false;
    m_Allocator.FreeAllBlocks();
}

// The size counts only on the call that creates the constant; later calls return the existing one
// and ignore it.
movarin::ControllerConstant& AnimatorController::GetOrCreateControllerConstant(uint32_t storedSize)
{
    if (m_Controller == nullptr)
    {
        m_ControllerSize = storedSize;
        m_Allocator.AppendBlock(storedSize);
        m_Controller = movarin::NewBlobRecord<movarin::ControllerConstant>(m_Allocator);
        movarin::CompleteControllerConstant(*m_Controller, m_Allocator);
    }
    return *m_Controller;
}

void AnimatorController::Awake(int)
{
    // Without a constant, as after a damaged read, there is nothing to link or bind. Repeated
    // calls also end here until ReleaseConstant resets the flag.
    if (m_Linked || m_Controller == nullptr)
        return;
    LinkClipDependencies();
    m_Linked = true;
    GetCurveBindings();
}

const movarin::ControllerCurveBindings* AnimatorController::GetCurveBindings()
{
    // A flag of its own, not a null test, marks the layout as built, so a null result is
    // remembered and not built again on each call.
    if (m_BindingsBuilt)
        return m_CurveBindings;
    m_BindingsBuilt = true;
    std::vector<const AnimationClip*> clips;
    clips.reserve(m_AnimationClips.size());
    // Unresolved references stay in the list as null, unlike in LinkClipDependencies, so that
    // positions still match m_AnimationClips.
    for (const PPtr<AnimationClip>& reference : m_AnimationClips)
        clips.push_back(reference);
    m_CurveBindings = movarin::BuildControllerCurveBindings(m_Controller, clips.data(), uint32_t(clips.size()),
                                                            m_Allocator, GetInstanceID());
    return m_CurveBindings;
}

// Only forgets the layout. Memory taken from m_Allocator is given back in ReleaseConstant.
void AnimatorController::ForgetCurveBindings()
{
    m_CurveBindings = nullptr;
    m_BindingsBuilt = false;
}

void AnimatorController::ClearContents()
{
    ReleaseConstant();
    m_ControllerSize = 0;
    m_TOS.clear();
    m_AnimationClips.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear();
    m_StateMachineBehaviours.clear();
    m_MultiThreadedStateMachine = true;
}

void AnimatorController::CleanupOnDestroy()
{
    // Runs before the base class messages the users, so they find a controller with no constant
    // and no clips.
    ClearContents();
    Super::CleanupOnDestroy();
}

EngineString AnimatorController::StringFromID(uint32_t id) const
{
    const auto found = m_TOS.find(id);
    // An ID missing from the table gives an empty string, not an error.
    return found == m_TOS.end() ? EngineString() : found->second;
}

dynamic_array<PPtr<AnimationClip>> AnimatorController::CollectAnimationClips() const
{
    return m_AnimationClips;
}

void AnimatorController::ResetToEmpty(const char* reason)
{
    ErrorStringObject(FormatString("The animator controller \"%s\" holds damaged data (%s); it is read without layers.",
                                   GetName(), reason),
                      GetInstanceID());
    // The clip and behaviour lists after a damaged constant are not to be trusted either.
    ClearContents();
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    movarin::BlobTransferContext context(&m_Allocator);
    // A remap pass leaves out the constant and the string table and visits only the fields below,
    // among them the clip and behaviour references.
    if constexpr (!movarin::kIsRemapKind<TransferFunction>)
    {
        movarin::TransferSizedBlobRoot(m_ControllerSize, m_Controller, "m_ControllerSize", "m_Controller", m_Allocator,
                                       context, transfer);
        TransferTableOfStrings(m_TOS, "m_TOS", transfer);
    }
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", 1);
    transfer.Align();

    if constexpr (movarin::kIsStreamReadKind<TransferFunction> || movarin::kIsConvertingKind<TransferFunction>)
    {
        // The first fault wins and skips the later steps. Validation runs only on a constant that
        // has been completed. A null constant without a fault is accepted and leaves the
        // controller without layers.
        const char* fault = movarin::BlobReadFault(context, transfer);
        if (fault == nullptr && m_Controller != nullptr &&
            !movarin::CompleteControllerConstant(*m_Controller, m_Allocator))
            fault = "an allocation failed";
        if (fault == nullptr && m_Controller != nullptr)
            fault = movarin::ValidateControllerConstant(*m_Controller);
        // Comes after the last field: if the controller were emptied earlier, the transfers above
        // would fill the clip and behaviour lists again.
        if (fault)
            ResetToEmpty(fault);
    }
}

void RegisterClass_AnimatorController()
{
    // Passes InitializeClass as a callback, through which the clip change handler gets registered.
    Object::RegisterClassCallbacks(AnimatorController::kClassID, &AnimatorController::RegisterClass,
                                   &AnimatorController::InitializeClass, nullptr, nullptr);
}
