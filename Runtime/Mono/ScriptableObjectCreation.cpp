// Scriptable objects made from script code.
#include "Runtime/Mono/ScriptableObjectCreation.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Creates script components that belong to no game object, starting from a script class, a script
// name or an instance that script code has already constructed. The two creating functions turn
// down an unfit class or name with null before they produce a native object. All three paths then
// bind the script to a new component and pass it to Finish, which must come last because it wakes
// the object and so runs script code.
bool IsScriptableObjectClass(ScriptingClassPtr klass)
{
    ScriptingClassPtr base = ManagedClassOf<VeltoEngine::ScriptableObject>();
    return klass == base || ScriptingClassIsSubclassOf(klass, base);
}

const char kNotScriptableObject[] =
    "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.";

// Reset and woken as an object made from code; the instance, or null when its Awake destroyed it.
ScriptingObjectPtr Finish(MonoBehaviour* behaviour)
{
    // Taken before waking: afterwards the pointer may be stale, so it is only compared with what
    // the identifier finds and followed once they match.
    const int32_t instanceID = behaviour->GetInstanceID();
    ResetAndAwakeCreatedObject(*behaviour);
    return PPtrToObject(instanceID) == behaviour ? behaviour->GetInstance() : nullptr;
}
}

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType)
{
    ScriptingClassPtr klass = systemType ? GetScriptingClassFromSystemType(systemType) : nullptr;
    if (!klass)
        return nullptr;
    if (!IsScriptableObjectClass(klass))
    {
        ErrorString(FormatString(kNotScriptableObject, GetScriptingClassName(klass)));
        return nullptr;
    }
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->SetClassAndInstance(klass, nullptr);
    return Finish(behaviour);
}

ScriptingObjectPtr CreateScriptableObjectFromName(const char* className)
{
    // A null name is looked up as an empty one, which also gives the error texts a valid string.
    const char* name = className ? className : "";
    MonoScript* script = FindScriptByClassName(name);
    if (!script)
    {
        ErrorString(FormatString("Instance of %s couldn't be created because there is no script with that name.", name));
        return nullptr;
    }
    // Tested before the class, so a script of another type gets this error even if its class is
    // missing too.
    if (script->GetScriptType() != kScriptTypeScriptableObject)
    {
        ErrorString(FormatString(kNotScriptableObject, name));
        return nullptr;
    }
    if (!script->GetClass())
    {
        ErrorString(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!", name));
        return nullptr;
    }
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->SetScript(PPtr<MonoScript>(script));
    return Finish(behaviour);
}

void ScriptableObjectCreatedWithNew(ScriptingObjectPtr object)
{
    // Without this return an object that already has a native side would be given a second one.
    if (!object || GetManagedInstanceID(object) != 0)
        return;
    ScriptingClassPtr klass = GetScriptingObjectClass(object);
    const char* nameSpace = GetScriptingClassNamespace(klass);
    const char* name = GetScriptingClassName(klass);
    // Class Item in namespace Game is reported as "Game.Item", without a namespace as plain
    // "Item".
    const bool hasNamespace = nameSpace && *nameSpace;
    WarningString(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                               hasNamespace ? nameSpace : "", hasNamespace ? "." : "", name, name));
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->SetClassAndInstance(klass, object);
    // The result is dropped because the script already holds the object it is constructing.
    Finish(behaviour);
}
