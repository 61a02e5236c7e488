// Script API: persistent events.
#include "ScriptApi/Events/Events.h"

#include <map>
#include <regex>
#include <vector>

#include "Platform/Managed/ManagedStackFrame.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace Events
{
// InvokeWithArguments casts the array's elements from Ref to plain object pointers. That holds
// only while a Ref is one pointer wide; a second field in Ref would make the cast array step
// through the wrong addresses.
static_assert(sizeof(Ref<ManagedObject>) == sizeof(ManagedObject*), "an argument array holds bare object pointers");

namespace
{
// Instance methods, public or not.
constexpr int32_t kInstanceMethodFlags = 52;

// The static is local to the function, so the map is built at the first call and is ready for
// whichever registration callback asks first. SetEventArgumentClasses fills it and
// GetArgumentClasses reads it.
std::map<ManagedClass*, std::vector<ManagedClass*>>& EventArgumentClasses()
{
    static std::map<ManagedClass*, std::vector<ManagedClass*>> s_Classes;
    return s_Classes;
}

ManagedClass* EngineObjectClass() { return ManagedClassOf<Object>(); }

bool IsEmpty(const Ref<ManagedString>& text) { return !text || text->m_Length == 0; }

[[noreturn]] void RaiseArgumentNull(const char* parameter)
{
    ManagedRaiseFormat("System", "ArgumentNullException", "Value cannot be null.\nParameter name: %s", parameter);
}

// A delegate that passed the direct-call checks: its method's invoker, inside the frame the
// general invocation would push. Inlined into the invocation loop, which runs it for most
// listeners.
__attribute__((always_inline)) inline void RunDirect(System::Delegate* delegate, void** pointers)
{
    const ManagedMethod* method = delegate->m_Method;
    ManagedStackFrame frame(method);
    method->m_Invoker(method, delegate->m_Target.Get(), pointers);
}

// Runs the bound callback with the arguments converted to its parameter classes.
void CallDelegate(BaseInvokableCall& call, ManagedObject* const* arguments)
{
    System::Delegate* delegate = call.m_Delegate.Get();
    if (!delegate || (delegate != call.m_DirectDelegate && !BaseInvokableCall::AllowInvoke(delegate)))
        return;
    // Four slots are enough because SetParameterClasses never stores more than four classes.
    void* pointers[4] = {};
    for (int i = 0; i < call.m_ParameterCount; ++i)
    {
        // A reference parameter takes the object pointer itself, a value parameter the address of
        // the data inside the box. A null for an int or a float has no such data, so it raises; a
        // null for a string or an object is passed on.
        if (ManagedClassIsReferenceType(call.m_ParameterClasses[i]))
            pointers[i] = arguments[i];
        else if (!arguments[i])
            ManagedRaiseNullReference();
        else
            pointers[i] = ManagedUnbox(arguments[i]);
    }
    if (delegate == call.m_DirectDelegate)
    {
        RunDirect(delegate, pointers);
        return;
    }
    const ManagedMethod* method = delegate->m_Method;
    ManagedObject* target = delegate->m_Target.Get();
    // A delegate with an invocation list stands for several callbacks, so it goes to the general
    // delegate invocation. This must be tested before the single method is looked at, or the
    // delegate could be marked as direct and run just that one method.
    if (delegate->m_InvocationList)
    {
        ManagedDelegateInvoke(delegate, pointers, call.m_ParameterCount);
        return;
    }
    // A listener's usual method (with a body, on the target's own class, returning nothing) runs
    // with only the frame the general invocation would push; anything else takes its checks.
    if (method && method->m_Invoker && target && !(method->m_Flags & kManagedMethodStatic) &&
        target->m_Class == method->m_Class && method->m_ReturnType && method->m_ReturnType->m_TypeCode == kManagedTypeVoid &&
        static_cast<int>(method->m_Parameters.size()) == call.m_ParameterCount)
    {
        // Set only once all the conditions above hold, so that later invocations can rely on them
        // without testing again.
        call.m_DirectDelegate = delegate;
        RunDirect(delegate, pointers);
        return;
    }
    // Reached by static methods, methods inherited from a base of the target's class, and methods
    // that return a value, among others.
    ManagedInvokeThrowing(method, target, pointers, call.m_ParameterCount);
}

// The argument array is ignored, so a listener without parameters can sit in the same list as
// listeners that take the event's arguments.
__attribute__((always_inline)) inline void InvokeWithoutArguments(BaseInvokableCall& call, ArgumentArray*)
{
    // The common listener, already checked: no arguments to convert, and its method's direct call
    // where registration made one.
    System::Delegate* delegate = call.m_Delegate.Get();
    // m_DirectDelegate is filled by CallDelegate, so a call's first invocation takes the long way
    // at the bottom, and later ones stop here if the delegate qualified.
    if (delegate && delegate == call.m_DirectDelegate)
    {
        const ManagedMethod* method = delegate->m_Method;
        if (method->m_DirectCall)
        {
            ManagedStackFrame frame(method);
            ManagedCallDirect(method, delegate->m_Target.Get());
            return;
        }
        void* none[1] = {};
        RunDirect(delegate, none);
        return;
    }
    // The null array is not read, because the conversion loop in CallDelegate runs zero times when
    // the call has no parameter classes.
    CallDelegate(call, nullptr);
}

// All checks come before the listener runs: a missing array raises first, then a wrong length,
// then an argument of the wrong class. A failing call therefore never reaches its method with part
// of its arguments accepted.
void InvokeWithArguments(BaseInvokableCall& call, ArgumentArray* arguments)
{
    if (!arguments)
        ManagedRaiseNullReference();
    if (arguments->get_Length() != call.m_ParameterCount)
        ManagedRaiseFormat("System", "ArgumentException", "Passed argument 'args' is invalid size. Expected size is %d",
                           call.m_ParameterCount);
    ManagedObject** elements = reinterpret_cast<ManagedObject**>(arguments->Elements());
    for (int i = 0; i < call.m_ParameterCount; ++i)
        BaseInvokableCall::ThrowOnInvalidArg(elements[i], call.m_ParameterClasses[i]);
    CallDelegate(call, elements);
}

// BaseInvokableCall::Invoke, with the usual listener's invocation called directly.
__attribute__((always_inline)) inline void RunCall(BaseInvokableCall& call, ArgumentArray* arguments)
{
    if (call.m_InvokeFunction == &InvokeWithoutArguments)
        InvokeWithoutArguments(call, arguments);
    else
        call.m_InvokeFunction(call, arguments);
}

void InvokeCached(BaseInvokableCall& call, ArgumentArray*)
{
    // The event's own arguments are dropped and the stored one is used. The cast is valid because
    // only the CachedInvokableCall constructor installs this function.
    InvokeWithArguments(call, static_cast<CachedInvokableCall&>(call).m_Arg1.Get());
}

ManagedClass* DelegateClassFor(int count)
{
    switch (count)
    {
    case 0: return ManagedClassOf<VeltoAction>();
    case 1: return ManagedClassOf<VeltoAction1>();
    case 2: return ManagedClassOf<VeltoAction2>();
    case 3: return ManagedClassOf<VeltoAction3>();
    // Stands for four parameters; the count passed in comes from SetParameterClasses, which stops
    // at four.
    default: return ManagedClassOf<VeltoAction4>();
    }
}

// Copies the classes into the call, so the caller's array may be temporary. Classes past the
// fourth are dropped, and m_ParameterCount holds what was really stored, not the count asked for.
void SetParameterClasses(BaseInvokableCall& call, ManagedClass* const* classes, int count)
{
    call.m_ParameterCount = 0;
    for (int i = 0; i < count && i < 4; ++i)
        call.m_ParameterClasses[call.m_ParameterCount++] = classes[i];
}

// The class a stored object argument's parameter has: the stored type name when it resolves,
// else the engine object class.
ManagedClass* ObjectArgumentClass(const Ref<ArgumentCache>& arguments)
{
    if (arguments && !IsEmpty(arguments->m_ObjectValueTypeName))
        if (ManagedClass* klass = ManagedFindClassByTypeName(ManagedStringToCpp(arguments->m_ObjectValueTypeName.Get()).c_str()))
            return klass;
    return EngineObjectClass();
}

// Gives the class name, a comma and the image name, without version, culture or key token. This is
// the same short form that TidyAssemblyTypeName leaves behind.
EngineString AssemblyQualifiedName(ManagedClass* klass)
{
    return ManagedClassGetFullName(klass) + ", " + ManagedImageGetName(klass->m_Image);
}
}

// Target and method are compared by identity, so an equal but separate target object does not
// match. A call without a delegate matches nothing.
bool BaseInvokableCall::Find(Ref<ManagedObject> target, const ManagedMethod* method)
{
    return m_Delegate && m_Delegate->m_Target.Get() == target.Get() && m_Delegate->m_Method == method;
}

void BaseInvokableCall::ThrowOnInvalidArg(ManagedObject* argument, ManagedClass* klass)
{
    if (argument && !ManagedObjectIsInstance(argument, klass))
        ManagedRaiseFormat("System", "ArgumentException", "Passed argument 'args' is of the wrong type. Type:%s Expected:%s",
                           ManagedClassGetFullName(argument->m_Class).c_str(), ManagedClassGetFullName(klass).c_str());
}

// A static method can run without a target, an instance method cannot.
bool BaseInvokableCall::AllowInvoke(System::Delegate* delegate)
{
    return delegate && ((delegate->m_Method->m_Flags & kManagedMethodStatic) || delegate->m_Target);
}

// Raises on a null target before looking at the method, so static methods need a target here too.
// The delegate class has to fit the method's parameters; if no delegate can be made, the call
// raises and m_Delegate keeps its former value.
void BaseInvokableCall::Bind(ManagedObject* target, const ManagedMethod* method, ManagedClass* delegateClass)
{
    if (!target)
        RaiseArgumentNull("target");
    if (!method)
        RaiseArgumentNull("function");
    System::Delegate* delegate = ManagedDelegateCreate(delegateClass, target, method);
    if (!delegate)
        ManagedRaiseArgument("Could not bind the method to its target.");
    m_Delegate = delegate;
}

// The other constructors of this class delegate to this one, so each instance has its invoke
// function set before anything is bound.
InvokableCall::InvokableCall() { m_InvokeFunction = &InvokeWithoutArguments; }

InvokableCall::InvokableCall(ManagedObject* target, const ManagedMethod* method) : InvokableCall()
{
    Bind(target, method, ManagedClassOf<VeltoAction>());
}

// The action is stored without a check. A null one is allowed and makes the call do nothing, since
// CallDelegate returns when there is no delegate.
InvokableCall::InvokableCall(Ref<VeltoAction> action) : InvokableCall() { m_Delegate = action.Get(); }

InvokableCallWithArguments::InvokableCallWithArguments() { m_InvokeFunction = &InvokeWithArguments; }

InvokableCallWithArguments::InvokableCallWithArguments(ManagedObject* target, const ManagedMethod* method,
                                                       ManagedClass* const* parameterClasses, int parameterCount)
    : InvokableCallWithArguments()
{
    // The classes must be stored first: the next line picks the delegate class by
    // m_ParameterCount.
    SetParameterClasses(*this, parameterClasses, parameterCount);
    Bind(target, method, DelegateClassFor(m_ParameterCount));
}

InvokableCallWithArguments::InvokableCallWithArguments(Ref<System::Delegate> callback,
                                                       ManagedClass* const* parameterClasses, int parameterCount)
    : InvokableCallWithArguments()
{
    SetParameterClasses(*this, parameterClasses, parameterCount);
    m_Delegate = callback;
}

// The base constructor copies the class out of the one-element array formed by the address of
// argumentClass, so pointing at a parameter of this constructor is fine.
CachedInvokableCall::CachedInvokableCall(ManagedObject* target, const ManagedMethod* method, ManagedClass* argumentClass,
                                         Ref<ManagedObject> argument)
    : InvokableCallWithArguments(target, method, &argumentClass, 1)
{
    // Replaces the function the base constructor installed. Left as it was, the call would be run
    // with the event's arguments instead of the stored one.
    m_InvokeFunction = &InvokeCached;
    m_Arg1 = ArgumentArray::New(1);
    (*m_Arg1)[0] = argument;
}

InvokableCallList::InvokableCallList()
{
    m_PersistentCalls = ManagedNew<CallList>();
    m_RuntimeCalls = ManagedNew<CallList>();
    m_ExecutingCalls = ManagedNew<CallList>();
}

// Must be called before the stored lists change during a run. It moves a run that reads those
// lists directly over to a copy, so the change cannot shift the entries under the running loop.
// Outside such a run it does nothing.
void InvokableCallList::CopyCallsIfRunning()
{
    if (!m_RunningUncopied)
        return;
    // Lowering the flag is what tells the running loops in Invoke to stop and go on in the copy.
    // The order below, persistent calls and then runtime calls, must match theirs, because they
    // carry their index over.
    m_RunningUncopied = false;
    CallList& executing = *m_ExecutingCalls;
    for (int32_t i = 0; i < m_PersistentCalls->get_Count(); ++i)
        executing.Add((*m_PersistentCalls)[i]);
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
        executing.Add((*m_RuntimeCalls)[i]);
}

// Removes every matching runtime call, so a listener added twice goes with one removal. With
// listeners A, B and C, if A removes B while the event runs, the copy still holds B: it runs this
// once more and is gone at the next invocation.
void InvokableCallList::RemoveListener(Ref<ManagedObject> target, const ManagedMethod* method)
{
    CopyCallsIfRunning();
    // Runs from the end, since RemoveAt moves the later entries down and a forward loop would skip
    // the one after each removal.
    for (int32_t i = m_RuntimeCalls->get_Count() - 1; i >= 0; --i)
        if ((*m_RuntimeCalls)[i]->Find(target, method))
            m_RuntimeCalls->RemoveAt(i);
}

void InvokableCallList::Invoke(Ref<ArgumentArray> arguments)
{
    CallList& executing = *m_ExecutingCalls;
    // The lists are read in place only when no other run is under way: an outer run shows either
    // as entries in the executing list or as the raised flag.
    if (executing.get_Count() == 0 && !m_RunningUncopied)
    {
        m_RunningUncopied = true;
        // Ends the run also when a listener throws. If the flag is still up, nothing was copied
        // and lowering it is enough. If it is down, the copy was made and has to be emptied, or
        // the next invocation would not find the executing list empty.
        struct EndRun
        {
            InvokableCallList& list;
            ~EndRun()
            {
                if (list.m_RunningUncopied)
                    list.m_RunningUncopied = false;
                else
                    list.m_ExecutingCalls->Clear();
            }
        } end{*this};
        // The stored calls, then the runtime ones, until a listener copies them; then on through
        // the copy from the same place, as the copying path would.
        CallList& persistent = *m_PersistentCalls;
        CallList& runtime = *m_RuntimeCalls;
        int32_t i = 0;
        for (; m_RunningUncopied && i < persistent.get_Count(); ++i)
            RunCall(*persistent[i].Get(), arguments.Get());
        // i keeps counting across both lists, so it is also the position in the copy. With 2
        // persistent calls and a copy made while the first runtime call runs, i becomes 3 after
        // that call, which is the second runtime call in the copy.
        for (int32_t j = 0; m_RunningUncopied && j < runtime.get_Count(); ++j, ++i)
            RunCall(*runtime[j].Get(), arguments.Get());
        if (!m_RunningUncopied)
            for (; i < executing.get_Count(); ++i)
                executing[i].Get()->Invoke(arguments);
        return;
    }
    // A nested invocation arrives here. The outer run is first switched to the copy, because both
    // share the one executing list, and the calls of this run are then added behind it.
    CopyCallsIfRunning();
    for (int32_t i = 0; i < m_PersistentCalls->get_Count(); ++i)
        executing.Add((*m_PersistentCalls)[i]);
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
        executing.Add((*m_RuntimeCalls)[i]);
    // Emptied however the listeners end: a list left full would run its stale calls again at the
    // next invocation.
    struct EmptyOnExit
    {
        CallList& list;
        ~EmptyOnExit() { list.Clear(); }
    } empty{executing};
    // The count is read again at each turn because a listener may invoke the event once more, and
    // that inner run adds to this list and empties it when it ends. A count taken beforehand could
    // index past the end.
    for (int32_t i = 0; i < executing.get_Count(); ++i)
        executing[i]->Invoke(arguments);
}

void ArgumentCache::TidyAssemblyTypeName()
{
    if (IsEmpty(m_ObjectValueTypeName))
        return;
    // Compiled once and kept, as building a regular expression costs far more than using it on a
    // short name.
    static const std::regex kVersion(", *Version=[0-9.]+");
    static const std::regex kCulture(", *Culture=[a-zA-Z-]+");
    static const std::regex kPublicKeyToken(", *PublicKeyToken=[0-9a-zA-Z]+");
    std::string name = ManagedStringToCpp(m_ObjectValueTypeName.Get()).c_str();
    for (const std::regex* pattern : {&kVersion, &kCulture, &kPublicKeyToken})
        name = std::regex_replace(name, *pattern, "");
    m_ObjectValueTypeName = ManagedStringNewUTF8(name.data(), name.size());
}

PersistentCall::PersistentCall() { m_ArgumentCache = ManagedNew<ArgumentCache>(); }

// Needs both a target object that op_Implicit accepts and a method name. It does not look the
// method up; GetRuntimeCall does that and returns null when there is none.
bool PersistentCall::IsValid() { return Object::op_Implicit(m_TargetObject) && !IsEmpty(m_TargetMethodName); }

// Turns a stored listener into a call that can run, or returns null when it is switched off, has
// no event, or its method cannot be found. The method search uses the same listener mode as the
// switch below, so the method's parameters fit the kind of call created.
Ref<BaseInvokableCall> PersistentCall::GetRuntimeCall(Ref<VeltoEventBase> event)
{
    if (m_EventCallState == VeltoEventCallState::Off || !event)
        return nullptr;
    const ManagedMethod* method = event->FindMethodForCall(this);
    if (!method)
        return nullptr;
    ManagedObject* target = m_TargetObject.Get();
    const ArgumentCache& arguments = *m_ArgumentCache;
    switch (m_ListenerMode)
    {
    case PersistentListenerMode::EventDefined:
        // The one mode whose listener receives the arguments given to the event. The other
        // argument modes wrap a value from the argument cache and pass that each time.
        return event->GetDelegate(m_TargetObject, method);
    case PersistentListenerMode::Void:
        return ManagedNew<InvokableCall>(target, method);
    case PersistentListenerMode::Object:
        return GetObjectCall(m_TargetObject, method, m_ArgumentCache);
    case PersistentListenerMode::Int:
        return ManagedNew<CachedInvokableCall>(target, method, ManagedCorlib().int32,
                                               Ref<ManagedObject>(EventArgument(arguments.m_IntValue)));
    case PersistentListenerMode::Float:
        return ManagedNew<CachedInvokableCall>(target, method, ManagedCorlib().single,
                                               Ref<ManagedObject>(EventArgument(arguments.m_FloatValue)));
    case PersistentListenerMode::String:
        return ManagedNew<CachedInvokableCall>(target, method, ManagedCorlib().string,
                                               Ref<ManagedObject>(arguments.m_StringValue.Get()));
    case PersistentListenerMode::Bool:
        return ManagedNew<CachedInvokableCall>(target, method, ManagedCorlib().boolean,
                                               Ref<ManagedObject>(EventArgument(arguments.m_BoolValue)));
    }
    // A mode outside the enumeration, which stored data can contain, gives no call instead of a
    // wrong one.
    return nullptr;
}

// The argument class comes from the same lookup FindMethodForCall used to find the method, so the
// class the argument is checked against here is the one the method was chosen by.
Ref<BaseInvokableCall> PersistentCall::GetObjectCall(Ref<Object> target, const ManagedMethod* method, Ref<ArgumentCache> arguments)
{
    ManagedClass* argumentClass = ObjectArgumentClass(arguments);
    Ref<ManagedObject> argument(arguments->m_ObjectValue.Get());
    // A live object of another class is passed as null; anything else unchanged.
    if (Object::op_Implicit(arguments->m_ObjectValue) && !ManagedObjectIsInstance(argument.Get(), argumentClass))
        argument = nullptr;
    return ManagedNew<CachedInvokableCall>(target.Get(), method, argumentClass, argument);
}

PersistentCallGroup::PersistentCallGroup() { m_CallList = ManagedNew<System::Collections::Generic::List<Ref<PersistentCall>>>(); }

// Appends to the list in stored order and does not clear it, so the caller must start from an
// empty set of persistent calls or listeners would run twice. Missing entries, invalid ones and
// those that yield no runtime call are skipped, and the rest still get added.
void PersistentCallGroup::Initialize(Ref<InvokableCallList> invokableList, Ref<VeltoEventBase> event)
{
    if (!m_CallList)
        return;
    for (int32_t i = 0; i < m_CallList->get_Count(); ++i)
    {
        Ref<PersistentCall> call = (*m_CallList)[i];
        if (!call || !call->IsValid())
            continue;
        if (Ref<BaseInvokableCall> runtimeCall = call->GetRuntimeCall(event))
            invokableList->AddPersistentInvokableCall(runtimeCall);
    }
}

VeltoEventBase::VeltoEventBase()
{
    m_Calls = ManagedNew<InvokableCallList>();
    m_PersistentCalls = ManagedNew<PersistentCallGroup>();
    // m_Class is already the concrete event class here, so a derived event stores its own name and
    // not the base's.
    const EngineString name = AssemblyQualifiedName(m_Class);
    m_TypeName = ManagedStringNewUTF8(name.data(), name.size());
}

// Reading has replaced the stored listeners, so the calls built from the old ones are discarded.
// The type name is written anew from the real class, whatever the data held, so a renamed event
// class corrects itself.
void VeltoEventBase::OnAfterDeserialize()
{
    DirtyPersistentCalls();
    const EngineString name = AssemblyQualifiedName(m_Class);
    m_TypeName = ManagedStringNewUTF8(name.data(), name.size());
}

// Fills the array, which must have room for four, and returns how many were written. The nearest
// registered class on the way up decides, so a script class derived from the float event is not in
// the table itself but gets System.Single and a count of 1 from its parent. The result is 0 for an
// event without arguments and also when no ancestor is registered.
int VeltoEventBase::GetArgumentClasses(ManagedClass* classes[4])
{
    const auto& table = EventArgumentClasses();
    for (ManagedClass* level = m_Class; level; level = level->m_Parent)
    {
        const auto found = table.find(level);
        if (found == table.end())
            continue;
        int count = 0;
        for (ManagedClass* klass : found->second)
            if (count < 4)
                classes[count++] = klass;
        return count;
    }
    return 0;
}

// A second call for the same class replaces its earlier list.
void VeltoEventBase::SetEventArgumentClasses(ManagedClass* eventClass, std::initializer_list<ManagedClass*> classes)
{
    EventArgumentClasses()[eventClass] = std::vector<ManagedClass*>(classes);
    // The base's stored fields are read inside the event's own class; its name lives as long
    // as the class.
    RegisterRenamedField(eventClass->m_Name.c_str(), "m_PersistentListeners", "m_PersistentCallGroup");
}

const ManagedMethod* VeltoEventBase::FindMethod(Ref<ManagedString> name, Ref<ManagedObject> target)
{
    ManagedClass* classes[4] = {};
    const int count = GetArgumentClasses(classes);
    return GetValidMethodInfo(target, name, classes, count);
}

Ref<BaseInvokableCall> VeltoEventBase::GetDelegate(Ref<ManagedObject> target, const ManagedMethod* method)
{
    ManagedClass* classes[4] = {};
    const int count = GetArgumentClasses(classes);
    // An event without arguments needs the call type that ignores the argument array;
    // InvokableCallWithArguments would raise on a null array.
    if (count == 0)
        return ManagedNew<InvokableCall>(target.Get(), method);
    return ManagedNew<InvokableCallWithArguments>(target.Get(), method, classes, count);
}

const ManagedMethod* VeltoEventBase::FindMethodForCall(Ref<PersistentCall> call)
{
    return FindMethodByMode(call->m_TargetMethodName, Ref<ManagedObject>(call->m_TargetObject.Get()), call->m_ListenerMode,
                            ObjectArgumentClass(call->m_ArgumentCache));
}

// Chooses the parameter list to search for. EventDefined uses the event's own classes, Void an
// empty list, and each remaining mode exactly one class. An unknown mode finds nothing.
const ManagedMethod* VeltoEventBase::FindMethodByMode(Ref<ManagedString> name, Ref<ManagedObject> target,
                                                      PersistentListenerMode mode, ManagedClass* argumentClass)
{
    ManagedClass* single = nullptr;
    switch (mode)
    {
    case PersistentListenerMode::EventDefined: return FindMethod(name, target);
    case PersistentListenerMode::Void: return GetValidMethodInfo(target, name, nullptr, 0);
    // Any object argument whose class was not given is searched for as the engine object class.
    case PersistentListenerMode::Object: single = argumentClass ? argumentClass : EngineObjectClass(); break;
    case PersistentListenerMode::Int: single = ManagedCorlib().int32; break;
    case PersistentListenerMode::Float: single = ManagedCorlib().single; break;
    case PersistentListenerMode::String: single = ManagedCorlib().string; break;
    case PersistentListenerMode::Bool: single = ManagedCorlib().boolean; break;
    default: return nullptr;
    }
    // The address of the single class serves as an array of one.
    return GetValidMethodInfo(target, name, &single, 1);
}

// Searches from the target's own class towards its bases, so the most derived match wins. The walk
// stops before the root object class, and methods declared there are never returned. The class
// array may be null when the count is 0, as it is for the Void mode.
const ManagedMethod* VeltoEventBase::GetValidMethodInfo(Ref<ManagedObject> target, Ref<ManagedString> name,
                                                        ManagedClass* const* argumentClasses, int count)
{
    if (!target || !name)
        return nullptr;
    const EngineString methodName = ManagedStringToCpp(name.Get());
    ManagedClass* root = ManagedCorlib().object;
    for (ManagedClass* level = target->m_Class; level && level != root; level = level->m_Parent)
    {
        // Only this level: the walk itself goes to the bases.
        const ManagedMethod* method =
            ManagedClassFindMethodWithParameters(level, methodName.c_str(), argumentClasses, count, kInstanceMethodFlags | 2);
        if (!method)
            continue;
        // A candidate must also agree parameter by parameter on being primitive or not. If int32
        // is asked for and the method takes object, one is primitive and the other is not, so the
        // method is refused and the search goes on in the base class.
        bool agree = true;
        for (int i = 0; agree && i < count; ++i)
        {
            const bool parameterPrimitive = (method->m_Parameters[i]->m_Class->m_Flags & kManagedClassPrimitive) != 0;
            const bool requestedPrimitive = (argumentClasses[i]->m_Flags & kManagedClassPrimitive) != 0;
            agree = parameterPrimitive == requestedPrimitive;
        }
        if (agree)
            return method;
    }
    return nullptr;
}

// Builds the runtime calls only when marked dirty. PersistentCallGroup::Initialize just appends,
// so without the flag each invocation would add every stored listener again.
void VeltoEventBase::RebuildPersistentCallsIfNeeded()
{
    if (!m_CallsDirty)
        return;
    m_PersistentCalls->Initialize(m_Calls, this);
    m_CallsDirty = false;
}

// The calls are emptied at once but built again only at the next invocation, so several changes in
// a row cost one rebuild. Call this after any change to the stored listeners; without it the event
// goes on using the calls built before.
void VeltoEventBase::DirtyPersistentCalls()
{
    m_Calls->ClearPersistent();
    m_CallsDirty = true;
}

void VeltoEventBase::Invoke(Ref<ArgumentArray> arguments)
{
    // Must come first: the list iterates over its persistent calls while it runs, and those
    // listeners stored since the last rebuild are not yet in it.
    RebuildPersistentCallsIfNeeded();
    m_Calls->Invoke(arguments);
}

Ref<ManagedString> VeltoEventBase::ToString()
{
    const EngineString text = ManagedClassGetFullName(m_Class) + " " + ManagedClassGetFullName(m_Class);
    return ManagedStringNewUTF8(text.data(), text.size());
}

namespace
{
const char kEventsNamespace[] = "VeltoEngine.Events";

// Each stored field with its older names. The names go into the converting read's table of
// renamed fields here, while the runtime starts and before anything is read: that table is read
// by loading threads without a lock.
template<typename T, typename F>
void StoredField(ManagedClassBuilder<T>& c, const char* className, const char* name, F T::*member,
                 std::initializer_list<const char*> formerNames)
{
    c.Field(name, member, kManagedFieldPrivate).template Attribute<SerializeField>();
    // Each older name is recorded twice, as an attribute on the field and in the rename table.
    // With "instance" given for m_TargetObject, data that holds "instance" is read into
    // m_TargetObject. Pass string literals or strings that live as long, as the class name's
    // lifetime matters to the table too.
    for (const char* former : formerNames)
    {
        c.Attribute(ManagedClassOf<FormerlySerializedAsAttribute>(),
                    ManagedNew<FormerlySerializedAsAttribute>(Ref<ManagedString>(ManagedStringNew(former))).Get());
        RegisterRenamedField(className, former, name);
    }
}

ManagedEnumRegistration<PersistentListenerMode> s_PersistentListenerMode(kManagedEngineImageName, kEventsNamespace,
                                                                         "PersistentListenerMode");
ManagedEnumRegistration<VeltoEventCallState> s_VeltoEventCallState(kManagedEngineImageName, kEventsNamespace,
                                                                   "VeltoEventCallState");

// One delegate class for each parameter count from none to four; DelegateClassFor selects among
// them by count. The number after the backtick in a name is that count.
#define VELTO_ACTION(Type, name) \
    ManagedClassRegistration<Type, System::MulticastDelegate> s_##Type(kManagedEngineImageName, kEventsNamespace, name, nullptr);
VELTO_ACTION(VeltoAction, "VeltoAction")
VELTO_ACTION(VeltoAction1, "VeltoAction`1")
VELTO_ACTION(VeltoAction2, "VeltoAction`2")
VELTO_ACTION(VeltoAction3, "VeltoAction`3")
VELTO_ACTION(VeltoAction4, "VeltoAction`4")
#undef VELTO_ACTION

ManagedClassRegistration<BaseInvokableCall> s_BaseInvokableCall(
    kManagedEngineImageName, kEventsNamespace, "BaseInvokableCall", [](ManagedClassBuilder<BaseInvokableCall>& c) {
        // Not serialized: calls are rebuilt from the stored PersistentCall entries, so a delegate
        // never needs to be saved.
        c.Field("m_Delegate", &BaseInvokableCall::m_Delegate, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .VirtualMethod("Invoke", &BaseInvokableCall::Invoke)
            .Method("ThrowOnInvalidArg", &BaseInvokableCall::ThrowOnInvalidArg)
            .Method("AllowInvoke", &BaseInvokableCall::AllowInvoke);
    },
    kManagedClassAbstract);
ManagedClassRegistration<InvokableCall, BaseInvokableCall> s_InvokableCall(kManagedEngineImageName, kEventsNamespace,
                                                                           "InvokableCall", nullptr);
// One class under this single name serves one to four parameters, so the name does not tell how
// many a call takes; m_ParameterCount does.
ManagedClassRegistration<InvokableCallWithArguments, BaseInvokableCall> s_InvokableCallWithArguments(
    kManagedEngineImageName, kEventsNamespace, "InvokableCall`1", nullptr);
ManagedClassRegistration<CachedInvokableCall, InvokableCallWithArguments> s_CachedInvokableCall(
    kManagedEngineImageName, kEventsNamespace, "CachedInvokableCall`1", [](ManagedClassBuilder<CachedInvokableCall>& c) {
        c.Field("m_Arg1", &CachedInvokableCall::m_Arg1, kManagedFieldPrivate | kManagedFieldNotSerialized);
    });
ManagedClassRegistration<InvokableCallList> s_InvokableCallList(
    kManagedEngineImageName, kEventsNamespace, "InvokableCallList", [](ManagedClassBuilder<InvokableCallList>& c) {
        // All three lists hold state of the running program. The lasting form of a listener is the
        // PersistentCall in the group's own list.
        c.Field("m_PersistentCalls", &InvokableCallList::m_PersistentCalls, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_RuntimeCalls", &InvokableCallList::m_RuntimeCalls, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Field("m_ExecutingCalls", &InvokableCallList::m_ExecutingCalls, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("ClearPersistent", &InvokableCallList::ClearPersistent)
            .Method("Invoke", &InvokableCallList::Invoke);
    });

ManagedClassRegistration<FormerlySerializedAsAttribute, System::Attribute> s_FormerlySerializedAs(
    kManagedEngineImageName, "VeltoEngine", "FormerlySerializedAsAttribute", [](ManagedClassBuilder<FormerlySerializedAsAttribute>& c) {
        c.Field("m_oldName", &FormerlySerializedAsAttribute::m_oldName, kManagedFieldPrivate)
            .Method("get_oldName", &FormerlySerializedAsAttribute::get_oldName);
    });

ManagedClassRegistration<ArgumentCache> s_ArgumentCache(
    kManagedEngineImageName, kEventsNamespace, "ArgumentCache", [](ManagedClassBuilder<ArgumentCache>& c) {
        c.Serializable().Implements<ISerializationCallbackReceiver>();
        // The first string is the name data is stored under now and the braces hold the older
        // ones. When a stored field is renamed, move its present name into the braces, or existing
        // data for it will no longer be found.
        StoredField(c, "ArgumentCache", "m_ObjectValue", &ArgumentCache::m_ObjectValue, {"objectArgument"});
        StoredField(c, "ArgumentCache", "m_ObjectValueTypeName", &ArgumentCache::m_ObjectValueTypeName, {"objectArgumentAssemblyTypeName"});
        StoredField(c, "ArgumentCache", "m_IntValue", &ArgumentCache::m_IntValue, {"intArgument"});
        StoredField(c, "ArgumentCache", "m_FloatValue", &ArgumentCache::m_FloatValue, {"floatArgument"});
        StoredField(c, "ArgumentCache", "m_StringValue", &ArgumentCache::m_StringValue, {"stringArgument"});
        StoredField(c, "ArgumentCache", "m_BoolValue", &ArgumentCache::m_BoolValue, {});
        c.Method("get_objectArgument", &ArgumentCache::get_objectArgument)
            .Method("get_objectArgumentAssemblyTypeName", &ArgumentCache::get_objectArgumentAssemblyTypeName)
            .Method("get_intArgument", &ArgumentCache::get_intArgument)
            .Method("get_floatArgument", &ArgumentCache::get_floatArgument)
            .Method("get_stringArgument", &ArgumentCache::get_stringArgument)
            .Method("get_boolArgument", &ArgumentCache::get_boolArgument)
            .Method("OnBeforeSerialize", &ArgumentCache::OnBeforeSerialize)
            .Method("OnAfterDeserialize", &ArgumentCache::OnAfterDeserialize);
    });
ManagedClassRegistration<PersistentCall> s_PersistentCall(
    kManagedEngineImageName, kEventsNamespace, "PersistentCall", [](ManagedClassBuilder<PersistentCall>& c) {
        c.Serializable();
        StoredField(c, "PersistentCall", "m_TargetObject", &PersistentCall::m_TargetObject, {"instance"});
        StoredField(c, "PersistentCall", "m_TargetMethodName", &PersistentCall::m_TargetMethodName, {"methodName"});
        StoredField(c, "PersistentCall", "m_ListenerMode", &PersistentCall::m_ListenerMode, {"mode"});
        StoredField(c, "PersistentCall", "m_ArgumentCache", &PersistentCall::m_ArgumentCache, {"arguments"});
        // This field has had two earlier names, and each gets its own entry in the rename table.
        StoredField(c, "PersistentCall", "m_EventCallState", &PersistentCall::m_EventCallState, {"enabled", "m_Enabled"});
        c.Method("IsValid", &PersistentCall::IsValid).Method("GetRuntimeCall", &PersistentCall::GetRuntimeCall);
    });
ManagedClassRegistration<PersistentCallGroup> s_PersistentCallGroup(
    kManagedEngineImageName, kEventsNamespace, "PersistentCallGroup", [](ManagedClassBuilder<PersistentCallGroup>& c) {
        c.Serializable();
        StoredField(c, "PersistentCallGroup", "m_CallList", &PersistentCallGroup::m_CallList, {"m_Listeners"});
        c.Method("Initialize", &PersistentCallGroup::Initialize);
    });
ManagedClassRegistration<VeltoEventBase> s_VeltoEventBase(
    kManagedEngineImageName, kEventsNamespace, "VeltoEventBase", [](ManagedClassBuilder<VeltoEventBase>& c) {
        c.Serializable().Implements<ISerializationCallbackReceiver>();
        c.Field("m_Calls", &VeltoEventBase::m_Calls, kManagedFieldPrivate | kManagedFieldNotSerialized);
        // The stored name differs from the C++ member, m_PersistentCalls. The member can be
        // renamed freely, but the string is part of the data. SetEventArgumentClasses repeats this
        // rename for every concrete event class, because fields are looked up under the class
        // being read.
        StoredField(c, "VeltoEventBase", "m_PersistentCallGroup", &VeltoEventBase::m_PersistentCalls, {"m_PersistentListeners"});
        StoredField(c, "VeltoEventBase", "m_EventTypeName", &VeltoEventBase::m_TypeName, {});
        // Not serialized, as OnAfterDeserialize marks the calls dirty after each read.
        c.Field("m_CallsDirty", &VeltoEventBase::m_CallsDirty, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("OnBeforeSerialize", &VeltoEventBase::OnBeforeSerialize)
            .Method("OnAfterDeserialize", &VeltoEventBase::OnAfterDeserialize)
            .Method("AddCall", &VeltoEventBase::AddCall)
            .Method("RebuildPersistentCallsIfNeeded", &VeltoEventBase::RebuildPersistentCallsIfNeeded)
            .Method("DirtyPersistentCalls", &VeltoEventBase::DirtyPersistentCalls)
            .Method("Invoke", &VeltoEventBase::Invoke)
            .Method("ToString", &VeltoEventBase::ToString);
    },
    kManagedClassAbstract);

// One registration per form; the argument classes go to the table the lookups read.
template<typename... T>
class EventRegistration
{
public:
    // The argument classes are recorded inside the builder callback, so an event class gets its
    // table entry together with its registration. References and const are stripped from each T
    // first, so the table holds the plain value classes that listeners' parameters are matched
    // against.
    explicit EventRegistration(const char* name)
        : m_Registration(kManagedEngineImageName, kEventsNamespace, name, [](ManagedClassBuilder<VeltoEvent<T...>>& c) {
              c.Serializable()
                  .Field("m_InvokeArray", &VeltoEvent<T...>::m_InvokeArray, kManagedFieldPrivate | kManagedFieldNotSerialized)
                  .Method("AddListener", &VeltoEvent<T...>::AddListener)
                  .Method("RemoveListener", &VeltoEvent<T...>::RemoveListener)
                  .Method("Invoke", &VeltoEvent<T...>::Invoke);
              VeltoEventBase::SetEventArgumentClasses(ManagedClassOf<VeltoEvent<T...>>(),
                                                      {ManagedClassOfValue<std::remove_cvref_t<T>>()...});
          })
    {
    }

private:
    ManagedClassRegistration<VeltoEvent<T...>, VeltoEventBase> m_Registration;
};

// Registered with an empty argument list. The lookup then stops here for classes derived from it,
// and the count of 0 leads to calls without arguments.
EventRegistration<> s_VeltoEvent("VeltoEvent");
EventRegistration<float> s_VeltoEventFloat("VeltoEvent`1[System.Single]");
EventRegistration<bool> s_VeltoEventBool("VeltoEvent`1[System.Boolean]");
EventRegistration<Vector2> s_VeltoEventVector2("VeltoEvent`1[VeltoEngine.Vector2]");
EventRegistration<Color> s_VeltoEventColor("VeltoEvent`1[VeltoEngine.Color]");
// For the reference forms the argument class is the plain object class, so a listener bound in
// EventDefined mode is searched for with object parameters, while the typed forms above search for
// their exact value class.
EventRegistration<Ref<ManagedObject>> s_VeltoEventObject("VeltoEvent`1");
EventRegistration<Ref<ManagedString>> s_VeltoEventString("VeltoEvent`1[System.String]");
EventRegistration<Ref<ManagedObject>, Ref<ManagedObject>> s_VeltoEventObject2("VeltoEvent`2");
EventRegistration<Ref<ManagedObject>, Ref<ManagedObject>, Ref<ManagedObject>> s_VeltoEventObject3("VeltoEvent`3");
EventRegistration<Ref<ManagedObject>, Ref<ManagedObject>, Ref<ManagedObject>, Ref<ManagedObject>> s_VeltoEventObject4("VeltoEvent`4");
}
}
}

VELTO_SCRIPT_API_UNIT(Events)
