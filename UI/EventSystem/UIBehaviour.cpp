#include "UI/EventSystem/UIBehaviour.h"

#include "ScriptApi/GameObject/GameObject.h"
#include "UI/UILibrary.h"

namespace VeltoEngine
{
namespace EventSystems
{
bool UIBehaviour::IsActive()
{
    return get_enabled() && get_isActiveAndEnabled() && get_gameObject()->get_activeInHierarchy();
}

bool UIBehaviour::IsDestroyed() { return Object::op_Equality(Ref<Object>(this), Ref<Object>()); }

bool UIBehaviour::IsActiveOf(ManagedObject* target)
{
    static ManagedVirtualCall<bool()> s_IsActive("IsActive");
    return s_IsActive(target);
}

namespace
{
ManagedClassRegistration<UIBehaviour, MonoBehaviour> s_UIBehaviour(
    kUIImageName, kUIEventSystemsNamespace, "UIBehaviour", [](ManagedClassBuilder<UIBehaviour>& c) {
        c.VirtualMethod("Awake", &UIBehaviour::Awake)
            .VirtualMethod("OnEnable", &UIBehaviour::OnEnable)
            .VirtualMethod("Start", &UIBehaviour::Start)
            .VirtualMethod("OnDisable", &UIBehaviour::OnDisable)
            .VirtualMethod("OnDestroy", &UIBehaviour::OnDestroy)
            .VirtualMethod("IsActive", &UIBehaviour::IsActive)
            .VirtualMethod("OnRectTransformDimensionsChange", &UIBehaviour::OnRectTransformDimensionsChange)
            .VirtualMethod("OnBeforeTransformParentChanged", &UIBehaviour::OnBeforeTransformParentChanged)
            .VirtualMethod("OnTransformParentChanged", &UIBehaviour::OnTransformParentChanged)
            .VirtualMethod("OnDidApplyAnimationProperties", &UIBehaviour::OnDidApplyAnimationProperties)
            .VirtualMethod("OnCanvasGroupChanged", &UIBehaviour::OnCanvasGroupChanged)
            .VirtualMethod("OnCanvasHierarchyChanged", &UIBehaviour::OnCanvasHierarchyChanged)
            .Method("IsDestroyed", &UIBehaviour::IsDestroyed);
    });
} // namespace
} // namespace EventSystems
} // namespace VeltoEngine

VELTO_UI_UNIT(UIBehaviour)
