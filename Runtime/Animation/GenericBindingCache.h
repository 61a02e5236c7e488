// The generic binding cache: turns a clip's GenericBinding into a live CurveTarget (a transform's
// position, rotation or scale, a game object's active flag, a float or bool field of a component
// or of a script, an object-reference field of a script, or a property served by another module's
// binding class), reads and writes values through targets, and writes evaluated values back to
// the scene. One process-wide cache keeps the per-class and per-script lists of animatable fields
// and the registered binding classes.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/AnimationBinding.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Transform;
class MonoBehaviour;
namespace movarin
{
struct AvatarConstant;
struct SkeletonPose;
} // namespace movarin

// One animatable field: the attribute hash of its path, its offset in the object (or script
// instance), its kind (5 float, 6 bool, 9 object reference) and the referenced class (-1 for values).
struct PropertyBinding
{
    uint32_t attribute;
    uint32_t offset;
    int32_t kind;
    int32_t classID;
};

// The fields of one class or script class, sorted by attribute hash; one allocation.
struct PropertyBindingList
{
    ScriptingClassPtr scriptClass;
    int32_t classID;
    uint32_t count;
    PropertyBinding* Entries() { return reinterpret_cast<PropertyBinding*>(this + 1); }
    const PropertyBinding* Entries() const { return reinterpret_cast<const PropertyBinding*>(this + 1); }
};

class GenericBindingCache
{
public:
    enum
    {
        kCustomTypeCount = 25,
        kClassCount = 303,
    };

    GenericBindingCache();
    ~GenericBindingCache();
    GenericBindingCache(const GenericBindingCache&) = delete;
    GenericBindingCache& operator=(const GenericBindingCache&) = delete;

    // A later registration of the same custom type replaces the binding.
    void RegisterBinding(int classID, int customType, IAnimationBinding* binding);
    IAnimationBinding* GetCustomBinding(int customType) const;
    // Forgets the binding wherever it is registered (its class cleanup frees it).
    void UnregisterBinding(IAnimationBinding* binding);

    // The field lists, built on first use from the object's stored layout.
    const PropertyBindingList* GetClassList(Object& component);
    const PropertyBindingList* GetScriptList(MonoBehaviour& behaviour);
    // Drops the script lists (the engine's release hook; they are rebuilt on demand).
    void ReleaseScriptLists();

    uint32_t GetIsActiveHash() const { return m_IsActiveHash; }

private:
    struct Registration
    {
        int32_t classID;
        int32_t customType;
    };

    dynamic_array<Registration> m_Registrations;
    IAnimationBinding* m_CustomBindings[kCustomTypeCount];
    PropertyBindingList* m_ClassLists[kClassCount];
    dynamic_array<PropertyBindingList*> m_ScriptLists;
    uint32_t m_IsActiveHash;
};

// The process-wide cache, made by a static set-up (with the CRC table) and freed at clean-up.
GenericBindingCache& GetGenericBindingCache();

// The fields of an object's stored layout that animation can drive (scripts: the script's fields).
PropertyBindingList* BuildPropertyBindingList(Object& component, ScriptingObjectPtr scriptInstance,
                                              ScriptingClassPtr scriptClass);
// Exact match of the attribute: fills the target and answers the value type, else clears it.
int32_t FindPropertyBinding(const PropertyBindingList& list, const GenericBinding& binding, Object& targetObject,
                            uint8_t* base, CurveTarget& target);

// One visited transform of a hierarchy walk: its path hash and its avatar skeleton node (-1 none).
struct TransformPath
{
    uint32_t pathHash;
    Transform* transform;
    int32_t skeletonIndex;
};
// Depth first, each transform before its children. The skeleton index is found by the node's path
// ID (bySkeletonID) or by the avatar's name IDs.
void CollectTransformPaths(Transform& transform, uint32_t runningHash, dynamic_array<TransformPath>& out,
                           const movarin::AvatarConstant* avatar, bool bySkeletonID);
// The first path with this hash, or null.
Transform* FindTransformByPathHash(const dynamic_array<TransformPath>& paths, uint32_t pathHash);

// Binds one float (or bool) curve, or one object-reference curve, on the hierarchy below (and at)
// transform; answers the value type code (kBindFailed when nothing was bound).
int32_t BindCurve(GenericBindingCache& cache, const GenericBinding& binding, Transform& transform, CurveTarget& target);
int32_t BindObjectCurve(GenericBindingCache& cache, const GenericBinding& binding, Transform& transform,
                        CurveTarget& target);

// Reading and writing through one target; a write answers whether the stored value changed.
// A script-field target whose instance was replaced is never read or written (it reads as 0).
float ReadFloat(const CurveTarget& target);
bool WriteFloat(const CurveTarget& target, float value);
int32_t ReadObjectReference(const CurveTarget& target);
bool WriteObjectReference(const CurveTarget& target, int32_t instanceID);
// Whether a target still refers to what it was bound to (script instances may be replaced).
bool IsTargetLive(const CurveTarget& target);

// Write-back of one frame's values; each changed object is woken once (awake mode 16).
void WriteFloatTargets(CurveTarget* targets, const float* values, uint32_t count);
void WriteObjectTargets(CurveTarget* targets, const int32_t* values, uint32_t count);
// Transform targets of kinds 1-3 take the next value of their kind in order; the excluded
// transform (written by the root write) still consumes its value.
// anyRect: whether a target is a rect transform (all go through the setters then), -1 to look.
void WriteTransformTargets(const CurveTarget* targets, uint32_t count, const Vector3f* positions,
                           const Quaternionf* rotations, const Vector3f* scales, const Transform* excluded,
                           int anyRect = -1);

// The value indices of the animated root's own position, rotation and scale bindings (-1 none).
struct RootTransformBindings
{
    int32_t position = -1;
    int32_t rotation = -1;
    int32_t scale = -1;
};
// Whether the root needs a write this frame: with root motion applied, or without position and
// rotation bindings, only a scale binding makes one.
bool RootTransformNeedsWrite(const RootTransformBindings& root, bool rootMotion);
// Writes the root's bound values (position and rotation only without root motion), through the
// setters when the root is a rect transform, then sends the change notification.
void WriteRootTransform(const RootTransformBindings& root, const Vector3f* positions, const Quaternionf* rotations,
                        const Vector3f* scales, Transform& transform, bool rootMotion);

// A set of targets whose objects may be destroyed while it lives: each bound object is listened to
// once, and its death unbinds every target of the set that names it.
class CurveTargetSet
{
public:
    explicit CurveTargetSet(MemoryLabel label = MemoryLabel::Animation) : targets(label), m_Listened(label) {}
    ~CurveTargetSet() { Release(); }
    CurveTargetSet(const CurveTargetSet&) = delete;
    CurveTargetSet& operator=(const CurveTargetSet&) = delete;

    // After the targets are filled: listen to every bound object.
    void ListenToTargets();
    // Stops listening and empties the set.
    void Release();

    dynamic_array<CurveTarget> targets;

private:
    static void OnObjectEvent(void* userData, Object* sender, int eventKind);
    dynamic_array<Object*> m_Listened;
};

// The avatar's skeleton tied to the scene when the animator keeps its hierarchy: one transform per
// node for the human bones and the ancestors of the first one, null elsewhere.
class SkeletonTransformMap
{
public:
    SkeletonTransformMap() : m_Transforms(MemoryLabel::Animation) {}
    ~SkeletonTransformMap() { Release(); }
    SkeletonTransformMap(const SkeletonTransformMap&) = delete;
    SkeletonTransformMap& operator=(const SkeletonTransformMap&) = delete;

    void Build(Transform& root, const movarin::AvatarConstant& avatar);
    void Release();
    uint32_t GetNodeCount() const { return uint32_t(m_Transforms.size()); }
    Transform* GetTransform(uint32_t node) const { return m_Transforms[node]; }

private:
    static void OnObjectEvent(void* userData, Object* sender, int eventKind);
    dynamic_array<Transform*> m_Transforms;
};

inline void BuildSkeletonTransformMap(SkeletonTransformMap& map, Transform& root, const movarin::AvatarConstant& avatar)
{
    map.Build(root, avatar);
}

// Writes the local translation and rotation of every mapped node after the root.
void WriteHumanTransforms(SkeletonTransformMap& map, const movarin::SkeletonPose& localPose);
// Only the avatar nodes that the human skeleton maps onto (the human bones and their parents in the
// human skeleton): the other nodes keep what their own curves wrote.
void WriteHumanBoneTransforms(SkeletonTransformMap& map, const movarin::SkeletonPose& localPose,
                              const movarin::AvatarConstant& avatar);

// The direct children of the animated root that the skeleton knows, when the hierarchy was stripped.
// A skinned child is posed by its mesh's root bone (poseIndex), which may differ from its own node.
struct ExposedTransform
{
    Transform* transform;
    int32_t skeletonIndex;
    int32_t poseIndex;
};
class ExposedTransformList
{
public:
    ExposedTransformList() : entries(MemoryLabel::Animation) {}
    ~ExposedTransformList() { Release(); }
    ExposedTransformList(const ExposedTransformList&) = delete;
    ExposedTransformList& operator=(const ExposedTransformList&) = delete;

    void Build(Transform& root, const movarin::AvatarConstant& avatar);
    void Release();

    dynamic_array<ExposedTransform> entries;

private:
    static void OnObjectEvent(void* userData, Object* sender, int eventKind);
};

inline void BuildExposedTransforms(ExposedTransformList& list, Transform& root, const movarin::AvatarConstant& avatar)
{
    list.Build(root, avatar);
}

void WriteExposedTransforms(ExposedTransformList& list, const bool* needsScale, const movarin::SkeletonPose& globalPose);
