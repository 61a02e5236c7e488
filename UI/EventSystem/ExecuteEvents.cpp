/*
 * Delivers UI events to the components of a game object that implement the matching handler
 * interface. A dispatch first collects the active, enabled handlers and then invokes them one by
 * one, logging a failure instead of letting it end the dispatch. The hierarchy calls repeat this
 * from an object up through its parents until one has a handler, and the lookup calls ask the same
 * question without invoking anything. One macro list of handlers produces both the invoking
 * functions and the interface registrations, so a method's name agrees in both.
 */
#include "UI/EventSystem/ExecuteEvents.h"

#include <exception>
#include <string>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "UI/UILibrary.h"
#include "UI/Utility/ListPools.h"

namespace VeltoEngine
{
namespace EventSystems
{
namespace
{
typedef System::Collections::Generic::List<Ref<Component>> ComponentList;
typedef System::Collections::Generic::List<Ref<Transform>> TransformList;
typedef UI::ListPool<Ref<Component>> HandlerListPool;
typedef UI::ListPool<Ref<Transform>> TransformListPool;

// A handler's failure is logged and the dispatch goes on.
void LogHandlerFailure(const ManagedThrownException& thrown)
{
    // The exception object itself is logged and not just its text, unlike the overload for
    // standard exceptions, which has only a message to give.
    Debug::LogException(Ref<System::Exception>(static_cast<System::Exception*>(thrown.GetException())));
}
void LogHandlerFailure(const std::exception& error)
{
    Debug::LogError(Ref<ManagedObject>(ManagedStringNew(error.what())));
}
}

// Defines one Invoke function per handler method. The virtual call is static, so it is set up on
// first use and shared by later dispatches. The record is checked before the handler is entered,
// and because InvokeHandler wraps the whole function, a wrong record is logged there like a
// failure of the handler.
#define VELTO_UI_DEFINE_FUNCTION(Interface, MethodName, Record, FunctionName)                      \
    void ExecuteEvents::Invoke##MethodName(ManagedObject* handler, BaseEventData* eventData)      \
    {                                                                                             \
        static ManagedVirtualCall<void(Ref<Record>)> s_Call(#MethodName);                         \
        s_Call(handler, ValidateEventData<Record>(eventData));                                    \
    }
VELTO_UI_EVENT_HANDLERS(VELTO_UI_DEFINE_FUNCTION)
#undef VELTO_UI_DEFINE_FUNCTION

ManagedObject* ExecuteEvents::ValidateEventDataOfClass(BaseEventData* eventData, ManagedClass* recordClass)
{
    // A null record passes the check and reaches the handler as null; only a record of another
    // class raises.
    if (eventData && !ManagedObjectIsInstance(eventData, recordClass))
        ManagedRaiseFormat("System", "ArgumentException", "Invalid type: %s passed to event expecting %s",
                           ManagedClassGetFullName(eventData->m_Class).c_str(),
                           ManagedClassGetFullName(recordClass).c_str());
    return eventData;
}

bool ExecuteEvents::ShouldSendToComponent(Component* component, ManagedClass* handlerClass)
{
    // The interface is tested first, since most of the components on an object are usually not
    // handlers.
    if (!component || !ManagedObjectIsInstance(component, handlerClass))
        return false;
    if (ManagedObjectIsInstance(component, ManagedClassOf<Behaviour>()))
    {
        Behaviour* behaviour = static_cast<Behaviour*>(component);
        return behaviour->get_enabled() && behaviour->get_isActiveAndEnabled();
    }
    // A component that is no behaviour has no enabled flag, so implementing the interface is
    // enough.
    return true;
}

namespace
{
// ShouldSendToComponent with the native component at hand: whether it is a behaviour comes from
// its class (a behaviour's wrapper is a script behaviour), and its two flags are read from it as
// their internal calls read them.
bool ShouldSendToNative(Component* wrapper, ::Component& native, int classID, ManagedClass* handlerClass)
{
    if (!wrapper || !ManagedObjectIsInstance(wrapper, handlerClass))
        return false;
    // The class table answers without asking the script runtime. While its pointer is null, the
    // wrapper's class is asked instead, as in ShouldSendToComponent.
    const bool isBehaviour = g_DerivedFromMatrix ? ::Object::IsDerivedFromClassID(classID, ::Behaviour::kClassID)
                                                 : ManagedObjectIsInstance(wrapper, ManagedClassOf<Behaviour>()) != nullptr;
    if (!isBehaviour)
        return true;
    ::Behaviour& behaviour = static_cast<::Behaviour&>(native);
    return behaviour.GetEnabled() && behaviour.IsAddedToManager();
}

// The native object of a live wrapper, or null.
::GameObject* NativeObject(GameObject* gameObject)
{
    return static_cast<::GameObject*>(static_cast<::Object*>(GetCachedNativePointer(gameObject)));
}

// The handlers among the components of an active object, in component order, read straight from
// its component list: a search of every component by type costs more than the dispatch itself.
// add(wrapper) returns false to stop.
template<typename Add>
bool ForEachHandler(::GameObject& native, ManagedClass* handlerClass, Add add)
{
    // True means the walk was not stopped by add, so an inactive object counts as a finished walk
    // with no handlers. Callers must not take the result for whether a handler was found.
    if (!native.IsActive())
        return true;
    for (int i = 0; i < native.GetComponentCount(); ++i)
        if (::Component* component = native.GetComponentPtrAtIndex(i))
        {
            Component* wrapper = static_cast<Component*>(GetScriptingObject(component));
            if (ShouldSendToNative(wrapper, *component, native.GetComponentClassIDAtIndex(i), handlerClass) && !add(wrapper))
                return false;
        }
    return true;
}

void InvokeHandler(ExecuteEvents::Invoke invoke, Component* handler, BaseEventData* eventData)
{
    // Managed and standard exceptions end here, so the remaining handlers still run and the
    // callers still reach the release of their pooled lists.
    try
    {
        invoke(handler, eventData);
    }
    catch (const ManagedThrownException& thrown)
    {
        LogHandlerFailure(thrown);
    }
    catch (const std::exception& error)
    {
        LogHandlerFailure(error);
    }
}

// The number of handlers collected without a pooled list; a ninth makes ExecuteOfClass start over
// with one.
constexpr int32_t kInlineHandlers = 8;
}

void ExecuteEvents::GetEventList(GameObject* gameObject, ManagedClass* handlerClass, ComponentList* results)
{
    if (!results)
        ManagedRaiseFormat("System", "ArgumentException", "Results array is null (Parameter 'results')");
    // Cleared before the target is looked at, so a dead or inactive object leaves an empty list
    // and not the previous contents.
    results->Clear();
    if (!Alive(gameObject))
        return;
    if (::GameObject* native = NativeObject(gameObject))
    {
        ForEachHandler(*native, handlerClass, [&](Component* handler) {
            results->Add(Ref<Component>(handler));
            return true;
        });
        return;
    }
    // No native object behind a live wrapper: the script calls raise as they do for scripts.
    if (!gameObject->get_activeInHierarchy())
        return;
    gameObject->GetComponents<Component>(Ref<ComponentList>(results));
    // Compacts the list in place: kept is the next slot to fill and does not pass i. If the first
    // and third of three components are handlers, the third moves to slot 1 and kept ends at 2.
    int32_t kept = 0;
    for (int32_t i = 0; i < results->get_Count(); ++i)
    {
        Ref<Component> component = (*results)[i];
        if (ShouldSendToComponent(component.Get(), handlerClass))
            (*results)[kept++] = component;
    }
    // The leftovers are taken from the end, so no remaining element has to move.
    while (results->get_Count() > kept)
        results->RemoveAt(results->get_Count() - 1);
}

bool ExecuteEvents::ExecuteOfClass(GameObject* target, BaseEventData* eventData, ManagedClass* handlerClass,
                                   Invoke invoke)
{
    // Every call takes its own list, so a handler may dispatch again. A few handlers stay on the
    // stack, which the collector scans; more, or a wrapper without its native object, take a
    // pooled list.
    Ref<Component> inlineHandlers[kInlineHandlers];
    int32_t inlineCount = 0;
    const bool alive = Alive(target);
    ::GameObject* native = alive ? NativeObject(target) : nullptr;
    // Collecting is finished before the first handler is invoked, so a handler that adds or
    // removes components does not disturb the walk. A dead target takes this branch with a count
    // of zero. With nine handlers the ninth stops the walk, and none has been invoked yet when the
    // pooled path begins again from the first.
    if (!alive || (native && ForEachHandler(*native, handlerClass, [&](Component* handler) {
                               if (inlineCount == kInlineHandlers)
                                   return false;
                               inlineHandlers[inlineCount++] = handler;
                               return true;
                           })))
    {
        for (int32_t i = 0; i < inlineCount; ++i)
            InvokeHandler(invoke, inlineHandlers[i].Get(), eventData);
        // Tells whether handlers were found, not whether they succeeded: one that threw still
        // counts, and the hierarchy walk stops at its object.
        return inlineCount > 0;
    }
    Ref<ComponentList> handlers = HandlerListPool::Get();
    GetEventList(target, handlerClass, handlers.Get());
    const int32_t count = handlers->get_Count();
    for (int32_t i = 0; i < count; ++i)
        InvokeHandler(invoke, (*handlers)[i].Get(), eventData);
    HandlerListPool::Release(handlers);
    return count > 0;
}

void ExecuteEvents::GetEventChain(GameObject* root, TransformList* chain)
{
    chain->Clear();
    if (!Alive(root))
        return;
    // The chain begins with the object's own transform and ends where there is no live parent.
    for (Ref<Transform> t = root->get_transform(); Alive(t); t = t->get_parent())
        chain->Add(t);
}

Ref<GameObject> ExecuteEvents::ExecuteHierarchyOfClass(GameObject* root, BaseEventData* eventData,
                                                       ManagedClass* handlerClass, Invoke invoke)
{
    // A list of its own per call: a handler that dispatches up a hierarchy must not refill the
    // chain this walk is reading.
    Ref<TransformList> chain = TransformListPool::Get();
    GetEventChain(root, chain.Get());
    Ref<GameObject> handled;
    for (int32_t i = 0; i < chain->get_Count(); ++i)
    {
        Ref<GameObject> gameObject = (*chain)[i]->get_gameObject();
        if (ExecuteOfClass(gameObject.Get(), eventData, handlerClass, invoke))
        {
            // The first object with a handler ends the walk. For a label without handlers inside a
            // button that has one, the button is returned and its parents receive nothing.
            handled = gameObject;
            break;
        }
    }
    TransformListPool::Release(chain);
    return handled;
}

bool ExecuteEvents::CanHandleEventOfClass(GameObject* gameObject, ManagedClass* handlerClass)
{
    Ref<ComponentList> handlers = HandlerListPool::Get();
    GetEventList(gameObject, handlerClass, handlers.Get());
    const bool any = handlers->get_Count() > 0;
    // The count is read before the list goes back to the pool, where another caller may take and
    // refill it.
    HandlerListPool::Release(handlers);
    return any;
}

Ref<GameObject> ExecuteEvents::GetEventHandlerOfClass(GameObject* root, ManagedClass* handlerClass)
{
    if (!Alive(root))
        return nullptr;
    // Parents are followed directly, without a chain list, because nothing is invoked on the way
    // that could change the hierarchy.
    for (Ref<Transform> t = root->get_transform(); Alive(t); t = t->get_parent())
    {
        Ref<GameObject> gameObject = t->get_gameObject();
        if (CanHandleEventOfClass(gameObject.Get(), handlerClass))
            return gameObject;
    }
    return nullptr;
}

namespace
{
ManagedInterfaceRegistration<IEventSystemHandler> s_IEventSystemHandler(kUIImageName, kUIEventSystemsNamespace,
                                                                        "IEventSystemHandler", nullptr);
// Each handler interface extends the common one and declares a single abstract method. Its name is
// the string the Invoke function looks up, and its parameter the record class checked there.
#define VELTO_UI_REGISTER_HANDLER(Interface, MethodName, Record, FunctionName)                            \
    ManagedInterfaceRegistration<Interface> s_##Interface(                                              \
        kUIImageName, kUIEventSystemsNamespace, #Interface, [](ManagedClassBuilder<Interface>& c) {     \
            c.Implements<IEventSystemHandler>().template AbstractMethod<void(Ref<Record>)>(#MethodName); \
        });
VELTO_UI_EVENT_HANDLERS(VELTO_UI_REGISTER_HANDLER)
#undef VELTO_UI_REGISTER_HANDLER
ManagedClassRegistration<ExecuteEvents> s_ExecuteEvents(kUIImageName, kUIEventSystemsNamespace, "ExecuteEvents", nullptr);
}
}
}

VELTO_UI_UNIT(ExecuteEvents)
