// Managed runtime: delegates and their invocation lists.
#include "Platform/Managed/ManagedDelegate.h"

#include "Platform/Managed/ManagedInvoke.h"

using System::Delegate;

namespace
{
// Creates delegates, calls them, and combines or removes them. A delegate without an invocation
// list is a single one, holding a target and a method; a combined one holds a list of singles.
// Invoke, combine and remove all flatten their inputs into singles first, and the latter two
// rebuild a result through FromList. Existing delegates are not modified, so one can be shared
// between several lists.
ManagedClassRegistration<Delegate> s_DelegateRegistration(kManagedCorlibImageName, "System", "Delegate",
                                                          [](ManagedClassBuilder<Delegate>& c) {
                                                              c.Field("m_target", &Delegate::m_Target, kManagedFieldPrivate)
                                                                  .Field("m_method", &Delegate::m_Method, kManagedFieldPrivate)
                                                                  .Field("m_invocationList", &Delegate::m_InvocationList,
                                                                         kManagedFieldPrivate);
                                                          },
                                                          kManagedClassAbstract);
ManagedClassRegistration<System::MulticastDelegate, Delegate> s_MulticastRegistration(
    kManagedCorlibImageName, "System", "MulticastDelegate", nullptr, kManagedClassAbstract);

// The single delegates of a, in order.
void Flatten(Delegate* delegate, dynamic_array<Delegate*>& out)
{
    if (!delegate)
        return;
    if (!delegate->m_InvocationList)
    {
        out.push_back(delegate);
        return;
    }
    // One level is enough: FromList is given flattened singles, so a list holds no combined
    // delegates.
    System::Array<Ref<Delegate>>* list = delegate->m_InvocationList.Get();
    for (int32_t i = 0; i < list->get_Length(); ++i)
        out.push_back(list->Elements()[i].Get());
}

Delegate* FromList(ManagedClass* klass, const dynamic_array<Delegate*>& singles)
{
    if (singles.empty())
        return nullptr;
    // A lone delegate is returned as it is, so a list built here has at least two entries.
    if (singles.size() == 1)
        return singles[0];
    Delegate* combined = static_cast<Delegate*>(ManagedObjectNew(klass));
    if (!combined)
        return nullptr;
    Ref<System::Array<Ref<Delegate>>> list = System::Array<Ref<Delegate>>::New(static_cast<int64_t>(singles.size()));
    for (uint64_t i = 0; i < singles.size(); ++i)
        list.Get()->Elements()[i] = singles[i];
    combined->m_InvocationList = list;
    // A combined delegate shows the method and target of its last entry; invoking it goes by the
    // list instead.
    combined->m_Method = singles.back()->m_Method;
    combined->m_Target = singles.back()->m_Target;
    return combined;
}
}

Delegate* ManagedDelegateCreate(ManagedClass* delegateClass, ManagedObject* target, const ManagedMethod* method)
{
    if (!delegateClass || !method || !ManagedClassIsSubclassOf(delegateClass, ManagedClassOf<Delegate>()))
        return nullptr;
    bool isStatic = (method->m_Flags & kManagedMethodStatic) != 0;
    if (!isStatic && !target)
        return nullptr;
    Delegate* delegate = static_cast<Delegate*>(ManagedObjectNew(delegateClass));
    if (!delegate)
        return nullptr;
    // A target passed with a static method is dropped, so delegates to the same static method
    // compare equal in ManagedDelegateRemove.
    delegate->m_Target = isStatic ? nullptr : target;
    // The override is resolved now, from the target's class, so invoking needs no further lookup
    // here.
    delegate->m_Method = isStatic ? method : ManagedGetVirtualMethod(target, method);
    return delegate;
}

ManagedObject* ManagedDelegateInvoke(Delegate* delegate, void** args, int count)
{
    if (!delegate)
        ManagedRaiseNullReference();
    dynamic_array<Delegate*> singles(MemoryLabel::TempAlloc);
    Flatten(delegate, singles);
    ManagedObject* result = nullptr;
    // Every delegate gets the same argument array, and the last one's result is returned. An
    // exception leaving one call ends the loop, so later delegates do not run.
    for (Delegate* single : singles)
        result = ManagedInvokeThrowing(single->m_Method, single->m_Target.Get(), args, count);
    return result;
}

Delegate* ManagedDelegateCombine(Delegate* a, Delegate* b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    // The classes must match exactly, as the result is created with a's class.
    if (a->m_Class != b->m_Class)
        ManagedRaiseArgument("Delegates must be of the same type.");
    dynamic_array<Delegate*> singles(MemoryLabel::TempAlloc);
    Flatten(a, singles);
    Flatten(b, singles);
    return FromList(a->m_Class, singles);
}

Delegate* ManagedDelegateRemove(Delegate* a, Delegate* b)
{
    if (!a || !b)
        return a;
    dynamic_array<Delegate*> from(MemoryLabel::TempAlloc);
    dynamic_array<Delegate*> what(MemoryLabel::TempAlloc);
    Flatten(a, from);
    Flatten(b, what);
    // Remove the last run of b's delegates found in a.
    for (int64_t start = int64_t(from.size()) - int64_t(what.size()); start >= 0; --start)
    {
        bool match = true;
        // Entries match by target identity and method, so a separately created delegate to the
        // same method on the same object is found too.
        for (uint64_t i = 0; i < what.size() && match; ++i)
            match = from[start + i]->m_Target.Get() == what[i]->m_Target.Get() && from[start + i]->m_Method == what[i]->m_Method;
        if (match)
        {
            from.erase(from.begin() + start, from.begin() + start + what.size());
            // Null when nothing is left, or the remaining single itself when one is.
            return FromList(a->m_Class, from);
        }
    }
    return a;
}

void ManagedLinkDelegateClasses() {}
