// The base of every UI component: the engine's message methods as overridable operations, empty
// here, so that subclasses extend them by calling the base first or last.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
namespace EventSystems
{
struct UIBehaviour : MonoBehaviour
{
    void Awake() {}
    void OnEnable() {}
    void Start() {}
    void OnDisable() {}
    void OnDestroy() {}
    // Enabled, active and enabled, and on a game object active in the hierarchy.
    bool IsActive();
    void OnRectTransformDimensionsChange() {}
    void OnBeforeTransformParentChanged() {}
    void OnTransformParentChanged() {}
    void OnDidApplyAnimationProperties() {}
    void OnCanvasGroupChanged() {}
    void OnCanvasHierarchyChanged() {}

    // True once the native component is gone, under engine-object equality.
    bool IsDestroyed();

    // IsActive as the target's class overrides it.
    static bool IsActiveOf(ManagedObject* target);
};
} // namespace EventSystems
} // namespace VeltoEngine
