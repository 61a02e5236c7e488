// Script API bindings of VeltoEngine.GameObject and VeltoEngine.Component. The component search,
// SendMessage and BroadcastMessage are the script components' calls (Runtime/Mono).
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PathLookup.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/Loading/ComponentRules.h"

namespace
{
ScriptingObjectPtr FirstComponentWrapper(GameObject& gameObject)
{
    return gameObject.GetComponentCount() > 0 ? GetScriptingObject(gameObject.GetComponentPtrAtIndex(0)) : nullptr;
}

GameObject& GameObjectOfComponent(ScriptingObjectPtr self)
{
    Component& component = ScriptingObjectToNative<Component>(self);
    if (!component.GetGameObjectPtr())
        RaiseNullExceptionObject(self);
    return component.GetGameObject();
}

bool IsScriptComponentClass(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClassPtr base = manager ? manager->GetCommonClasses().monoBehaviour : nullptr;
    return base && klass != base && ScriptingClassIsSubclassOf(klass, base);
}

bool CompareTagOf(GameObject& gameObject, ScriptingStringPtr tag)
{
    if (!tag)
        RaiseNullException("%s", "Tag: tag name is null.");
    const std::string name = ScriptingStringToCpp(tag);
    TagManager* tags = GetTagManagerPtr();
    const int index = tags ? tags->StringToTag(name) : -1;
    if (index == -1)
        RaiseEngineException("Tag: %s is not defined.", name.c_str());
    return gameObject.GetTag() == index;
}

// GameObject ------------------------------------------------------------------------------------

void CreateGameObjectBody(ScriptingObjectPtr self, ManagedStringArg name)
{
    const std::string text = name.AsString();
    GameObject& gameObject = CreateGameObject(name.IsNull() ? nullptr : text.c_str());
    BindScriptingWrapper(self, &gameObject);
}

// Script classes and engine classes go through the component rules alike (required components,
// conflicts, one per game object); refusals are logged against the game object.
ScriptingObjectPtr AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    GameObject& gameObject = ScriptingObjectToNative<GameObject>(self);
    ScriptingClassPtr klass = type ? GetScriptingClassFromSystemType(type) : nullptr;
    if (!klass)
    {
        WarningString("AddComponent asking for invalid type");
        return nullptr;
    }
    std::string refusal;
    Component* component = nullptr;
    if (IsScriptComponentClass(klass))
    {
        if (!FindScriptByClass(klass))
            RegisterScript(CreateMonoScriptForClass(klass));
        component = AddComponent(gameObject, MonoBehaviour::kClassID, klass, &refusal);
    }
    else
    {
        const char* className = GetScriptingClassName(klass);
        const int classID = Object::GetClassIDByName(className);
        if (classID < 0)
        {
            WarningString(FormatString("AddComponent asking for \"%s\" which is not a Velto engine type.", className));
            return nullptr;
        }
        component = AddComponent(gameObject, classID, nullptr, &refusal);
    }
    if (!component)
    {
        if (!refusal.empty())
            VELTO_LOG_CALL(refusal, kLogModeLog, gameObject.GetInstanceID());
        return nullptr;
    }
    return GetScriptingObject(component);
}

ScriptingObjectPtr GameObjectTransform(ScriptingObjectPtr self)
{
    return FirstComponentWrapper(ScriptingObjectToNative<GameObject>(self));
}
int32_t GetLayer(ScriptingObjectPtr self) { return int32_t(ScriptingObjectToNative<GameObject>(self).GetLayer()); }
void SetLayer(ScriptingObjectPtr self, int32_t layer) { ScriptingObjectToNative<GameObject>(self).SetLayer(uint32_t(layer)); }
void SetActive(ScriptingObjectPtr self, ScriptingBool value) { ScriptingObjectToNative<GameObject>(self).SetActive(value != 0); }
ScriptingBool GetActiveSelf(ScriptingObjectPtr self) { return ScriptingObjectToNative<GameObject>(self).IsSelfActive(); }
ScriptingBool GetActiveInHierarchy(ScriptingObjectPtr self) { return ScriptingObjectToNative<GameObject>(self).IsActive(); }

ScriptingStringPtr GetTag(ScriptingObjectPtr self)
{
    GameObject& gameObject = ScriptingObjectToNative<GameObject>(self);
    TagManager* tags = GetTagManagerPtr();
    const std::string name = tags ? tags->TagToString(gameObject.GetTag()) : std::string();
    if (name.empty())
        RaiseEngineException("%s", "GameObject has undefined tag!");
    return ScriptingStringNew(name.c_str());
}

ScriptingBool GameObjectCompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    return CompareTagOf(ScriptingObjectToNative<GameObject>(self), tag);
}

ScriptingObjectPtr Find(ManagedStringArg name)
{
    Transform* found = FindGameObjectByPath(name.AsString().c_str());
    return found ? GetScriptingObject(found->GetGameObjectPtr()) : nullptr;
}

// Component -------------------------------------------------------------------------------------

ScriptingObjectPtr ComponentTransform(ScriptingObjectPtr self)
{
    Component& component = ScriptingObjectToNative<Component>(self);
    if (!component.GetGameObjectPtr())
        RaiseEngineException("%s", "The component is not attached to any game object!");
    return FirstComponentWrapper(component.GetGameObject());
}

ScriptingObjectPtr ComponentGameObject(ScriptingObjectPtr self)
{
    return GetScriptingObject(ScriptingObjectToNative<Component>(self).GetGameObjectPtr());
}

ScriptingBool ComponentCompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    return CompareTagOf(GameObjectOfComponent(self), tag);
}
}

void RegisterBindings_GameObject()
{
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.GameObject::Internal_CreateGameObject", &CreateGameObjectBody),
        VELTO_INTERNAL_CALL("VeltoEngine.GameObject::Internal_AddComponentWithType", &AddComponentWithType),
        VELTO_INTERNAL_CALL("VeltoEngine.GameObject::get_transform", &GameObjectTransform),
        VELTO_INTERNAL_CALL("VeltoEngine.GameObject::get_layer", &GetLayer),
        VELTO_INTERNAL_CALL("VeltoEngine.GameObject::set_layer", &SetLayer),
        VELTO_INTERNAL_CALL("VeltoEngine.GameObject::SetActive", &SetActive),
        VELTO_INTERNAL_CALL("VeltoEngine.GameObject::get_activeSelf", &GetActiveSelf),
        VELTO_INTERNAL_CALL("VeltoEngine.GameObject::get_activeInHierarchy", &GetActiveInHierarchy),
        VELTO_INTERNAL_CALL("VeltoEngine.GameObject::get_tag", &GetTag),
        VELTO_INTERNAL_CALL("VeltoEngine.GameObject::CompareTag", &GameObjectCompareTag),
        VELTO_INTERNAL_CALL("VeltoEngine.GameObject::Find", &Find),
        VELTO_INTERNAL_CALL("VeltoEngine.Component::get_transform", &ComponentTransform),
        VELTO_INTERNAL_CALL("VeltoEngine.Component::get_gameObject", &ComponentGameObject),
        VELTO_INTERNAL_CALL("VeltoEngine.Component::CompareTag", &ComponentCompareTag),
    };
    RegisterInternalCallList(kCalls);
}
