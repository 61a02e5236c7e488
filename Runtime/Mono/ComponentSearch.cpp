// Component search by script type: the matcher, the walk in visiting order and the results.
#include "Runtime/Mono/ComponentSearch.h"

#include <cstring>

#include "Platform/Managed/ManagedMetadata.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// Finds the components on a game object, its children or its parents that match a script type, and
// returns their wrappers. SearchComponents resolves the type, MakeMatcher decides once between
// comparing class IDs and comparing script classes, and Walk passes the game objects it reaches to
// Visit, which appends hits to one shared array. Wrappers are made after the walk, so rejected
// components cost none. GetComponentOfType is a preset request, and GetComponentFastPath skips the
// walk for native classes. A true result from Visit or VisitChildren means "stop", not "something
// matched".
struct ComponentMatcher
{
    enum Kind { kNativeClass = 0, kScriptClass = 2 };
    Kind kind = kScriptClass;
    int classID = -1;
    ScriptingClassPtr klass = nullptr;
    // An interface a native component's script class may implement too (a canvas group is a
    // raycast filter); other script classes only match script components.
    const ScriptingManager* nativeInterfaces = nullptr;

    // Native classes are decided by class ID alone, so a null component can match there; the other
    // two routes reject null.
    bool Matches(int entryClassID, Component* component) const
    {
        if (kind == kNativeClass)
            return Object::IsDerivedFromClassID(entryClassID, classID);
        if (entryClassID != MonoBehaviour::kClassID && nativeInterfaces && component)
        {
            // A native component tested against an interface: its class ID is mapped to a script
            // class first, and an ID with no script class matches nothing.
            ScriptingClassPtr native = nativeInterfaces->ClassIDToScriptingClass(entryClassID);
            return native && ScriptingClassIsSubclassOf(native, klass);
        }
        if (entryClassID != MonoBehaviour::kClassID || !component)
            return false;
        // The component's own script class decides, so a search for a base class also accepts
        // derived ones. A script component without a class matches nothing.
        ScriptingClassPtr own = static_cast<MonoBehaviour*>(component)->GetClass();
        return own && ScriptingClassIsSubclassOf(own, klass);
    }
};

// Returns -1 when there is no manager, which makes MakeMatcher treat the class as a script class.
int NativeClassIDOf(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? manager->ScriptingClassToClassID(klass) : -1;
}

ComponentMatcher MakeMatcher(ScriptingClassPtr klass)
{
    ComponentMatcher matcher;
    matcher.klass = klass;
    matcher.classID = NativeClassIDOf(klass);
    matcher.kind = matcher.classID >= 0 ? ComponentMatcher::kNativeClass : ComponentMatcher::kScriptClass;
    // Set for interfaces only, so an ordinary script class never matches a native component.
    if (matcher.kind == ComponentMatcher::kScriptClass && klass && ScriptingClassIsInterface(klass))
        matcher.nativeInterfaces = GetScriptingManagerPtr();
    return matcher;
}

// Tests one game object's components; true when the search may stop.
bool Visit(GameObject& gameObject, const ComponentMatcher& matcher, const ComponentSearchRequest& request,
           dynamic_array<Component*>& found)
{
    // Skips this object's components but does not stop the walk, which still goes on to its
    // children or parent.
    if (!request.includeInactive && !gameObject.IsActive())
        return false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (!component || !matcher.Matches(gameObject.GetComponentClassIDAtIndex(i), component))
            continue;
        if (found.empty())
            found.reserve(10);
        found.push_back(component);
        if (request.findOne)
            return true;
    }
    return false;
}

// Depth first: an object's own components, then the whole subtree of each child before the next
// child. Result order depends on this, and recursion is as deep as the hierarchy.
bool VisitChildren(GameObject& gameObject, const ComponentMatcher& matcher, const ComponentSearchRequest& request,
                   dynamic_array<Component*>& found)
{
    if (Visit(gameObject, matcher, request, found))
        return true;
    Transform* transform = gameObject.FindTransform();
    if (!transform)
        return false;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            if (VisitChildren(*child, matcher, request, found))
                return true;
    return false;
}

// A direction that is neither constant visits nothing and leaves the results empty.
void Walk(const ComponentMatcher& matcher, const ComponentSearchRequest& request, dynamic_array<Component*>& found)
{
    GameObject& start = *request.gameObject;
    if (request.direction == kSearchTowardsChildren)
    {
        if (request.recursive)
            VisitChildren(start, matcher, request, found);
        else
            Visit(start, matcher, request, found);
    }
    else if (request.direction == kSearchTowardsParents)
    {
        for (GameObject* current = &start; current;)
        {
            if (Visit(*current, matcher, request, found) || !request.recursive)
                return;
            Transform* transform = current->FindTransform();
            Transform* parent = transform ? transform->GetParent() : nullptr;
            current = parent ? parent->GetGameObjectPtr() : nullptr;
        }
    }
}

ScriptingObjectPtr WrapperOf(Component* component) { return GetScriptingObject(component); }

constexpr int kInlineResults = 16;
}

bool ComponentMatchesScriptClass(int classID, Component* component, ScriptingClassPtr klass)
{
    return klass && MakeMatcher(klass).Matches(classID, component);
}

ScriptingObjectPtr SearchComponents(const ComponentSearchRequest& request)
{
    if (!request.type)
        RaiseArgumentException("%s", "Type cannot be null.");
    ScriptingClassPtr klass = GetScriptingClassFromSystemType(request.type);
    // Leaves before the list is touched, so a caller's list keeps its old contents here.
    if (!klass || !request.gameObject)
        return nullptr;
    const ComponentMatcher matcher = MakeMatcher(klass);
    // Most searches find a handful: those stay on the stack; more move to the heap.
    Component* inlineFound[kInlineResults];
    // The array borrows inlineFound, which must be declared first so that it outlives the array.
    // Resizing to 0 keeps the borrowed room but drops the uninitialised elements.
    dynamic_array<Component*> found(MemoryLabel::TempAlloc);
    found.assign_external(inlineFound, inlineFound + kInlineResults);
    found.resize_uninitialized(0);
    Walk(matcher, request, found);
    // A single-result request ends here, so resultList is not filled even if set.
    if (request.findOne)
        return found.empty() ? nullptr : WrapperOf(found[0]);

    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClassPtr elementClass =
        request.arrayOfRequestedType ? klass : (manager ? manager->GetCommonClasses().component : nullptr);
    const uint64_t count = found.size();
    if (!request.resultList)
    {
        ScriptingArrayPtr array = ScriptingArrayNew(elementClass, int64_t(count));
        for (uint64_t i = 0; array && i < count; ++i)
            ScriptingArraySetRef(array, i, WrapperOf(found[i]));
        return reinterpret_cast<ScriptingObjectPtr>(array);
    }

    ScriptingObjectPtr inlineWrappers[kInlineResults];
    dynamic_array<ScriptingObjectPtr> wrappers(MemoryLabel::TempAlloc);
    wrappers.assign_external(inlineWrappers, inlineWrappers + kInlineResults);
    wrappers.resize_uninitialized(0);
    // Room for all matches is made once; for example 5 fit the 16 inline slots, while 20 need the
    // heap.
    wrappers.reserve(count);
    for (Component* component : found)
        wrappers.push_back(WrapperOf(component));
    FillScriptingObjectList(request.resultList, wrappers.data(), count, elementClass);
    return nullptr;
}

ScriptingObjectPtr GetComponentOfType(GameObject& gameObject, ScriptingObjectPtr type)
{
    ComponentSearchRequest request;
    request.gameObject = &gameObject;
    request.type = type;
    request.findOne = true;
    request.includeInactive = true;
    request.arrayOfRequestedType = true;
    return SearchComponents(request);
}

// A null or non-native class falls back to the full search, which also raises the exception for a
// null type.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = ManagedClassFromSystemType(type);
    const int classID = klass ? NativeClassIDOf(klass) : -1;
    if (classID < 0)
        return GetComponentOfType(gameObject, type);
    Component* component = gameObject.FindComponentDerivedFrom(classID);
    return component ? WrapperOf(component) : nullptr;
}
