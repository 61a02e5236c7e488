// Sets of Hash128-keyed elements: appended in any order, sorted and de-duplicated when next read,
// and summarised by one combined hash, so two sets compare in one pass over each with no
// member-by-member comparison.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Utilities/SpookyHash.h"

// Elements that carry a value beside the key; the key comes first and alone decides order.
struct Hash128WithInt
{
    Hash128 key;
    int32_t value = 0;
};
struct Hash128WithTwoWords
{
    Hash128 key;
    uint64_t values[2] = { 0, 0 };
};
struct Hash128WithThreeWords
{
    Hash128 key;
    uint64_t values[3] = { 0, 0, 0 };
};

inline const Hash128& Hash128KeyOf(const Hash128& element) { return element; }
template<class T>
inline const Hash128& Hash128KeyOf(const T& element) { return element.key; }

template<class T>
class SortedHash128Set
{
public:
    explicit SortedHash128Set(MemoryLabel label = MemoryLabel::GI) : m_Items(label) {}

    void Add(const T& element)
    {
        m_Items.push_back(element);
        m_NeedsSort = true;
        m_HashChanged = true;
    }
    void AddRange(const T* first, const T* last)
    {
        m_Items.reserve(m_Items.size() + (last - first));
        for (; first != last; ++first)
            m_Items.push_back(*first);
        m_NeedsSort = true;
        m_HashChanged = true;
    }
    // Callers mark the change (MarkChanged) as the flags are theirs to set here.
    void Assign(const T* first, const T* last) { m_Items.assign(first, last); }
    // An emptied set hashes anew (to zero) at its next read.
    void Clear()
    {
        m_Items.clear();
        m_HashChanged = true;
    }
    void MarkChanged()
    {
        m_NeedsSort = true;
        m_HashChanged = true;
    }

    // Every read goes through here.
    const dynamic_array<T>& Sorted()
    {
        if (m_NeedsSort)
        {
            SortAndRemoveDuplicates();
            m_NeedsSort = false;
        }
        return m_Items;
    }

    Hash128 GetHash()
    {
        if (!m_HashChanged)
            return m_Hash;
        const dynamic_array<T>& items = Sorted();
        uint64_t h1 = 0, h2 = 0;
        for (const T& item : items)
            SpookyHash128(Hash128KeyOf(item).Bytes(), 16, &h1, &h2);
        m_Hash = Hash128(h1, h2);
        // The flag stays set: every later request hashes the contents as they are then.
        return m_Hash;
    }

    template<class U>
    bool Equals(SortedHash128Set<U>& other)
    {
        return GetHash() == other.GetHash();
    }

    const T* LowerBound(const Hash128& key)
    {
        const dynamic_array<T>& items = Sorted();
        return std::lower_bound(items.begin(), items.end(), key,
                                [](const T& item, const Hash128& k) { return Hash128KeyOf(item) < k; });
    }
    const T* End() { return Sorted().end(); }
    size_t Size() { return Sorted().size(); }
    bool NeedsSort() const { return m_NeedsSort; }
    bool HashChanged() const { return m_HashChanged; }

private:
    void SortAndRemoveDuplicates()
    {
        if (m_Items.size() < 2)
            return;
        auto less = [](const T& a, const T& b) { return Hash128KeyOf(a) < Hash128KeyOf(b); };
        std::sort(m_Items.begin(), m_Items.end(), less);
        auto same = [](const T& a, const T& b) { return Hash128KeyOf(a) == Hash128KeyOf(b); };
        T* kept = std::unique(m_Items.begin(), m_Items.end(), same);
        m_Items.resize_uninitialized(kept - m_Items.begin());
    }

    dynamic_array<T> m_Items;
    bool m_NeedsSort = false;
    Hash128 m_Hash;
    bool m_HashChanged = false;
};

// Small sets filled one member at a time: sorted and unique after every insertion.
class SortedHash128Vector
{
public:
    // (position, true) when inserted; (position of the equal member, false) when already there.
    std::pair<size_t, bool> Insert(const Hash128& hash)
    {
        auto it = std::lower_bound(m_Items.begin(), m_Items.end(), hash);
        size_t position = it - m_Items.begin();
        if (it != m_Items.end() && *it == hash)
            return { position, false };
        m_Items.insert(it, hash);
        return { position, true };
    }
    const std::vector<Hash128>& Items() const { return m_Items; }
    void Clear() { m_Items.clear(); }

private:
    std::vector<Hash128> m_Items;
};
