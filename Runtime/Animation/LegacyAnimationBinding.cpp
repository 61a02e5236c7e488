// Legacy curve binding and sampling: curve names bound to live targets below an Animation
// component, the state order and layer weights, and the masked, generic and additive blends.
#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Renderer/Renderer.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// These class numbers steer two choices: FindTargetObject uses them to pick the object a curve
// drives, and BindLegacyCurve uses them to pick how the attribute name is read. A material curve
// targets a renderer, so its class number differs from that of the object found for it.
constexpr int kGameObjectClassID = 1;
constexpr int kTransformClassID = 4;
constexpr int kMaterialClassID = 21;
constexpr int kRendererClassID = 25;
constexpr int kMonoBehaviourClassID = 114;
constexpr int kSkinnedMeshRendererClassID = 137;
constexpr int kSpriteClassID = 213;
// A state takes part when its weight is strictly above this. BuildActiveStateMasks, BlendGeneric
// and BlendAdditive must agree on the test, or a state could be counted by one and skipped by
// another.
constexpr float kWeightEpsilon = 0.0001f;

// Binding keys hold pointers to their strings, so the transform attributes need objects that
// outlive every key. A temporary passed to MakeKey would leave the key dangling.
const EngineString kRotationAttribute("m_LocalRotation");
const EngineString kPositionAttribute("m_LocalPosition");
const EngineString kScaleAttribute("m_LocalScale");
const char kBlendShapePrefix[] = "blendShape.";

// One distinct curve name: the strings are the clip's own.
struct LegacyBindingKey
{
    // Path and attribute are borrowed, so a key is good only while the clip's curve lists stay as
    // they are. RebuildBindings creates and drops its keys within one call.
    const EngineString* path;
    int32_t classID;
    const EngineString* attribute;
    const MonoScript* script;
    uint32_t hash;

    // The hash is compared first to reject most keys cheaply. The strings are compared by content
    // and not by pointer, so the same curve name in two clips gives one key and the two curves
    // blend into one property.
    bool operator==(const LegacyBindingKey& o) const
    {
        return hash == o.hash && classID == o.classID && script == o.script && *path == *o.path &&
               *attribute == *o.attribute;
    }
};
struct KeyHasher
{
    size_t operator()(const LegacyBindingKey& key) const { return key.hash; }
};

// Each character shifts the hash by four bits. The top four bits are then folded into bits 4 to 7
// and cleared, so the result stays below 2^28. For "ab" the steps are 0x61, then 0x610 + 0x62 =
// 0x672. Characters are sign-extended, so bytes above 127 subtract from the sum on every platform
// alike.
uint32_t ElfHash(const EngineString& text)
{
    uint32_t h = 0;
    for (char c : text)
    {
        h = (h << 4) + uint32_t(int32_t(static_cast<signed char>(c)));
        const uint32_t g = h & 0xF0000000u;
        h ^= g ^ (g >> 24);
    }
    return h;
}

LegacyBindingKey MakeKey(const EngineString& path, int classID, const EngineString& attribute, const MonoScript* script)
{
    // Class and script are left out of the hash. Keys that differ only there share a bucket and
    // are told apart by operator==. Hashes 0 and 1 are raised to 2, which can only add a
    // collision, since equality still checks the strings.
    uint32_t hash = ElfHash(path) ^ 4u ^ ElfHash(attribute);
    if (hash < 2)
        hash = 2;
    return LegacyBindingKey{&path, classID, &attribute, script, hash};
}

// The curves of one clip in binding order: rotation, position, scale, then float curves.
template<class Visit>
void ForEachCurve(AnimationClip& clip, Visit visit)
{
    // This order, together with the order of the states, decides the index a new key gets in
    // RebuildBindings. The visitor receives the curve as an untyped pointer, and BlendProperty
    // later casts it back by the property's bind type.
    for (QuaternionCurve& curve : clip.GetRotationCurves())
        visit(MakeKey(curve.path, kTransformClassID, kRotationAttribute, nullptr), &curve.curve,
              curve.curve.GetKeyCount());
    for (Vector3Curve& curve : clip.GetPositionCurves())
        visit(MakeKey(curve.path, kTransformClassID, kPositionAttribute, nullptr), &curve.curve,
              curve.curve.GetKeyCount());
    for (Vector3Curve& curve : clip.GetScaleCurves())
        visit(MakeKey(curve.path, kTransformClassID, kScaleAttribute, nullptr), &curve.curve,
              curve.curve.GetKeyCount());
    for (FloatCurve& curve : clip.GetFloatCurves())
    {
        // The script reference becomes null when it does not resolve to a MonoScript. A script
        // curve then finds no target in FindTargetObject and stays unbound.
        Object* script = DereferenceInstanceID(curve.script.GetInstanceID());
        const MonoScript* monoScript = script && script->GetClassIDVirtual() == MonoScript::kClassID
                                           ? static_cast<const MonoScript*>(script)
                                           : nullptr;
        visit(MakeKey(curve.path, curve.classID, curve.attribute, monoScript), &curve.curve, curve.curve.GetKeyCount());
    }
}

// Looks the ID up in the map of live objects and gives null for ID zero, a missing map or an
// unknown ID. ValidateBindings compares the result with a stored pointer, so it can notice a
// destroyed target without touching it.
Object* FindLoadedObject(int32_t instanceID)
{
    InstanceIDMap* map = instanceID ? GetInstanceIDMap() : nullptr;
    if (map == nullptr)
        return nullptr;
    InstanceIDMap::const_iterator found = map->find(instanceID);
    return found != map->end() ? found->second : nullptr;
}

Object* FindTargetObject(Transform& transform, int classID, const MonoScript* script)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // A material is not a component, so the renderer stands in as the target. The material slot is
    // read from the attribute and resolved at each write.
    if (classID == kMaterialClassID)
        return gameObject->FindComponentDerivedFrom(kRendererClassID);
    if (classID == kGameObjectClassID)
        return gameObject;
    if (classID != kMonoBehaviourClassID)
        return gameObject->FindComponentDerivedFrom(classID);
    // Without a script class there is nothing to tell one script component from another, so the
    // curve is left unbound instead of taking the first one.
    ScriptingClassPtr scriptClass = script ? script->GetClass() : nullptr;
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        if (gameObject->GetComponentClassIDAtIndex(i) == kMonoBehaviourClassID)
        {
            // The first component in order that has a live instance and passes the subclass test
            // wins. Further components of the same script on the object are not animated by this
            // key.
            MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject->GetComponentAtIndex(i));
            if (behaviour.GetInstance() && behaviour.GetClass() &&
                ScriptingClassIsSubclassOf(behaviour.GetClass(), scriptClass))
                return &behaviour;
        }
    return nullptr;
}

// Reads "[slot].property.component", where slot and component are optional. "[2]._Color.g" gives
// slot 2, property "_Color" and component 1, while "_Glossiness" alone gives slot 0 and a plain
// float. A bracket with no dot after it, or an empty property name, fails.
bool BindMaterialAttribute(const char* attribute, LegacyBinding& out)
{
    const char* text = attribute;
    long index = 0;
    if (*text == '[')
    {
        const char* dot = strchr(text, '.');
        if (dot == nullptr)
            return false;
        index = strtol(text + 1, nullptr, 10);
        text = dot + 1;
    }
    const char* dot = strchr(text, '.');
    const std::string property(text, dot ? size_t(dot - text) : strlen(text));
    if (property.empty())
        return false;
    FastPropertyName name(property.c_str());
    uint32_t type;
    uint32_t component = 0;
    if (dot == nullptr)
        type = kLegacyMaterialFloat;
    else
    {
        // Scale and offset share four components, scale in 0 and 1 and offset in 2 and 3. The
        // first letter after the dot picks the pair and the last letter of the whole name picks
        // the axis, so "_MainTex.offset.y" gives 3.
        const char last = attribute[strlen(attribute) - 1];
        switch (dot[1])
        {
        case 'x': type = kLegacyMaterialColor; component = 0; break;
        case 'y': type = kLegacyMaterialColor; component = 1; break;
        case 'z': type = kLegacyMaterialColor; component = 2; break;
        case 'w': type = kLegacyMaterialColor; component = 3; break;
        case 'g': type = kLegacyMaterialColor; component = 1; break;
        case 'b': type = kLegacyMaterialColor; component = 2; break;
        case 'a': type = kLegacyMaterialColor; component = 3; break;
        case 'r':
            // Red is accepted only when it stands alone: "_Color.r" binds component 0, but
            // "_Color.rgb" is refused.
            if (dot[2] != '\0')
                return false;
            type = kLegacyMaterialColor;
            component = 0;
            break;
        case 's': type = kLegacyMaterialScaleOffset; component = last == 'x' ? 0 : 1; break;
        case 'o': type = kLegacyMaterialScaleOffset; component = last == 'x' ? 2 : 3; break;
        default: return false;
        }
    }
    // For materials the target field holds the slot number, not an address. The bind type packs
    // the kind in bits 0 to 3, the property name index in bits 4 to 27 and the component from bit
    // 28. Name index 0x123 with component 2 gives 0x20001230 plus the kind. WriteBoundFloat
    // unpacks with the same shifts, so both must change together.
    out.target = uintptr_t(intptr_t(index));
    out.bindType = type | ((uint32_t(name.index) & 0xFFFFFFu) << 4) | (component << 28);
    return true;
}

// Float, bool and reference fields of a component or script, through the generic field lists.
bool BindField(Object& targetObject, int classID, const char* attribute, LegacyBinding& out)
{
    GenericBindingCache& cache = GetGenericBindingCache();
    GenericBinding binding;
    binding.attribute = movarin::StringToHash(attribute);
    const PropertyBindingList* list = nullptr;
    // Field addresses are worked out from this base: the native object for built-in components,
    // the script instance for script components.
    uint8_t* base = reinterpret_cast<uint8_t*>(&targetObject);
    ScriptingObjectPtr instance = nullptr;
    if (classID == kMonoBehaviourClassID)
    {
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(targetObject);
        // A script component without an instance has no fields to bind, so the list stays null and
        // the binding fails below.
        instance = behaviour.GetInstance();
        list = instance ? cache.GetScriptList(behaviour) : nullptr;
        base = reinterpret_cast<uint8_t*>(instance);
    }
    else
        list = cache.GetClassList(targetObject);
    if (list == nullptr)
        return false;
    CurveTarget target;
    int32_t result = FindPropertyBinding(*list, binding, targetObject, base, target);
    if (result == kBindFailed)
    {
        // A failed lookup still reports through the target's kind whether the name belongs to a
        // reference field. Only then is a second lookup with the reference flag worth doing; other
        // failures are final.
        if (target.kind != kObjectReferenceFieldTarget)
            return false;
        // A reference field: found with the reference flag.
        binding.isPPtrCurve = 1;
        result = FindPropertyBinding(*list, binding, targetObject, base, target);
        if (result == kBindFailed)
            return false;
        // Of the reference fields only materials and sprites have a bind type. Other reference
        // classes count as not bindable.
        if (target.referenceClassID == kMaterialClassID)
            out.bindType = kLegacyMaterialReference;
        else if (target.referenceClassID == kSpriteClassID)
            out.bindType = kLegacySpriteReference;
        else
            return false;
        out.target = target.address;
        return true;
    }
    // The script instance is added before the target is copied into the binding, because
    // WriteFloat later gets only that copy.
    target.scriptInstance = instance;
    out.field = target;
    out.target = target.address;
    out.bindType = result == kBindBoolValue ? kLegacyBoolField : kLegacyFloatField;
    return true;
}

// A sum of rotations can shrink to nearly nothing, for example when ComputeLayerWeights returned
// only zeros. Dividing by that length would give infinities or NaN, so identity is used below
// 0.00001.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < 0.00001f)
        return Quaternionf(0, 0, 0, 1);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Stack room for the scratch arrays of one blend, or the heap past that.
template<class T>
struct Scratch
{
    // The 15 spare bytes count against the local room, so up to 492 floats fit: 492 * 4 + 15 =
    // 1983, while 493 would need 1987. The elements are not initialized and no constructors run,
    // so T must be a plain type and callers must fill an entry before reading it.
    explicit Scratch(size_t count)
        : data(count * sizeof(T) + 15 <= sizeof(local) ? reinterpret_cast<T*>(local)
                                                        : static_cast<T*>(malloc(count * sizeof(T) + 1)))
    {
    }
    ~Scratch()
    {
        // The pointer itself tells which storage was chosen, so only a heap block is freed.
        if (reinterpret_cast<char*>(data) != local)
            free(data);
    }
    alignas(16) char local[1984];
    T* data;
};

// The cast is unchecked. It holds because the position, rotation and scale bind types are given
// out only for the transform class, whose target was looked up by that class number.
Transform* TransformOf(Object* object)
{
    return static_cast<Transform*>(object);
}
} // namespace

// Tries the special targets first and the general field lists last. The output is reset at the
// start, so nothing from an earlier binding survives, but on false it may be partly filled and
// must not be used.
bool BindLegacyCurve(int classID, Object& targetObject, const char* attribute, LegacyBinding& out)
{
    out = LegacyBinding();
    out.targetObject = &targetObject;
    // A channel of the renderer's mesh, by its exact name; a name the mesh lacks falls through to
    // the renderer's fields, which bind nothing for it.
    if (classID == kSkinnedMeshRendererClassID && targetObject.IsDerivedFrom<SkinnedMeshRenderer>() &&
        strncmp(attribute, kBlendShapePrefix, sizeof(kBlendShapePrefix) - 1) == 0)
    {
        // The channel number is stored above the four type bits, so channel 3 adds 0x30, and
        // WriteBoundFloat gets it back with a shift by 4. With no mesh the channel is -1 and the
        // field lookup is tried.
        const Mesh* mesh = static_cast<SkinnedMeshRenderer&>(targetObject).GetMesh();
        const int channel = mesh ? mesh->GetBlendShapeData().GetChannelIndex(attribute + sizeof(kBlendShapePrefix) - 1) : -1;
        if (channel >= 0)
        {
            out.bindType = kLegacyBlendShape | (uint32_t(channel) << 4);
            return true;
        }
    }
    if (classID == kGameObjectClassID && strcmp(attribute, "m_IsActive") == 0)
    {
        out.bindType = kLegacyActive;
        return true;
    }
    if (classID == kTransformClassID)
    {
        // The address of the transform's own member is stored, and BlendProperty writes straight
        // through it. Such a write skips the transform's setters, so UpdateScaleClass and
        // SendTransformChanged have to be called separately. The address is good only while the
        // transform lives, which ValidateBindings checks before each sampling.
        Transform& transform = static_cast<Transform&>(targetObject);
        if (strcmp(attribute, "m_LocalPosition") == 0)
        {
            out.bindType = kLegacyPosition;
            out.target = reinterpret_cast<uintptr_t>(&transform.GetLocalPosition());
            return true;
        }
        if (strcmp(attribute, "m_LocalScale") == 0)
        {
            out.bindType = kLegacyScale;
            out.target = reinterpret_cast<uintptr_t>(&transform.GetLocalScale());
            return true;
        }
        if (strcmp(attribute, "m_LocalRotation") == 0)
        {
            out.bindType = kLegacyRotation;
            out.target = reinterpret_cast<uintptr_t>(&transform.GetLocalRotation());
            return true;
        }
    }
    if (classID == kMaterialClassID)
        return BindMaterialAttribute(attribute, out);
    return BindField(targetObject, classID, attribute, out);
}

// ---------------------------------------------------------------------------------------------
// State order and layer weights

bool Animation::CompareStates(const AnimationState* a, const AnimationState* b)
{
    // Higher layers come first, since ComputeLayerWeights hands out weight from the front of the
    // list and expects states of one layer to be neighbours.
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    const EngineString& x = a->GetName();
    const EngineString& y = b->GetName();
    // Within a layer names run in descending byte order, and the longer name comes first when one
    // starts with the other: "walk2", "walk", "run". Equal states return false both ways, as the
    // sort requires.
    const int order = memcmp(x.c_str(), y.c_str(), std::min(x.size(), y.size()));
    if (order != 0)
        return order > 0;
    return x.size() > y.size();
}

// Turns raw state weights into shares for one property, with higher layers served first. Take a
// layer 1 state of weight 0.25 above two layer 0 states of weight 1: the first keeps 0.25, the
// rest 0.75 is split by the group sum 2, and the shares are 0.25, 0.375 and 0.375. States that do
// not take part get 0.
void Animation::ComputeLayerWeights(const AnimationState* const* states, const bool* takesPart, int count,
                                    float* weights)
{
    Scratch<int> groupOf{size_t(count)};
    Scratch<float> groupSum{size_t(count)};
    int groups = 0;
    int lastLayer = 0;
    for (int i = 0; i < count; ++i)
    {
        weights[i] = 0.0f;
        groupOf.data[i] = -1;
        if (!takesPart[i])
            continue;
        // A new group starts whenever the layer changes between neighbouring taking-part states.
        // In an unsorted list one layer would split into several groups and take its share more
        // than once.
        if (groups == 0 || states[i]->GetLayer() != lastLayer)
        {
            groupSum.data[groups] = 0.0f;
            ++groups;
        }
        lastLayer = states[i]->GetLayer();
        groupOf.data[i] = groups - 1;
        groupSum.data[groups - 1] += states[i]->GetWeight();
        weights[i] = states[i]->GetWeight();
    }
    float remaining = 1.0f;
    Scratch<float> factor{size_t(groups)};
    for (int g = 0; g < groups; ++g)
    {
        // A group sum below 1 is not scaled up, so it leaves room for lower layers. A sum of 1 or
        // more uses up everything: at sum 2 the factor is halved and the remainder, 1 - 2, is
        // clamped to 0, so lower layers get nothing.
        factor.data[g] = remaining / std::max(groupSum.data[g], 1.0f);
        remaining = std::max(remaining - remaining * groupSum.data[g], 0.0f);
    }
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
        if (groupOf.data[i] >= 0)
        {
            weights[i] *= factor.data[groupOf.data[i]];
            total += weights[i];
        }
    // The shares are scaled to add up to 1, so a lone state of weight 0.5 still sets the full
    // value and does not fade toward zero. A total too small to divide by gives all zeros.
    for (int i = 0; i < count; ++i)
        weights[i] = total > 0.0001f ? weights[i] / total : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Binding

void Animation::FreeBindings()
{
    // Setting the active count to zero makes BuildActiveStateMasks rebuild the masks as soon as a
    // state is active. The states' own curve arrays are not touched here; RebuildBindings
    // allocates them anew.
    m_BoundProperties.clear();
    m_BoundTargets.clear();
    m_AffectedTransforms.clear();
    m_TransformChangeMask = 0;
    m_ActiveStateCount = 0;
}

void Animation::ValidateBindings()
{
    // One target that is gone drops all bindings, because the properties hold raw addresses into
    // these objects. The loop must return right after FreeBindings, which has emptied the list
    // being walked.
    for (const BoundTarget& target : m_BoundTargets)
        if (FindLoadedObject(target.instanceID) != target.object)
        {
            FreeBindings();
            m_DirtyFlags |= kRebindDirty;
            return;
        }
}

// Works in passes: collect the distinct curve names of all states, bind each to a live object,
// find the top-most animated transforms, drop the unbound names, and hand each state an array of
// its curves indexed like the bound properties. States without a clip add no names.
void Animation::RebuildBindings()
{
    std::unordered_map<LegacyBindingKey, int32_t, KeyHasher> map;
    map.reserve(1024);
    dynamic_array<LegacyBindingKey> keys(MemoryLabel::TempAlloc);
    for (AnimationState* state : m_States)
        if (AnimationClip* clip = state->GetClip())
            ForEachCurve(*clip, [&](const LegacyBindingKey& key, const void*, int) {
                // The map value is the key's position in the list, so it must be taken before the
                // push. A name already seen keeps its first position.
                if (map.emplace(key, int32_t(keys.size())).second)
                    keys.push_back(key);
            });

    // Must come before the binding loop, which adds bits to the change mask starting from zero.
    FreeBindings();
    dynamic_array<LegacyBoundProperty> records(MemoryLabel::TempAlloc);
    records.resize_initialized(keys.size(), LegacyBoundProperty());
    dynamic_array<bool> bound(MemoryLabel::TempAlloc);
    bound.resize_initialized(keys.size(), false);
    dynamic_array<Transform*> marked(MemoryLabel::TempAlloc);
    // Without a game object nothing binds, yet the passes below still run and leave the states
    // with empty curve arrays that match the empty property list.
    Transform* root = GetGameObjectPtr() ? &GetGameObject().GetTransform() : nullptr;
    for (size_t k = 0; root && k < keys.size(); ++k)
    {
        const LegacyBindingKey& key = keys[k];
        // An empty path means the component's own transform. A path that finds no child leaves the
        // key unbound, and the remaining keys go on as usual.
        Transform* transform = key.path->empty() ? root : root->FindChildByPath(key.path->c_str(), false);
        Object* target = transform ? FindTargetObject(*transform, key.classID, key.script) : nullptr;
        LegacyBinding binding;
        if (target == nullptr || !BindLegacyCurve(key.classID, *target, key.attribute->c_str(), binding))
            continue;
        if (key.classID == kTransformClassID)
        {
            // A transform with several animated channels is added several times. That is harmless,
            // as the list is only searched for membership.
            marked.push_back(transform);
            // The mask gathers the kinds of change over all bound transforms, so position and
            // rotation curves anywhere together give 3. SampleAndApply sends this one mask to
            // every affected transform.
            if (binding.bindType == kLegacyRotation)
                m_TransformChangeMask |= 2;
            else if (binding.bindType == kLegacyPosition)
                m_TransformChangeMask |= 1;
            else if (binding.bindType == kLegacyScale)
                m_TransformChangeMask |= 8;
        }
        LegacyBoundProperty& record = records[k];
        record.targetInstanceID = target->GetInstanceID();
        record.target = binding.target;
        record.bindType = binding.bindType;
        record.targetObject = target;
        record.field = binding.field;
        bound[k] = true;
    }
    // The top-most animated transforms: a marked transform stands for its whole subtree.
    if (root && !marked.empty())
    {
        // Walks down from the root and stops at the first marked transform on each branch, so no
        // affected transform lies below another and a subtree is notified once. Children are
        // pushed last to first so that they are popped in their own order.
        dynamic_array<Transform*> stack(MemoryLabel::TempAlloc);
        stack.push_back(root);
        while (!stack.empty())
        {
            Transform* transform = stack.back();
            stack.pop_back();
            if (std::find(marked.begin(), marked.end(), transform) != marked.end())
            {
                m_AffectedTransforms.push_back(transform);
                continue;
            }
            for (int c = transform->GetChildrenCount() - 1; c >= 0; --c)
                stack.push_back(&transform->GetChild(c));
        }
    }
    // Compact: unbound keys get no index.
    dynamic_array<int32_t> indexOf(MemoryLabel::TempAlloc);
    // Maps a key's position to its property index. With three keys of which the second is unbound,
    // the result is 0, -1, 1.
    indexOf.resize_initialized(keys.size(), -1);
    for (size_t k = 0; k < keys.size(); ++k)
        if (bound[k])
        {
            indexOf[k] = int32_t(m_BoundProperties.size());
            m_BoundProperties.push_back(records[k]);
        }
    for (const LegacyBoundProperty& property : m_BoundProperties)
        m_BoundTargets.push_back(BoundTarget{property.targetInstanceID, property.targetObject});
    // Several properties often share one object, so sorting and removing repeats leaves
    // ValidateBindings one lookup per target. std::less is used because a plain < on unrelated
    // pointers has no guaranteed order.
    std::sort(m_BoundTargets.begin(), m_BoundTargets.end(), [](const BoundTarget& a, const BoundTarget& b) {
        return a.object != b.object ? std::less<Object*>()(a.object, b.object) : a.instanceID < b.instanceID;
    });
    m_BoundTargets.erase(std::unique(m_BoundTargets.begin(), m_BoundTargets.end(),
                                     [](const BoundTarget& a, const BoundTarget& b) {
                                         return a.object == b.object && a.instanceID == b.instanceID;
                                     }),
                         m_BoundTargets.end());
    for (AnimationState* state : m_States)
    {
        // Each state's array is as long as the property list, since the blends use one index for
        // both. This also applies to states without a clip.
        state->AllocateCurves(uint32_t(m_BoundProperties.size()));
        if (AnimationClip* clip = state->GetClip())
            ForEachCurve(*clip, [&](const LegacyBindingKey& key, const void* curve, int keyCount) {
                // A curve without keys gets no slot, so it takes no share of the weights. It also
                // lets BlendAdditive read key 0 of any curve it finds.
                if (keyCount == 0)
                    return;
                // The state keeps a pointer into the clip's curve list, so a change that moves
                // those curves calls for another rebuild.
                const auto found = map.find(key);
                if (found != map.end() && indexOf[size_t(found->second)] >= 0)
                    state->CurveAt(uint32_t(indexOf[size_t(found->second)])) = curve;
            });
    }
    m_ActiveStateCount = 0;
    m_DirtyFlags &= ~uint32_t(kRebindDirty);
}

// ---------------------------------------------------------------------------------------------
// Sampling

bool Animation::BuildActiveStateMasks()
{
    // Collects the enabled, non-additive states with weight, in sorted order, and gives each
    // property a bit mask of the states that have a curve for it. Returns false when more states
    // are active than the array holds, and SampleAndApply then uses BlendGeneric.
    int count = 0;
    bool changed = false;
    size_t i = 0;
    for (; i < m_States.size() && count < kMaxActiveStates; ++i)
    {
        AnimationState* state = m_States[i];
        if (!state->GetClip() || !state->IsEnabled() || !(state->GetWeight() > kWeightEpsilon) ||
            state->GetBlendMode() != 0)
            continue;
        changed = changed || m_ActiveStates[count] != state;
        m_ActiveStates[count++] = state;
    }
    // Goes on from where the first loop stopped, so it has work only when the array filled up. A
    // single further active state is enough to give up on masks.
    for (; i < m_States.size(); ++i)
    {
        const AnimationState* state = m_States[i];
        if (state->GetClip() && state->IsEnabled() && state->GetWeight() > kWeightEpsilon && state->GetBlendMode() == 0)
            return false;
    }
    // Masks depend on which states are active and in which slot, not on their weights or times, so
    // they are kept while the list stays the same. If slots 0 and 2 have a curve for a property,
    // its mask is 5. The slot count must not exceed the 32 bits of the mask.
    if (changed || count != m_ActiveStateCount)
    {
        m_ActiveStateCount = count;
        for (size_t p = 0; p < m_BoundProperties.size(); ++p)
        {
            uint32_t mask = 0;
            for (int k = 0; k < count; ++k)
                if (m_ActiveStates[k]->GetCurves() && m_ActiveStates[k]->GetCurves()[p])
                    mask |= 1u << k;
            m_BoundProperties[p].mask = mask;
        }
    }
    return true;
}

void Animation::WriteBoundFloat(LegacyBoundProperty& property, float value)
{
    switch (property.bindType & 0xF)
    {
    case kLegacyFloatField:
    case kLegacyBoolField:
        WriteFloat(property.field, value);
        break;
    case kLegacyActive:
        // Any blended value farther than 0.001 from zero switches the object on, so -1 and 0.5
        // both activate it and 0.0005 deactivates it.
        static_cast<GameObject*>(property.targetObject)->SetActive(value > 0.001f || value < -0.001f);
        break;
    case kLegacyBlendShape:
        static_cast<SkinnedMeshRenderer*>(property.targetObject)->SetBlendShapeWeight(property.bindType >> 4, value);
        break;
    case kLegacyMaterialFloat:
    case kLegacyMaterialColor:
    case kLegacyMaterialScaleOffset:
    {
        Renderer* renderer = static_cast<Renderer*>(property.targetObject);
        // The slot number comes from the curve's name and was not checked when bound, and the
        // renderer's material count can change afterwards. The range is therefore tested at each
        // write, and a value for a missing slot is dropped.
        const intptr_t index = intptr_t(property.target);
        if (index < 0 || index >= renderer->GetMaterialCount())
            break;
        Velto::Material* material = renderer->GetAndInstantiateMaterial(int(index), true);
        if (material == nullptr)
            break;
        FastPropertyName name;
        name.index = int32_t((property.bindType >> 4) & 0xFFFFFFu);
        const int component = int((property.bindType >> 28) & 3u);
        const uint32_t type = property.bindType & 0xF;
        if (type == kLegacyMaterialFloat)
            material->SetFloat(name, value);
        else if (type == kLegacyMaterialColor)
            material->SetColorComponent(name, component, value);
        else
            material->SetTextureScaleOffsetComponent(name, component, value);
        break;
    }
    // The material and sprite reference types end here, so a blended float changes nothing on
    // them.
    default:
        break;
    }
}

namespace
{
// Tracks the objects whose stored fields were written, so each gets its Awake once.
struct FieldWriteTracker
{
    Object* last = nullptr;
    // Awake is called when the run of writes to one object ends. Writes to A, A, B wake A as B
    // begins and wake B in Finish, so the loops must call Finish after their last property. An
    // object written again after another one starts a new run.
    void Wrote(Object* object)
    {
        if (last && last != object)
            last->Awake(0);
        last = object;
    }
    void Finish()
    {
        if (last)
            last->Awake(0);
        last = nullptr;
    }
};

// The blended value of one property over the taking-part states; false when none contributed.
template<class Curves, class Times>
bool BlendProperty(Animation& animation, LegacyBoundProperty& property, size_t index, Times timeOf,
                   const float* weights, int count, Curves curveOf, FieldWriteTracker& tracker, bool skipSmall,
                   void (Animation::*write)(LegacyBoundProperty&, float))
{
    // The weights must already be normalized, since the vector and float sums are not divided
    // afterwards. When no curve contributes, the target keeps its present value and is not set to
    // zero.
    const uint32_t type = property.bindType & 0xF;
    bool any = false;
    if (type == kLegacyPosition || type == kLegacyScale)
    {
        Vector3f sum(0, 0, 0);
        for (int k = 0; k < count; ++k)
            if (const void* curve = curveOf(k))
                if (!skipSmall || weights[k] > kWeightEpsilon)
                {
                    sum += static_cast<AnimationCurveVector3*>(const_cast<void*>(curve))->Evaluate(timeOf(k)) *
                           weights[k];
                    any = true;
                }
        if (any)
        {
            *reinterpret_cast<Vector3f*>(property.target) = sum;
            if (type == kLegacyScale)
                TransformOf(property.targetObject)->UpdateScaleClass();
        }
        return any;
    }
    if (type == kLegacyRotation)
    {
        Quaternionf q(0, 0, 0, 0);
        for (int k = 0; k < count; ++k)
            if (const void* curve = curveOf(k))
                if (!skipSmall || weights[k] > kWeightEpsilon)
                {
                    Quaternionf v =
                        static_cast<AnimationCurveQuaternion*>(const_cast<void*>(curve))->Evaluate(timeOf(k));
                    // A quaternion and its negative are the same rotation, but adding them would
                    // cancel. Each value is therefore flipped to the side of the running sum. The
                    // first one meets an all-zero sum, whose dot product is 0, and is kept as it
                    // is.
                    if (Dot(q, v) < 0.0f)
                        v = Quaternionf(-v.x, -v.y, -v.z, -v.w);
                    q = Quaternionf(q.x + weights[k] * v.x, q.y + weights[k] * v.y, q.z + weights[k] * v.z,
                                    q.w + weights[k] * v.w);
                    any = true;
                }
        if (any)
            *reinterpret_cast<Quaternionf*>(property.target) = NormalizeOrIdentity(q);
        return any;
    }
    float sum = 0.0f;
    for (int k = 0; k < count; ++k)
        if (const void* curve = curveOf(k))
            if (!skipSmall || weights[k] > kWeightEpsilon)
            {
                sum += static_cast<AnimationCurve*>(const_cast<void*>(curve))->Evaluate(timeOf(k)) * weights[k];
                any = true;
            }
    if (!any)
        return false;
    // Only directly stored fields need the later Awake; the other kinds go through setters. The
    // call stands before the write, so the previous object is woken before the next one is
    // changed.
    if (type == kLegacyFloatField || type == kLegacyBoolField)
        tracker.Wrote(property.targetObject);
    (animation.*write)(property, sum);
    (void)index;
    return true;
}
} // namespace

void Animation::BlendMasked()
{
    FieldWriteTracker tracker;
    float weights[kMaxActiveStates];
    bool takesPart[kMaxActiveStates];
    // The active states' curve arrays and times, read once: transform writes cannot change them,
    // but other writes reach code that may, so they are read again after one.
    const void* const* curves[kMaxActiveStates];
    float times[kMaxActiveStates];
    auto loadStates = [&] {
        for (int k = 0; k < m_ActiveStateCount; ++k)
        {
            const AnimationState* state = m_ActiveStates[k];
            curves[k] = state ? state->GetCurves() : nullptr;
            times[k] = state ? state->GetWrappedTime() : 0.0f;
        }
    };
    loadStates();
    uint32_t lastMask = 0;
    bool computed = false;
    for (size_t p = 0; p < m_BoundProperties.size(); ++p)
    {
        LegacyBoundProperty& property = m_BoundProperties[p];
        // Weights depend on the mask, so neighbouring properties with the same mask share one
        // computation. The extra flag is needed because the first property may have mask 0, which
        // equals the starting value of the last mask.
        if (!computed || property.mask != lastMask)
        {
            for (int k = 0; k < m_ActiveStateCount; ++k)
                takesPart[k] = (property.mask >> k) & 1u;
            ComputeLayerWeights(m_ActiveStates, takesPart, m_ActiveStateCount, weights);
            lastMask = property.mask;
            computed = true;
        }
        if (property.mask == 0)
            continue;
        const uint32_t mask = property.mask;
        const uint32_t type = property.bindType & 0xF;
        // Small weights are not skipped here. A state fully covered by a higher layer has share 0,
        // is still evaluated and adds nothing to the sum.
        BlendProperty(
            *this, property, p, [&](int k) { return times[k]; }, weights, m_ActiveStateCount,
            [&](int k) -> const void* { return (mask >> k) & 1u ? curves[k][p] : nullptr; }, tracker, false,
            &Animation::WriteBoundFloat);
        if (type != kLegacyPosition && type != kLegacyRotation && type != kLegacyScale)
            loadStates();
    }
    tracker.Finish();
}

// Handles any number of states by testing every state for every property, where BlendMasked uses
// prepared masks. It relies on the same sorted state list for its layer groups.
void Animation::BlendGeneric()
{
    FieldWriteTracker tracker;
    const int count = int(m_States.size());
    Scratch<float> weights{size_t(count)};
    Scratch<bool> takesPart{size_t(count)};
    for (size_t p = 0; p < m_BoundProperties.size(); ++p)
    {
        for (int k = 0; k < count; ++k)
        {
            const AnimationState* state = m_States[size_t(k)];
            takesPart.data[k] = state->GetClip() && state->IsEnabled() && state->GetWeight() > kWeightEpsilon &&
                                state->GetCurves() && state->GetCurves()[p] && state->GetBlendMode() == 0;
        }
        // Unlike in BlendMasked, the shares are computed for each property, and states whose share
        // ends at or below the epsilon are not evaluated.
        ComputeLayerWeights(m_States.data(), takesPart.data, count, weights.data);
        BlendProperty(
            *this, m_BoundProperties[p], p, [&](int k) { return m_States[size_t(k)]->GetWrappedTime(); }, weights.data,
            count,
            [&](int k) -> const void* { return takesPart.data[k] ? m_States[size_t(k)]->GetCurves()[p] : nullptr; },
            tracker, true, &Animation::WriteBoundFloat);
    }
    tracker.Finish();
}

// Adds each additive state's movement away from its clip's first key on top of the values already
// in the transforms. It must run after the regular blend, which would otherwise overwrite the
// result. Only position, rotation and scale take part.
void Animation::BlendAdditive()
{
    dynamic_array<AnimationState*> additive(MemoryLabel::TempAlloc);
    for (AnimationState* state : m_States)
        if (state->GetBlendMode() == 1 && state->GetClip() && state->IsEnabled() && state->GetWeight() > kWeightEpsilon)
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t p = 0; p < m_BoundProperties.size(); ++p)
    {
        LegacyBoundProperty& property = m_BoundProperties[p];
        const uint32_t type = property.bindType & 0xF;
        if (type != kLegacyPosition && type != kLegacyRotation && type != kLegacyScale)
            continue;
        bool any = false;
        if (type == kLegacyRotation)
        {
            Quaternionf value = *reinterpret_cast<Quaternionf*>(property.target);
            for (AnimationState* state : additive)
            {
                const void* curve = state->GetCurves() ? state->GetCurves()[p] : nullptr;
                if (curve == nullptr)
                    continue;
                AnimationCurveQuaternion& c = *static_cast<AnimationCurveQuaternion*>(const_cast<void*>(curve));
                const float f = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                const Quaternionf k0 = c.GetKey(0).value;
                // The difference from the first key is taken in the rotated frame, so a clip that
                // holds its first pose yields identity and adds nothing. The sign flip below picks
                // the shorter way round.
                Quaternionf d = Conjugate(k0) * c.Evaluate(state->GetWrappedTime());
                if (d.w < 0.0f)
                    d = Quaternionf(-d.x, -d.y, -d.z, -d.w);
                // Blends from identity to the difference by the weight, then normalizes. A quarter
                // turn about y, (0, 0.707, 0, 0.707), at weight 0.5 gives (0, 0.354, 0, 0.854),
                // which is a turn of 45 degrees. Weight 1 gives the whole difference.
                const Quaternionf e = NormalizeOrIdentity(Quaternionf(f * d.x, f * d.y, f * d.z, 1.0f + f * (d.w - 1.0f)));
                // Multiplying on the right applies the offset in the transform's current local
                // frame. Rotations do not commute, so the order of the states affects the result.
                value = value * e;
                any = true;
            }
            if (any)
                *reinterpret_cast<Quaternionf*>(property.target) = NormalizeOrIdentity(value);
            continue;
        }
        Vector3f value = *reinterpret_cast<Vector3f*>(property.target);
        for (AnimationState* state : additive)
        {
            const void* curve = state->GetCurves() ? state->GetCurves()[p] : nullptr;
            if (curve == nullptr)
                continue;
            AnimationCurveVector3& c = *static_cast<AnimationCurveVector3*>(const_cast<void*>(curve));
            const float f = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            // With a first key of 1, a current value of 3 and a weight of 0.5, this adds 1.
            // Weights are clamped to one and not shared out between states, so several additive
            // states add up in full.
            value += (c.Evaluate(state->GetWrappedTime()) - c.GetKey(0).value) * f;
            any = true;
        }
        if (any)
        {
            *reinterpret_cast<Vector3f*>(property.target) = value;
            if (type == kLegacyScale)
                TransformOf(property.targetObject)->UpdateScaleClass();
        }
    }
}

void Animation::SampleAndApply()
{
    // Comes first because it may drop dead targets and raise the rebind flag that the next step
    // tests. Nothing may write through a stored address before this check.
    ValidateBindings();
    if (m_DirtyFlags & kRebindDirty)
        RebuildBindings();
    if (m_DirtyFlags & kSortDirty)
    {
        // Sorting may follow the binding, since each state carries its own curve array and moves
        // with it. The masks number states by position, however, so the active list is cleared to
        // have them rebuilt. The stable sort keeps states with equal layer and name in their
        // former order.
        std::stable_sort(m_States.begin(), m_States.end(), &Animation::CompareStates);
        m_DirtyFlags &= ~uint32_t(kSortDirty);
        m_ActiveStateCount = 0;
        for (AnimationState*& slot : m_ActiveStates)
            slot = nullptr;
    }
    if (m_BoundProperties.empty())
        return;
    // A false result means too many active states for the masks. With no regular state active both
    // blends are skipped, but additive states are still applied.
    if (!BuildActiveStateMasks())
        BlendGeneric();
    else if (m_ActiveStateCount != 0)
        BlendMasked();
    BlendAdditive();
    // The physics flag adds bit 16 to the gathered change bits, so position and rotation curves
    // with it set give 19. The messages go out after all blending, so receivers see the finished
    // pose, not a half-written one.
    const int mask = int(m_TransformChangeMask) | (m_AnimatePhysics ? 16 : 0);
    for (Transform* transform : m_AffectedTransforms)
        transform->SendTransformChanged(mask);
}
