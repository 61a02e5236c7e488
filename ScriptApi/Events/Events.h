// Script API: persistent events (VeltoEngine.Events). An event field holds the calls stored with
// the scene (a target, a method name and how to pass an argument) and the calls code adds at run
// time. Stored calls reach only methods the runtime knows by name; a call that cannot be bound is
// skipped without a message.
#pragma once

#include <initializer_list>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ScriptMath/ValueTypes.h"

namespace VeltoEngine
{
// An older name under which a field's stored data is still read.
struct FormerlySerializedAsAttribute : System::Attribute
{
    Ref<ManagedString> m_oldName;

    FormerlySerializedAsAttribute() = default;
    explicit FormerlySerializedAsAttribute(Ref<ManagedString> oldName) : m_oldName(oldName) {}
    Ref<ManagedString> get_oldName() { return m_oldName; }
};

namespace Events
{
enum class PersistentListenerMode : int32_t
{
    EventDefined = 0,
    Void = 1,
    Object = 2,
    Int = 3,
    Float = 4,
    String = 5,
    Bool = 6,
};

// 0 switches a stored call off; any other value lets it run.
enum class VeltoEventCallState : int32_t
{
    Off = 0,
    EditorAndRuntime = 1,
    RuntimeOnly = 2,
};

// The callback types: multicast delegates of no result, by argument count.
struct VeltoAction : System::MulticastDelegate {};
struct VeltoAction1 : System::MulticastDelegate {};
struct VeltoAction2 : System::MulticastDelegate {};
struct VeltoAction3 : System::MulticastDelegate {};
struct VeltoAction4 : System::MulticastDelegate {};

typedef System::Array<Ref<ManagedObject>> ArgumentArray;

// A bound call. The invocation and the parameter classes are kept in the call, so one class
// serves every argument type.
struct BaseInvokableCall : ManagedObject
{
    typedef void (*InvokeFunction)(BaseInvokableCall& call, ArgumentArray* arguments);

    InvokeFunction m_InvokeFunction = nullptr;
    Ref<System::Delegate> m_Delegate;
    int32_t m_ParameterCount = 0;
    ManagedClass* m_ParameterClasses[4] = {};
    // The delegate last found callable directly (its checks depend on the delegate alone, which
    // does not change once made); a new delegate is checked again.
    System::Delegate* m_DirectDelegate = nullptr;

    void Invoke(Ref<ArgumentArray> arguments) { m_InvokeFunction(*this, arguments.Get()); }
    // The delegate's target is that object and its method that method.
    bool Find(Ref<ManagedObject> target, const ManagedMethod* method);

    // Null passes; a value not of the class raises System.ArgumentException.
    static void ThrowOnInvalidArg(ManagedObject* argument, ManagedClass* klass);
    // A static method, or a delegate with a target (a destroyed engine object still is one).
    static bool AllowInvoke(System::Delegate* delegate);

protected:
    // Raises System.ArgumentNullException for a null target or method.
    void Bind(ManagedObject* target, const ManagedMethod* method, ManagedClass* delegateClass);
};

// No argument: the arguments of the invocation are ignored.
struct InvokableCall : BaseInvokableCall
{
    InvokableCall();
    InvokableCall(ManagedObject* target, const ManagedMethod* method);
    explicit InvokableCall(Ref<VeltoAction> action);
};

// One to four arguments of the given classes.
struct InvokableCallWithArguments : BaseInvokableCall
{
    InvokableCallWithArguments();
    InvokableCallWithArguments(ManagedObject* target, const ManagedMethod* method,
                               ManagedClass* const* parameterClasses, int parameterCount);
    InvokableCallWithArguments(Ref<System::Delegate> callback, ManagedClass* const* parameterClasses, int parameterCount);
};

// One argument, always the stored one.
struct CachedInvokableCall : InvokableCallWithArguments
{
    Ref<ArgumentArray> m_Arg1;

    CachedInvokableCall() = default;
    CachedInvokableCall(ManagedObject* target, const ManagedMethod* method, ManagedClass* argumentClass,
                        Ref<ManagedObject> argument);
};

struct InvokableCallList : ManagedObject
{
    typedef System::Collections::Generic::List<Ref<BaseInvokableCall>> CallList;

    Ref<CallList> m_PersistentCalls;
    Ref<CallList> m_RuntimeCalls;
    Ref<CallList> m_ExecutingCalls;

    InvokableCallList();
    void AddPersistentInvokableCall(Ref<BaseInvokableCall> call)
    {
        CopyCallsIfRunning();
        m_PersistentCalls->Add(call);
    }
    void AddListener(Ref<BaseInvokableCall> call)
    {
        CopyCallsIfRunning();
        m_RuntimeCalls->Add(call);
    }
    void RemoveListener(Ref<ManagedObject> target, const ManagedMethod* method);
    void ClearPersistent()
    {
        CopyCallsIfRunning();
        m_PersistentCalls->Clear();
    }
    // Persistent calls, then runtime calls, each in the order they were added.
    void Invoke(Ref<ArgumentArray> arguments);

private:
    // An outermost invocation runs straight off the two lists and copies them into the executing
    // list only once a listener changes them or invokes again, so that it still runs the calls
    // as they were when it started.
    void CopyCallsIfRunning();
    bool m_RunningUncopied = false;
};

struct ArgumentCache : ManagedObject
{
    Ref<Object> m_ObjectValue;
    Ref<ManagedString> m_ObjectValueTypeName;
    int32_t m_IntValue = 0;
    float m_FloatValue = 0.0f;
    Ref<ManagedString> m_StringValue;
    bool m_BoolValue = false;

    Ref<Object> get_objectArgument() { return m_ObjectValue; }
    Ref<ManagedString> get_objectArgumentAssemblyTypeName() { return m_ObjectValueTypeName; }
    int32_t get_intArgument() { return m_IntValue; }
    float get_floatArgument() { return m_FloatValue; }
    Ref<ManagedString> get_stringArgument() { return m_StringValue; }
    bool get_boolArgument() { return m_BoolValue; }
    void OnBeforeSerialize() { TidyAssemblyTypeName(); }
    void OnAfterDeserialize() { TidyAssemblyTypeName(); }
    // Drops the version, culture and key parts, so a stored name survives assembly updates.
    void TidyAssemblyTypeName();
};

struct VeltoEventBase;

struct PersistentCall : ManagedObject
{
    Ref<Object> m_TargetObject;
    Ref<ManagedString> m_TargetMethodName;
    PersistentListenerMode m_ListenerMode = PersistentListenerMode::EventDefined;
    Ref<ArgumentCache> m_ArgumentCache;
    VeltoEventCallState m_EventCallState = VeltoEventCallState::RuntimeOnly;

    PersistentCall();
    bool IsValid();
    // Null when the call is off, its method is not found or its mode is unknown.
    Ref<BaseInvokableCall> GetRuntimeCall(Ref<VeltoEventBase> event);
    static Ref<BaseInvokableCall> GetObjectCall(Ref<Object> target, const ManagedMethod* method, Ref<ArgumentCache> arguments);
};

struct PersistentCallGroup : ManagedObject
{
    Ref<System::Collections::Generic::List<Ref<PersistentCall>>> m_CallList;

    PersistentCallGroup();
    void Initialize(Ref<InvokableCallList> invokableList, Ref<VeltoEventBase> event);
};

struct VeltoEventBase : ManagedObject
{
    Ref<InvokableCallList> m_Calls;
    Ref<PersistentCallGroup> m_PersistentCalls;
    Ref<ManagedString> m_TypeName;
    bool m_CallsDirty = true;

    VeltoEventBase();

    void OnBeforeSerialize() {}
    void OnAfterDeserialize();
    // The event's own argument classes decide both.
    const ManagedMethod* FindMethod(Ref<ManagedString> name, Ref<ManagedObject> target);
    Ref<BaseInvokableCall> GetDelegate(Ref<ManagedObject> target, const ManagedMethod* method);

    const ManagedMethod* FindMethodForCall(Ref<PersistentCall> call);
    const ManagedMethod* FindMethodByMode(Ref<ManagedString> name, Ref<ManagedObject> target, PersistentListenerMode mode,
                                          ManagedClass* argumentClass);
    // An instance method of exactly those parameter classes on the target's class or a base.
    static const ManagedMethod* GetValidMethodInfo(Ref<ManagedObject> target, Ref<ManagedString> name,
                                                   ManagedClass* const* argumentClasses, int count);

    void AddCall(Ref<BaseInvokableCall> call) { m_Calls->AddListener(call); }
    void RemoveListener(Ref<ManagedObject> target, const ManagedMethod* method) { m_Calls->RemoveListener(target, method); }
    void RebuildPersistentCallsIfNeeded();
    void DirtyPersistentCalls();
    void Invoke(Ref<ArgumentArray> arguments);
    Ref<ManagedString> ToString();

    // The argument classes of the event's class (from the nearest registered class up its
    // parents). A script event class calls SetEventArgumentClasses when it registers: it names
    // the classes of a reference form's arguments, and lets the class's stored data be read
    // under the older field names.
    int GetArgumentClasses(ManagedClass* classes[4]);
    static void SetEventArgumentClasses(ManagedClass* eventClass, std::initializer_list<ManagedClass*> classes);
};

// VeltoEvent, VeltoEvent<T0> ... VeltoEvent<T0, T1, T2, T3>: the invocation's argument array is
// kept and reused.
template<typename... T>
struct VeltoEvent : VeltoEventBase
{
    Ref<ArgumentArray> m_InvokeArray;

    VeltoEvent() { m_InvokeArray = ArgumentArray::New(sizeof...(T)); }

    void AddListener(Ref<System::Delegate> callback);
    void RemoveListener(Ref<System::Delegate> callback);
    void Invoke(T... values);
};

// The argument array element of a value: boxed for value types.
template<typename V>
ManagedObject* EventArgument(const V& value)
{
    if constexpr (kIsManagedReference<V>)
        return ManagedReferenceToObjectOrNull(value);
    else
        return ManagedBox(ManagedClassOfValue<V>(), &value);
}

template<typename... T>
void VeltoEvent<T...>::AddListener(Ref<System::Delegate> callback)
{
    ManagedClass* classes[4] = {};
    const int count = GetArgumentClasses(classes);
    Ref<BaseInvokableCall> call;
    if (count == 0)
        call = ManagedNew<InvokableCall>(Ref<VeltoAction>(static_cast<VeltoAction*>(callback.Get())));
    else
        call = ManagedNew<InvokableCallWithArguments>(callback, classes, count);
    AddCall(call);
}

template<typename... T>
void VeltoEvent<T...>::RemoveListener(Ref<System::Delegate> callback)
{
    VeltoEventBase::RemoveListener(callback->m_Target, callback->m_Method);
}

template<typename... T>
void VeltoEvent<T...>::Invoke(T... values)
{
    Ref<ManagedObject>* elements = m_InvokeArray->Elements();
    int index = 0;
    ((elements[index++] = Ref<ManagedObject>(EventArgument(values))), ...);
    (void)elements;
    (void)index;
    VeltoEventBase::Invoke(m_InvokeArray);
}

// The forms the engine's image carries.
typedef VeltoEvent<> VeltoEvent0;
typedef VeltoEvent<float> VeltoEventFloat;
typedef VeltoEvent<bool> VeltoEventBool;
typedef VeltoEvent<Vector2> VeltoEventVector2;
typedef VeltoEvent<Color> VeltoEventColor;
typedef VeltoEvent<Ref<ManagedObject>> VeltoEventObject;
typedef VeltoEvent<Ref<ManagedObject>, Ref<ManagedObject>> VeltoEventObject2;
typedef VeltoEvent<Ref<ManagedObject>, Ref<ManagedObject>, Ref<ManagedObject>> VeltoEventObject3;
typedef VeltoEvent<Ref<ManagedObject>, Ref<ManagedObject>, Ref<ManagedObject>, Ref<ManagedObject>> VeltoEventObject4;
}
}
