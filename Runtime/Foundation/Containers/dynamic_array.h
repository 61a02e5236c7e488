// Containers: the engine's growable array of plain records, with a memory label and
// the ability to wrap storage it does not own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "Runtime/Foundation/Memory/MemoryManager.h"

// Keeps elements in one labelled block and moves them with memcpy and memmove, without running
// constructors or destructors for the move, so T must be a type that can be copied as bytes. Size
// and capacity are separate, and the top bit of the capacity word marks storage that belongs to
// the caller. Growth goes through reserve, which swaps such storage for an owned block, so
// pointers and iterators must not be kept across a call that may grow the array.
template<typename T>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    // Ownership shares a word with the capacity, so moving m_Capacity moves ownership too. Read
    // the number through capacity(), which masks the bit off.
    static constexpr uint64_t kNotOwnedBit = uint64_t(1) << 63;
    static constexpr uint64_t kCapacityMask = ~kNotOwnedBit;

    explicit dynamic_array(MemoryLabel label = MemoryLabel::DynamicArray) : m_Label(label) {}
    dynamic_array(std::initializer_list<T> values, MemoryLabel label = MemoryLabel::DynamicArray) : m_Label(label)
    {
        assign(values.begin(), values.end());
    }
    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        // The source is left empty and owning nothing, so its destructor frees nothing and it can
        // be filled again.
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { FreeIfOwned(); }

    // Keeps this array's own label, and reuses its block when the capacity is enough.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            FreeIfOwned();
            m_Data = other.m_Data;
            // The label has to come along with the block, because the block must be freed under
            // the label it was allocated with.
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    // Leaves size and capacity as they are, and does nothing at all for wrapped storage; callers
    // set the fields afterwards.
    void FreeIfOwned()
    {
        if (!owns_data())
            return;
        if (m_Data)
            FreeWithLabel(m_Data, m_Label);
        m_Data = nullptr;
    }

    // Gives the block back instead of keeping the capacity. For wrapped storage it just lets go,
    // and the zero capacity also clears the not-owned bit.
    void clear()
    {
        FreeIfOwned();
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    void reserve(uint64_t n)
    {
        if (capacity() >= n)
            return;
        // Wrapped storage is copied into a new block and left untouched. Storing n without the top
        // bit makes the array the owner from here on.
        if (!owns_data())
        {
            T* fresh = static_cast<T*>(AllocateWithLabel(n * sizeof(T), Alignment(), m_Label, 0, "", __LINE__));
            if (fresh && m_Size)
                memcpy(static_cast<void*>(fresh), m_Data, m_Size * sizeof(T));
            m_Capacity = n;
            m_Data = fresh;
            return;
        }
        m_Capacity = n;
        m_Data = static_cast<T*>(ReallocateWithLabel(m_Data, n * sizeof(T), Alignment(), m_Label, 0, "", __LINE__));
    }

    void push_back(const T& value)
    {
        T copy = value; // the value may live inside this array
        push_back_uninitialized() = copy;
    }

    // Grows by one and returns the new last slot, left as it was.
    T& push_back_uninitialized()
    {
        uint64_t newSize = m_Size + 1;
        // Capacity grows 1, 2, 4, 8 and so on, so a long run of pushes reallocates rarely; zero
        // needs its own case, as doubling it stays at 0.
        if (newSize > capacity())
            reserve(capacity() == 0 ? 1 : capacity() * 2);
        m_Size = newSize;
        return m_Data[m_Size - 1];
    }

    T& emplace_back() { return push_back_uninitialized() = T(); }

    void pop_back() { --m_Size; }

    // Only slots beyond the old size get the fill value; shrinking just lowers the size. With
    // doubleOnGrowth and capacity 8, a resize to 9 reserves 16, while a resize to 20 reserves
    // exactly 20.
    void resize_initialized(uint64_t n, const T& fill = T(), bool doubleOnGrowth = false)
    {
        if (n > capacity())
        {
            // The fill value may be an element of this array, and reserve could free it before it
            // is used.
            T copy = fill;
            if (doubleOnGrowth && n < 2 * capacity())
                reserve(2 * capacity());
            else
                reserve(n);
            // std::fill works on copies of the bounds: a loop over m_Data[i] reloads the members after
            // every byte store, which may alias them.
            std::fill(m_Data + m_Size, m_Data + n, copy);
        }
        else if (n > m_Size)
            std::fill(m_Data + m_Size, m_Data + n, fill);
        m_Size = n;
    }

    // New slots hold whatever the memory held, so the caller has to write them before reading.
    void resize_uninitialized(uint64_t n)
    {
        if (n > capacity())
            reserve(n);
        m_Size = n;
    }

    void assign(const T* first, const T* last)
    {
        uint64_t n = static_cast<uint64_t>(last - first);
        if (n > capacity())
        {
            // Never reallocate over the source: it may lie inside this array.
            dynamic_array fresh(m_Label);
            fresh.reserve(n);
            if (n)
                memcpy(static_cast<void*>(fresh.m_Data), first, n * sizeof(T));
            fresh.m_Size = n;
            *this = static_cast<dynamic_array&&>(fresh);
            return;
        }
        // The source may overlap this array, hence memmove. Wrapped storage that is large enough
        // is written in place.
        if (n)
            memmove(static_cast<void*>(m_Data), first, n * sizeof(T));
        m_Size = n;
    }

    // Wraps the caller's storage; the array never frees or reallocates it.
    void assign_external(T* first, T* last)
    {
        FreeIfOwned();
        m_Data = first;
        m_Size = static_cast<uint64_t>(last - first);
        // Capacity equals the size, so the first push moves the data to an owned block.
        m_Capacity = m_Size | kNotOwnedBit;
    }

    iterator erase(iterator position) { return erase(position, position + 1); }
    iterator erase(iterator first, iterator last)
    {
        // Counts the elements behind the gap: erasing positions 1 and 2 of 5 moves 2 elements down
        // and leaves a size of 3. The capacity stays.
        uint64_t tail = static_cast<uint64_t>(end() - last);
        if (tail)
            memmove(static_cast<void*>(first), last, tail * sizeof(T));
        m_Size -= static_cast<uint64_t>(last - first);
        return first;
    }

    iterator insert(iterator position, const T& value)
    {
        // Kept as an index because growing may move the block and leave position dangling.
        uint64_t index = static_cast<uint64_t>(position - m_Data);
        T copy = value;
        push_back_uninitialized();
        // The size already includes the new slot: inserting at index 1 of 3 elements moves 4 - 1 -
        // 1 = 2 of them up.
        memmove(static_cast<void*>(m_Data + index + 1), m_Data + index, (m_Size - 1 - index) * sizeof(T));
        m_Data[index] = copy;
        return m_Data + index;
    }

    void swap(dynamic_array& other) noexcept
    {
        // Three moves exchange block, label, size and ownership; no element is copied.
        dynamic_array temp(static_cast<dynamic_array&&>(other));
        other = static_cast<dynamic_array&&>(*this);
        *this = static_cast<dynamic_array&&>(temp);
    }

    uint64_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    uint64_t capacity() const { return m_Capacity & kCapacityMask; }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }
    MemoryLabel label() const { return m_Label; }
    void set_label(MemoryLabel label) { m_Label = label; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T& operator[](uint64_t i) { return m_Data[i]; }
    const T& operator[](uint64_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    // Needs a non-empty array: at size 0 the index would wrap around to the largest 64-bit value.
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

private:
    // Blocks are aligned to at least 16 bytes, and to more only if T asks for it.
    static constexpr int32_t Alignment() { return alignof(T) < 16 ? 16 : static_cast<int32_t>(alignof(T)); }

    T* m_Data = nullptr;
    MemoryLabel m_Label;
    uint64_t m_Size = 0;
    uint64_t m_Capacity = 0;
};
