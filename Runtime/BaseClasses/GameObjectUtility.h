// GameObjectUtility: creating game objects with components, the component conflict table, and
// destroying objects, components and game object hierarchies by the engine's rules.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class GameObject;
class Object;

// The classes that may not share a game object with classID (an exclusion registered for a class
// also holds for its derived classes); empty for a class without entries. Built on first use.
const dynamic_array<int>& GetConflictingClasses(int classID);
// Drops the table built so far, for tests that register classes afterwards.
void ClearConflictingClassesCache();

// Allocates, names, wakes and activates a game object, then adds each named component; the list
// of class names ends with a null. A component that cannot be added logs its refusal.
GameObject& CreateGameObjectWithComponents(const char* name, ...) __attribute__((sentinel));

// 1 when the object was destroyed, 0 for null or a refusal (logged). Destroying an object again
// from inside its own destruction (its OnDisable or OnDestroy) is refused. Once the player has
// installed its rules (SetDestroyObjectCheckedFunction), every call goes through them.
int DestroyObjectChecked(Object* object, int force);
typedef int (*DestroyObjectCheckedFunction)(Object* object, int force);
void SetDestroyObjectCheckedFunction(DestroyObjectCheckedFunction function);
void DestroyGameObjectHierarchy(GameObject& gameObject);
