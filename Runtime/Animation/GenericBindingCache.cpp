// The generic binding cache: field lists, binding of curves, reads and writes through targets,
// the write-back of a frame and the listeners that unbind destroyed objects.
#include "Runtime/Animation/GenericBindingCache.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Connects animation curves with the object fields they drive. Binding looks up a hashed field
// path in a sorted list, built once per native or script class from the type tree, and stores the
// resulting address or handler in a CurveTarget. Later reads and writes use only that target,
// after checking that it is still live. The frame write-back compares float, bool and reference
// fields with their old content and wakes the objects that changed, while transforms take their
// values from arrays packed by kind. A target set listens for the destruction of its objects and
// clears their targets, so targets need to be listened to before their objects can go away.
constexpr int kGameObjectClassID = 1;
constexpr int kAnimatorClassID = 95;
constexpr int kMonoBehaviourClassID = 114;
// Marks a type-tree offset as counted from the script instance and not from the native object. It
// is masked off before an offset is stored.
constexpr uint32_t kScriptOffsetBit = 0x80000000u;
constexpr uint32_t kNotAnimatedFlag = 0x800000u;
constexpr uint32_t kBoolByteFlag = 0x100u;
constexpr int kTypeCodeClass = 18;
constexpr int kAnimationAwake = 16;

// Null before creation and after shutdown, which the hook below and the accessor both test.
GenericBindingCache* s_Cache = nullptr;

void ReleaseScriptListsHook()
{
    if (s_Cache)
        s_Cache->ReleaseScriptLists();
}

void CreateCache(void*)
{
    // The hash table comes first because the cache's constructor already hashes a name.
    movarin::BuildCrcTable();
    s_Cache = VELTO_NEW(GenericBindingCache, MemoryLabel::Animation)();
    GlobalCallbacks::Get().unused1.Register(&ReleaseScriptListsHook);
}

void DestroyCache(void*)
{
    // The hook goes before the cache, so it cannot be called while s_Cache points at deleted
    // memory.
    GlobalCallbacks::Get().unused1.Unregister(&ReleaseScriptListsHook);
    VELTO_DELETE(s_Cache, MemoryLabel::Animation);
    s_Cache = nullptr;
}

StaticSetupRegistration s_CacheSetup(&CreateCache, &DestroyCache, 0, nullptr);

// Values within 0.001 of zero count as off, on both sides: 0.0005 is false, -0.5 is true. NaN
// fails both comparisons and is false too.
bool IsBoolValue(float value) { return value > 0.001f || value < -0.001f; }

// The field kind of a node: 5 float, 6 bool (a "bool", or a "UInt8" marked as one), 0 otherwise.
int32_t FieldTargetKind(const TypeTreeNode& node, const char* type)
{
    // The flag wins over the type, so a marked float is left out as well.
    if (node.m_MetaFlag & kNotAnimatedFlag)
        return 0;
    if (strcmp(type, "float") == 0)
        return kFloatFieldTarget;
    // A UInt8 without the flag is a plain number and gets no binding.
    if (strcmp(type, "bool") == 0 || (strcmp(type, "UInt8") == 0 && (node.m_MetaFlag & kBoolByteFlag)))
        return kBoolFieldTarget;
    return 0;
}

// Walks a field and everything below it, adding an entry for each leaf a curve can drive. The path
// hash grows along the way: field r inside m_Color is hashed as "m_Color.r" without that string
// being built.
void CollectFieldBindings(TypeTreeIterator node, bool topLevel, uint32_t parentRegister, bool script,
                          ScriptingClassPtr scriptClass, dynamic_array<PropertyBinding>& out)
{
    // The register is the unfinished hash and can be extended; PathHashOfRegister gives the
    // finished one. Top-level fields start empty, so their paths have no leading dot and
    // parentRegister is ignored.
    uint32_t hashRegister = topLevel ? movarin::kEmptyPathRegister : movarin::AppendHashBytes(parentRegister, ".", 1);
    const char* name = node.Name();
    hashRegister = movarin::AppendHashBytes(hashRegister, name, strlen(name));
    const uint32_t hash = movarin::PathHashOfRegister(hashRegister);

    const int32_t offset = node.ByteOffset();
    // -1 means the field has no offset. It has to be tested on its own, since its top bit is set
    // and it would pass for a script offset. Fields of the other side are left out because their
    // offsets count from another base.
    const bool hasOffset = offset != -1 && ((uint32_t(offset) & kScriptOffsetBit) != 0) == script;
    const int32_t kind = FieldTargetKind(node.GetNode(), node.Type());
    if (hasOffset && kind != 0)
        out.push_back(PropertyBinding{hash, uint32_t(offset) & ~kScriptOffsetBit, kind, -1});
    else if (script && topLevel && kind == 0 && scriptClass != nullptr)
    {
        // A top-level reference to an engine object (not to another script).
        ScriptingFieldPtr field = GetScriptingClassFieldByName(scriptClass, name);
        // The type tree does not give the class of a reference, so the scripting runtime is asked
        // for the field's type and offset by name.
        ScriptingTypePtr type = field ? GetScriptingFieldType(field) : nullptr;
        if (type && GetScriptingTypeCode(type) == kTypeCodeClass)
        {
            const int classID = ScriptingClassToClassID(GetScriptingClassFromType(type));
            const int32_t fieldOffset = GetScriptingFieldOffset(field);
            // Without a native class to check against, a reference could not be tested when it is
            // written, so the classes -1 and 0 are left out.
            if (classID != -1 && classID != 0 && classID != kMonoBehaviourClassID && fieldOffset > 0)
                out.push_back(PropertyBinding{hash, uint32_t(fieldOffset), kObjectReferenceFieldTarget, classID});
        }
    }
    // Children are visited whether or not the field itself was added, since a struct has no kind
    // of its own but its members may.
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        CollectFieldBindings(child, false, hashRegister, script, scriptClass, out);
}

// Matches the exact script reference, unlike the search below, which accepts derived classes. The
// first match in component order wins.
MonoBehaviour* FindBehaviourWithScript(GameObject& gameObject, int32_t scriptID)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == kMonoBehaviourClassID)
        {
            MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
            if (behaviour.GetScript().GetInstanceID() == scriptID)
                return &behaviour;
        }
    return nullptr;
}

// The first script component whose live instance is of the script's class or derives from it.
MonoBehaviour* FindBehaviourOfScriptClass(GameObject& gameObject, ScriptingClassPtr scriptClass)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == kMonoBehaviourClassID)
        {
            MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
            // A behaviour without an instance is passed over even when its class fits, because
            // there would be no memory to bind to.
            if (behaviour.GetInstance() && behaviour.GetClass() &&
                ScriptingClassIsSubclassOf(behaviour.GetClass(), scriptClass))
                return &behaviour;
        }
    return nullptr;
}

// The registered handler resolves the curve itself. Its result is returned as it comes, and on
// failure the target keeps what it held before.
int32_t BindCustomCurve(GenericBindingCache& cache, const GenericBinding& binding, Transform& transform,
                        CurveTarget& target)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return kBindFailed;
    Object* component = binding.classID == kMonoBehaviourClassID
                            ? static_cast<Object*>(FindBehaviourWithScript(*gameObject, binding.script))
                            : gameObject->FindComponentDerivedFrom(binding.classID);
    IAnimationBinding* custom = cache.GetCustomBinding(binding.customType);
    if (component == nullptr || custom == nullptr)
        return kBindFailed;
    uintptr_t value = 0;
    const int32_t result = custom->ResolveTarget(*component, binding, value);
    if (result == kBindFailed)
        return kBindFailed;
    target.Clear();
    // Whatever the handler returned, which need not be a memory address; only the handler
    // interprets it.
    target.address = value;
    // The custom type doubles as the target kind, which is how reads and writes later find their
    // way to the handler.
    target.kind = binding.customType;
    target.binding = custom;
    target.targetObject = component;
    return result;
}

int32_t BindScriptField(GenericBindingCache& cache, const GenericBinding& binding, Transform& transform,
                        CurveTarget& target)
{
    // The ID may refer to nothing or to an object of another class, so the class is tested before
    // the cast.
    Object* scriptObject = PPtrToObject(binding.script);
    MonoScript* script = scriptObject && scriptObject->GetClassIDVirtual() == MonoScript::kClassID
                             ? static_cast<MonoScript*>(scriptObject)
                             : nullptr;
    GameObject* gameObject = transform.GetGameObjectPtr();
    MonoBehaviour* behaviour = script && script->GetClass() && gameObject
                                   ? FindBehaviourOfScriptClass(*gameObject, script->GetClass())
                                   : nullptr;
    // The conditions above pass null along, so the single test below covers a missing script,
    // class, game object, behaviour and instance.
    const PropertyBindingList* list = behaviour ? cache.GetScriptList(*behaviour) : nullptr;
    if (list == nullptr)
    {
        target.Clear();
        return kBindFailed;
    }
    ScriptingObjectPtr instance = behaviour->GetInstance();
    const int32_t result =
        FindPropertyBinding(*list, binding, *behaviour, reinterpret_cast<uint8_t*>(instance), target);
    // Kept so that IsTargetLive can notice when the behaviour has received another instance and
    // the address points into the old one.
    if (result != kBindFailed)
        target.scriptInstance = instance;
    return result;
}

// Field offsets count from the start of the component. When the component or its list is missing,
// the target is left as it was, whereas a failed script binding clears it.
int32_t BindClassField(GenericBindingCache& cache, const GenericBinding& binding, Transform& transform,
                       CurveTarget& target)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    Component* component = gameObject ? gameObject->FindComponentDerivedFrom(binding.classID) : nullptr;
    const PropertyBindingList* list = component ? cache.GetClassList(*component) : nullptr;
    if (list == nullptr)
        return kBindFailed;
    return FindPropertyBinding(*list, binding, *component, reinterpret_cast<uint8_t*>(component), target);
}
} // namespace

GenericBindingCache& GetGenericBindingCache()
{
    // Lets callers arrive before the static setup has run.
    if (s_Cache == nullptr)
        CreateCache(nullptr);
    return *s_Cache;
}

// ---------------------------------------------------------------------------------------------
// The cache

GenericBindingCache::GenericBindingCache()
    : m_Registrations(MemoryLabel::DynamicArray), m_ScriptLists(MemoryLabel::DynamicArray),
      m_IsActiveHash(movarin::StringToHash("m_IsActive"))
{
    // Null stands for "nothing registered" here and for "not built yet" in the class lists.
    for (IAnimationBinding*& binding : m_CustomBindings)
        binding = nullptr;
    for (PropertyBindingList*& list : m_ClassLists)
        list = nullptr;
}

GenericBindingCache::~GenericBindingCache()
{
    ReleaseScriptLists();
    for (PropertyBindingList*& list : m_ClassLists)
    {
        // A list is one raw block, so it is freed under the label it was allocated with and not
        // deleted.
        FreeWithLabel(list, MemoryLabel::Animation);
        list = nullptr;
    }
}

// The cache stores the pointer without owning it. A second registration for the same custom type
// replaces the first, and types out of range are ignored.
void GenericBindingCache::RegisterBinding(int classID, int customType, IAnimationBinding* binding)
{
    if (customType < 0 || customType >= kCustomTypeCount)
        return;
    m_Registrations.push_back(Registration{classID, customType});
    m_CustomBindings[customType] = binding;
}

IAnimationBinding* GenericBindingCache::GetCustomBinding(int customType) const
{
    // Types out of range look the same as unregistered ones, so callers need one null test.
    return customType >= 0 && customType < kCustomTypeCount ? m_CustomBindings[customType] : nullptr;
}

void GenericBindingCache::UnregisterBinding(IAnimationBinding* binding)
{
    // All slots are searched, as one handler may serve several custom types.
    for (IAnimationBinding*& slot : m_CustomBindings)
        if (slot == binding)
            slot = nullptr;
}

const PropertyBindingList* GenericBindingCache::GetClassList(Object& component)
{
    // Keyed by the component's own class: a derived class has fields of its own at offsets that
    // another derived class of the same base does not share.
    const int classID = component.GetClassIDVirtual();
    if (classID < 0 || classID >= kClassCount)
        return nullptr;
    // Built from the first component of the class that is asked for, then shared by all others,
    // since their fields lie at the same offsets.
    if (m_ClassLists[classID] == nullptr)
        m_ClassLists[classID] = BuildPropertyBindingList(component, nullptr, nullptr);
    return m_ClassLists[classID];
}

const PropertyBindingList* GenericBindingCache::GetScriptList(MonoBehaviour& behaviour)
{
    ScriptingClassPtr klass = behaviour.GetClass();
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (klass == nullptr || instance == nullptr)
        return nullptr;
    // The key is the behaviour's own class and not the class of the bound script, so a derived
    // class gets a list that includes its own fields.
    for (PropertyBindingList* list : m_ScriptLists)
        if (list->scriptClass == klass)
            return list;
    PropertyBindingList* list = BuildPropertyBindingList(behaviour, instance, klass);
    if (list)
        m_ScriptLists.push_back(list);
    return list;
}

// Pointers returned by GetScriptList end here. Bound targets are not affected, because binding
// copies address, kind and class out of the list.
void GenericBindingCache::ReleaseScriptLists()
{
    for (PropertyBindingList* list : m_ScriptLists)
        FreeWithLabel(list, MemoryLabel::Animation);
    m_ScriptLists.clear();
}

// Flattens the type tree of a live object into entries sorted by path hash. The tree and the
// collected entries use temporary memory; only the finished list stays.
PropertyBindingList* BuildPropertyBindingList(Object& component, ScriptingObjectPtr scriptInstance,
                                              ScriptingClassPtr scriptClass)
{
    TypeTree tree(MemoryLabel::TempAlloc);
    GenerateTypeTreeOfObject(component, tree, 0);
    dynamic_array<PropertyBinding> entries(MemoryLabel::TempAlloc);
    const bool script = scriptInstance != nullptr;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        CollectFieldBindings(field, true, movarin::kEmptyPathRegister, script, scriptClass, entries);
    // FindPropertyBinding searches by halves and needs this order. The sort is stable, so of two
    // fields with equal hashes the one found first in the tree stays first and is the one bound.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PropertyBinding& a, const PropertyBinding& b) { return a.attribute < b.attribute; });

    // Header and entries share one block, with the entries behind the header, so a single free
    // releases both.
    void* memory = AllocateWithLabel(sizeof(PropertyBindingList) + entries.size() * sizeof(PropertyBinding), 16,
                                     MemoryLabel::Animation, 0, "", __LINE__);
    PropertyBindingList* list = new (memory) PropertyBindingList();
    list->scriptClass = scriptClass;
    list->classID = component.GetClassIDVirtual();
    list->count = uint32_t(entries.size());
    if (!entries.empty())
        memcpy(list->Entries(), entries.data(), entries.size() * sizeof(PropertyBinding));
    return list;
}

// Returns what kind of value the curve will deliver: float, bool or, for a reference, the class ID
// of the field.
int32_t FindPropertyBinding(const PropertyBindingList& list, const GenericBinding& binding, Object& targetObject,
                            uint8_t* base, CurveTarget& target)
{
    const PropertyBinding* begin = list.Entries();
    const PropertyBinding* end = begin + list.count;
    // Gives the first entry whose hash is not smaller, which may be the end or a different field,
    // hence the test for equality that follows.
    const PropertyBinding* found = std::lower_bound(
        begin, end, binding.attribute, [](const PropertyBinding& entry, uint32_t hash) { return entry.attribute < hash; });
    if (found != end && found->attribute == binding.attribute)
    {
        target.Clear();
        target.address = reinterpret_cast<uintptr_t>(base + found->offset);
        target.kind = found->kind;
        target.targetObject = &targetObject;
        if (!binding.isPPtrCurve && found->kind == kBoolFieldTarget)
            return kBindBoolValue;
        if (!binding.isPPtrCurve && found->kind == kFloatFieldTarget)
            return kBindFloatValue;
        // Curve and field have to agree: an object curve on a float field, or a float curve on a
        // reference, falls through to failure.
        if (binding.isPPtrCurve && found->kind == kObjectReferenceFieldTarget)
        {
            target.referenceClassID = found->classID;
            return found->classID;
        }
    }
    // Reached for an unknown path and for a field of the wrong kind. The latter has filled the
    // target already, so address and kind are taken back.
    target.address = 0;
    target.kind = kUnboundTarget;
    return kBindFailed;
}

// ---------------------------------------------------------------------------------------------
// Hierarchy walks and binding

void CollectTransformPaths(Transform& transform, uint32_t runningHash, dynamic_array<TransformPath>& out,
                           const movarin::AvatarConstant* avatar, bool bySkeletonID)
{
    // Holds the unfinished hash, because the children still have to extend it.
    struct Pending
    {
        Transform* transform;
        uint32_t hashRegister;
    };
    const movarin::Skeleton* skeleton = avatar ? avatar->m_AvatarSkeleton.Get() : nullptr;
    dynamic_array<Pending> stack(MemoryLabel::TempAlloc);
    stack.push_back(Pending{&transform, runningHash});
    while (!stack.empty())
    {
        // Copied, since popping and pushing below would leave a reference into the stack invalid.
        const Pending current = stack.back();
        stack.pop_back();
        const uint32_t pathHash = movarin::PathHashOfRegister(current.hashRegister);
        int32_t skeletonIndex = -1;
        // The index comes either from a search in the skeleton or from the avatar's array of name
        // IDs. It stays -1 without an avatar or a match.
        if (avatar && bySkeletonID)
            skeletonIndex = skeleton ? movarin::FindSkeletonNode(*skeleton, pathHash) : -1;
        else if (avatar)
        {
            const uint32_t* names = avatar->m_SkeletonNameIDArray.Get();
            for (uint32_t i = 0; i < avatar->m_SkeletonNameIDCount && skeletonIndex < 0; ++i)
                if (names[i] == pathHash)
                    skeletonIndex = int32_t(i);
        }
        out.push_back(TransformPath{pathHash, current.transform, skeletonIndex});
        // Pushed from last to first, so the first child is popped next and its whole subtree is
        // listed before its sibling. With children A and B, the order is parent, A, all below A,
        // B.
        for (int i = current.transform->GetChildrenCount() - 1; i >= 0; --i)
        {
            Transform& child = current.transform->GetChild(i);
            // Continuing the parent's hash avoids building and rehashing the full path for every
            // transform.
            stack.push_back(Pending{&child, movarin::AppendPathHash(current.hashRegister, child.GetName())});
        }
    }
}

Transform* FindTransformByPathHash(const dynamic_array<TransformPath>& paths, uint32_t pathHash)
{
    // Siblings of the same name have the same path hash; the one listed first is returned.
    for (const TransformPath& path : paths)
        if (path.pathHash == pathHash)
            return path.transform;
    return nullptr;
}

int32_t BindCurve(GenericBindingCache& cache, const GenericBinding& binding, Transform& transform, CurveTarget& target)
{
    // Tested before the class, so a custom type takes precedence even for script components and
    // game objects.
    if (binding.customType != 0)
        return BindCustomCurve(cache, binding, transform, target);
    if (binding.classID == kMonoBehaviourClassID)
        return BindScriptField(cache, binding, transform, target);
    // Animator curves feed its parameters, not the scene.
    if (binding.classID == kAnimatorClassID)
        return kBindFloatValue;
    if (binding.classID != kGameObjectClassID)
        return BindClassField(cache, binding, transform, target);
    // The animated root's own active flag is never animated.
    GameObject* gameObject = transform.GetGameObjectPtr();
    // The active flag is the only thing a curve can bind on the game object itself.
    if (binding.attribute != cache.GetIsActiveHash() || binding.path == 0 || gameObject == nullptr)
        return kBindFailed;
    target.Clear();
    // No address is set: this kind goes through the object's IsSelfActive and SetActive.
    target.kind = kGameObjectActiveTarget;
    target.targetObject = gameObject;
    return kBindBoolValue;
}

// Object references bind through a handler or a script field. Native class lists hold only float
// and bool entries, so other classes fail without a search.
int32_t BindObjectCurve(GenericBindingCache& cache, const GenericBinding& binding, Transform& transform,
                        CurveTarget& target)
{
    if (binding.customType != 0)
        return BindCustomCurve(cache, binding, transform, target);
    if (binding.classID == kMonoBehaviourClassID)
        return BindScriptField(cache, binding, transform, target);
    return kBindFailed;
}

// ---------------------------------------------------------------------------------------------
// Reading and writing

bool IsTargetLive(const CurveTarget& target)
{
    if (!target.IsBound())
        return false;
    // Native targets carry no instance to compare. They count as live until they are cleared,
    // which OnObjectEvent does when their object is destroyed.
    if (target.scriptInstance == nullptr)
        return true;
    // A script-field address points into the instance it was bound with.
    const MonoBehaviour* behaviour = static_cast<const MonoBehaviour*>(target.targetObject);
    return behaviour && behaviour->GetInstance() == target.scriptInstance;
}

float ReadFloat(const CurveTarget& target)
{
    if (!IsTargetLive(target))
        return 0.0f;
    switch (target.kind)
    {
        case kFloatFieldTarget:
            return *reinterpret_cast<const float*>(target.address);
        case kBoolFieldTarget:
            // Read as a byte because the field may be a UInt8; every non-zero content reads as 1.
            return *reinterpret_cast<const uint8_t*>(target.address) ? 1.0f : 0.0f;
        case kGameObjectActiveTarget:
            return static_cast<GameObject*>(target.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
        default:
            // Kinds outside the custom range, or without a handler, read as 0.
            if (target.kind >= kFirstCustomTarget && target.kind <= kLastCustomTarget && target.binding)
                return target.binding->ReadFloat(target);
            return 0.0f;
    }
}

// Returns true only when a field in memory changed, which tells the caller to wake the object.
// Active flags and custom handlers return false, as they go through calls that do their own work.
bool WriteFloat(const CurveTarget& target, float value)
{
    if (!IsTargetLive(target))
        return false;
    switch (target.kind)
    {
        case kFloatFieldTarget:
        {
            float* field = reinterpret_cast<float*>(target.address);
            // Compared before the store, since afterwards the old value is gone. NaN differs from
            // itself, so writing it counts as a change each time.
            const bool changed = *field != value;
            *field = value;
            return changed;
        }
        case kBoolFieldTarget:
        {
            uint8_t* field = reinterpret_cast<uint8_t*>(target.address);
            // Reduced to 0 or 1 before comparing, so a curve moving from 0.4 to 0.9 does not count
            // as a change.
            const uint8_t stored = IsBoolValue(value) ? 1 : 0;
            const bool changed = *field != stored;
            *field = stored;
            return changed;
        }
        case kGameObjectActiveTarget:
            static_cast<GameObject*>(target.targetObject)->SetActive(IsBoolValue(value));
            return false;
        default:
            if (target.kind >= kFirstCustomTarget && target.kind <= kLastCustomTarget && target.binding)
                target.binding->WriteFloat(target, value);
            return false;
    }
}

int32_t ReadObjectReference(const CurveTarget& target)
{
    if (!IsTargetLive(target))
        return 0;
    if (target.kind == kObjectReferenceFieldTarget)
    {
        ScriptingObjectPtr referenced = *reinterpret_cast<ScriptingObjectPtr*>(target.address);
        // An empty field reads as ID 0, the same as a target that is not live.
        return referenced ? GetManagedInstanceID(referenced) : 0;
    }
    if (target.kind >= kFirstCustomTarget && target.kind <= kLastCustomTarget && target.binding)
        return target.binding->ReadObjectReference(target);
    return 0;
}

bool WriteObjectReference(const CurveTarget& target, int32_t instanceID)
{
    if (!IsTargetLive(target))
        return false;
    if (target.kind == kObjectReferenceFieldTarget)
    {
        ScriptingObjectPtr* field = reinterpret_cast<ScriptingObjectPtr*>(target.address);
        // An object of another class than the field's is stored as none.
        Object* object = PPtrToObject(instanceID);
        // The class was recorded when the field was bound; without this test the field could end
        // up holding an object that its declared type does not allow.
        if (object && !object->IsDerivedFrom(target.referenceClassID))
            object = nullptr;
        ScriptingObjectPtr referenced = GetScriptingObject(object);
        const bool changed = *field != referenced;
        *field = referenced;
        return changed;
    }
    if (target.kind >= kFirstCustomTarget && target.kind <= kLastCustomTarget && target.binding)
        target.binding->WriteObjectReference(target, instanceID);
    return false;
}

namespace
{
// Wakes each changed object once, in the order the changes came.
class ChangedObjects
{
public:
    // Waking waits until another object arrives, so all neighbouring changes to one object are in
    // place first. Only neighbours are merged: A, A, B wakes A once and then B, while A, B, A
    // wakes A twice.
    void Changed(Object* object)
    {
        if (object != m_Previous && m_Previous)
            m_Previous->Awake(kAnimationAwake);
        m_Previous = object;
    }
    // The last object has no successor to trigger its waking, so it is woken when the loop's
    // function returns.
    ~ChangedObjects()
    {
        if (m_Previous)
            m_Previous->Awake(kAnimationAwake);
    }

private:
    Object* m_Previous = nullptr;
};

// A target that no longer refers to what it was bound to is unbound for good.
bool LiveOrClear(CurveTarget& target)
{
    if (IsTargetLive(target))
        return true;
    // After clearing, the target fails the first test in every later frame, even if the behaviour
    // gets a new instance.
    if (target.IsBound())
        target.Clear();
    return false;
}
} // namespace

// Values pair with targets by index, so a target that is dead or unchanged still uses up its
// position.
void WriteFloatTargets(CurveTarget* targets, const float* values, uint32_t count)
{
    ChangedObjects changed;
    for (uint32_t i = 0; i < count; ++i)
    {
        CurveTarget& target = targets[i];
        // The order matters: a dead target is cleared before anything touches its address, and an
        // unchanged field ends here without waking its object.
        if (!LiveOrClear(target) || !WriteFloat(target, values[i]))
            continue;
        if (target.targetObject->IsDerivedFrom(UI::RectTransform::kClassID))
        {
            Transform* transform = static_cast<Transform*>(target.targetObject);
            // The field was written straight into memory, past the setters. Storing the same
            // position again changes no value but marks the transform.
            transform->SetLocalPositionDeferred(transform->GetLocalPosition());
        }
        changed.Changed(target.targetObject);
    }
}

void WriteObjectTargets(CurveTarget* targets, const int32_t* values, uint32_t count)
{
    ChangedObjects changed;
    for (uint32_t i = 0; i < count; ++i)
    {
        CurveTarget& target = targets[i];
        if (LiveOrClear(target) && WriteObjectReference(target, values[i]))
            changed.Changed(target.targetObject);
    }
}

// Values are packed by kind, not by target: position, rotation, position take positions[0],
// rotations[0] and positions[1]. A rectState of 1 says that a RectTransform is among the targets,
// 0 that there is none, and a negative value has them searched.
void WriteTransformTargets(const CurveTarget* targets, uint32_t count, const Vector3f* positions,
                           const Quaternionf* rotations, const Vector3f* scales, const Transform* excluded,
                           int rectState)
{
    // A single RectTransform sends the whole batch through the immediate setters further down.
    bool anyRect = rectState == 1;
    for (uint32_t i = 0; rectState < 0 && i < count && !anyRect; ++i)
        anyRect = targets[i].targetObject && targets[i].targetObject->IsDerivedFrom(UI::RectTransform::kClassID);
    if (!anyRect)
    {
        // The deferred setters only store and mark, so nothing can change the targets meanwhile:
        // the value cursors stay in registers.
        const Vector3f* position = positions;
        const Quaternionf* rotation = rotations;
        const Vector3f* scale = scales;
        // The rotations of a run of targets are normalised ahead of its stores, so that their square
        // roots and divisions overlap instead of each waiting in line behind a setter call.
        constexpr uint32_t kRun = 32;
        float normalized[kRun][4]; // left unset: a quaternion array would be filled with identities first
        for (const CurveTarget *target = targets, *end = targets + count; target != end;)
        {
            // The last run takes what is left: 70 targets make runs of 32, 32 and 6.
            const CurveTarget* runEnd = end - target > kRun ? target + kRun : end;
            uint32_t rotationCount = 0;
            // Counts targets that will not be written too, as their rotations also occupy a place
            // in the packed array. A run has at most 32 targets, so the buffer cannot overflow.
            for (const CurveTarget* t = target; t != runEnd; ++t)
                rotationCount += t->kind == kTransformRotationTarget;
            for (uint32_t r = 0; r < rotationCount; ++r)
            {
                const Quaternionf q = NormalizeSafe(rotation[r]);
                normalized[r][0] = q.x;
                normalized[r][1] = q.y;
                normalized[r][2] = q.z;
                normalized[r][3] = q.w;
            }
            const float(*next)[4] = normalized;
            for (; target != runEnd; ++target)
            {
                const int32_t kind = target->kind;
                Transform* transform = static_cast<Transform*>(target->targetObject);
                if (kind == kTransformPositionTarget)
                {
                    if (transform != nullptr && transform != excluded)
                        transform->SetLocalPositionDeferred(*position);
                    ++position;
                }
                else if (kind == kTransformRotationTarget)
                {
                    if (transform != nullptr && transform != excluded)
                        transform->SetLocalRotationDeferred(Quaternionf((*next)[0], (*next)[1], (*next)[2], (*next)[3]));
                    ++next;
                }
                else if (kind == kTransformScaleTarget)
                {
                    if (transform != nullptr && transform != excluded)
                    {
                        transform->SetLocalScaleDeferred(*scale);
                        // Follows the store of the new scale. The immediate setter is used without
                        // this call.
                        transform->UpdateScaleClass();
                    }
                    ++scale;
                }
            }
            // The loop above read its rotations from the buffer, so the source cursor moves on
            // here by the whole run at once.
            rotation += rotationCount;
        }
        return;
    }
    // One counter per kind replaces the cursors of the path above; targets of other kinds advance
    // none of them.
    uint32_t position = 0, rotation = 0, scale = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const CurveTarget& target = targets[i];
        // Every target of a kind takes its value, written or not.
        uint32_t index = 0;
        if (target.kind == kTransformPositionTarget)
            index = position++;
        else if (target.kind == kTransformRotationTarget)
            index = rotation++;
        else if (target.kind == kTransformScaleTarget)
            index = scale++;
        else
            continue;
        Transform* transform = static_cast<Transform*>(target.targetObject);
        if (transform == nullptr || transform == excluded)
            continue;
        if (target.kind == kTransformPositionTarget)
            anyRect ? transform->SetLocalPosition(positions[index]) : transform->SetLocalPositionDeferred(positions[index]);
        else if (target.kind == kTransformRotationTarget)
        {
            // Normalised one at a time, because each rotation is handed to its setter before the
            // next target is looked at.
            const Quaternionf q = NormalizeSafe(rotations[index]);
            anyRect ? transform->SetLocalRotation(q) : transform->SetLocalRotationDeferred(q);
        }
        else if (anyRect)
            transform->SetLocalScale(scales[index]);
        else
        {
            transform->SetLocalScaleDeferred(scales[index]);
            transform->UpdateScaleClass();
        }
    }
}

bool RootTransformNeedsWrite(const RootTransformBindings& root, bool rootMotion)
{
    // A negative index means there is no such value. Under root motion position and rotation are
    // not written, so only a scale counts: with position 0 and scale -1 the answer is false under
    // root motion and true without it.
    if (rootMotion || (root.position < 0 && root.rotation < 0))
        return root.scale >= 0;
    return true;
}

// Applies the root's own values, found by index in the same packed arrays. Position and rotation
// are left alone under root motion; the scale is written either way.
void WriteRootTransform(const RootTransformBindings& root, const Vector3f* positions, const Quaternionf* rotations,
                        const Vector3f* scales, Transform& transform, bool rootMotion)
{
    // A RectTransform takes the immediate setters, as in WriteTransformTargets.
    const bool setters = transform.IsDerivedFrom(UI::RectTransform::kClassID);
    if (root.position >= 0 && !rootMotion)
        setters ? transform.SetLocalPosition(positions[root.position])
                : transform.SetLocalPositionDeferred(positions[root.position]);
    if (root.rotation >= 0 && !rootMotion)
    {
        const Quaternionf q = NormalizeSafe(rotations[root.rotation]);
        setters ? transform.SetLocalRotation(q) : transform.SetLocalRotationDeferred(q);
    }
    if (root.scale >= 0)
    {
        if (setters)
            transform.SetLocalScale(scales[root.scale]);
        else
        {
            transform.SetLocalScaleDeferred(scales[root.scale]);
            transform.UpdateScaleClass();
        }
    }
    // Sent once after up to three stores, so listeners see position, rotation and scale together.
    // WriteTransformTargets makes no such call itself.
    transform.SendPendingTransformChanged();
}

// ---------------------------------------------------------------------------------------------
// Destroy listeners

void CurveTargetSet::ListenToTargets()
{
    for (const CurveTarget& target : targets)
    {
        Object* object = target.targetObject;
        // Several targets often share an object, and this may be called again after more targets
        // were added; the test keeps it to one callback per object.
        if (object == nullptr || object->HasEventCallback(&OnObjectEvent, this))
            continue;
        // The set's address becomes the callback's user data, so the set must not move or go away
        // before Release.
        object->AddEventCallback(&OnObjectEvent, this);
        m_Listened.push_back(object);
    }
}

void CurveTargetSet::Release()
{
    // Callbacks are removed while the list still names their objects; left in place, they would
    // call into a set that may no longer exist.
    for (Object* object : m_Listened)
        object->RemoveEventCallback(&OnObjectEvent, this);
    m_Listened.clear();
    targets.clear();
}

void CurveTargetSet::OnObjectEvent(void* userData, Object* sender, int eventKind)
{
    if (eventKind != kWillDestroyEvent)
        return;
    CurveTargetSet& set = *static_cast<CurveTargetSet*>(userData);
    // Targets are cleared in place and not erased, since values are matched to them by index.
    for (CurveTarget& target : set.targets)
        if (target.targetObject == sender)
            target.Clear();
    // The object is about to go, so it leaves the list as well; otherwise Release would call into
    // freed memory.
    set.m_Listened.erase(std::remove(set.m_Listened.begin(), set.m_Listened.end(), sender), set.m_Listened.end());
}
