/*
 * Answers whether a UI component is active, and registers the base class whose messages subclasses
 * override. The C++ methods are not virtual: overriding goes through the managed registration at
 * the end, so code that must honour an override asks IsActiveOf, while IsActive called on a base
 * pointer gives the base answer.
 */
#include "UI/EventSystem/UIBehaviour.h"

#include "ScriptApi/GameObject/GameObject.h"
#include "UI/UILibrary.h"
#include "UI/UIVirtual.h"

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
    static ManagedVirtualCallSite s_Site(UI_VIRTUAL_NAME(UIBehaviour, IsActive));
    // Looked up once, on the first call, and compared with every later resolution.
    static const ManagedMethod* const s_Base =
        ManagedClassFindMethod(ManagedClassOf<UIBehaviour>(), UI_VIRTUAL_NAME(UIBehaviour, IsActive), 0);
    if (!target)
        ManagedRaiseNullReference();
    ManagedClass* parameters[1] = {nullptr};
    const ManagedMethod* method = s_Site.Resolve(target->m_Class, parameters, 0, ManagedClassOfValue<bool>());
    // A target that resolves to this very method inherits it from UIBehaviour, which is what makes
    // the static cast valid.
    if (method == s_Base)
        return static_cast<UIBehaviour*>(target)->IsActive();
    void* arguments[1] = {nullptr};
    return ManagedUnwrapResult<bool>(ManagedInvokeThrowing(method, target, arguments, 0));
}

namespace
{
// A subclass overrides one of these operations by registering a method of the same name as
// virtual, as LayoutGroup does with OnEnable. IsDestroyed is registered as a plain method and
// takes no part in this.
ManagedClassRegistration<UIBehaviour, MonoBehaviour> s_UIBehaviour(
    kUIImageName, kUIEventSystemsNamespace, "UIBehaviour", [](ManagedClassBuilder<UIBehaviour>& c) {
        c.VirtualMethod(UI_VIRTUAL(UIBehaviour, Awake))
            .VirtualMethod(UI_VIRTUAL(UIBehaviour, OnEnable))
            .VirtualMethod(UI_VIRTUAL(UIBehaviour, Start))
            .VirtualMethod(UI_VIRTUAL(UIBehaviour, OnDisable))
            .VirtualMethod(UI_VIRTUAL(UIBehaviour, OnDestroy))
            .VirtualMethod(UI_VIRTUAL(UIBehaviour, IsActive))
            .VirtualMethod(UI_VIRTUAL(UIBehaviour, OnRectTransformDimensionsChange))
            .VirtualMethod(UI_VIRTUAL(UIBehaviour, OnBeforeTransformParentChanged))
            .VirtualMethod(UI_VIRTUAL(UIBehaviour, OnTransformParentChanged))
            .VirtualMethod(UI_VIRTUAL(UIBehaviour, OnDidApplyAnimationProperties))
            .VirtualMethod(UI_VIRTUAL(UIBehaviour, OnCanvasGroupChanged))
            .VirtualMethod(UI_VIRTUAL(UIBehaviour, OnCanvasHierarchyChanged))
            .Method("IsDestroyed", &UIBehaviour::IsDestroyed);
    });
} // namespace
} // namespace EventSystems
} // namespace VeltoEngine

VELTO_UI_UNIT(UIBehaviour)
