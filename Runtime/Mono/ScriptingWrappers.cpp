// Scripting bridge: wrappers, class mapping and the object search.
#include "Runtime/Mono/ScriptingWrappers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Turns native objects into script objects and hands native results to scripts. A native object's
// wrapper is cached on the object, and a new one is bound both ways under the object-creation
// lock, so that callers get the same one. Results leave in new arrays, or refill a script list in
// place by writing its fields directly. The object search joins these parts: it maps a script
// class to a native class ID, collects instance IDs, filters the objects and returns their
// wrappers in an array.
constexpr int kMonoBehaviourClassID = 114;
constexpr int kHideAndDontSaveFlag = 4;
}

ScriptingObjectPtr GetScriptingObject(Object* object)
{
    if (!object)
        return nullptr;
    // The cache is asked before the class check: a script component that already has its script
    // object returns it here, and only one without it gets null.
    if (ScriptingObjectPtr cached = object->GetCachedScriptingObject())
        return cached;
    if (object->GetClassID() == kMonoBehaviourClassID)
        return nullptr;
    ScriptingObjectPtr wrapper = CreateScriptingObjectForClassID(object->GetClassID());
    return wrapper ? BindScriptingWrapper(wrapper, object) : nullptr;
}

// The caller makes its wrapper outside the lock, so two threads may each arrive with one. The
// losing wrapper is left without pointer and ID, so callers must go on with the returned object,
// not the one they passed in.
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    LockObjectCreation();
    if (ScriptingObjectPtr existing = object->GetCachedScriptingObject())
    {
        UnlockObjectCreation();
        return existing;
    }
    SetCachedNativePointer(wrapper, object);
    SetManagedInstanceID(wrapper, object->GetInstanceID());
    object->SetCachedScriptingObject(wrapper);
    UnlockObjectCreation();
    return wrapper;
}

ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID)
{
    return instanceID ? GetScriptingObject(PPtrToObject(instanceID)) : nullptr;
}

// A zero flag goes through InstanceIDToScriptingObject. Otherwise an object already in memory is
// used first, and only a missing one is resolved or loaded, depending on the LoadingRead bit.
ScriptingObjectPtr GetScriptingObjectForInstanceID(int32_t instanceID, uint32_t loadFlag)
{
    if (!loadFlag)
        return InstanceIDToScriptingObject(instanceID);
    if (!instanceID)
        return nullptr;
    Object* object = FindObjectFromInstanceIDThreadSafe(instanceID);
    // A threaded read produces the referenced object without reading it: it may come later in
    // the same file, and a read from inside the read is refused.
    if (!object)
        object = (loadFlag & LoadingRead) ? ResolveReference(instanceID, true) : LoadPersistentObject(instanceID);
    return GetScriptingObject(object);
}

ScriptingArrayPtr MakeScriptingObjectArray(ScriptingObjectPtr* objects, int count, ScriptingClassPtr elementClass)
{
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, count);
    for (int i = 0; array && i < count; ++i)
        ScriptingArraySetRef(array, i, objects[i]);
    return array;
}

ScriptingArrayPtr MakeScriptingValueArray(const void* values, uint64_t count, int32_t elementSize,
                                          ScriptingClassPtr elementClass)
{
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, int64_t(count));
    // A zero count skips the copy, so values may be null then and element 0 of an empty array is
    // not addressed.
    if (array && count)
        memcpy(ScriptingArrayElementAddress(array, 0, elementSize), values, size_t(count) * size_t(elementSize));
    return array;
}

namespace
{
// The list's backing array, long enough for count elements, or null for an object that is no list.
ScriptingArrayPtr ListItemsFor(ScriptingObjectPtr list, uint64_t count, ScriptingClassPtr elementClass, int32_t& offset)
{
    ScriptingFieldPtr itemsField = list ? GetGenericListItemsField(GetScriptingObjectClass(list)) : nullptr;
    if (!itemsField)
        return nullptr;
    char* bytes = reinterpret_cast<char*>(list);
    offset = GetScriptingFieldOffset(itemsField);
    ScriptingArrayPtr items = nullptr;
    memcpy(&items, bytes + offset, sizeof(items));
    // An array that is long enough is kept, so a refill that fits allocates nothing. The offset is
    // already set here, as the caller needs it for the count and the counter in either case.
    if (!items || GetScriptingArrayLength(items) < count)
    {
        items = ScriptingArrayNew(elementClass, int64_t(count));
        if (!items)
            return nullptr;
        // The list's field is a reference slot of the collector-scanned object.
        memcpy(bytes + offset, &items, sizeof(items));
    }
    return items;
}

// The count follows the backing array, the modification counter the count.
void FinishList(ScriptingObjectPtr list, int32_t offset, uint64_t count)
{
    char* bytes = reinterpret_cast<char*>(list);
    const int32_t size = int32_t(count);
    int32_t version = 0;
    // The reference takes 8 bytes and the count 4: with the array field at byte 16, the count is
    // at 24 and the counter at 28.
    memcpy(bytes + offset + 8, &size, sizeof(size));
    memcpy(&version, bytes + offset + 12, sizeof(version));
    // A script enumerator of List<T> compares this counter, so a foreach still running over the
    // list notices the refill.
    ++version;
    memcpy(bytes + offset + 12, &version, sizeof(version));
}

// The list's backing array made long enough, filled by fill(items, used), then the count and
// the modification counter. used is how many leading slots may hold something: the list's old
// count, or the count; the list's own operations leave the slots past its count empty, so only
// those need clearing (a pooled list's capacity may be far larger than what a search finds).
template<typename Fill>
bool FillList(ScriptingObjectPtr list, uint64_t count, ScriptingClassPtr elementClass, Fill fill)
{
    int32_t offset = 0;
    ScriptingArrayPtr items = ListItemsFor(list, count, elementClass, offset);
    if (!items)
        return false;
    int32_t oldSize = 0;
    memcpy(&oldSize, reinterpret_cast<const char*>(list) + offset + 8, sizeof(oldSize));
    const uint64_t length = GetScriptingArrayLength(items);
    // With an old count of 5, 2 results and a capacity of 8, used is 5, so slots 2 to 4 get
    // cleared. The cap at length keeps the fill inside the array whatever count the list held, and
    // a negative old count is taken as 0.
    const uint64_t used = std::min<uint64_t>(length, std::max<uint64_t>(count, oldSize > 0 ? uint64_t(oldSize) : 0));
    fill(items, used);
    FinishList(list, offset, count);
    return true;
}
}

bool FillScriptingObjectList(ScriptingObjectPtr list, const ScriptingObjectPtr* objects, uint64_t count,
                             ScriptingClassPtr elementClass)
{
    return FillList(list, count, elementClass, [&](ScriptingArrayPtr items, uint64_t used) {
        // Slots from count on get null, because references left there would keep their objects
        // reachable for the collector.
        for (uint64_t i = 0; i < used; ++i)
            ScriptingArraySetRef(items, i, i < count ? objects[i] : nullptr);
    });
}

bool FillScriptingValueList(ScriptingObjectPtr list, const void* values, uint64_t count, int32_t elementSize,
                            ScriptingClassPtr elementClass)
{
    return FillList(list, count, elementClass, [&](ScriptingArrayPtr items, uint64_t used) {
        char* elements = used ? static_cast<char*>(ScriptingArrayElementAddress(items, 0, elementSize)) : nullptr;
        if (count)
            memcpy(elements, values, size_t(count) * size_t(elementSize));
        if (used > count)
            memset(elements + count * elementSize, 0, size_t(used - count) * size_t(elementSize));
    });
}

ScriptingObjectPtr GetOrCreateHandleWrapper(ScriptingHandleHolder* record, ScriptingClassPtr klass)
{
    if (!record)
        return nullptr;
    if (record->handle)
    {
        if (ScriptingObjectPtr target = ScriptingGCHandleGetTarget(record->handle))
            return target;
        // The handle is there but its object is gone. Freeing it and zeroing the field first means
        // that a failed creation below leaves the record without a handle, and the next call
        // starts afresh.
        ScriptingGCHandleFree(record->handle);
        record->handle = 0;
    }
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (!object)
        return nullptr;
    record->handle = ScriptingGCHandleNew(object);
    *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + kManagedObjectHeaderSize) = record;
    return object;
}

int ScriptingClassToClassID(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManager();
    if (!manager)
        return -1;
    CommonScriptingClasses& common = manager->GetCommonClasses();
    ScriptingClassPtr engineObject = common.object;
    // Climbs from the class towards the engine's root object and stops at the first level that
    // names a fitting native class. A class outside that hierarchy does not enter the loop and
    // gives -1.
    for (ScriptingClassPtr level = klass; level && engineObject &&
                                          (level == engineObject || ScriptingClassIsSubclassOf(level, engineObject));
         level = GetScriptingClassParent(level))
    {
        const char* name = GetScriptingClassName(level);
        if (level == common.scriptableObject && level->m_Namespace == "VeltoEngine")
            name = "MonoBehaviour";
        int classID = Object::GetClassIDByName(name);
        bool scriptBehaviour = (common.monoBehaviour && ScriptingClassIsSubclassOf(level, common.monoBehaviour)) ||
                               (common.scriptableObject && ScriptingClassIsSubclassOf(level, common.scriptableObject));
        bool nativeBehaviour = classID >= 0 && Object::IsDerivedFromClassID(classID, kMonoBehaviourClassID);
        // The name alone is not enough. A script behaviour called Transform matches the native
        // class by name, but only its script side is a behaviour, so that level is skipped and the
        // climb goes on to its parent.
        if (classID >= 0 && scriptBehaviour == nativeBehaviour)
            return classID;
    }
    return -1;
}

ScriptingMethodPtr FindScriptingMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags)
{
    for (ScriptingClassPtr level = klass; level; level = GetScriptingClassParent(level))
    {
        if (ScriptingMethodPtr method = FindScriptingMethodWithFlags(level, name, -1, flags))
            return method;
        if (flags & kScriptingMethodThisClassOnly)
            return nullptr;
    }
    return nullptr;
}

ScriptingArrayPtr FindObjectsOfType(ScriptingObjectPtr systemType)
{
    ScriptingClassPtr klass = GetScriptingClassFromSystemType(systemType);
    if (!klass)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    int classID = ScriptingClassToClassID(klass);
    if (classID < 0 || !Object::GetClassInfo(classID))
    {
        std::string text = std::string("FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is ") +
                           GetScriptingClassName(klass) + ".";
        ErrorString(text.c_str());
        return nullptr;
    }
    std::vector<int32_t> instanceIDs;
    Object::FindInstanceIDsOfType(classID, &instanceIDs, false);
    // Sorting makes the result come in ascending instance ID order, whatever order the IDs were
    // collected in.
    std::sort(instanceIDs.begin(), instanceIDs.end());
    std::vector<ScriptingObjectPtr> found;
    for (int32_t instanceID : instanceIDs)
    {
        Object* object = FindObjectFromInstanceIDThreadSafe(instanceID);
        if (!object || (object->GetHideFlags() & kHideAndDontSaveFlag) || object->IsPersistent())
            continue;
        if (Object::IsDerivedFromClassID(object->GetClassID(), GameObject::GetClassIDStatic()))
        {
            if (!static_cast<GameObject*>(object)->IsActive())
                continue;
        }
        else if (Object::IsDerivedFromClassID(object->GetClassID(), Component::GetClassIDStatic()))
        {
            // Scriptable objects (script components without a game object) need none.
            GameObject* owner = static_cast<Component*>(object)->GetGameObjectPtr();
            bool ownerless = object->GetClassID() == kMonoBehaviourClassID && !owner;
            if (!ownerless && (!owner || !owner->IsActive()))
                continue;
        }
        ScriptingObjectPtr wrapper = GetScriptingObject(object);
        // The native ID is coarser than the script type: script components share 114, so a search
        // for one script class has to compare the wrapper's class here. A component without a
        // script object has no wrapper and drops out.
        if (wrapper && ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), klass))
            found.push_back(wrapper);
    }
    return MakeScriptingObjectArray(found.data(), static_cast<int>(found.size()), klass);
}
