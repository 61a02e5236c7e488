// UI event dispatch: the handler interfaces and the static dispatcher that finds the enabled
// components of an object that implement one and calls them, on one object or up its ancestors.
// A handler's exception is logged and never leaves the dispatcher.
#pragma once

#include "UI/EventSystem/EventData.h"

namespace VeltoEngine
{
namespace EventSystems
{
// Marker interface of every handler interface.
struct IEventSystemHandler {};

// One entry per handler interface: interface, method, record class, dispatcher function name.
#define VELTO_UI_EVENT_HANDLERS(X)                                                                  \
    X(IPointerEnterHandler, OnPointerEnter, PointerEventData, pointerEnterHandler)                  \
    X(IPointerExitHandler, OnPointerExit, PointerEventData, pointerExitHandler)                     \
    X(IPointerDownHandler, OnPointerDown, PointerEventData, pointerDownHandler)                     \
    X(IPointerUpHandler, OnPointerUp, PointerEventData, pointerUpHandler)                           \
    X(IPointerClickHandler, OnPointerClick, PointerEventData, pointerClickHandler)                  \
    X(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData, initializePotentialDrag) \
    X(IBeginDragHandler, OnBeginDrag, PointerEventData, beginDragHandler)                           \
    X(IDragHandler, OnDrag, PointerEventData, dragHandler)                                          \
    X(IEndDragHandler, OnEndDrag, PointerEventData, endDragHandler)                                 \
    X(IDropHandler, OnDrop, PointerEventData, dropHandler)                                          \
    X(IScrollHandler, OnScroll, PointerEventData, scrollHandler)                                    \
    X(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData, updateSelectedHandler)               \
    X(ISelectHandler, OnSelect, BaseEventData, selectHandler)                                       \
    X(IDeselectHandler, OnDeselect, BaseEventData, deselectHandler)                                 \
    X(IMoveHandler, OnMove, AxisEventData, moveHandler)                                             \
    X(ISubmitHandler, OnSubmit, BaseEventData, submitHandler)                                       \
    X(ICancelHandler, OnCancel, BaseEventData, cancelHandler)

#define VELTO_UI_DECLARE_HANDLER(Interface, MethodName, Record, FunctionName) \
    struct Interface : IEventSystemHandler {};
VELTO_UI_EVENT_HANDLERS(VELTO_UI_DECLARE_HANDLER)
#undef VELTO_UI_DECLARE_HANDLER

// Calls one handler of interface T with a record; the record is checked against what T takes.
template<typename T>
struct EventFunction
{
    void (*invoke)(ManagedObject* handler, BaseEventData* eventData);
    void operator()(ManagedObject* handler, BaseEventData* eventData) const { invoke(handler, eventData); }
};

struct ExecuteEvents : ManagedObject
{
    typedef void (*Invoke)(ManagedObject* handler, BaseEventData* eventData);

#define VELTO_UI_DECLARE_FUNCTION(Interface, MethodName, Record, FunctionName)   \
    static void Invoke##MethodName(ManagedObject* handler, BaseEventData* eventData); \
    static constexpr EventFunction<Interface> FunctionName{&Invoke##MethodName};    \
    static EventFunction<Interface> get_##FunctionName() { return FunctionName; }
    VELTO_UI_EVENT_HANDLERS(VELTO_UI_DECLARE_FUNCTION)
#undef VELTO_UI_DECLARE_FUNCTION

    // The record as T, or System.ArgumentException when it is of another kind.
    template<typename T>
    static Ref<T> ValidateEventData(Ref<BaseEventData> eventData)
    {
        return Ref<T>(static_cast<T*>(ValidateEventDataOfClass(eventData.Get(), ManagedClassOf<T>())));
    }

    template<typename T>
    static bool Execute(Ref<GameObject> target, Ref<BaseEventData> eventData, EventFunction<T> function)
    {
        return ExecuteOfClass(target.Get(), eventData.Get(), ManagedClassOf<T>(), function.invoke);
    }
    template<typename T>
    static Ref<GameObject> ExecuteHierarchy(Ref<GameObject> root, Ref<BaseEventData> eventData, EventFunction<T> function)
    {
        return ExecuteHierarchyOfClass(root.Get(), eventData.Get(), ManagedClassOf<T>(), function.invoke);
    }
    template<typename T>
    static Ref<GameObject> GetEventHandler(Ref<GameObject> root)
    {
        return GetEventHandlerOfClass(root.Get(), ManagedClassOf<T>());
    }
    template<typename T>
    static bool CanHandleEvent(Ref<GameObject> gameObject)
    {
        return CanHandleEventOfClass(gameObject.Get(), ManagedClassOf<T>());
    }

    // The untyped bodies behind the templates.
    static ManagedObject* ValidateEventDataOfClass(BaseEventData* eventData, ManagedClass* recordClass);
    static bool ExecuteOfClass(GameObject* target, BaseEventData* eventData, ManagedClass* handlerClass, Invoke invoke);
    static Ref<GameObject> ExecuteHierarchyOfClass(GameObject* root, BaseEventData* eventData,
                                                   ManagedClass* handlerClass, Invoke invoke);
    static Ref<GameObject> GetEventHandlerOfClass(GameObject* root, ManagedClass* handlerClass);
    static bool CanHandleEventOfClass(GameObject* gameObject, ManagedClass* handlerClass);
    // Replaces the list's contents with the components of the object that should get the event.
    static void GetEventList(GameObject* gameObject, ManagedClass* handlerClass,
                             System::Collections::Generic::List<Ref<Component>>* results);
    static bool ShouldSendToComponent(Component* component, ManagedClass* handlerClass);
    static void GetEventChain(GameObject* root, System::Collections::Generic::List<Ref<Transform>>* chain);
};

// Is the object alive by the engine's rule (a destroyed object counts as none)?
inline bool Alive(Object* object) { return object && Object::op_Implicit(Ref<Object>(object)); }
template<typename T>
inline bool Alive(const Ref<T>& object)
{
    return Alive(static_cast<Object*>(object.Get()));
}
// Engine-object equality.
template<typename A, typename B>
inline bool Same(const Ref<A>& a, const Ref<B>& b)
{
    return Object::op_Equality(Ref<Object>(static_cast<Object*>(a.Get())), Ref<Object>(static_cast<Object*>(b.Get())));
}
}
}
