// Scripting bridge: building, sharing and releasing script caches, with the signature checks.
#include "Runtime/Mono/MonoScriptCache.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// Turns a script class into a table of the methods the engine calls on it, together with its kind
// and a mask of supported messages. BuildMonoScriptCache first asks the manager's registry by name
// hash; only a miss classifies the class and, for behaviours and scriptable objects, fills the
// table. A method with an unsuitable signature leaves its entry null, so callers see it as absent.
// A built cache carries no reference for the caller: RetainMonoScriptCache must follow, and
// ReleaseMonoScriptCache undoes it. Build, retain and release all run under one lock.
constexpr uint32_t kScriptErrorMode = 0x804;
const char* const kCacheSourceFile = "Runtime/Mono/MonoScriptCache";

// The position in this list is the entry index that FillMethods compares with the k constants, so
// both must keep the same order. "Start" and "Main" stand twice: one entry takes only the plain
// form, the other also a coroutine.
const char* const kMethodNames[kMessageMethodCount] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "Start", "Main", "OnRenderObject", "OnEnable", "OnDisable",
    "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI", "OnValidate",
    "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead", "OnDidApplyAnimationProperties",
    "OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK", "OnStateMachineEnter",
    "OnStateMachineExit"};

// Caches are built on the loading thread too; the registry and counts change under this lock.
std::recursive_mutex& CacheMutex()
{
    // Recursive, because retain and release call into the manager while they hold the lock, and a
    // call back into this code on the same thread must not block.
    static std::recursive_mutex s_Mutex;
    return s_Mutex;
}

void LogScriptError(const std::string& text, const Object* owner)
{
    LogMessage(text.c_str(), 0, kCacheSourceFile, 0, kScriptErrorMode, owner ? owner->GetInstanceID() : 0, 0, 0);
}

ScriptingClassPtr Engine(const char* name) { return FindScriptingClass("VeltoEngine.dll", "VeltoEngine", name); }

bool ParameterMatches(ScriptingClassPtr parameter, ScriptingClassPtr expected)
{
    // The parameter may be the expected class, one of its bases or plain object, since the
    // argument then still fits. A more derived parameter is refused.
    return parameter == ManagedCorlib().object || (parameter && expected && ScriptingClassIsSubclassOf(expected, parameter));
}

// Checks the method's parameters against the expected classes; logs and drops it otherwise.
ScriptingMethodPtr ValidateParameters(ScriptingMethodPtr method, std::initializer_list<ScriptingClassPtr> expected,
                                      const char* className, const Object* owner)
{
    int n = static_cast<int>(expected.size());
    char head[512];
    if (GetScriptingMethodParamCount(method) != n)
    {
        snprintf(head, sizeof(head), "Script error (%s): %s.\n", className, GetScriptingMethodName(method));
        char text[1024];
        snprintf(text, sizeof(text), "%sThe function must have exactly %i parameters.\n%s", head, n,
                 "The function will be ignored.");
        LogScriptError(text, owner);
        return nullptr;
    }
    int i = 0;
    for (ScriptingClassPtr klass : expected)
    {
        // The first mismatch ends the check, and the one message lists the whole expected
        // signature, for example "Animator and AnimatorStateInfo and" followed by the integer
        // class.
        if (!ParameterMatches(GetScriptingClassFromType(GetScriptingMethodParamType(method, i)), klass))
        {
            snprintf(head, sizeof(head), "Script error(%s): %s.\n", className, GetScriptingMethodName(method));
            std::string text = std::string(head) + "The function parameters have to be of type: ";
            int j = 0;
            for (ScriptingClassPtr name : expected)
                text += std::string(j++ ? " and " : "") + GetScriptingClassName(name);
            text += ".\nThe function will be ignored.";
            LogScriptError(text, owner);
            return nullptr;
        }
        ++i;
    }
    return method;
}

// Compares for exactly IEnumerator; a method declared to return a class that implements it does
// not count as a coroutine.
bool ReturnsEnumerator(ScriptingMethodPtr method)
{
    return GetScriptingClassFromType(GetScriptingMethodReturnType(method)) ==
           ManagedClassOf<System::Collections::IEnumerator>();
}

// Returns the method if its signature suits the message, otherwise logs and returns null. Tests
// run from the general to the particular, and the first that fits decides.
ScriptingMethodPtr ValidateMessage(ScriptingMethodPtr method, const MessageIdentifier& message, const Object* owner)
{
    std::string name = message.messageName;
    int count = GetScriptingMethodParamCount(method);
    if (count >= 2)
    {
        LogScriptError("Script error: " + name + "\nThe message must have 0 or 1 parameters.\nThe message will be ignored.", owner);
        return nullptr;
    }
    // A method may leave out the parameter even if the message carries one.
    if (count == 0)
        return method;
    int type = message.parameterType;
    // Type 0 marks a message without a value, so a method that asks for one has nothing to
    // receive.
    if (type == 0)
    {
        LogScriptError("Script error: " + name + "\nThe message may not have any parameters.\nThe message will be ignored.", owner);
        return nullptr;
    }
    ScriptingClassPtr parameter = GetScriptingClassFromType(GetScriptingMethodParamType(method, 0));
    if (message.scriptParameterName && Engine(message.scriptParameterName) == parameter)
        return method;
    if (parameter == ManagedCorlib().object)
        return method;
    if ((type == 100007 && parameter == Engine("Collision2D")) || (type == 100004 && parameter == Engine("Collision")))
        return method;
    // Types in this range are native class identifiers. The parameter's class is mapped to its
    // identifier, through its bases if needed, and must be the message's class or derived from it,
    // the reverse of ParameterMatches. A class with no native counterpart, such as string, gives
    // -1 and falls through.
    if (type > 0 && type < 100000)
    {
        int classID = ScriptingClassToClassID(parameter);
        if (classID >= 0 && Object::IsDerivedFromClassID(classID, type))
            return method;
    }
    // Type 100003 accepts whatever single parameter the method declares; the other three need the
    // exact basic class.
    if (type == 100003 || (type == 100001 && parameter == ManagedCorlib().boolean) ||
        (type == 100000 && parameter == ManagedCorlib().int32) || (type == 100002 && parameter == ManagedCorlib().single))
        return method;
    // Only for the message text; it stays empty when the message names no parameter class.
    std::string expected = type == 100007 ? "Collision2D"
                           : type == 100004 ? "Collision"
                           : (type > 0 && type < 100000) ? Object::GetClassNameByID(type)
                           : (message.scriptParameterName ? message.scriptParameterName : "");
    LogScriptError("Script error: " + name + "\nThis message parameter has to be of type: " + expected +
                       "\nThe message will be ignored.",
                   owner);
    return nullptr;
}

// Found by name once per class: a game object asks for this mask at every activation.
uint32_t SupportedMessagesOf(const MonoScriptCache& cache, const MessageHandler& handler)
{
    // Message entries lie behind the fixed ones, hence the offset. A name the handler does not
    // know gives a negative index and counts as absent. As the entry itself is read, a method
    // refused by ValidateMessage sets no bit.
    auto has = [&](const char* name) {
        const int index = handler.MessageNameToIndex(name);
        return index >= 0 && cache.GetMethod(kMessageMethodCount + index) != nullptr;
    };
    // Some messages share a bit, so the mask tells which group is wanted and not which method
    // exists. A class with OnCollisionEnter and OnTriggerStay gets 2 | 0x200 = 0x202.
    uint32_t mask = 0;
    if (has("OnCollisionStay"))
        mask |= 1;
    if (has("OnCollisionEnter") || has("OnCollisionExit"))
        mask |= 2;
    if (has("OnWillRenderObject"))
        mask |= 0x10;
    if (has("OnAnimatorMove"))
        mask |= 0x40;
    if (has("OnAnimatorIK"))
        mask |= 0x80;
    if (has("OnCollisionEnter2D") || has("OnCollisionExit2D") || has("OnCollisionStay2D"))
        mask |= 0x100;
    if (has("OnTriggerStay"))
        mask |= 0x200;
    return mask;
}

// Works in three steps that must keep their order: index the methods by name, fill and check the
// fixed entries, then the message entries, from which the mask is computed.
void FillMethods(MonoScriptCache& cache, const Object* owner)
{
    ScriptingClassPtr klass = cache.klass;
    const char* className = GetScriptingClassName(klass);
    // Before the message table exists only the fixed entries are there.
    MessageHandler* messages = HasMessageHandler() ? &GetMessageHandler() : nullptr;
    int messageCount = messages ? messages->GetMessageCount() : 0;
    // With no handler the table ends after the fixed entries, so message indices do not exist in a
    // cache built that early.
    cache.methods.assign(kMessageMethodCount + messageCount, MonoScriptMethod());

    // Instance methods by name: the most derived class wins, and within one class the first.
    std::vector<ScriptingMethodPtr> gathered;
    ScriptingClassPtr engineObject = Engine("Object");
    for (ScriptingClassPtr level = klass; level; level = level->m_Parent)
    {
        GetScriptingClassMethods(level, gathered);
        // The engine's Object is the last level gathered; classes above it cannot supply messages.
        // If it was not found, the walk runs up to the root.
        if (level == engineObject)
            break;
    }
    std::map<std::string, ScriptingMethodPtr> index;
    // Walks backwards so that later writes win: with Derived.Update gathered before Base.Update,
    // the base is stored first and then overwritten. Static methods are skipped, so a static one
    // in a derived class does not hide an inherited instance method.
    for (auto it = gathered.rbegin(); it != gathered.rend(); ++it)
        if (ScriptingMethodIsInstance(*it))
            index[GetScriptingMethodName(*it)] = *it;
    auto lookup = [&](const char* name) -> ScriptingMethodPtr {
        auto found = index.find(name);
        return found != index.end() ? found->second : nullptr;
    };

    ScriptingClassPtr stateMachine = Engine("StateMachineBehaviour");
    for (int entry = 0; entry < kMessageMethodCount; ++entry)
    {
        ScriptingMethodPtr method = lookup(kMethodNames[entry]);
        if (entry >= kOnStateEnter)
        {
            // The indexed method is discarded because it may be the one declared by
            // StateMachineBehaviour itself. The search stops below that class, so only an override
            // made by the script fills the entry.
            method = nullptr;
            for (ScriptingClassPtr level = klass; level && level != stateMachine && !method; level = level->m_Parent)
                method = FindScriptingMethodWithFlags(level, kMethodNames[entry], -1, kScriptingMethodThisClassOnly);
            if (method)
            {
                // Entries up to kOnStateIK take animator, state info and layer-like integer
                // arguments, three in all; the two state machine entries after them take no state
                // info.
                if (entry <= kOnStateIK)
                    method = ValidateParameters(method, {Engine("Animator"), Engine("AnimatorStateInfo"), ManagedCorlib().int32},
                                                className, owner);
                else
                    method = ValidateParameters(method, {Engine("Animator"), ManagedCorlib().int32}, className, owner);
            }
        }
        else if (!method)
            continue;
        else if (entry == kRenderImage)
            method = ValidateParameters(method, {Engine("RenderTexture"), Engine("RenderTexture")}, className, owner);
        else if (entry == kSerializeNetView)
        {
            // One parameter means the short form. Every other count is checked against the
            // two-parameter form, so a method with none or three is reported against that.
            if (GetScriptingMethodParamCount(method) == 1)
                method = ValidateParameters(method, {Engine("BitStream")}, className, owner);
            else
                method = ValidateParameters(method, {Engine("BitStream"), Engine("NetworkMessageInfo")}, className, owner);
        }
        else if (entry == kNetworkInstantiate)
            method = ValidateParameters(method, {Engine("NetworkMessageInfo")}, className, owner);
        else if (entry == kAudioFilterRead)
            method = ValidateParameters(method, {GetScriptingArrayClass(ManagedCorlib().single, 1), ManagedCorlib().int32},
                                        className, owner);
        else if (GetScriptingMethodParamCount(method) > 0)
        {
            LogScriptError(std::string("Script error (") + className + "): " + GetScriptingMethodName(method) +
                               "() can not take parameters.",
                           owner);
            method = nullptr;
        }
        else if (ReturnsEnumerator(method) && entry != kCoroutineStart && entry != kCoroutineMain)
        {
            // A coroutine Start or Main is dropped from the plain entry without a message, because
            // the second entry of the same name takes it. For other methods a coroutine is an
            // error.
            if (entry != kStart && entry != kMain)
                LogScriptError(std::string("Script error (") + className + "): " + GetScriptingMethodName(method) +
                                   "() can not be a coroutine.",
                               owner);
            method = nullptr;
        }
        // A refused method arrives here as null and leaves the entry empty.
        cache.methods[entry].method = method;
    }

    for (int i = 0; i < messageCount; ++i)
    {
        const MessageIdentifier& message = messages->GetMessageIdentifier(i);
        // Messages not meant for scripts keep an empty entry, so the index still equals
        // kMessageMethodCount plus the message number.
        if (!message.HasOption(MessageIdentifier::kSendToScripts) || !message.messageName)
            continue;
        if (ScriptingMethodPtr method = lookup(message.messageName))
            cache.methods[kMessageMethodCount + i].method = ValidateMessage(method, message, owner);
    }
    // Has to come after the loop above, since it reads the checked entries.
    cache.supportedMessages = messages ? SupportedMessagesOf(cache, *messages) : 0;
}
}

const char* GetMonoMessageMethodName(int index) { return index >= 0 && index < kMessageMethodCount ? kMethodNames[index] : ""; }

// The key joins assembly, namespace and class name, so Mover in assembly Game without a namespace
// gives "Game::Mover". All missing classes share the key "ClassNotFound" and with it one cache.
uint32_t MonoScriptCacheNameHash(ScriptingClassPtr klass)
{
    std::string key = klass ? std::string(GetScriptingClassAssemblyName(klass)) + ":" + GetScriptingClassNamespace(klass) +
                                  ":" + GetScriptingClassName(klass)
                            : std::string("ClassNotFound");
    return MurmurHash2(key.data(), uint32_t(key.size()), 0xD00DD00D);
}

// The owner serves only as the object named in error messages. As later scripts of the same class
// get the existing cache, signature errors are logged for the owner of the first build.
MonoScriptCache* BuildMonoScriptCache(ScriptingClassPtr klass, const Object* owner)
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    uint32_t hash = MonoScriptCacheNameHash(klass);
    ScriptingManager* manager = GetScriptingManager();
    // Without a manager there is nothing to share through, and each call makes a new cache.
    if (manager)
        if (MonoScriptCache* existing = manager->FindScriptCache(hash))
            return existing;
    MonoScriptCache* cache = new MonoScriptCache();
    cache->klass = klass;
    cache->nameHash = hash;
    // The order decides which kind is reported: an abstract class derived from MonoBehaviour
    // counts as abstract, not as a behaviour.
    if (!klass)
        cache->scriptType = kScriptTypeClassNotFound;
    else if (ScriptingClassIsAbstract(klass))
        cache->scriptType = kScriptTypeAbstract;
    else if (ScriptingClassIsGeneric(klass))
        cache->scriptType = kScriptTypeGeneric;
    else if (ScriptingClassIsSubclassOf(klass, Engine("MonoBehaviour")) && Engine("MonoBehaviour"))
        cache->scriptType = kScriptTypeMonoBehaviour;
    else if (ScriptingClassIsSubclassOf(klass, Engine("ScriptableObject")) && Engine("ScriptableObject"))
        cache->scriptType = kScriptTypeScriptableObject;
    else
        cache->scriptType = kScriptTypeNotInherited;
    // Other kinds cannot be attached, so they keep an empty method table; the cache still exists
    // to carry the reason.
    if (cache->scriptType != kScriptTypeMonoBehaviour && cache->scriptType != kScriptTypeScriptableObject)
        return cache;
    FillMethods(*cache, owner);
    ScriptingClassPtr stateMachine = Engine("StateMachineBehaviour");
    // The class is tested for null first, so an engine image without it simply leaves the flag
    // false.
    cache->isStateMachineBehaviour = stateMachine && ScriptingClassIsSubclassOf(klass, stateMachine);
    ScriptingClassPtr shared = Engine("SharedBetweenAnimatorsAttribute");
    cache->isSharedBetweenAnimators = shared && ScriptingClassHasAttribute(klass, shared);
    return cache;
}

void RetainMonoScriptCache(MonoScriptCache* cache)
{
    if (!cache)
        return;
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    // The caller's reference is counted before the registry sees the cache. Registration runs at
    // every retain, so the registry also meets caches whose hash it already holds.
    cache->referenceCount.fetch_add(1, std::memory_order_seq_cst);
    if (ScriptingManager* manager = GetScriptingManager())
        manager->RegisterScriptCache(cache);
}

// The caller must not use the cache afterwards, as it may be gone. Passing false for
// notifyRegistry drops a reference without calling back into the manager.
void ReleaseMonoScriptCache(MonoScriptCache* cache, bool notifyRegistry)
{
    if (!cache)
        return;
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    // fetch_sub returns the value before the change, so an old count of 2 leaves 1.
    int32_t left = cache->referenceCount.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (left == 0)
    {
        delete cache;
        return;
    }
    // References remain, but the last may be the registry's own. The manager is told by hash so
    // that it can give that one up, which is how an unused cache finally goes away.
    if (notifyRegistry)
        if (ScriptingManager* manager = GetScriptingManager())
            manager->ReleaseScriptCache(cache->nameHash);
}

// Gives an empty string for the kinds that can be used, so an empty result means there is nothing
// to report. The missing-script text does not use the name, since no class was found.
std::string FormatScriptTypeError(int scriptType, const std::string& fullClassName)
{
    std::string name = fullClassName.empty() ? "Unknown" : fullClassName;
    switch (scriptType)
    {
        case kScriptTypeNotInherited:
            return "The class named '" + name + "' is not derived from MonoBehaviour or ScriptableObject!";
        case kScriptTypeAbstract:
            return "The class named '" + name + "' is abstract. The script class can't be abstract!";
        case kScriptTypeGeneric:
            return "The class named '" + name + "' is generic. Generic MonoBehaviours are not supported!";
        case kScriptTypeClassNotFound:
            return "The referenced script on this Behaviour is missing!";
        default:
            return std::string();
    }
}
