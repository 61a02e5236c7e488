// Component rules: which components may be added to a game object and which come with them,
// which may be removed, and immediate destruction of components and hierarchies in batches.
#pragma once

#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Component;
class GameObject;
class Object;

struct ComponentAddRequest
{
    int classID;
    ScriptingClassPtr scriptClass;
};
typedef dynamic_array<ComponentAddRequest> ComponentAddList;

// Built on first use from the class registry.
const dynamic_array<int>& FindRequiredComponents(int classID);
const dynamic_array<int>& FindConflictingComponents(int classID);
bool IsMultipleComponentAllowed(int classID);
// Rebuilds the tables on next use, for tests that register classes afterwards.
void ResetComponentRuleTables();

// The checks of one add request; required components precede the ones needing them in creationList.
bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                            ComponentAddList& creationList, ComponentAddList& pendingList, std::string* error);
// The script attribute rules of one script component request (RequireComponent,
// DisallowMultipleComponent); the request is the last entry of pendingList.
bool CheckScriptAttributeRules(GameObject& gameObject, ScriptingClassPtr scriptClass, ComponentAddList& creationList,
                               ComponentAddList& pendingList, std::string* error);
// Adds the component and what it requires; null with the refusal in error when a check fails.
Component* AddComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, std::string* error);
// Accepts an optional "VeltoEngine." prefix; script classes are found by name.
Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error);

// Adds each named component (the list ends with a null); each refusal is logged as an error.
void AddComponentsByNames(GameObject& gameObject, const char* firstName, ...) __attribute__((sentinel));
// A named game object with hide flags set before it wakes, activated when asked, with the named
// components added under the rules; the list ends with a null.
GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags, ...)
    __attribute__((sentinel));

bool CanRemoveComponent(Component& component, std::string* error);

// Immediate destruction under the engine's rules; refusals are logged and destroy nothing.
// force skips the dependency check. True when the object was destroyed.
bool DestroyObjectWithRules(Object* object, bool force);
// Makes the object model's DestroyObjectChecked (delayed destroys, cloning, scripts) apply these rules.
void InstallDestroyObjectRules();
// The game object, its descendants and their components leave the registry in batches of 256;
// their destructors run on the batch deletion thread.
void DestroyGameObjectHierarchyInBatches(GameObject& gameObject);

// Small game-object queries other modules use.
// Starting with the game object, the first component of exactly classID up through the parents.
Component* FindComponentExactInParents(GameObject& gameObject, int classID);
// Components derived from classID of active game objects (or all with includeInactive), depth first.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                             dynamic_array<Component*>& components);
void GetComponentsExactInChildren(GameObject& gameObject, int classID, dynamic_array<Component*>& components);
// "root/child/leaf" for a game object or component, else empty.
std::string GetHierarchyPath(Object* object);
// Empty, or "Scene hierarchy path \"...\"".
std::string GetHierarchyPathMessage(Object* object);
// "null", or "name (type)".
std::string GetObjectDescription(Object* object);
