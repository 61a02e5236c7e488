// Scripting start-up: the bridge's side of the hook tables.
#include "Runtime/Mono/ScriptingHooks.h"

#include <string>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PluginMessageQueue.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
// Plug-in messages ------------------------------------------------------------------------------

PluginScriptValue NewInt32(int32_t value) { return ScriptingBox(ManagedCorlib().int32, &value); }
PluginScriptValue NewSingle(float value) { return ScriptingBox(ManagedCorlib().single, &value); }
PluginScriptValue NewString(const char* utf8, int32_t length)
{
    // A negative length would turn into a huge size_t, so it counts as zero and gives an empty
    // string.
    return ScriptingStringNewFromUTF8(utf8, length > 0 ? size_t(length) : 0);
}
PluginScriptValue NewObjectArray(int32_t count) { return ScriptingArrayNew(ManagedCorlib().object, count); }
void SetArrayElement(PluginScriptValue array, int32_t index, PluginScriptValue element)
{
    // A write outside the array is dropped: with length 3, both index 3 and index -1 leave it
    // unchanged.
    if (array && index >= 0 && uint64_t(index) < GetScriptingArrayLength(static_cast<ScriptingArrayPtr>(array)))
        ScriptingArraySetRef(static_cast<ScriptingArrayPtr>(array), uint64_t(index), static_cast<ScriptingObjectPtr>(element));
}

// Plug-ins reach only script methods taking no argument or one; a method that takes more is
// never called from outside.
bool PluginReachable(GameObject& gameObject, const char* methodName)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The class identifier is what makes the cast below valid, so it has to be tested first.
        if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        ScriptingMethodPtr method = behaviour ? behaviour->FindMethod(methodName) : nullptr;
        // One such method blocks the message for the whole game object, even if another of its
        // scripts has a fitting one. Components without the method don't count, so a message that
        // nobody handles passes this test.
        if (method && GetScriptingMethodParamCount(method) > 1)
            return false;
    }
    return true;
}

bool SendPluginMessage(GameObject& gameObject, const char* methodName, PluginScriptValue argument)
{
    // Tested over all components before the first call, so a refused message reaches none of the
    // scripts.
    if (!PluginReachable(gameObject, methodName))
        return false;
    return SendMessageToGameObject(gameObject, methodName, static_cast<ScriptingObjectPtr>(argument));
}

// Filled by position, so the entries must keep the order of the table's members. The hook receives
// the table's address, which is why it has static storage.
const PluginMessageScripting kPluginScripting = {&NewInt32, &NewSingle, &NewString, &NewObjectArray, &SetArrayElement,
                                                 &SendPluginMessage};

// Run-time creation -------------------------------------------------------------------------------

ScriptingClassPtr ClassOfType(ScriptTypeHandle type)
{
    return type ? GetScriptingClassFromSystemType(static_cast<ScriptingObjectPtr>(type)) : nullptr;
}

void CopyScriptForClone(Component& source, Component& clone)
{
    // Both sides must be script components, as each is cast; for other pairs nothing is copied.
    if (source.GetClassID() == MonoBehaviour::kClassID && clone.GetClassID() == MonoBehaviour::kClassID)
        static_cast<MonoBehaviour&>(clone).CopyScriptFrom(static_cast<MonoBehaviour&>(source));
}

const char* GetClassName(ScriptTypeHandle type)
{
    ScriptingClassPtr klass = ClassOfType(type);
    return klass ? GetScriptingClassName(klass) : nullptr;
}

bool IsScriptComponentClass(ScriptTypeHandle type)
{
    ScriptingClassPtr klass = ClassOfType(type);
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClassPtr base = manager ? manager->GetCommonClasses().monoBehaviour : nullptr;
    // The base class itself is refused, only classes derived from it count. Without a scripting
    // manager there is no base to compare with and the answer is false.
    return klass && base && klass != base && ScriptingClassIsSubclassOf(klass, base);
}

bool HasComponentOfClass(GameObject& gameObject, ScriptingClassPtr klass)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (ComponentMatchesScriptClass(gameObject.GetComponentClassIDAtIndex(i), gameObject.GetComponentPtrAtIndex(i), klass))
            return true;
    return false;
}

// The class, the script type, the state of the game object and multiple inclusion are checked in
// that order before a component is added here. A null result means nothing usable was added; the
// error text is optional, and a type without a script class returns null without writing one.
Component* AddScriptComponent(GameObject& gameObject, ScriptTypeHandle type, std::string* error)
{
    ScriptingClassPtr klass = ClassOfType(type);
    if (!klass)
        return nullptr;
    MonoScriptCache* cache = BuildMonoScriptCache(klass, &gameObject);
    // Copied out because the cache is not touched again after its release below; no cache counts
    // as a class that was not found.
    const int scriptType = cache ? cache->scriptType : kScriptTypeClassNotFound;
    if (cache)
    {
        RetainMonoScriptCache(cache);
        ReleaseMonoScriptCache(cache);
    }
    if (scriptType != kScriptTypeMonoBehaviour)
    {
        std::string name = GetScriptingClassName(klass);
        std::string text = FormatScriptTypeError(scriptType, name);
        // An empty text from the formatter gets a general reason: for a class Mover the error
        // reads "Can't add script behaviour Mover. It is not a behaviour script."
        if (error)
            *error = "Can't add script behaviour " + name + ". " + (text.empty() ? "It is not a behaviour script." : text);
        return nullptr;
    }
    if (gameObject.IsDestroying())
    {
        if (error)
            *error = "Can't add component to object that is being destroyed.";
        return nullptr;
    }
    if (!CheckScriptMultipleInclusion(gameObject, klass, nullptr, 0, error))
        return nullptr;
    // Components the script asks for come first.
    if (ScriptingArrayPtr required = GetRequiredComponentsOfClass(klass))
        for (uint64_t i = 0; i < GetScriptingArrayLength(required); ++i)
        {
            ScriptingObjectPtr requiredType = GetScriptingArrayElementRef(required, i);
            ScriptingClassPtr requiredClass = GetScriptingClassFromSystemType(requiredType);
            // The game object is searched again for each entry, so a type listed twice, or one
            // that an earlier entry brought along, is not added a second time. An entry without a
            // script class is skipped. The result is not looked at, so a required component that
            // could not be added does not stop the script itself.
            if (requiredClass && !HasComponentOfClass(gameObject, requiredClass))
                AddComponentByType(gameObject, requiredType);
        }

    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    // Kept for the lookup after joining, when the pointer may no longer be followed.
    const int32_t instanceID = behaviour->GetInstanceID();
    behaviour->Reset();
    // Bound before it joins, so joining wakes the script once; its Awake may destroy it.
    behaviour->SetClassAndInstance(klass, nullptr);
    gameObject.AddComponentInternal(behaviour);
    // A component that its own Awake destroyed is no longer found under its identifier, so the
    // caller gets null and not a dangling pointer.
    return PPtrToObject(instanceID) == behaviour ? behaviour : nullptr;
}

void* GetScriptingObjectOf(Object& object) { return GetScriptingObject(&object); }

const RunTimeCreationScripting kCreationScripting = {&CopyScriptForClone, &GetClassName, &IsScriptComponentClass,
                                                     &AddScriptComponent, &GetScriptingObjectOf};

// Rect transforms -----------------------------------------------------------------------------------

void ReapplyDrivenProperties(UI::RectTransform& rectTransform)
{
    // Found once per script load with the other common methods, so a reload drops it.
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Without a manager or without the method there is nothing to call, and the request is dropped
    // quietly.
    ScriptingMethodPtr method = manager ? manager->GetCommonClasses().rectTransform_SendReapplyDrivenProperties : nullptr;
    if (!method)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(GetScriptingObject(&rectTransform));
    // An exception in the script's callback is then logged against this rect transform.
    invocation.logContextInstanceID = rectTransform.GetInstanceID();
    invocation.InvokeLocal();
}

// Loading -------------------------------------------------------------------------------------------

// The component is bound before its data is read, so the read fills the right instance.
void LoadedBehaviourScript(Object& object, int32_t scriptInstanceID, Object* script)
{
    if (object.GetClassIDVirtual() != MonoBehaviour::kClassID)
        return;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    // An object of another class is treated like a missing script, since the cast would be
    // invalid. The identifier is passed on regardless, so the component still learns which script
    // was referred to.
    MonoScript* monoScript =
        script && script->GetClassIDVirtual() == MonoScript::kClassID ? static_cast<MonoScript*>(script) : nullptr;
    behaviour.BindLoadedScript(scriptInstanceID, monoScript);
}

int ExecutionOrderOf(Object& object)
{
    // Anything that is not a script component has order 0, which lets a caller ask about objects
    // of every class.
    if (object.GetClassIDVirtual() != MonoBehaviour::kClassID)
        return 0;
    return static_cast<MonoBehaviour&>(object).GetExecutionOrder();
}

void ResolveLoadedReferences(Object& object)
{
    // Objects of other classes are left alone, so the loader need not sort them out beforehand.
    if (object.GetClassIDVirtual() == MonoBehaviour::kClassID)
        static_cast<MonoBehaviour&>(object).ResolvePendingReferences();
}
}

// Each hook set here has its counterpart in RemoveScriptingHooks. A hook added to one must be
// added to the other, or its caller would go on reaching the bridge after removal.
void InstallScriptingHooks()
{
    SetPluginMessageScripting(&kPluginScripting);
    SetRunTimeCreationScripting(&kCreationScripting);
    SetReapplyDrivenPropertiesFunction(&ReapplyDrivenProperties);
    SetLoadedBehaviourScriptFunction(&LoadedBehaviourScript);
    SetScriptExecutionOrderFunction(&ExecutionOrderOf);
    SetLoadedReferencesFunction(&ResolveLoadedReferences);
}

void RemoveScriptingHooks()
{
    // Null takes the place of each table or function, so the setters' side must be able to work
    // with none installed.
    SetPluginMessageScripting(nullptr);
    SetRunTimeCreationScripting(nullptr);
    SetReapplyDrivenPropertiesFunction(nullptr);
    SetLoadedBehaviourScriptFunction(nullptr);
    SetScriptExecutionOrderFunction(nullptr);
    SetLoadedReferencesFunction(nullptr);
}
