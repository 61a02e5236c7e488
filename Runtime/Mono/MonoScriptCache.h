// Scripting bridge: the per-class record of a script class shared by every script asset and
// script component of that class: the class, its script type and its message methods.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

class Object;
struct ScriptSerializationCache;
void DestroyScriptSerializationCache(ScriptSerializationCache* cache);

enum MonoScriptType
{
    kScriptTypeMonoBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeNotInherited = -2,
    kScriptTypeAbstract = -4,
    kScriptTypeGeneric = -6,
    kScriptTypeClassNotFound = -7,
};

// The fixed message entries; entry kMessageMethodCount + i is engine message i.
enum MonoMessageMethod
{
    kUpdate, kLateUpdate, kFixedUpdate, kAwake, kStart, kMain, kRenderObject, kAddToManager, kRemoveFromManager,
    kRemoveFromManagerInternal, kCoroutineStart, kCoroutineMain, kRenderImage, kDrawGizmos, kGUI, kValidateProperties,
    kSerializeNetView, kNetworkInstantiate, kOnDestroy, kAudioFilterRead, kDidApplyAnimationProperties,
    kOnStateEnter, kOnStateExit, kOnStateUpdate, kOnStateMove, kOnStateIK, kOnStateMachineEnter, kOnStateMachineExit,
    kMessageMethodCount
};

struct MonoScriptMethod
{
    ScriptingMethodPtr method = nullptr;
    uint8_t flags = 0;
};

struct MonoScriptCache
{
    std::atomic<int32_t> referenceCount{1};
    ScriptingClassPtr klass = nullptr;
    std::vector<MonoScriptMethod> methods;
    int32_t scriptType = -1;
    uint32_t nameHash = 0;
    // The engine-message bits a component of the class asks its game object for (collisions,
    // triggers, rendering, animator callbacks); fixed once the methods are filled.
    uint32_t supportedMessages = 0;
    bool isStateMachineBehaviour = false;
    bool isSharedBetweenAnimators = false;
    // The class's command queues, published once by a compare-and-swap from null.
    std::atomic<ScriptSerializationCache*> serializationCache{nullptr};

    ~MonoScriptCache() { DestroyScriptSerializationCache(serializationCache.load()); }

    ScriptingMethodPtr GetMethod(int index) const
    {
        return index >= 0 && index < static_cast<int>(methods.size()) ? methods[index].method : nullptr;
    }
};

// The name of fixed entry i.
const char* GetMonoMessageMethodName(int index);
// The shared cache of the class (null gives the "ClassNotFound" cache); the owner only names
// the object errors are logged against. Callers follow it with RetainMonoScriptCache.
MonoScriptCache* BuildMonoScriptCache(ScriptingClassPtr klass, const Object* owner);
void RetainMonoScriptCache(MonoScriptCache* cache);
// The scripting manager's registry lets a cache go when it holds the last reference.
void ReleaseMonoScriptCache(MonoScriptCache* cache, bool notifyRegistry = true);
std::string FormatScriptTypeError(int scriptType, const std::string& fullClassName);
uint32_t MonoScriptCacheNameHash(ScriptingClassPtr klass);
