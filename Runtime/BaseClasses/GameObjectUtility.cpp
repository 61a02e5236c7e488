// GameObjectUtility: the add rules and refusal texts of components, creation of game objects
// with components, and the destroy rules of objects, components and hierarchies.
#include "Runtime/BaseClasses/GameObjectUtility.h"

#include <cstdarg>
#include <map>

#include "Runtime/ObjectCore/ClassInfo.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
// Decides which components may be added to a game object and carries out the destruction of
// objects. Adding with rules first rejects a dying game object or a conflicting component, then
// hands over to the plain add, which produces, attaches, resets and wakes the component.
// Destruction enters through DestroyObjectChecked, which refuses nested attempts on the same
// object and picks the path for a hierarchy, a single component or another object. Conflict lists
// are cached in a table shared by the process, while the chain of running destructions is kept for
// each thread.
enum
{
    kTransformClassID = 4,
    kMeshFilterClassID = 33,
    kRigidbody2DClassID = 50,
    kCollider2DClassID = 53,
    kRigidbodyClassID = 54,
    kColliderClassID = 56,
    kTextMeshClassID = 102,
    kRectTransformClassID = 224,
};

// Pairs of classes that exclude each other.
const int kExclusions[][2] = {
    {kMeshFilterClassID, kTextMeshClassID},    {kRigidbodyClassID, kRigidbody2DClassID},
    {kRigidbodyClassID, kCollider2DClassID},   {kColliderClassID, kRigidbody2DClassID},
    {kColliderClassID, kCollider2DClassID},
};

// Holds only classes that have conflicts, filled on demand by GetConflictingClasses.
typedef std::map<int, dynamic_array<int>> ConflictTable;
ConflictTable* s_Conflicts = nullptr;

// A class can match several exclusion pairs that name the same opponent, which should be listed
// once. The lists are short enough for a linear search.
void AddUnique(dynamic_array<int>& list, int classID)
{
    for (int existing : list)
        if (existing == classID)
            return;
    list.push_back(classID);
}

// Compares exact class IDs, so a class derived from either transform doesn't count.
bool IsTransformClass(int classID)
{
    return classID == kTransformClassID || classID == kRectTransformClassID;
}

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// Game objects of the subtree, each parent before its children; subtrees of game objects that
// are being activated are refused and left out.
void CollectForDestruction(GameObject& gameObject, dynamic_array<GameObject*>& collected)
{
    // Tested before anything is marked, so a refused game object and everything below it stay
    // untouched. Its siblings are still collected.
    if (gameObject.IsActivating())
    {
        ErrorStringObject("Cannot destroy GameObject while it is being activated or deactivated.",
                          gameObject.GetInstanceID());
        return;
    }
    // Marks the game object as being destroyed. DestroyGameObjectHierarchy later uses that mark to
    // tell collected children from refused ones.
    gameObject.WillDestroyGameObject();
    collected.push_back(&gameObject);
    Transform* transform = gameObject.FindTransform();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            CollectForDestruction(*child, collected);
}

void DestroySingleComponent(Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject)
    {
        // A component of an inactive game object gets no deactivation here; it only hears that it
        // will be removed.
        if (gameObject->IsActive())
            component.Deactivate(kWillDestroySingleComponentDeactivate);
        component.WillRemove();
        // Detached before deletion, so the game object's list never holds a pointer to a deleted
        // component.
        gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(&component));
    }
    else
        component.WillRemove();
    DeleteObject(&component);
}
} // namespace

const dynamic_array<int>& GetConflictingClasses(int classID)
{
    // Shared by all classes without conflicts, so the function can return a reference in that case
    // too.
    static const dynamic_array<int> s_None;
    if (s_Conflicts == nullptr)
        s_Conflicts = VELTO_NEW(ConflictTable, MemoryLabel::BaseObject)();
    ConflictTable::iterator found = s_Conflicts->find(classID);
    if (found != s_Conflicts->end())
        return found->second;
    dynamic_array<int> list(MemoryLabel::BaseObject);
    for (const int* pair : kExclusions)
    {
        // Both sides of each pair are tested, which makes exclusion mutual. For class 54 the pairs
        // give 50 and 53; for class 53 they give 54 and 56. Derived classes inherit these
        // conflicts.
        if (Object::IsDerivedFromClassID(classID, pair[0]))
            AddUnique(list, pair[1]);
        if (Object::IsDerivedFromClassID(classID, pair[1]))
            AddUnique(list, pair[0]);
    }
    if (list.empty())
        return s_None;
    // Map nodes don't move when others are inserted, so the returned reference stays valid until
    // the cache is cleared.
    return s_Conflicts->emplace(classID, list).first->second;
}

// Ends the life of every list handed out from the table, so no caller may hold one across this
// call. The next lookup builds a new table.
void ClearConflictingClassesCache()
{
    VELTO_DELETE(s_Conflicts, MemoryLabel::BaseObject);
    s_Conflicts = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Adding

Component* GameObject::AddComponentByClassID(GameObject& gameObject, int classID, std::string* error)
{
    const ClassInfo* info = Object::GetClassInfo(classID);
    const char* className = Object::GetClassNameByID(classID);
    // Only the same transform class is refused. Adding a rect transform beside a plain one, or the
    // reverse, goes on to EnsureSingleTransform below.
    if (IsTransformClass(classID) && gameObject.FindComponentExact(classID) != nullptr)
    {
        SetError(error, FormatString("Can't add a %s component because one is already added.", className));
        return nullptr;
    }
    // The derivation test is what makes the cast to Component further down valid.
    if (info == nullptr || info->isAbstract || !Object::IsDerivedFromClassID(classID, Component::kClassID))
    {
        SetError(error, FormatString("Can't add component because the component '%s' can't be produced.", className));
        return nullptr;
    }
    Object* produced = Object::Produce(classID, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
    if (produced == nullptr)
    {
        SetError(error, FormatString("Can't add component because the component '%s' can't be produced.", className));
        return nullptr;
    }
    Component* component = static_cast<Component*>(produced);
    // Read before attaching, because the pointer may dangle afterwards. The lookup below compares
    // addresses without touching the component; if it is gone, null is returned and the error text
    // stays unset.
    const int32_t instanceID = component->GetInstanceID();
    component->Reset();
    gameObject.AddComponentInternal(component);
    // A handler of the add message may have destroyed it.
    if (PPtrToObject(instanceID) != component)
        return nullptr;
    // Reset runs a second time now that the component is attached, followed by SmartReset; both
    // come before the wake-up, so Awake sees the final values.
    component->Reset();
    component->SmartReset();
    if (IsTransformClass(classID))
        gameObject.EnsureSingleTransform(classID == kTransformClassID, true);
    component->Awake(kInstantiateOrCreateFromCodeAwake);
    return component;
}

Component* GameObject::AddComponentWithRules(GameObject& gameObject, int classID, std::string* error)
{
    if (gameObject.IsDestroying())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return nullptr;
    }
    // The conflict is looked for before anything is produced, so a refusal leaves the game object
    // unchanged.
    if (Component* conflict = gameObject.FindConflictingComponent(classID))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' "
                                     "derived component!",
                                     Object::GetClassNameByID(classID), gameObject.GetName(), conflict->GetClassName()));
        return nullptr;
    }
    return AddComponentByClassID(gameObject, classID, error);
}

// The class names must end with a null pointer. A name that can't be added is logged and skipped,
// so the game object is returned even if some components are absent.
GameObject& CreateGameObjectWithComponents(const char* name, ...)
{
    GameObject* gameObject = Object::Produce<GameObject>(MemoryLabel::BaseObject);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->Awake(kInstantiateOrCreateFromCodeAwake);
    // Activated before the loop, so each component joins a game object that has already been
    // woken.
    gameObject->Activate();

    va_list components;
    va_start(components, name);
    while (const char* className = va_arg(components, const char*))
    {
        std::string error;
        const int classID = Object::GetClassIDByName(className);
        if (GameObject::AddComponentWithRules(*gameObject, classID, &error) == nullptr)
            ErrorStringObject(error, gameObject->GetInstanceID());
    }
    va_end(components);
    return *gameObject;
}

// ---------------------------------------------------------------------------------------------
// Destroying

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    // Deactivation comes first, while the hierarchy and all components are still whole for the
    // callbacks.
    gameObject.Deactivate(kWillDestroyGameObjectDeactivate);

    dynamic_array<GameObject*> collected(MemoryLabel::TempAlloc);
    CollectForDestruction(gameObject, collected);
    // Empty when the top game object itself was refused; nothing has been detached or deleted by
    // then.
    if (collected.empty())
        return;
    if (Transform* transform = gameObject.FindTransform())
        transform->RemoveFromParent(true);

    // A refused subtree below a destroyed game object becomes a root instead of keeping a dangling parent.
    for (GameObject* destroyed : collected)
    {
        Transform* transform = destroyed->FindTransform();
        if (transform == nullptr)
            continue;
        // Runs backwards because unlinking takes the child out of the list, which would shift the
        // children behind it.
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
        {
            GameObject* child = transform->GetChild(i).GetGameObjectPtr();
            if (child && !child->IsDestroying())
                transform->GetChild(i).LinkToParent(nullptr);
        }
    }

    // Descendants first, each game object's components before the game object.
    for (uint64_t i = collected.size(); i-- > 0;)
    {
        GameObject* destroyed = collected[i];
        for (int c = 0; c < destroyed->GetComponentCount(); ++c)
            DeleteObject(destroyed->GetComponentPtrAtIndex(c));
        DeleteObject(destroyed);
    }
}

namespace
{
DestroyObjectCheckedFunction s_DestroyWithRules = nullptr;
// Objects whose destruction is running on this thread, innermost first, as a chain of scopes on
// the stack: their callbacks may try to destroy them again.
struct DestructionScope;
thread_local DestructionScope* s_InnermostDestruction = nullptr;

struct DestructionScope
{
    explicit DestructionScope(Object* destroyed) : object(destroyed), outer(s_InnermostDestruction)
    {
        s_InnermostDestruction = this;
    }
    // Restores the outer scope on every return path. Scopes must therefore end in reverse order of
    // creation, which their use as local variables ensures.
    ~DestructionScope() { s_InnermostDestruction = outer; }
    DestructionScope(const DestructionScope&) = delete;
    DestructionScope& operator=(const DestructionScope&) = delete;

    Object* object;
    DestructionScope* outer;
};

// Searches the whole chain, not just the innermost scope: if destroying A destroys B and a
// callback of B tries A again, that attempt is found.
bool IsBeingDestroyed(const Object* object)
{
    for (const DestructionScope* scope = s_InnermostDestruction; scope != nullptr; scope = scope->outer)
        if (scope->object == object)
            return true;
    return false;
}
} // namespace

// When set, the function replaces the built-in rules of DestroyObjectChecked; null brings them
// back.
void SetDestroyObjectCheckedFunction(DestroyObjectCheckedFunction function)
{
    s_DestroyWithRules = function;
}

int DestroyObjectChecked(Object* object, int force)
{
    if (object == nullptr)
        return 0;
    if (IsBeingDestroyed(object))
    {
        ErrorString("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
                    "OnDestroy.");
        return 0;
    }
    // Opened before the installed function is called, so repeated destruction is refused under
    // either set of rules. That function can't pass the same object back to DestroyObjectChecked,
    // as it would be refused too.
    DestructionScope scope(object);
    if (s_DestroyWithRules)
        return s_DestroyWithRules(object, force);
    if (object->IsDerivedFrom(GameObject::kClassID))
    {
        DestroyGameObjectHierarchy(*static_cast<GameObject*>(object));
        return 1;
    }
    if (object->IsDerivedFrom(Component::kClassID))
    {
        Component& component = *static_cast<Component*>(object);
        // A transform without a game object passes this test and is destroyed like any other
        // component.
        if (IsTransformClass(object->GetClassID()) && component.GetGameObjectPtr())
        {
            ErrorStringObject("Destroying the transform component of a game object is not allowed; destroy the game "
                              "object instead.",
                              object->GetInstanceID());
            return 0;
        }
        DestroySingleComponent(component);
        return 1;
    }
    DeleteObject(object);
    return 1;
}
