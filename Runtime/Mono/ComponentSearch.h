// Component search by script type: one or all components of a System.Type on a game object, its
// children or its parents, matched on native data before any wrapper is made.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

class GameObject;
class Component;

enum { kSearchTowardsChildren = 0, kSearchTowardsParents = 1 };

struct ComponentSearchRequest
{
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr type = nullptr;
    ScriptingObjectPtr resultList = nullptr;
    bool recursive = false;
    bool findOne = false;
    bool includeInactive = false;
    int32_t direction = kSearchTowardsChildren;
    bool arrayOfRequestedType = false;
};

// The single wrapper or null (findOne), a new array (no list), or null after filling the list.
// A null type raises System.ArgumentException.
ScriptingObjectPtr SearchComponents(const ComponentSearchRequest& request);
// The first component of the type on the game object, or null; the game object may be inactive.
ScriptingObjectPtr GetComponentOfType(GameObject& gameObject, ScriptingObjectPtr type);
// The same, looking native classes up directly.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr type);
// True when the component matches the script class (a native class by derivation, a script
// class by the component's own script class).
bool ComponentMatchesScriptClass(int classID, Component* component, ScriptingClassPtr klass);
