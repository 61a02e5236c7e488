// Fuzz helpers for targets that read stored components: game objects to hold them, components
// added as a scene adds them, and a read component woken as a loaded scene object is.
#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace fuzzcomponents
{
inline GameObject& MakeObject(const char* name, const Vector3f& position)
{
    GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
    gameObject.GetTransform().SetPosition(position);
    return gameObject;
}

template<class T>
T& AddNew(GameObject& gameObject)
{
    Component* component = GameObject::AddComponentByClassID(gameObject, T::kClassID, nullptr);
    VELTO_FUZZ_CHECK(component != nullptr, "the scene's components are added (their classes are registered)");
    return *static_cast<T*>(component);
}

inline void Attach(GameObject& gameObject, Component& component)
{
    gameObject.AppendComponentNoMessages(&component);
    component.Awake(kDidLoadFromDisk);
}
} // namespace fuzzcomponents
