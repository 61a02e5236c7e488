// Component rules: three tables filled on first use (required, conflicting, multiple allowed);
// a rule for class A also holds for every class derived from A.
#include "Runtime/Player/Loading/ComponentRules.h"

#include <cstdarg>
#include <map>
#include <set>
#include <vector>

#include "Runtime/ObjectCore/ClassInfo.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/Loading/BatchDelete.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
enum
{
    kGameObjectID = 1,
    kComponentID = 2,
    kTransformID = 4,
    kMeshRendererID = 23,
    kRendererID = 25,
    kCameraID = 20,
    kMeshFilterID = 33,
    kRigidbody2DID = 50,
    kCollider2DID = 53,
    kRigidbodyID = 54,
    kColliderID = 56,
    kAudioSourceID = 82,
    kAudioListenerID = 81,
    kTextMeshID = 102,
    kMonoBehaviourID = 114,
    kSkinnedMeshRendererID = 137,
    kAssetBundleID = 142,
    kAudioBehaviourID = 180,
    kSpriteRendererID = 212,
    kCanvasID = 223,
    kRectTransformID = 224,
    kGeneratedPrefabHideFlag = 8,
};

struct Rule
{
    int a;
    int b;
};

const Rule kRequired[] = {
    {kRendererID, kTransformID}, {kMeshFilterID, kTransformID}, {12, kTransformID}, {15, kTransformID},
    {76, kTransformID}, {198, kTransformID}, {199, kTransformID}, {kCameraID, kTransformID},
    {108, kTransformID}, {kSpriteRendererID, kTransformID}, {kRigidbodyID, kTransformID},
    {kRigidbody2DID, kTransformID}, {kCollider2DID, kTransformID}, {230, kTransformID}, {230, kRigidbody2DID},
    {247, kRigidbody2DID}, {133, kTransformID}, {kAudioSourceID, kTransformID}, {kAudioListenerID, kTransformID},
    {167, kTransformID}, {169, kAudioBehaviourID}, {168, kAudioBehaviourID}, {170, kAudioBehaviourID},
    {164, kAudioBehaviourID}, {165, kAudioBehaviourID}, {166, kAudioBehaviourID}, {kTextMeshID, kTransformID},
    {kTextMeshID, kMeshRendererID}, {kColliderID, kTransformID}, {57, kRigidbodyID}, {75, kRigidbodyID},
    {124, kCameraID}, {92, kCameraID}, {122, kTransformID}, {kCanvasID, kRectTransformID}, {183, kTransformID},
    {183, kSkinnedMeshRendererID},
};

const Rule kConflicting[] = {
    {kMeshFilterID, kTextMeshID}, {kTextMeshID, kMeshFilterID}, {kMeshFilterID, kSpriteRendererID},
    {kMeshRendererID, kSpriteRendererID}, {kSpriteRendererID, kMeshFilterID}, {kSpriteRendererID, kMeshRendererID},
    {kRigidbodyID, kRigidbody2DID}, {kRigidbodyID, kCollider2DID}, {kRigidbodyID, 230},
    {kColliderID, kRigidbody2DID}, {kColliderID, kCollider2DID}, {kColliderID, 230},
    {57, kRigidbody2DID}, {57, kCollider2DID}, {57, 230},
    {75, kRigidbody2DID}, {75, kCollider2DID}, {75, 230},
    {kRigidbody2DID, kRigidbodyID}, {kRigidbody2DID, kColliderID}, {kRigidbody2DID, 57}, {kRigidbody2DID, 75},
    {kCollider2DID, kRigidbodyID}, {kCollider2DID, kColliderID}, {kCollider2DID, 57}, {kCollider2DID, 75},
    {230, kRigidbodyID}, {230, kColliderID}, {230, 57}, {230, 75},
    {246, kRigidbodyID}, {246, kColliderID}, {246, 57},
    {248, kRigidbodyID}, {248, kColliderID}, {248, 248},
};

const int kMultipleAllowed[] = {kAudioSourceID, kMonoBehaviourID, 64, 58, 61, 68, 60, 231, 232, 233, 234, 235,
                                247, 59, 138, 144, 153, 145, 191, 45, 148, 65, 135, 136};

struct Tables
{
    std::map<int, dynamic_array<int>> required;
    std::map<int, dynamic_array<int>> conflicting;
    std::set<int> multiple;
};

void AppendUnique(dynamic_array<int>& list, int classID)
{
    for (int existing : list)
        if (existing == classID)
            return;
    list.push_back(classID);
}

void ApplyRule(std::map<int, dynamic_array<int>>& table, const Rule& rule)
{
    std::vector<int> targets;
    Object::FindAllDerivedClasses(rule.a, targets, false);
    bool hasSelf = false;
    for (int target : targets)
        hasSelf = hasSelf || target == rule.a;
    if (!hasSelf)
        targets.insert(targets.begin(), rule.a);
    for (int target : targets)
    {
        std::map<int, dynamic_array<int>>::iterator entry = table.find(target);
        if (entry == table.end())
            entry = table.emplace(target, dynamic_array<int>(MemoryLabel::BaseObject)).first;
        AppendUnique(entry->second, rule.b);
    }
}

Tables* g_Tables = nullptr;

Tables& GetTables()
{
    Tables*& tables = g_Tables;
    if (tables == nullptr)
    {
        tables = new Tables();
        for (const Rule& rule : kRequired)
            ApplyRule(tables->required, rule);
        for (const Rule& rule : kConflicting)
            if (rule.a != -1 && rule.b != -1)
                ApplyRule(tables->conflicting, rule);
        for (int classID : kMultipleAllowed)
            tables->multiple.insert(classID);
    }
    return *tables;
}

const dynamic_array<int>& Lookup(const std::map<int, dynamic_array<int>>& table, int classID)
{
    static const dynamic_array<int> s_None(MemoryLabel::BaseObject);
    std::map<int, dynamic_array<int>>::const_iterator found = table.find(classID);
    return found == table.end() ? s_None : found->second;
}

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

bool IsAbstractClass(int classID)
{
    const ClassInfo* info = Object::GetClassInfo(classID);
    return info == nullptr || info->isAbstract;
}

bool HasComponentDerivedFrom(const GameObject& gameObject, int classID)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), classID))
            return true;
    return false;
}

bool PendingDerivesFrom(const ComponentAddList& pending, int classID)
{
    for (const ComponentAddRequest& entry : pending)
        if (Object::IsDerivedFromClassID(entry.classID, classID))
            return true;
    return false;
}

std::string ConcreteClassNames(int classID)
{
    std::vector<int> derived;
    Object::FindAllDerivedClasses(classID, derived, true);
    std::set<int> sorted(derived.begin(), derived.end());
    std::string names;
    for (int concrete : sorted)
    {
        if (!names.empty())
            names += " or ";
        names += FormatString("'%s'", Object::GetClassNameByID(concrete));
    }
    return names;
}

// Player builds carry no editor scripts, so callers pass false for editorScript.
const char* ScriptTypeRefusal(int scriptType, bool editorScript)
{
    if (scriptType == -3)
        return "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in "
               "the script!";
    if (editorScript)
        return "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
               "outside the 'Editor' folder.";
    if (scriptType == -5)
        return "Can't add script behaviour %s. The script can't be an interface!";
    if (scriptType == -4)
        return "Can't add script behaviour %s. The script class can't be abstract!";
    if (scriptType == -1)
        return "Script %s has not finished compilation yet. Please wait until compilation of the script has finished "
               "and try again.";
    if (scriptType == -6)
        return "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
    return "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
}

const char* const kMultipleDestruction =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kActivatingGameObject = "Cannot destroy GameObject while it is being activated or deactivated.";

void MarkForDestruction(GameObject& gameObject, int& total)
{
    if (gameObject.IsActivating())
    {
        ErrorStringObject(kActivatingGameObject, gameObject.GetInstanceID());
        return;
    }
    gameObject.WillDestroyGameObject();
    total += gameObject.GetComponentCount() + 1;
    if (Transform* transform = gameObject.FindTransform())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                MarkForDestruction(*child, total);
}

void AddToBatch(DeletionBatch& batch, Object& object)
{
    if (object.IsPersistent())
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->UnpersistObject(object.GetInstanceID(), 1);
    if (batch.IsFull())
    {
        CommitBatchDelete(batch);
        CreateBatchDelete(batch, DeletionBatch::kMaxBatchSize);
    }
    batch.Add(&object);
}

void CollectIntoBatch(GameObject& gameObject, DeletionBatch& batch)
{
    Transform* transform = gameObject.FindTransform();
    if (transform)
    {
        // Children are visited on a copy: a refused child leaves the list.
        std::vector<GameObject*> children;
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            children.push_back(transform->GetChild(i).GetGameObjectPtr());
        for (GameObject* child : children)
            if (child)
                CollectIntoBatch(*child, batch);
    }
    if (gameObject.IsActivating())
    {
        if (transform)
            transform->RemoveFromParent(true);
        ErrorStringObject(kActivatingGameObject, gameObject.GetInstanceID());
        return;
    }
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            AddToBatch(batch, *component);
    AddToBatch(batch, gameObject);
}
bool ScriptClassDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass && (klass == base || ScriptingClassIsSubclassOf(klass, base));
}

bool HasScriptDerivedFrom(const GameObject& gameObject, const ComponentAddList& pending, ScriptingClassPtr base)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == kMonoBehaviourID)
            if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                if (ScriptClassDerivesFrom(static_cast<MonoBehaviour*>(component)->GetClass(), base))
                    return true;
    for (const ComponentAddRequest& entry : pending)
        if (entry.classID == kMonoBehaviourID && ScriptClassDerivesFrom(entry.scriptClass, base))
            return true;
    return false;
}
} // namespace

// The rules a script class states with its attributes: one component below the class that
// disallows multiple inclusion, and the components it requires (engine classes or scripts),
// collected before it.
bool CheckScriptAttributeRules(GameObject& gameObject, ScriptingClassPtr scriptClass, ComponentAddList& creationList,
                               ComponentAddList& pendingList, std::string* error)
{
    // The request itself is the last pending entry.
    dynamic_array<ScriptingClassPtr> others(MemoryLabel::TempAlloc);
    for (uint64_t i = 0; i + 1 < pendingList.size(); ++i)
        if (pendingList[i].classID == kMonoBehaviourID)
            others.push_back(pendingList[i].scriptClass);
    if (!CheckScriptMultipleInclusion(gameObject, scriptClass, others.data(), others.size(), error))
        return false;
    ScriptingArrayPtr required = GetRequiredComponentsOfClass(scriptClass);
    for (uint64_t i = 0; i < GetScriptingArrayLength(required); ++i)
    {
        ScriptingClassPtr requiredClass = GetScriptingClassFromSystemType(GetScriptingArrayElementRef(required, i));
        if (!requiredClass)
            continue;
        if (ScriptingClassToClassID(requiredClass) == kMonoBehaviourID)
        {
            if (HasScriptDerivedFrom(gameObject, pendingList, requiredClass))
                continue;
            if (!CollectComponentsToAdd(gameObject, kMonoBehaviourID, requiredClass, creationList, pendingList, error))
                return false;
            continue;
        }
        const int requiredID = Object::GetClassIDByName(GetScriptingClassName(requiredClass));
        if (requiredID < 0 || HasComponentDerivedFrom(gameObject, requiredID) || PendingDerivesFrom(pendingList, requiredID))
            continue;
        if (IsAbstractClass(requiredID))
        {
            SetError(error, FormatString("Adding component failed. Add required component of type %s to the game "
                                         "object '%s' first.",
                                         ConcreteClassNames(requiredID).c_str(), gameObject.GetName()));
            return false;
        }
        if (!CollectComponentsToAdd(gameObject, requiredID, nullptr, creationList, pendingList, error))
            return false;
    }
    return true;
}

const dynamic_array<int>& FindRequiredComponents(int classID)
{
    return Lookup(GetTables().required, classID);
}

const dynamic_array<int>& FindConflictingComponents(int classID)
{
    return Lookup(GetTables().conflicting, classID);
}

bool IsMultipleComponentAllowed(int classID)
{
    return GetTables().multiple.count(classID) != 0;
}

void ResetComponentRuleTables()
{
    delete g_Tables;
    g_Tables = nullptr;
}

bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                            ComponentAddList& creationList, ComponentAddList& pendingList, std::string* error)
{
    const char* className = Object::GetClassNameByID(classID);
    const char* objectName = gameObject.GetName();
    if (gameObject.IsDestroying())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!Object::IsDerivedFromClassID(classID, kComponentID))
    {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", className));
        return false;
    }
    const dynamic_array<int>& conflicts = FindConflictingComponents(classID);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        for (int conflict : conflicts)
            if (Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), conflict))
            {
                SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing "
                                             "'%s' derived component!",
                                             className, objectName,
                                             Object::GetClassNameByID(gameObject.GetComponentClassIDAtIndex(i))));
                return false;
            }
    for (const ComponentAddRequest& pending : pendingList)
        for (int conflict : conflicts)
            if (Object::IsDerivedFromClassID(pending.classID, conflict))
            {
                SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' "
                                             "derived component!",
                                             className, objectName, Object::GetClassNameByID(conflict)));
                return false;
            }
    if (HasComponentDerivedFrom(gameObject, classID) && !IsMultipleComponentAllowed(classID))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to "
                                     "the game object!",
                                     className, objectName));
        return false;
    }
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & kGeneratedPrefabHideFlag))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because the game object is a generated prefab "
                                     "and can only be modified through an AssetPostprocessor.",
                                     className, objectName));
        return false;
    }
    if (IsAbstractClass(classID))
    {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type "
                                     "that is derived from '%s' instead.",
                                     className, className));
        return false;
    }
    pendingList.push_back(ComponentAddRequest{classID, scriptClass});

    const dynamic_array<int>& required = FindRequiredComponents(classID);
    for (int requiredID : required)
    {
        if (HasComponentDerivedFrom(gameObject, requiredID) || PendingDerivesFrom(pendingList, requiredID))
            continue;
        if (IsAbstractClass(requiredID))
        {
            SetError(error, FormatString("Adding component failed. Add required component of type %s to the game "
                                         "object '%s' first.",
                                         ConcreteClassNames(requiredID).c_str(), objectName));
            return false;
        }
        if (!CollectComponentsToAdd(gameObject, requiredID, nullptr, creationList, pendingList, error))
            return false;
    }

    if (classID == kMonoBehaviourID && scriptClass)
    {
        MonoScript* script = FindScriptByClass(scriptClass);
        if (script && script->GetScriptType() != 0)
        {
            SetError(error, FormatString(ScriptTypeRefusal(script->GetScriptType(), false),
                                         script->GetScriptClassName().c_str()));
            return false;
        }
        if (!CheckScriptAttributeRules(gameObject, scriptClass, creationList, pendingList, error))
            return false;
    }
    creationList.push_back(ComponentAddRequest{classID, scriptClass});
    return true;
}

Component* AddComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, std::string* error)
{
    ComponentAddList creation(MemoryLabel::TempAlloc);
    ComponentAddList pending(MemoryLabel::TempAlloc);
    if (!CollectComponentsToAdd(gameObject, classID, scriptClass, creation, pending, error))
        return nullptr;
    Component* last = nullptr;
    for (const ComponentAddRequest& request : creation)
    {
        std::string creationError;
        last = GameObject::AddComponentByClassID(gameObject, request.classID, &creationError);
        if (last && request.classID == kMonoBehaviourID && request.scriptClass)
        {
            const int32_t instanceID = last->GetInstanceID();
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(last);
            if (MonoScript* script = FindScriptByClass(request.scriptClass))
                behaviour->SetScript(PPtr<MonoScript>(script->GetInstanceID()));
            else
                behaviour->SetClassAndInstance(request.scriptClass);
            // The script may have destroyed its own component.
            if (PPtrToObject(instanceID) != last)
                last = nullptr;
        }
        if (error)
            *error += creationError;
    }
    return last;
}

Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error)
{
    std::string className = name ? name : "";
    if (className.compare(0, 12, "VeltoEngine.") == 0)
        className.erase(0, 12);
    const int classID = Object::GetClassIDByName(className.c_str());
    if (classID != -1 && Object::IsDerivedFromClassID(classID, kComponentID))
        return AddComponent(gameObject, classID, nullptr, error);
    if (classID == -1)
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", className.c_str()));
    else
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.",
                                     className.c_str()));
    return nullptr;
}

namespace
{
void AddComponentsByNameList(GameObject& gameObject, const char* name, va_list names)
{
    for (; name; name = va_arg(names, const char*))
    {
        std::string error;
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            ErrorString(error);
    }
}
} // namespace

void AddComponentsByNames(GameObject& gameObject, const char* firstName, ...)
{
    va_list names;
    va_start(names, firstName);
    AddComponentsByNameList(gameObject, firstName, names);
    va_end(names);
}

GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags, ...)
{
    GameObject* gameObject = Object::Produce<GameObject>(MemoryLabel::BaseObject);
    gameObject->SetHideFlags(hideFlags);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->Awake(kInstantiateOrCreateFromCodeAwake);
    if (activate)
        gameObject->Activate();
    va_list names;
    va_start(names, hideFlags);
    AddComponentsByNameList(*gameObject, va_arg(names, const char*), names);
    va_end(names);
    return *gameObject;
}

bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    const int classID = component.GetClassID();
    if (classID == kTransformID)
    {
        SetError(error, FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game "
                                     "object, please call 'Destroy' on the game object instead. Destroying the "
                                     "transform component is not allowed.",
                                     gameObject->GetName()));
        return false;
    }
    ScriptingClassPtr scriptClass =
        classID == kMonoBehaviourID ? static_cast<MonoBehaviour&>(component).GetClass() : nullptr;
    std::string dependents;
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const int otherID = gameObject->GetComponentClassIDAtIndex(i);
        for (int requiredID : FindRequiredComponents(otherID))
            if (requiredID == classID)
            {
                if (!dependents.empty())
                    dependents += ", ";
                dependents += Object::GetClassNameByID(otherID);
                break;
            }
        if (otherID != classID)
            continue;
        if (classID == kMonoBehaviourID)
        {
            Component* other = gameObject->GetComponentPtrAtIndex(i);
            if (scriptClass && static_cast<MonoBehaviour*>(other)->GetClass() == scriptClass)
                ++sameKind;
            else if (other == &component)
                ++sameKind;
        }
        else
            ++sameKind;
    }
    if (!dependents.empty() && sameKind <= 1)
    {
        const std::string name = classID == kMonoBehaviourID
                                     ? static_cast<MonoBehaviour&>(component).GetScriptClassName() + " (Script)"
                                     : std::string(Object::GetClassNameByID(classID));
        SetError(error, FormatString("Can't remove %s because %s depends on it", name.c_str(), dependents.c_str()));
        return false;
    }
    SetError(error, "");
    return true;
}

void DestroyGameObjectHierarchyInBatches(GameObject& gameObject)
{
    gameObject.Deactivate(kWillDestroyGameObjectDeactivate);
    int total = 0;
    MarkForDestruction(gameObject, total);
    if (Transform* transform = gameObject.FindTransform())
        transform->RemoveFromParent(true);
    if (total == 0)
        return;
    DeletionBatch batch;
    CreateBatchDelete(batch, uint32_t(total));
    CollectIntoBatch(gameObject, batch);
    CommitBatchDelete(batch);
}

namespace
{
// The refusals of an immediate destroy of a component on a game object, each logged.
bool MayDestroyComponentNow(Component& component, GameObject& gameObject, bool force)
{
    if (IsImmediateDestroyDisallowed())
    {
        ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          component.GetInstanceID());
        return false;
    }
    if (gameObject.IsDestroying())
    {
        ErrorString(kMultipleDestruction);
        return false;
    }
    if (gameObject.IsActivating())
    {
        ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                          gameObject.GetInstanceID());
        return false;
    }
    std::string error;
    // Force skips only the dependency check: a transform never leaves its game object alone.
    if (component.GetClassID() == kTransformID && !CanRemoveComponent(component, &error))
    {
        ErrorStringObject(error, component.GetInstanceID());
        return false;
    }
    if (!force && !CanRemoveComponent(component, &error))
    {
        ErrorStringObject(error, component.GetInstanceID());
        return false;
    }
    if (component.GetClassID() == kRectTransformID)
    {
        ErrorStringObject(FormatString("Can't destroy RectTransform component of '%s'. If you want to destroy the "
                                       "game object, please call 'Destroy' on the game object instead. Destroying "
                                       "the RectTransform component is not allowed.",
                                       gameObject.GetName()),
                          component.GetInstanceID());
        return false;
    }
    return true;
}

// Deactivated and told first; either may destroy it already, and then there is nothing left to remove.
bool DestroyComponentWithRules(Component& component, bool force)
{
    if (component.IsDerivedFrom(kMonoBehaviourID) && static_cast<MonoBehaviour&>(component).WillRemoveCalled())
    {
        ErrorString(kMultipleDestruction);
        return false;
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        component.WillRemove();
        DeleteObject(&component);
        return true;
    }
    if (!MayDestroyComponentNow(component, *gameObject, force))
        return false;
    const int32_t instanceID = component.GetInstanceID();
    if (gameObject->IsActive())
    {
        component.Deactivate(kWillDestroySingleComponentDeactivate);
        if (PPtrToObject(instanceID) != &component)
            return false;
    }
    component.WillRemove();
    if (PPtrToObject(instanceID) != &component)
        return false;
    const int index = gameObject->GetComponentIndex(&component);
    if (index < 0)
        ErrorString("Component Removing internal failure");
    else
        gameObject->RemoveComponentAtIndex(index);
    DeleteObject(&component);
    return true;
}

bool DestroyGameObjectWithRules(GameObject& gameObject)
{
    if (IsImmediateDestroyDisallowed())
    {
        ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          gameObject.GetInstanceID());
        return false;
    }
    if (gameObject.IsDestroying())
    {
        ErrorString(kMultipleDestruction);
        return false;
    }
    Transform* transform = gameObject.FindTransform();
    GameObject* parent = transform && transform->GetParent() ? transform->GetParent()->GetGameObjectPtr() : nullptr;
    if (gameObject.IsActivating() || (parent && parent->IsActivating()))
    {
        ErrorStringObject(kActivatingGameObject, gameObject.GetInstanceID());
        return false;
    }
    DestroyGameObjectHierarchyInBatches(gameObject);
    return true;
}
} // namespace

bool DestroyObjectWithRules(Object* object, bool force)
{
    if (object == nullptr)
        return false;
    if (object->IsDerivedFrom(kComponentID))
        return DestroyComponentWithRules(*static_cast<Component*>(object), force);
    if (object->IsDerivedFrom(kGameObjectID))
        return DestroyGameObjectWithRules(*static_cast<GameObject*>(object));
    if (object->IsDerivedFrom(kAssetBundleID))
    {
        ErrorStringObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy "
                          "an AssetBundle.",
                          object->GetInstanceID());
        return false;
    }
    DeleteObject(object);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Queries

Component* FindComponentExactInParents(GameObject& gameObject, int classID)
{
    for (GameObject* current = &gameObject; current;)
    {
        if (Component* found = current->FindComponentExact(classID))
            return found;
        Transform* transform = current->FindTransform();
        current = transform && transform->GetParent() ? transform->GetParent()->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                             dynamic_array<Component*>& components)
{
    if (includeInactive || gameObject.IsActive())
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            if (Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), classID))
                components.push_back(gameObject.GetComponentPtrAtIndex(i));
    if (Transform* transform = gameObject.FindTransform())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                GetComponentsInChildren(*child, includeInactive, classID, components);
}

void GetComponentsExactInChildren(GameObject& gameObject, int classID, dynamic_array<Component*>& components)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == classID)
            components.push_back(gameObject.GetComponentPtrAtIndex(i));
    if (Transform* transform = gameObject.FindTransform())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                GetComponentsExactInChildren(*child, classID, components);
}

std::string GetHierarchyPath(Object* object)
{
    GameObject* gameObject = nullptr;
    if (object && object->IsDerivedFrom(kGameObjectID))
        gameObject = static_cast<GameObject*>(object);
    else if (object && object->IsDerivedFrom(kComponentID))
        gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
    if (gameObject == nullptr)
        return std::string();
    Transform* transform = gameObject->FindTransform();
    if (transform == nullptr)
        return gameObject->GetName();
    std::string path;
    for (; transform; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        const std::string name = owner ? owner->GetName() : "";
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

std::string GetHierarchyPathMessage(Object* object)
{
    const std::string path = GetHierarchyPath(object);
    return path.empty() ? std::string() : "Scene hierarchy path \"" + path + "\"";
}

std::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    const std::string type = object->GetClassID() == kMonoBehaviourID
                                 ? static_cast<MonoBehaviour*>(object)->GetScriptFullName()
                                 : FormatString("VeltoEngine.%s", object->GetClassName());
    return FormatString("%s (%s)", object->GetName(), type.c_str());
}

namespace
{
int DestroyObjectCheckedByRules(Object* object, int force)
{
    return DestroyObjectWithRules(object, force != 0) ? 1 : 0;
}
} // namespace

void InstallDestroyObjectRules()
{
    SetDestroyObjectCheckedFunction(&DestroyObjectCheckedByRules);
}
