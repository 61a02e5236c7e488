// A pool of reusable managed objects of class C: Get hands out a pooled object or a new one, Release takes it back.
// Pools never shrink. The stack is a managed list, so pooled managed objects stay reachable.
#pragma once

#include "Platform/Managed/ManagedCollections.h"

// Logs the error of an object given back twice in a row.
void UIPoolLogDoubleRelease();

namespace VeltoEngine
{
namespace UI
{
template<typename C>
class ObjectPool
{
public:
    typedef Ref<C> T;
    typedef void (*Action)(T&);

    ObjectPool(Action onGet, Action onRelease) : m_ActionOnGet(onGet), m_ActionOnRelease(onRelease) {}

    int32_t get_countAll() const { return m_CountAll; }
    int32_t get_countInactive() const { return m_Stack ? m_Stack->get_Count() : 0; }
    int32_t get_countActive() const { return get_countAll() - get_countInactive(); }

    T Get()
    {
        T element;
        if (get_countInactive() == 0)
        {
            element = ManagedNew<C>();
            set_countAll(m_CountAll + 1);
        }
        else
        {
            const int32_t top = m_Stack->get_Count() - 1;
            element = (*m_Stack)[top];
            m_Stack->RemoveAt(top);
        }
        if (m_ActionOnGet)
            m_ActionOnGet(element);
        return element;
    }

    void Release(T element)
    {
        if (!m_Stack)
            m_Stack = ManagedNew<System::Collections::Generic::List<T>>();
        const int32_t count = m_Stack->get_Count();
        if (count > 0 && (*m_Stack)[count - 1] == element)
            UIPoolLogDoubleRelease();
        if (m_ActionOnRelease)
            m_ActionOnRelease(element);
        m_Stack->Add(element);
    }

private:
    void set_countAll(int32_t value) { m_CountAll = value; }

    Ref<System::Collections::Generic::List<T>> m_Stack;
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
    int32_t m_CountAll = 0;
};

} // namespace UI
} // namespace VeltoEngine

