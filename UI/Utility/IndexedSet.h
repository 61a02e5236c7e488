// An ordered set with constant-time add, remove and lookup: a list of the elements and a map
// from each element to its index. Removal moves the last element into the hole, so order is
// kept only until a removal or a sort. Callers walk it by index. The list and the map are
// managed collections, so the collector sees the elements wherever the set itself lives.
#pragma once

#include <algorithm>

#include "Platform/Managed/ManagedCollections.h"
#include "Platform/Managed/ManagedException.h"

namespace VeltoEngine
{
namespace UI
{
namespace Collections
{
template<typename T>
class IndexedSet
{
public:
    typedef Ref<T> Element;

    void Add(Element item)
    {
        Ensure();
        if (m_Dictionary->TryAdd(item, m_List->get_Count()))
            m_List->Add(item);
    }
    bool Remove(Element item)
    {
        int32_t index = IndexOf(item);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        Element item = (*m_List)[index];
        m_Dictionary->Remove(item);
        const int32_t last = m_List->get_Count() - 1;
        if (index == last)
        {
            m_List->RemoveAt(last);
            return;
        }
        Element moved = (*m_List)[last];
        (*m_List)[index] = moved;
        m_Dictionary->set_Item(moved, index);
        m_List->RemoveAt(last);
    }
    bool Contains(Element item) const { return m_Dictionary && m_Dictionary->ContainsKey(item); }
    int32_t IndexOf(Element item) const
    {
        int32_t index = -1;
        if (m_Dictionary && m_Dictionary->TryGetValue(item, index))
            return index;
        return -1;
    }
    int32_t Count() const { return m_List ? m_List->get_Count() : 0; }
    bool IsReadOnly() const { return false; }
    void Clear()
    {
        if (m_List)
        {
            m_List->Clear();
            m_Dictionary->Clear();
        }
    }
    void CopyTo(Ref<System::Array<Element>> array, int32_t offset)
    {
        for (int32_t i = 0; i < Count(); ++i)
            (*array)[offset + i] = (*m_List)[i];
    }
    Element operator[](int32_t index) const
    {
        if (!m_List)
            ManagedRaiseFormat("System", "ArgumentOutOfRangeException", "Index %d is out of range of an empty set", index);
        return (*m_List)[index];
    }
    void Set(int32_t index, Element item)
    {
        Element old = (*this)[index];
        m_Dictionary->Remove(old);
        (*m_List)[index] = item;
        m_Dictionary->set_Item(item, index);
    }
    template<typename Predicate>
    void RemoveAll(Predicate match)
    {
        int32_t i = 0;
        while (i < Count())
        {
            Element item = (*m_List)[i];
            if (match(item))
                Remove(item);
            else
                ++i;
        }
    }
    // comparison(a, b) < 0 when a goes first.
    template<typename Comparison>
    void Sort(Comparison comparison)
    {
        if (!m_List)
            return;
        Element* elements = m_List->_items.Get() ? m_List->_items.Get()->Elements() : nullptr;
        if (elements)
            std::sort(elements, elements + Count(),
                      [&](const Element& a, const Element& b) { return comparison(a, b) < 0; });
        for (int32_t i = 0; i < Count(); ++i)
            m_Dictionary->set_Item((*m_List)[i], i);
    }
    [[noreturn]] void Insert(int32_t, Element)
    {
        ManagedRaiseFormat("System", "NotSupportedException",
                           "Random access insertion is meaningless for a set that keeps no order");
    }
    [[noreturn]] void GetEnumerator()
    {
        ManagedRaiseFormat("System", "NotImplementedException", "An indexed set is walked by index, not enumerated");
    }

private:
    void Ensure()
    {
        if (m_List)
            return;
        m_List = ManagedNew<System::Collections::Generic::List<Element>>();
        m_Dictionary = ManagedNew<System::Collections::Generic::Dictionary<Element, int32_t>>();
    }

    Ref<System::Collections::Generic::List<Element>> m_List;
    Ref<System::Collections::Generic::Dictionary<Element, int32_t>> m_Dictionary;
};
} // namespace Collections
} // namespace UI
} // namespace VeltoEngine
