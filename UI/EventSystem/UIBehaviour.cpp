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
    // Asked of every dirty element every frame: a class that keeps the base IsActive is answered
    // by a direct call, without boxing the result through an invocation.
    static ManagedVirtualCallSite s_Site("IsActive");
    static const ManagedMethod* const s_Base = ManagedClassFindMethod(ManagedClassOf<UIBehaviour>(), "IsActive", 0);
    if (!target)
        ManagedRaiseNullReference();
    ManagedClass* parameters[1] = {nullptr};
    const ManagedMethod* method = s_Site.Resolve(target->m_Class, parameters, 0, ManagedClassOfValue<bool>());
    if (method == s_Base)
        return static_cast<UIBehaviour*>(target)->IsActive();
    void* arguments[1] = {nullptr};
    return ManagedUnwrapResult<bool>(ManagedInvokeThrowing(method, target, arguments, 0));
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
