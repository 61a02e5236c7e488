// The controller's merged value layout and its binding to an animator.
#include "Runtime/Animation/ControllerBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/Assets/ClipMuscleConstant.h"
#include "Runtime/Animation/Assets/ControllerConstant.h"
#include "Runtime/Animation/Evaluation/StateMachine.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace movarin
{
namespace
{
// Merges the curve bindings of a controller's clips into one value layout, then ties that layout
// to the transforms and properties of one animator. The first half collects each distinct binding,
// sorts varying ones ahead of shared constants, numbers them per value type and builds per-clip
// maps and per-layer masks. The second half takes the finished layout, drops trailing constants
// the pose already holds, resolves targets and reads default values. Both halves depend on list
// order: an entry's position among the bindings of its type is its value index, so lists are
// walked in the same order throughout.
constexpr uint16_t kTransformClassID = 4;
constexpr uint16_t kAnimatorClassID = 95;
constexpr uint8_t kAnimatorMuscleCustomType = 8;

// How the clips agree on one binding while they are merged. An entry moves from no constant to a
// shared constant to varying and does not go back, so one disagreeing clip settles the matter
// whatever the later clips hold.
enum AgreementState
{
    kNoConstantYet = 0,
    kSameConstant = 2,
    kVarying = 3,
};

// Working record for one distinct binding. Merging fills the binding, state and constant;
// AssignValueIndices later fills the type, index and component count.
struct MergeEntry
{
    GenericBinding binding;
    int32_t type = kNotGenericValue;
    // Position among the values of the same type, not among all entries; -1 means the binding gets
    // no value in the layout.
    int32_t index = -1;
    int32_t components = -1;
    int32_t state = kNoConstantYet;
    // Holds up to four floats, enough for a rotation. Meaningful only while the state is
    // kSameConstant.
    float constant[4] = {};
};

bool IsTransformBinding(const GenericBinding& b)
{
    return b.classID == kTransformClassID;
}

// Number of consecutive curves the binding takes up in a clip. Callers add it to a running offset,
// so a wrong count would shift each later binding of that clip.
int32_t ComponentCount(const GenericBinding& b)
{
    if (!IsTransformBinding(b))
        return 1;
    if (b.attribute == 2)
        return 4;
    // Attributes 1 and 3 carry three floats and 2 carries four. Any other transform attribute
    // still advances the offset by one curve, although it gets no value later.
    return b.attribute == 1 || b.attribute == 3 ? 3 : 1;
}

// Transforms first (by attribute, then path); the rest by reference flag, custom type, path,
// script, attribute.
bool BindingLess(const GenericBinding& a, const GenericBinding& b)
{
    // Transforms take the class key -1, which sorts them ahead of the other classes and leaves one
    // test below to recognise them.
    const int32_t classA = IsTransformBinding(a) ? -1 : int32_t(a.classID);
    const int32_t classB = IsTransformBinding(b) ? -1 : int32_t(b.classID);
    if (classA != classB)
        return classA < classB;
    if (classA == -1)
    {
        // For transforms only attribute and path count. Script, custom type and the reference flag
        // are ignored, so two transform bindings that differ just there merge into one entry.
        if (a.attribute != b.attribute)
            return a.attribute < b.attribute;
        return a.path < b.path;
    }
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    return a.attribute < b.attribute;
}

// Equality comes from the ordering itself, so it cannot disagree with the binary search that keeps
// the entries sorted.
bool SameBinding(const GenericBinding& a, const GenericBinding& b)
{
    return !BindingLess(a, b) && !BindingLess(b, a);
}

// Largest blend count among the state machines the layers refer to. Layers with no machine or an
// index out of range are skipped, so the result is 0 when no layer has a usable one.
uint32_t LargestLeafCount(const ControllerConstant& constant)
{
    uint32_t largest = 0;
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const uint32_t machineIndex = constant.m_LayerArray[l]->m_StateMachineIndex;
        if (machineIndex == kNoStateMachine || machineIndex >= constant.m_StateMachineCount)
            continue;
        const StateMachineConstant& machine = *constant.m_StateMachineArray[machineIndex];
        largest = std::max(largest, GetMaxBlendCount(machine));
    }
    return largest;
}

template<class T>
T* Fill(memory::Allocator& allocator, uint32_t count, T value)
{
    // A null result means either an empty request or a failed allocation. Callers that must tell
    // them apart check the count as well.
    if (count == 0)
        return nullptr;
    T* array = NewBlobArray<T>(allocator, count);
    if (array)
        std::fill(array, array + count, value);
    return array;
}

uint32_t TypeCountOf(const std::vector<MergeEntry*>& list, int32_t type)
{
    uint32_t n = 0;
    // Adds the comparison result, which is 1 for a match and 0 otherwise.
    for (const MergeEntry* e : list)
        n += e->type == type;
    return n;
}
} // namespace

// Allocates the clip set with its per-clip, per-parameter and per-layer arrays, sized but mostly
// unfilled. The layout-dependent parts are written later by the steps of
// BuildControllerCurveBindings.
ControllerClipSet* CreateControllerClipSet(const ControllerConstant& constant, uint32_t clipCount,
                                           memory::Allocator& allocator)
{
    ControllerClipSet* set = NewBlobRecord<ControllerClipSet>(allocator);
    if (set == nullptr)
        return nullptr;
    const uint32_t largest = LargestLeafCount(constant);
    // Two slots per leaf with a minimum of two: a largest count of 3 gives 6 slots, and a
    // controller without usable state machines still gets 2.
    set->m_BlendSlotCount = largest == 0 ? 2 : largest * 2;
    set->m_LayerCount = constant.m_LayerCount;
    set->m_ClipCount = clipCount;
    set->m_Clips = clipCount ? NewBlobArray<ClipBindingEntry>(allocator, clipCount) : nullptr;
    set->m_ParameterCount = constant.m_Values.IsNull() ? 0 : constant.m_Values->m_Count;
    // Starts at -1, meaning no curve drives the parameter. BindCurveParameters overwrites the
    // entries that a curve does drive.
    set->m_ParameterFloatIndex = Fill<int32_t>(allocator, set->m_ParameterCount, -1);
    set->m_LayerMasks = constant.m_LayerCount ? NewBlobArray<ValueArrayMask*>(allocator, constant.m_LayerCount) : nullptr;
    // A null array counts as a failure only when its count is nonzero, so a controller with no
    // clips, parameters or layers still succeeds.
    if ((clipCount && !set->m_Clips) || (set->m_ParameterCount && !set->m_ParameterFloatIndex) ||
        (constant.m_LayerCount && !set->m_LayerMasks))
        return nullptr;
    return set;
}

namespace
{
// The clip bindings of each clip with a muscle clip (null for the others), their object references, and
// whether any of them moves the root.
std::vector<const dynamic_array<GenericBinding>*> ReadClips(ControllerClipSet& set, const AnimationClip* const* clips,
                                                            uint32_t clipCount, memory::Allocator& allocator)
{
    // Hashed once, on the first call, and compared with binding attributes below.
    static const uint32_t kMotionCurveIDs[] = {
        StringToHash("MotionT.x"), StringToHash("MotionT.y"), StringToHash("MotionT.z"), StringToHash("MotionQ.x"),
        StringToHash("MotionQ.y"), StringToHash("MotionQ.z"), StringToHash("MotionQ.w")};
    // The pointers refer to the clips' own binding arrays, so the clips must stay alive and
    // unchanged until BuildClipCurveMaps has run.
    std::vector<const dynamic_array<GenericBinding>*> clipBindings(clipCount, nullptr);
    for (uint32_t c = 0; c < clipCount; ++c)
    {
        ClipBindingEntry& entry = set.m_Clips[c];
        // Set before the checks below, so a slot without a usable clip still knows its number
        // while its other fields stay as allocated.
        entry.m_ClipIndex = int32_t(c);
        AnimationClip* clip = const_cast<AnimationClip*>(clips[c]);
        const ClipMuscleConstant* muscle = clip ? clip->GetMuscleClip() : nullptr;
        if (muscle == nullptr || muscle->m_Clip.IsNull())
            continue;
        entry.m_Clip = muscle;
        clipBindings[c] = &clip->GetGenericBindings();
        // The references are stored as instance IDs rather than pointers, in the order of the
        // clip's own mapping.
        const dynamic_array<PPtr<Object>>& references = clip->GetPPtrCurveMapping();
        entry.m_ObjectReferenceCount = uint32_t(references.size());
        int32_t* ids = entry.m_ObjectReferenceCount
                           ? NewBlobArray<int32_t>(allocator, entry.m_ObjectReferenceCount)
                           : nullptr;
        for (uint32_t r = 0; ids && r < entry.m_ObjectReferenceCount; ++r)
            ids[r] = references[r].GetInstanceID();
        entry.m_ObjectReferences = ids;
        // The flag is only ever switched on, so a single motion curve in one clip marks the whole
        // set.
        for (const GenericBinding& b : *clipBindings[c])
            if (b.classID == kAnimatorClassID)
                for (uint32_t id : kMotionCurveIDs)
                    set.m_HasRootMotion |= b.attribute == id;
    }
    return clipBindings;
}

std::vector<MergeEntry>::iterator LowerBound(std::vector<MergeEntry>& entries, const GenericBinding& b)
{
    // Needs the entries sorted by BindingLess. The result is either the matching entry or the
    // place where the binding must be inserted to keep that order.
    return std::lower_bound(entries.begin(), entries.end(), b, [](const MergeEntry& e, const GenericBinding& key) {
        return BindingLess(e.binding, key);
    });
}

// One entry per distinct binding of all clips, in key order; a transform keeps its constant while every
// clip holds the same one.
std::vector<MergeEntry> MergeClipBindings(const ControllerClipSet& set,
                                          const std::vector<const dynamic_array<GenericBinding>*>& clipBindings)
{
    std::vector<MergeEntry> entries;
    for (uint32_t c = 0; c < clipBindings.size(); ++c)
    {
        if (clipBindings[c] == nullptr)
            continue;
        const ClipMuscleConstant& muscle = *set.m_Clips[c].m_Clip;
        const Clip& data = *muscle.m_Clip;
        // Curves are numbered streamed first, then dense, then constant. With 2 streamed and 1
        // dense curve, curve 3 is the first constant one.
        const uint32_t constantStart = data.m_StreamedClip.curveCount + data.m_DenseClip.m_CurveCount;
        // Counts curves, not bindings. After three floats and a position the next binding starts
        // at curve 6, since the position took three.
        uint32_t offset = 0;
        for (const GenericBinding& b : *clipBindings[c])
        {
            const int32_t components = ComponentCount(b);
            auto at = LowerBound(entries, b);
            // The search may return the end or a neighbouring entry, so the match has to be
            // confirmed before it is reused.
            if (at == entries.end() || !SameBinding(at->binding, b))
            {
                MergeEntry fresh;
                fresh.binding = b;
                // Inserting can move the whole vector, which is why the iterator is taken again
                // from the result and no reference to an entry is held across bindings.
                at = entries.insert(at, fresh);
            }
            MergeEntry& e = *at;
            // Only transforms lying wholly in the constant part can stay constant. With 3 leading
            // curves and 10 in total, a rotation at offset 6 qualifies because 6 + 4 is 10. Floats
            // and object references count as varying even when their curve is constant.
            if (offset < constantStart || !IsTransformBinding(b) || offset + components > ClipCurveCount(data))
                e.state = kVarying;
            else if (e.state != kVarying)
            {
                // The constant clip's data starts at its own index 0, so the leading curves are
                // subtracted: offset 6 with 3 leading curves reads from element 3.
                const float* values = data.m_ConstantClip.data.Get() + (offset - constantStart);
                if (e.state == kNoConstantYet)
                {
                    memcpy(e.constant, values, sizeof(float) * components);
                    e.state = kSameConstant;
                }
                else if (memcmp(e.constant, values, sizeof(float) * components) != 0)
                    e.state = kVarying;
            }
            // Advances for each binding, including those that are already varying, because the
            // next binding's curves follow directly.
            offset += uint32_t(components);
        }
    }
    return entries;
}

// Varying entries first, then the agreed constants; each in key order.
std::vector<MergeEntry*> OrderVaryingFirst(std::vector<MergeEntry>& entries)
{
    // The list points into the entries vector, which must not grow, shrink or be reordered from
    // here on. Indices written through the list are later read through the vector.
    std::vector<MergeEntry*> list;
    for (int32_t pass : {int32_t(kVarying), int32_t(kSameConstant)})
        for (MergeEntry& e : entries)
            if (e.state == pass)
                list.push_back(&e);
    return list;
}

// Each entry's value type and its index among the values of that type; false (logged) when one type has
// more values than the clip maps can hold.
bool AssignValueIndices(const std::vector<MergeEntry*>& list, int32_t (&counters)[11], int32_t instanceID)
{
    // Numbers each type separately in list order. Varying entries come first, so within a type the
    // shared constants take the highest indices and can be cut off the end without renumbering the
    // rest.
    for (MergeEntry* e : list)
    {
        const GenericBinding& b = e->binding;
        if (IsTransformBinding(b))
        {
            // Only attributes 1, 2 and 3 receive a transform type. Later code indexes
            // three-element arrays with attribute - 1 and relies on this filter.
            e->type = b.attribute == 3 ? kScaleValue : b.attribute == 2 ? kQuaternionValue : b.attribute == 1
                                                                                              ? kPositionValue
                                                                                              : kNotGenericValue;
            e->components = b.attribute == 2 ? 4 : 3;
        }
        else if (b.isPPtrCurve)
            e->type = kIntValue, e->components = 1;
        else if (b.classID == kAnimatorClassID && b.customType == kAnimatorMuscleCustomType)
            e->type = kNotGenericValue;
        else
            e->type = kFloatValue, e->components = 1;
        // Uses the count so far as the index and then raises it. Three float entries get 0, 1 and
        // 2 and leave the counter at 3, which later serves as the map size.
        e->index = e->type == kNotGenericValue ? -1 : counters[e->type]++;
    }
    // The clip maps hold 16-bit indices.
    for (int32_t type : {kFloatValue, kIntValue, kPositionValue, kQuaternionValue, kScaleValue})
        if (uint32_t(counters[type]) > kMaxValuesOfOneType)
        {
            ErrorStringObject(FormatString("The animator controller animates %d values of one type; at most %u are "
                                           "supported. It plays nothing.",
                                           counters[type], kMaxValuesOfOneType),
                              instanceID);
            return false;
        }
    return true;
}

// Float, object-reference and transform bindings; the constants of the agreed transforms.
void WriteBindingLists(ControllerCurveBindings& result, const std::vector<MergeEntry*>& list,
                       memory::Allocator& allocator)
{
    result.m_FloatBindingCount = TypeCountOf(list, kFloatValue);
    result.m_ObjectBindingCount = TypeCountOf(list, kIntValue);
    result.m_TransformBindingCount =
        TypeCountOf(list, kPositionValue) + TypeCountOf(list, kQuaternionValue) + TypeCountOf(list, kScaleValue);
    result.m_FloatBindings = NewBlobArray<GenericBinding>(allocator, result.m_FloatBindingCount);
    result.m_ObjectBindings = NewBlobArray<GenericBinding>(allocator, result.m_ObjectBindingCount);
    // Two numbers per transform, path hash then attribute: binding 4 occupies elements 8 and 9.
    result.m_TransformBindings = NewBlobArray<uint32_t>(allocator, result.m_TransformBindingCount * 2);
    std::vector<float> constants;
    uint32_t f = 0, o = 0, t = 0;
    // Walks the same list in the same order as the numbering, so element i of the float list is
    // the binding of float value i, and likewise for object references.
    for (MergeEntry* e : list)
    {
        if (e->type == kFloatValue)
            result.m_FloatBindings[f++] = e->binding;
        else if (e->type == kIntValue)
            result.m_ObjectBindings[o++] = e->binding;
        else if (e->type != kNotGenericValue)
        {
            result.m_TransformBindings[t * 2] = e->binding.path;
            result.m_TransformBindings[t * 2 + 1] = e->binding.attribute;
            ++t;
            // Constants are packed without padding, three floats or four for a rotation. A reader
            // must step through them in binding order to find one.
            if (e->state == kSameConstant)
                constants.insert(constants.end(), e->constant, e->constant + e->components);
            else
                ++result.m_VaryingTransformCount;
        }
    }
    result.m_ConstantValueCount = uint32_t(constants.size());
    result.m_ConstantValues = NewBlobArray<float>(allocator, result.m_ConstantValueCount);
    if (result.m_ConstantValues)
        std::copy(constants.begin(), constants.end(), result.m_ConstantValues);
}

// Per clip: merged index to curve index; false (logged) when a clip has more curves than a map can hold.
bool BuildClipCurveMaps(ControllerClipSet& set, std::vector<MergeEntry>& entries,
                        const std::vector<const dynamic_array<GenericBinding>*>& clipBindings,
                        const int32_t (&counters)[11], memory::Allocator& allocator, int32_t instanceID)
{
    for (uint32_t c = 0; c < clipBindings.size(); ++c)
    {
        if (clipBindings[c] == nullptr)
            continue;
        ClipBindingEntry& entry = set.m_Clips[c];
        // Each map is indexed by merged value index and gives the first curve in this clip. The
        // initial -1 stays for values the clip does not animate.
        entry.m_PositionMap = Fill<int16_t>(allocator, uint32_t(counters[kPositionValue]), -1);
        entry.m_RotationMap = Fill<int16_t>(allocator, uint32_t(counters[kQuaternionValue]), -1);
        entry.m_ScaleMap = Fill<int16_t>(allocator, uint32_t(counters[kScaleValue]), -1);
        entry.m_FloatMap = Fill<int16_t>(allocator, uint32_t(counters[kFloatValue]), -1);
        entry.m_ObjectMap = Fill<int16_t>(allocator, uint32_t(counters[kIntValue]), -1);
        uint32_t offset = 0, usedVarying = 0;
        for (const GenericBinding& b : *clipBindings[c])
        {
            // The binding was merged from this same clip list, so the search finds its entry and
            // the result can be read without an end check.
            const MergeEntry& e = *LowerBound(entries, b);
            const uint32_t components = uint32_t(ComponentCount(b));
            if (e.index >= 0)
            {
                // The offset is stored in 16 bits, so it is checked before the cast. Only bindings
                // with a value are tested; others merely advance the offset.
                if (offset > kMaxValuesOfOneType)
                {
                    ErrorStringObject(FormatString("An animation clip of the animator controller has more than %u "
                                                   "curves; the controller plays nothing.",
                                                   kMaxValuesOfOneType),
                                      instanceID);
                    return false;
                }
                int16_t* map = e.type == kPositionValue     ? entry.m_PositionMap
                               : e.type == kQuaternionValue ? entry.m_RotationMap
                               : e.type == kScaleValue      ? entry.m_ScaleMap
                               : e.type == kFloatValue      ? entry.m_FloatMap
                                                            : entry.m_ObjectMap;
                if (map)
                    map[e.index] = int16_t(offset);
            }
            offset += components;
            if (e.state == kVarying)
                usedVarying = offset;
        }
        // Starts at -1 so that a clip with no muscle curves contributes 0 after the addition
        // below.
        int32_t largestMuscle = -1;
        for (int32_t index : entry.m_Clip->m_IndexArray)
            largestMuscle = std::max(largestMuscle, index);
        // Covers both the last varying binding and the highest muscle curve. If varying bindings
        // end at 3 and the largest muscle index is 11, the count is 12.
        entry.m_UsedCurveCount = int32_t(std::max<uint32_t>(usedVarying, uint32_t(largestMuscle + 1)));
    }
    return true;
}

// The merged constant: floats, object references, then transforms.
ValueArrayConstant* BuildMergedConstant(const ControllerCurveBindings& result, const std::vector<MergeEntry*>& list,
                                        memory::Allocator& allocator)
{
    ValueArrayConstant* merged = NewBlobRecord<ValueArrayConstant>(allocator);
    const uint32_t total = result.m_FloatBindingCount + result.m_ObjectBindingCount + result.m_TransformBindingCount;
    if (merged == nullptr)
        return nullptr;
    // The three counts must already be set by WriteBindingLists, and their sum equals the number
    // of entries taken below.
    merged->m_Count = total;
    merged->m_ValueArray.Set(NewBlobArray<ValueConstant>(allocator, total));
    uint32_t v = 0;
    // One pass per group over the same list. Transforms come last, in the order of the transform
    // binding list, which lets CreateAnimatorLayout drop trailing ones just by shortening the
    // count.
    for (int32_t group : {0, 1, 2})
        for (MergeEntry* e : list)
        {
            const int32_t type = e->type;
            const bool take = group == 0   ? type == int32_t(kFloatValue)
                              : group == 1 ? type == int32_t(kIntValue)
                                           : type >= int32_t(kPositionValue) && type <= int32_t(kScaleValue);
            if (!take)
                continue;
            ValueConstant& value = merged->m_ValueArray[v++];
            // Transforms are identified by path and the others by attribute. The position,
            // rotation and scale of one transform therefore share an ID and differ only in type.
            value.m_ID = group == 2 ? e->binding.path : e->binding.attribute;
            value.m_TypeID = 0;
            value.m_Type = uint32_t(e->type);
            value.m_Index = uint32_t(e->index);
        }
    return merged;
}

// Layer masks from the skeleton masks; false when a mask cannot be allocated.
bool BuildLayerMasks(ControllerClipSet& set, const ControllerConstant& constant, const ValueArrayConstant& merged,
                     memory::Allocator& allocator)
{
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        ValueArrayMask* mask = CreateValueArrayMask(merged, allocator);
        set.m_LayerMasks[l] = mask;
        if (mask == nullptr)
            return false;
        const SkeletonMask* skeletonMask = constant.m_LayerArray[l]->m_SkeletonMask.Get();
        if (skeletonMask == nullptr || skeletonMask->m_Count == 0)
        {
            // With no skeleton mask, or an empty one, the layer affects each value.
            ValueArrayMaskFill(*mask, 1);
            continue;
        }
        ValueArrayMaskFill(*mask, 0);
        for (uint32_t i = 0; i < merged.m_Count; ++i)
        {
            const ValueConstant& value = merged.m_ValueArray[i];
            // Float values are enabled whatever the skeleton mask lists.
            bool enabled = value.m_Type == kFloatValue || value.m_ID == 0;
            // Stops at the first entry that has the same path and a positive weight; an entry with
            // weight 0 does not enable the value.
            for (uint32_t k = 0; !enabled && k < skeletonMask->m_Count; ++k)
                enabled = skeletonMask->m_Data[k].m_PathHash == value.m_ID && skeletonMask->m_Data[k].m_Weight > 0.0f;
            if (!enabled)
                continue;
            uint8_t* part = value.m_Type == kFloatValue        ? mask->m_FloatValues.Get()
                            : value.m_Type == kIntValue        ? mask->m_IntValues.Get()
                            : value.m_Type == kPositionValue   ? mask->m_PositionValues.Get()
                            : value.m_Type == kQuaternionValue ? mask->m_QuaternionValues.Get()
                                                               : mask->m_ScaleValues.Get();
            // The mask is split by type like the values, so it takes the per-type index and not
            // the position in the merged array.
            part[value.m_Index] = 1;
        }
    }
    return true;
}

// Parameters driven by curves on the animator, and the gravity weight's value.
void BindCurveParameters(ControllerClipSet& set, const ControllerCurveBindings& result,
                         const ControllerConstant& constant, const ValueArrayConstant& merged)
{
    for (uint32_t i = 0; i < result.m_FloatBindingCount; ++i)
    {
        const GenericBinding& b = result.m_FloatBindings[i];
        if (b.classID != kAnimatorClassID)
            continue;
        const int32_t parameter = FindValueIndex(constant.m_Values.Get(), b.attribute);
        // The position in the float binding list equals the float value's index, so it can be
        // stored directly. If several curves match one parameter, the last one wins.
        if (parameter >= 0)
            set.m_ParameterFloatIndex[parameter] = int32_t(i);
    }
    const int32_t gravity = FindValueIndex(&merged, StringToHash("GravityWeight"));
    // The search gives a position in the merged array, which is then turned into the per-type
    // index. -1 records that no clip animates it.
    set.m_GravityWeightIndex = gravity < 0 ? -1 : int32_t(merged.m_ValueArray[gravity].m_Index);
}
} // namespace

// Runs the merge steps in a fixed order: numbering needs the ordered list, the clip maps need the
// counters, the merged constant needs the binding counts, and masks and parameters need the merged
// constant. Returns null for a null constant, for a failed allocation that is checked, or when a
// 16-bit limit is exceeded.
ControllerCurveBindings* BuildControllerCurveBindings(const ControllerConstant* constant,
                                                      const AnimationClip* const* clips, uint32_t clipCount,
                                                      memory::Allocator& allocator, int32_t instanceID)
{
    if (constant == nullptr)
        return nullptr;
    ControllerCurveBindings* result = NewBlobRecord<ControllerCurveBindings>(allocator);
    ControllerClipSet* set = result ? CreateControllerClipSet(*constant, clipCount, allocator) : nullptr;
    if (set == nullptr)
        return nullptr;
    result->m_ClipSet = set;
    set->m_ObjectReferenceStride = 4;

    const std::vector<const dynamic_array<GenericBinding>*> clipBindings = ReadClips(*set, clips, clipCount, allocator);
    std::vector<MergeEntry> entries = MergeClipBindings(*set, clipBindings);
    const std::vector<MergeEntry*> list = OrderVaryingFirst(entries);
    // One counter per value type, indexed by the type itself, so the types numbered here must be
    // below 11.
    int32_t counters[11] = {};
    if (!AssignValueIndices(list, counters, instanceID))
        return nullptr;
    WriteBindingLists(*result, list, allocator);
    if (!BuildClipCurveMaps(*set, entries, clipBindings, counters, allocator, instanceID))
        return nullptr;
    ValueArrayConstant* merged = BuildMergedConstant(*result, list, allocator);
    if (merged == nullptr)
        return nullptr;
    set->m_ValueConstant = merged;
    if (!BuildLayerMasks(*set, *constant, *merged, allocator))
        return nullptr;
    BindCurveParameters(*set, *result, *constant, *merged);
    return result;
}
} // namespace movarin

using namespace movarin;

namespace
{
// Reads the local pose in the layout used by curve values. Attribute 1 is position, 2 is rotation
// and anything else is treated as scale; the unused fourth component is 0 for position and 1 for
// scale.
float4 PoseValue(const Transform& transform, uint32_t attribute)
{
    if (attribute == 1)
    {
        const Vector3f p = transform.GetLocalPosition();
        return float4(p.x, p.y, p.z, 0.0f);
    }
    if (attribute == 2)
    {
        const Quaternionf q = transform.GetLocalRotation();
        return float4(q.x, q.y, q.z, q.w);
    }
    const Vector3f s = transform.GetLocalScale();
    return float4(s.x, s.y, s.z, 1.0f);
}

// Linear search that returns the first match. The pointer is valid only as long as the array is
// not changed.
const TransformPath* FindPath(const dynamic_array<TransformPath>& paths, uint32_t hash)
{
    for (const TransformPath& path : paths)
        if (path.pathHash == hash)
            return &path;
    return nullptr;
}

// A skeleton node is human when its reverse index is not -1. An avatar without human data, or an
// index out of range, answers false.
bool IsHumanBone(const AvatarConstant& avatar, int32_t skeletonIndex)
{
    if (avatar.m_Human.IsNull() || skeletonIndex < 0 ||
        uint32_t(skeletonIndex) >= avatar.m_HumanSkeletonReverseIndexCount)
        return false;
    return avatar.m_HumanSkeletonReverseIndexArray[skeletonIndex] != -1;
}

// Each transform binding's transform (null for human bones, which the human pose drives) and skeleton node.
struct TransformBindingMap
{
    // Both vectors have one element per transform binding, in binding order, including those the
    // animator later drops.
    std::vector<Transform*> mapped;
    std::vector<int32_t> skeletonIndex;
};

TransformBindingMap MapTransformBindings(const ControllerCurveBindings& bindings,
                                         const dynamic_array<TransformPath>& paths, const AvatarConstant& avatar,
                                         bool hasTransformHierarchy)
{
    const uint32_t transformCount = bindings.m_TransformBindingCount;
    TransformBindingMap map;
    map.mapped.assign(transformCount, nullptr);
    map.skeletonIndex.assign(transformCount, -1);
    const Skeleton* avatarSkeleton = avatar.m_AvatarSkeleton.Get();
    for (uint32_t i = 0; i < transformCount; ++i)
    {
        // Without a hierarchy the bones are not in the scene: the skeleton knows them by path.
        if (!hasTransformHierarchy)
        {
            if (avatarSkeleton && !avatarSkeleton->m_ID.IsNull())
                map.skeletonIndex[i] = FindSkeletonNode(*avatarSkeleton, bindings.m_TransformBindings[i * 2]);
            continue;
        }
        const TransformPath* path = FindPath(paths, bindings.m_TransformBindings[i * 2]);
        // A path that is not found leaves null and -1, and the binding keeps its place so the
        // later ones do not shift.
        if (path == nullptr)
            continue;
        // Recorded for human bones too, so their nodes still appear in the skeleton node map
        // although no transform is bound.
        map.skeletonIndex[i] = path->skeletonIndex;
        if (!IsHumanBone(avatar, path->skeletonIndex))
            map.mapped[i] = path->transform;
    }
    return map;
}

// The transform bindings kept: trailing constants that already equal the pose need no value of their own.
uint32_t CountKeptTransforms(const ControllerCurveBindings& bindings, const TransformBindingMap& map,
                             bool optimise, AnimatorCurveTargets& targets)
{
    const uint32_t transformCount = bindings.m_TransformBindingCount;
    targets.constantOptimisation = false;
    if (!optimise)
        return transformCount;
    // Varying transforms are always kept; only the shared constants behind them can be dropped.
    uint32_t kept = bindings.m_VaryingTransformCount;
    uint32_t at = 0;
    bool allEqual = true;
    for (uint32_t i = bindings.m_VaryingTransformCount; i < transformCount; ++i)
    {
        const uint32_t attribute = bindings.m_TransformBindings[i * 2 + 1];
        const uint32_t components = attribute == 2 ? 4 : 3;
        bool differs = false;
        // Without a mapped transform there is no pose to compare, so the binding counts as not
        // differing and does not by itself prevent the cut.
        if (map.mapped[i] && at + components <= bindings.m_ConstantValueCount)
        {
            const float4 pose = PoseValue(*map.mapped[i], attribute);
            // Each component is compared separately. A rotation and its negation describe the same
            // orientation but count as different, which keeps the binding.
            for (uint32_t k = 0; k < components; ++k)
                differs |= std::fabs(pose[int(k)] - bindings.m_ConstantValues[at + k]) > 1e-5f;
        }
        // Advances even for skipped bindings, since the constants are packed one after another.
        at += components;
        // Keeps everything up to the last differing constant. With 2 varying and 3 constant
        // transforms, a difference only at index 3 gives kept = 4: index 2 stays although it is
        // equal, and index 4 is dropped.
        if (differs)
            kept = i + 1, allEqual = false;
    }
    // True only when no constant differed, which includes the case of no shared constants at all.
    targets.constantOptimisation = allEqual;
    return kept;
}

// The animator's layout: the merged one less the dropped trailing constants; false when out of memory.
bool CreateAnimatorLayout(AnimatorValueBindings& values, const ControllerCurveBindings& bindings, uint32_t kept,
                          const AvatarConstant& avatar, const ControllerConstant& controller,
                          memory::Allocator& allocator)
{
    const ControllerClipSet& set = *bindings.m_ClipSet;
    // The avatar, controller and clip set are borrowed, so they must outlive these bindings.
    values.m_Avatar = &avatar;
    values.m_Controller = &controller;
    values.m_ClipSet = &set;
    const uint32_t dropped = bindings.m_TransformBindingCount - kept;
    // Dropped transforms sit at the end of the merged constant, so a shorter copy is enough: 10
    // values with 3 dropped gives 7, and the remaining indices still match the clip maps.
    values.m_DynamicConstant = CopyValueArrayConstant(*set.m_ValueConstant, set.m_ValueConstant->m_Count - dropped,
                                                      allocator);
    values.m_DefaultValues = values.m_DynamicConstant ? CreateValueArray(*values.m_DynamicConstant, allocator) : nullptr;
    values.m_RootMotionLayerFlags =
        controller.m_LayerCount ? NewBlobArray<uint8_t>(allocator, controller.m_LayerCount) : nullptr;
    // Reports failure without freeing what was allocated; the caller releases the whole target
    // object.
    return values.m_DynamicConstant != nullptr && values.m_DefaultValues != nullptr &&
           (controller.m_LayerCount == 0 || values.m_RootMotionLayerFlags != nullptr);
}

// Transform targets, one per kept binding, in order.
void BindTransformTargets(AnimatorCurveTargets& targets, const ControllerCurveBindings& bindings,
                          const TransformBindingMap& map, uint32_t kept, Transform& root)
{
    uint32_t typeIndex[3] = {};
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t attribute = bindings.m_TransformBindings[i * 2 + 1];
        CurveTarget target;
        // Recomputes the per-type index by counting in binding order. It must advance for unmapped
        // bindings too, or later targets would refer to the wrong value.
        const int32_t index = int32_t(typeIndex[attribute - 1]++);
        Transform* mapped = map.mapped[i];
        if (mapped)
        {
            target.kind = int32_t(attribute);
            target.targetObject = mapped;
            targets.transformChangeMask |= attribute == 3 ? 11 : 3;
            if (mapped->GetClassID() == 224)
                targets.hasRectTransform = true;
            // Remembers which position, rotation and scale values belong to the animator's own
            // transform, so they can be found without searching.
            if (mapped == &root)
                (attribute == 1 ? targets.root.position : attribute == 2 ? targets.root.rotation
                                                                          : targets.root.scale) = index;
        }
        // Unmapped bindings add an unbound target, which keeps target i lined up with binding i.
        targets.transforms.targets.push_back(target);
    }
}

// Skeleton node map: the value of each node's position, rotation and scale.
void BuildSkeletonNodeMap(AnimatorValueBindings& values, const ControllerCurveBindings& bindings,
                          const TransformBindingMap& map, uint32_t kept, const Skeleton* skeleton,
                          memory::Allocator& allocator)
{
    values.m_SkeletonNodeCount = skeleton ? skeleton->m_NodeCount : 0;
    if (values.m_SkeletonNodeCount == 0)
        return;
    // Three slots per node, -1 where nothing is animated. The scale of node 2 is in slot 2 * 3 + 2
    // = 8.
    values.m_SkeletonNodeMap = Fill<int32_t>(allocator, values.m_SkeletonNodeCount * 3, -1);
    uint32_t running[3] = {};
    for (uint32_t i = 0; values.m_SkeletonNodeMap && i < kept; ++i)
    {
        const uint32_t attribute = bindings.m_TransformBindings[i * 2 + 1];
        // Counted before the node check, so a binding with no skeleton node still uses up its
        // index.
        const int32_t index = int32_t(running[attribute - 1]++);
        const int32_t node = map.skeletonIndex[i];
        if (node >= 0 && uint32_t(node) < values.m_SkeletonNodeCount)
            values.m_SkeletonNodeMap[node * 3 + int32_t(attribute - 1)] = index;
    }
}

// Without a hierarchy: per skeleton node, whether its scale is animated, at it or above it.
void MarkScaledNodes(AnimatorCurveTargets& targets, const ControllerCurveBindings& bindings,
                     const TransformBindingMap& map, uint32_t kept, const AvatarConstant& avatar,
                     const Skeleton* skeleton)
{
    // Relies on BuildSkeletonNodeMap having set the node count.
    const uint32_t nodeCount = targets.values.m_SkeletonNodeCount;
    targets.needsScale.resize_initialized(nodeCount, 0);
    for (uint32_t i = 0; i < kept; ++i)
        if (bindings.m_TransformBindings[i * 2 + 1] == 3 && map.skeletonIndex[i] >= 0 &&
            uint32_t(map.skeletonIndex[i]) < nodeCount)
            targets.needsScale[uint32_t(map.skeletonIndex[i])] = 1;
    // A single forward pass carries the mark down the hierarchy, because a parent is considered
    // only if its index is lower than the child's. Node 0 keeps just its own mark.
    for (uint32_t n = 1; n < nodeCount; ++n)
    {
        if (IsHumanBone(avatar, int32_t(n)))
        {
            // Human bones are cleared even if a curve or a parent marked them, and since the pass
            // goes forward, their children do not inherit a mark through them.
            targets.needsScale[n] = 0;
            continue;
        }
        const int32_t parent = skeleton->m_Node.IsNull() ? -1 : skeleton->m_Node[n].m_ParentId;
        if (parent >= 0 && uint32_t(parent) < n && targets.needsScale[uint32_t(parent)])
            targets.needsScale[n] = 1;
    }
}

// Root-motion layers: an empty mask, or the root-motion bone listed with weight.
void SetRootMotionLayerFlags(AnimatorValueBindings& values, const AvatarConstant& avatar,
                             const ControllerConstant& controller, const Skeleton* skeleton)
{
    uint32_t rootID = 0;
    if (avatar.m_RootMotionBoneIndex >= 0 && skeleton &&
        uint32_t(avatar.m_RootMotionBoneIndex) < skeleton->m_NodeCount && !skeleton->m_ID.IsNull())
        rootID = skeleton->m_ID[avatar.m_RootMotionBoneIndex];
    for (uint32_t l = 0; l < controller.m_LayerCount; ++l)
    {
        const SkeletonMask* mask = controller.m_LayerArray[l]->m_SkeletonMask.Get();
        uint8_t flag = mask == nullptr || mask->m_Count == 0;
        // The first entry with the bone's hash decides. If its weight is 0 the flag stays 0, and a
        // bone that is not listed leaves it 0 as well.
        for (uint32_t k = 0; !flag && mask && k < mask->m_Count; ++k)
            if (mask->m_Data[k].m_PathHash == rootID)
            {
                flag = mask->m_Data[k].m_Weight > 0.0f;
                break;
            }
        values.m_RootMotionLayerFlags[l] = flag;
    }
}

// Float and object-reference targets.
void BindFloatAndObjectTargets(AnimatorCurveTargets& targets, const ControllerCurveBindings& bindings,
                               const dynamic_array<TransformPath>& paths)
{
    GenericBindingCache& cache = GetGenericBindingCache();
    for (uint32_t i = 0; i < bindings.m_FloatBindingCount; ++i)
    {
        CurveTarget target;
        const GenericBinding& b = bindings.m_FloatBindings[i];
        if (Transform* transform = FindTransformByPathHash(paths, b.path))
            BindCurve(cache, b, *transform, target);
        // Added even when the path is not found or nothing was bound, so target i stays paired
        // with float value i.
        targets.floats.targets.push_back(target);
    }
    for (uint32_t i = 0; i < bindings.m_ObjectBindingCount; ++i)
    {
        CurveTarget target;
        const GenericBinding& b = bindings.m_ObjectBindings[i];
        if (Transform* transform = FindTransformByPathHash(paths, b.path))
            BindObjectCurve(cache, b, *transform, target);
        targets.objects.targets.push_back(target);
    }
}

// Transform defaults from the scene, or from the skeleton's pose without a hierarchy.
void ReadTransformDefaults(ValueArray& defaults, const ControllerCurveBindings& bindings,
                           const TransformBindingMap& map, uint32_t kept, const AvatarConstant& avatar,
                           bool hasTransformHierarchy)
{
    // Per-type counters again, walked over the kept bindings exactly as when the targets were
    // bound.
    uint32_t at[3] = {};
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t attribute = bindings.m_TransformBindings[i * 2 + 1];
        const uint32_t index = at[attribute - 1]++;
        const int32_t node = map.skeletonIndex[i];
        // Fallback for a binding with no source: zero position, identity rotation or unit scale.
        // With a hierarchy this is what human bones and missing paths get.
        float4 value = attribute == 2 ? float4(0, 0, 0, 1) : attribute == 3 ? float4(1, 1, 1, 1) : float4(0, 0, 0, 0);
        if (hasTransformHierarchy && map.mapped[i])
            value = PoseValue(*map.mapped[i], attribute);
        else if (!hasTransformHierarchy && node >= 0 && !avatar.m_AvatarSkeletonPose.IsNull() &&
                 uint32_t(node) < avatar.m_AvatarSkeletonPose->m_XCount)
        {
            const xform& x = avatar.m_AvatarSkeletonPose->m_X[node];
            value = attribute == 1 ? x.t : attribute == 2 ? x.q : x.s;
        }
        float4* part = attribute == 1   ? defaults.m_PositionValues.Get()
                       : attribute == 2 ? defaults.m_QuaternionValues.Get()
                                        : defaults.m_ScaleValues.Get();
        const uint32_t count = attribute == 1   ? defaults.m_PositionCount
                               : attribute == 2 ? defaults.m_QuaternionCount
                                                : defaults.m_ScaleCount;
        if (index < count)
            part[index] = value;
    }
}

// Float and object-reference defaults from their bound targets; parameter curves start at the parameter's
// default (float parameters only).
void ReadCurveDefaults(ValueArray& defaults, const AnimatorCurveTargets& targets, const ControllerClipSet& set,
                       const ControllerConstant& controller)
{
    // Values and targets are paired by index, and the shorter of the two lists ends the loop.
    // Unbound targets give 0.
    for (uint32_t i = 0; i < defaults.m_FloatCount && i < targets.floats.targets.size(); ++i)
        defaults.m_FloatValues[i] = targets.floats.targets[i].IsBound() ? ReadFloat(targets.floats.targets[i]) : 0.0f;
    for (uint32_t i = 0; i < defaults.m_IntCount && i < targets.objects.targets.size(); ++i)
        defaults.m_IntValues[i] =
            targets.objects.targets[i].IsBound() ? ReadObjectReference(targets.objects.targets[i]) : 0;
    const ValueArrayConstant* parameters = controller.m_Values.Get();
    const ValueArray* parameterDefaults = controller.m_DefaultValues.Get();
    // Runs after the loop that fills the floats, so a parameter's default replaces what was read
    // from the bound target.
    for (uint32_t p = 0; parameters && parameterDefaults && p < set.m_ParameterCount && p < parameters->m_Count; ++p)
    {
        const int32_t floatIndex = set.m_ParameterFloatIndex[p];
        const ValueConstant& parameter = parameters->m_ValueArray[p];
        if (floatIndex < 0 || parameter.m_Type != kFloatValue || uint32_t(floatIndex) >= defaults.m_FloatCount ||
            parameter.m_Index >= parameterDefaults->m_FloatCount)
            continue;
        // Two different indices meet here: the curve's place among the animator's floats and the
        // parameter's place among the controller's float defaults.
        defaults.m_FloatValues[floatIndex] = parameterDefaults->m_FloatValues[parameter.m_Index];
    }
}
} // namespace

// Builds the per-animator targets from the shared bindings, which are only read. The caller gets
// ownership and must pass the result to ReleaseAnimatorCurveTargets with the same allocator; null
// means the layout could not be allocated.
AnimatorCurveTargets* BindControllerToAnimator(const ControllerCurveBindings& bindings, Transform& root,
                                               const AvatarConstant& avatar, const ControllerConstant& controller,
                                               bool hasTransformHierarchy, bool allowConstantOptimisation,
                                               memory::Allocator& allocator)
{
    AnimatorCurveTargets* targets = VELTO_NEW(AnimatorCurveTargets, MemoryLabel::Animation)();
    dynamic_array<TransformPath> paths(MemoryLabel::TempAlloc);
    // Collected in both modes, because float and object-reference targets are looked up by path
    // even when transforms are not bound.
    CollectTransformPaths(root, kEmptyPathRegister, paths, &avatar, hasTransformHierarchy);

    const TransformBindingMap map = MapTransformBindings(bindings, paths, avatar, hasTransformHierarchy);
    const uint32_t kept =
        CountKeptTransforms(bindings, map, allowConstantOptimisation && hasTransformHierarchy, *targets);
    AnimatorValueBindings& values = targets->values;
    if (!CreateAnimatorLayout(values, bindings, kept, avatar, controller, allocator))
    {
        ReleaseAnimatorCurveTargets(targets, allocator);
        return nullptr;
    }
    // Without a hierarchy the transform target list stays empty, and transforms are reached
    // through the skeleton node map instead.
    if (hasTransformHierarchy)
        BindTransformTargets(*targets, bindings, map, kept, root);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    BuildSkeletonNodeMap(values, bindings, map, kept, skeleton, allocator);
    if (!hasTransformHierarchy && values.m_SkeletonNodeCount)
        MarkScaledNodes(*targets, bindings, map, kept, avatar, skeleton);
    SetRootMotionLayerFlags(values, avatar, controller, skeleton);
    BindFloatAndObjectTargets(*targets, bindings, paths);
    // Called once the three lists are complete, since nothing is added to them afterwards.
    targets->transforms.ListenToTargets();
    targets->floats.ListenToTargets();
    targets->objects.ListenToTargets();
    ReadTransformDefaults(*values.m_DefaultValues, bindings, map, kept, avatar, hasTransformHierarchy);
    // Must follow the binding of the float and object targets, because their current values become
    // the defaults.
    ReadCurveDefaults(*values.m_DefaultValues, *targets, *bindings.m_ClipSet, controller);
    return targets;
}

// Frees what the bindings allocated for this animator and then the targets themselves. The avatar,
// controller and clip set are left alone because they are only borrowed. Null is accepted.
void ReleaseAnimatorCurveTargets(AnimatorCurveTargets* targets, memory::Allocator& allocator)
{
    if (targets == nullptr)
        return;
    // The values live inside the targets object, so their arrays have to be freed before it is
    // deleted.
    AnimatorValueBindings& values = targets->values;
    DestroyValueArray(values.m_DefaultValues, allocator);
    DestroyValueArrayConstant(values.m_DynamicConstant, allocator);
    memory::DeallocateIfAny(allocator, values.m_SkeletonNodeMap);
    memory::DeallocateIfAny(allocator, values.m_RootMotionLayerFlags);
    VELTO_DELETE(targets, MemoryLabel::Animation);
}
