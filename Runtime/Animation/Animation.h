// Animation: the legacy animation component (class 111). It plays legacy clips by name on the
// hierarchy below its game object, with cross-fades, a queue of pending plays and layers; it owns
// one AnimationState per clip of its list, binds the clips' curves by name to live targets and
// writes their blended values once per update of the AnimationManager.
#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/BaseClasses/AnimationBinding.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class Animation;
class Renderer;
class Transform;

// The node that keeps a component in one of the AnimationManager's lists.
struct AnimationManagerNode : ListElement
{
    Animation* owner = nullptr;
};

// What a bound curve writes (the sampler's bind types).
enum LegacyBindType
{
    kLegacyUnbound = 0,
    kLegacyPosition = 1,
    kLegacyRotation = 2,
    kLegacyScale = 3,
    kLegacyFloatField = 5,
    kLegacyBoolField = 6,
    kLegacyBlendShape = 7,
    kLegacyActive = 8,
    kLegacyMaterialReference = 9,
    kLegacySpriteReference = 10,
    kLegacyMaterialFloat = 11,
    kLegacyMaterialColor = 12,
    kLegacyMaterialScaleOffset = 13,
};

// One bound property: its target and how the blended value is written.
struct LegacyBoundProperty
{
    int32_t targetInstanceID = 0;
    uintptr_t target = 0;      // the value's address, or the material index for material types
    uint32_t bindType = 0;     // bits 0-3 type; 4 up the channel (blend shapes); 4-27 property ID,
                               // 28-29 component (material types)
    uint32_t mask = 0;         // bit k: the state in active slot k has a curve for it
    Object* targetObject = nullptr;
    CurveTarget field;         // float and bool fields go through the generic targets
};

// The result of binding one curve name (also used by tests).
struct LegacyBinding
{
    uintptr_t target = 0;
    uint32_t bindType = 0;
    Object* targetObject = nullptr;
    CurveTarget field;
};
// Binds the attribute of class classID on the target object; false when nothing is bound.
bool BindLegacyCurve(int classID, Object& targetObject, const char* attribute, LegacyBinding& out);

class Animation : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Animation, 111, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    typedef dynamic_array<AnimationState*> States;
    enum PlayMode
    {
        kStopSameLayer = 0,
        kPlayQueuedMode = 1,
        kStopAll = 4,
    };
    enum CullingType
    {
        kCullingAlwaysAnimate = 0,
        kCullingBasedOnRenderers = 1,
    };
    enum DirtyBits
    {
        kRebindDirty = 1,
        kSortDirty = 2,
    };
    enum { kMaxActiveStates = 32 };

    struct QueuedAnimation
    {
        int32_t playMode;
        float fadeLength;
        AnimationState* clone;
    };

    explicit Animation(MemoryLabel label);
    ~Animation() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void Deactivate(int deactivateMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Playing. Play by name always answers true, also when the name is unknown: the error is
    // logged and nothing changes (script code relies on the true).
    bool Play(const char* name, int playMode);
    bool PlayDefaultAnimation(int playMode);
    void Play(AnimationState& state, int playMode);
    void CrossFade(const char* name, int playMode, float fadeLength);
    AnimationState* PlayQueued(const char* name, int queueMode, int playMode, float fadeLength);
    void CrossFade(AnimationState& target, int playMode, bool clearQueue, float fadeLength);
    AnimationState* QueueCrossFade(AnimationState& state, int queueMode, int playMode, float fadeLength);
    void StopAll();

    // States, built from the clip list on first need.
    void BuildStates();
    AnimationState* GetState(const char* name);
    AnimationState* GetState(AnimationClip* clip);
    int GetStateCount();
    AnimationState* GetStateAtIndex(int index);
    const States& GetStatesUnbuilt() const { return m_States; }
    const dynamic_array<QueuedAnimation>& GetQueue() const { return m_Queue; }

    // The update step and culling.
    void UpdateAnimation(double time);
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible != 0; }
    void RebuildCulling();
    bool IsInManagerList() const { return m_ManagerNode.IsInList(); }
    AnimationManagerNode& GetManagerNode() { return m_ManagerNode; }

    // Serialized fields.
    void SetClip(int32_t clipInstanceID) { m_Animation = PPtr<AnimationClip>(clipInstanceID); }
    AnimationClip* GetClip() const { return m_Animation; }
    dynamic_array<PPtr<AnimationClip>>& GetAnimations() { return m_Animations; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animate) { m_AnimatePhysics = animate; }
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type) { m_CullingType = type; }

    // Binding and sampling (LegacyAnimationBinding.cpp).
    void SampleAndApply();
    void RebuildBindings();
    void ValidateBindings();
    const dynamic_array<LegacyBoundProperty>& GetBoundProperties() const { return m_BoundProperties; }
    uint32_t GetDirtyFlags() const { return m_DirtyFlags; }

    // The state order the sampler uses: higher layers first, then greater names first.
    static bool CompareStates(const AnimationState* a, const AnimationState* b);
    // Normalised blend weights of the taking-part states (the others get 0), in state order.
    static void ComputeLayerWeights(const AnimationState* const* states, const bool* takesPart, int count,
                                    float* weights);

private:
    AnimationState* CloneState(AnimationState& source);
    void UpdateQueue();
    float QueueTimeLeft(int layer, bool allLayers) const;
    void ClearRenderers();
    void RefreshVisibility();
    static void OnRendererEvent(void* userData, Object* sender, int eventKind);
    void ReportNotFound(const char* name) const;
    void ReportNotAttached(const AnimationState& state) const;
    void DeleteState(size_t index);
    bool BuildActiveStateMasks();
    void BlendMasked();
    void BlendGeneric();
    void BlendAdditive();
    void WriteBoundFloat(LegacyBoundProperty& property, float value);
    void FreeBindings();

    PPtr<AnimationClip> m_Animation;
    dynamic_array<PPtr<AnimationClip>> m_Animations{MemoryLabel::Animation};
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = kCullingAlwaysAnimate;

    States m_States{MemoryLabel::Animation};
    dynamic_array<QueuedAnimation> m_Queue{MemoryLabel::Animation};
    dynamic_array<Renderer*> m_Renderers{MemoryLabel::Animation};
    uint8_t m_Visible = 0;
    AnimationManagerNode m_ManagerNode;
    uint32_t m_DirtyFlags = 0;

    dynamic_array<LegacyBoundProperty> m_BoundProperties{MemoryLabel::Animation};
    // Each bound property's target once: most targets carry several properties.
    struct BoundTarget
    {
        int32_t instanceID;
        Object* object;
    };
    dynamic_array<BoundTarget> m_BoundTargets{MemoryLabel::Animation};
    dynamic_array<Transform*> m_AffectedTransforms{MemoryLabel::Animation};
    uint32_t m_TransformChangeMask = 0;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveStateCount = 0;
};

// The clock legacy states measure their advance with: the time manager's current time. Tests may
// put a clock of their own in place (null restores it).
typedef double (*AnimationClock)();
void SetAnimationClock(AnimationClock clock);
double GetAnimationClock();

void RegisterClass_Animation();
