// Managed runtime: arrays, List`1 and Dictionary`2 of the class library as C++ templates.
#pragma once

#include <atomic>
#include <cstring>

#include "Platform/Managed/ManagedCorlib.h"

// Equality and hashing as the collections use them: strings by content, other references
// by identity, values bytewise.
template<typename T>
bool ManagedValueEquals(const T& a, const T& b)
{
    if constexpr (kIsManagedReference<T>)
    {
        ManagedObject* left = ManagedReferenceToObject(a);
        ManagedObject* right = ManagedReferenceToObject(b);
        if (left && right && left->m_Class == ManagedCorlib().string && right->m_Class == ManagedCorlib().string)
            return ManagedStringEquals(static_cast<ManagedString*>(left), static_cast<ManagedString*>(right));
        return left == right;
    }
    else
        return memcmp(&a, &b, sizeof(T)) == 0;
}

uint32_t ManagedHashBytes(const void* data, size_t size);

template<typename T>
uint32_t ManagedValueHash(const T& value)
{
    if constexpr (kIsManagedReference<T>)
    {
        ManagedObject* object = ManagedReferenceToObject(value);
        if (object && object->m_Class == ManagedCorlib().string)
        {
            ManagedString* string = static_cast<ManagedString*>(object);
            return ManagedHashBytes(string->Chars(), string->m_Length * sizeof(char16_t));
        }
        // Identity: the address, mixed inline so that aligned addresses spread over the buckets.
        const uint64_t bits = uint64_t(reinterpret_cast<uintptr_t>(object));
        return uint32_t(((bits ^ (bits >> 29)) * 0x9E3779B97F4A7C15ull) >> 32);
    }
    else
        return ManagedHashBytes(&value, sizeof(T));
}

namespace System
{
// T[]: a one-dimensional array with checked element access.
template<typename T>
struct Array : ManagedArray
{
    static ManagedClass* ManagedClassStatic() { return ManagedArrayClass(ManagedClassOfValue<T>(), 1); }

    static Ref<Array> New(int64_t length)
    {
        ManagedObject* exception = nullptr;
        ManagedArray* array = ManagedArrayNew(ManagedClassOfValue<T>(), length, &exception);
        if (!array)
        {
            if (exception)
                ManagedThrow(exception);
            ManagedRaiseFormat("System", "OutOfMemoryException", "Out of memory allocating an array");
        }
        return Ref<Array>(static_cast<Array*>(array));
    }

    int32_t get_Length() const { return static_cast<int32_t>(m_Length); }
    T* Elements() { return static_cast<T*>(Data()); }
    T& operator[](int64_t index)
    {
        if (index < 0 || static_cast<uint64_t>(index) >= m_Length)
            ManagedRaiseIndexOutOfRange();
        return Elements()[index];
    }
};

namespace Collections
{
namespace Generic
{
// List<T>: the backing array is the second declared field, the size right after it.
template<typename T>
struct List : ManagedObject
{
    Ref<System::Array<T>> _items;
    int32_t _size = 0;
    int32_t _version = 0;
    static inline Ref<System::Array<T>> s_EmptyArray;

    static ManagedClass* ManagedClassStatic();

    int32_t get_Count() const { return _size; }
    int32_t get_Capacity() const { return _items ? _items.Get()->get_Length() : 0; }

    void Add(T item)
    {
        if (!_items || _size == _items->get_Length())
            Reserve(_size < 2 ? 4 : _size * 2);
        _items.Get()->Elements()[_size++] = item;
        ++_version;
    }

    T& operator[](int32_t index)
    {
        if (index < 0 || index >= _size)
            ManagedRaiseFormat("System", "ArgumentOutOfRangeException", "Index %d is out of range of a list of %d", index, _size);
        return _items.Get()->Elements()[index];
    }
    T get_Item(int32_t index) { return (*this)[index]; }
    void set_Item(int32_t index, T value)
    {
        (*this)[index] = value;
        ++_version;
    }

    int32_t IndexOf(T item)
    {
        for (int32_t i = 0; i < _size; ++i)
            if (ManagedValueEquals(_items.Get()->Elements()[i], item))
                return i;
        return -1;
    }
    bool Contains(T item) { return IndexOf(item) >= 0; }

    void RemoveAt(int32_t index)
    {
        (*this)[index];
        T* elements = _items.Get()->Elements();
        memmove(static_cast<void*>(elements + index), elements + index + 1, (_size - index - 1) * sizeof(T));
        --_size;
        memset(static_cast<void*>(elements + _size), 0, sizeof(T));
        ++_version;
    }
    bool Remove(T item)
    {
        int32_t index = IndexOf(item);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    void Clear()
    {
        // Only slots that hold references need zeroing (the collector would keep their objects
        // alive); plain values past the count are never read.
        if (_items && ElementsHoldReferences())
            memset(static_cast<void*>(_items.Get()->Elements()), 0, _size * sizeof(T));
        _size = 0;
        ++_version;
    }

    void Reserve(int32_t capacity)
    {
        if (capacity <= get_Capacity())
            return;
        Ref<System::Array<T>> fresh = System::Array<T>::New(capacity);
        if (_items)
            memcpy(static_cast<void*>(fresh.Get()->Elements()), _items.Get()->Elements(), _size * sizeof(T));
        _items = fresh;
    }

private:
    static bool ElementsHoldReferences()
    {
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
            return false;
        else if constexpr (kIsManagedReference<T>)
            return true;
        else
        {
            static const bool s_Holds = !ManagedClassGetReferenceOffsets(ManagedClassOfValue<T>()).empty();
            return s_Holds;
        }
    }
};

template<typename T>
ManagedClass* List<T>::ManagedClassStatic()
{
    // The loading thread and the main thread may both use an instance first: it is built
    // under the metadata lock and published only once it is complete.
    static std::atomic<ManagedClass*> s_Class{nullptr};
    if (ManagedClass* klass = s_Class.load(std::memory_order_acquire))
        return klass;
    ManagedMetadataLock lock;
    if (ManagedClass* klass = s_Class.load(std::memory_order_relaxed))
        return klass;
    ManagedClass* arguments[1] = {ManagedClassOfValue<T>()};
    bool created = false;
    ManagedClass* klass = ManagedInflateGenericClass(ManagedCorlibListDefinition(), arguments, 1, &created);
    // Not created here: a use from inside its own set-up (or from a twin C++ type), which
    // must not publish the class before the set-up ends.
    if (!created)
        return klass;
    {
        klass->m_InstanceSize = sizeof(List);
        ManagedClassBuilder<List> c(klass, 0);
        c.StaticField("_emptyArray", &s_EmptyArray, kManagedFieldPrivate | kManagedFieldInitOnly)
            .Field("_items", &List::_items, kManagedFieldPrivate)
            .Field("_size", &List::_size, kManagedFieldPrivate)
            .Field("_version", &List::_version, kManagedFieldPrivate)
            .Method("get_Count", &List::get_Count)
            .Method("get_Item", &List::get_Item)
            .Method("set_Item", &List::set_Item)
            .Method("Add", &List::Add)
            .Method("Contains", &List::Contains)
            .Method("IndexOf", &List::IndexOf)
            .Method("Remove", &List::Remove)
            .Method("RemoveAt", &List::RemoveAt)
            .Method("Clear", &List::Clear);
        ManagedClassAddMethod(klass, ".ctor", ManagedCorlib().voidClass, nullptr, 0, 0, &ManagedInvokeConstructor<List>,
                              nullptr, 0);
        ManagedClassFinish(klass);
    }
    s_Class.store(klass, std::memory_order_release);
    return klass;
}

// Dictionary<K, V>: chained hashing over parallel arrays, all of them managed so the
// collector sees keys and values.
template<typename K, typename V>
struct Dictionary : ManagedObject
{
    Ref<System::Array<int32_t>> _buckets;  // entry index + 1, 0 for an empty bucket
    Ref<System::Array<int32_t>> _next;     // entry index + 1 of the next entry in the chain
    Ref<System::Array<K>> _keys;
    Ref<System::Array<V>> _values;
    Ref<System::Array<uint8_t>> _used;
    int32_t _count = 0;       // entries handed out, free ones included
    int32_t _freeList = 0;    // entry index + 1
    int32_t _freeCount = 0;
    int32_t _version = 0;

    static ManagedClass* ManagedClassStatic();

    int32_t get_Count() const { return _count - _freeCount; }

    bool TryGetValue(K key, V& value)
    {
        int32_t entry = Find(key);
        if (entry < 0)
            return false;
        value = _values.Get()->Elements()[entry];
        return true;
    }
    bool ContainsKey(K key) { return Find(key) >= 0; }
    V get_Item(K key)
    {
        int32_t entry = Find(key);
        if (entry < 0)
            ManagedRaiseFormat("System.Collections.Generic", "KeyNotFoundException",
                               "The given key was not present in the dictionary.");
        return _values.Get()->Elements()[entry];
    }
    void set_Item(K key, V value) { Insert(key, value, false); }
    void Add(K key, V value) { Insert(key, value, true); }
    // Adds the pair unless the key is present (then false, the value unchanged): one lookup.
    bool TryAdd(K key, V value) { return Insert(key, value, false, true); }

    bool Remove(K key)
    {
        if (!_buckets)
            return false;
        int32_t* buckets = _buckets.Get()->Elements();
        int32_t* next = _next.Get()->Elements();
        int32_t bucket = Bucket(key);
        int32_t previous = -1;
        for (int32_t entry = buckets[bucket] - 1; entry >= 0; previous = entry, entry = next[entry] - 1)
        {
            if (!ManagedValueEquals(_keys.Get()->Elements()[entry], key))
                continue;
            if (previous < 0)
                buckets[bucket] = next[entry];
            else
                next[previous] = next[entry];
            memset(static_cast<void*>(&_keys.Get()->Elements()[entry]), 0, sizeof(K));
            memset(static_cast<void*>(&_values.Get()->Elements()[entry]), 0, sizeof(V));
            _used.Get()->Elements()[entry] = 0;
            next[entry] = _freeList;
            _freeList = entry + 1;
            ++_freeCount;
            ++_version;
            return true;
        }
        return false;
    }

    // Keeps the storage, so a dictionary filled and emptied every frame allocates only while
    // it grows.
    void Clear()
    {
        if (_buckets)
        {
            memset(_buckets.Get()->Elements(), 0, size_t(Capacity()) * sizeof(int32_t));
            memset(static_cast<void*>(_keys.Get()->Elements()), 0, size_t(_count) * sizeof(K));
            memset(static_cast<void*>(_values.Get()->Elements()), 0, size_t(_count) * sizeof(V));
            memset(_used.Get()->Elements(), 0, size_t(_count));
        }
        _count = _freeList = _freeCount = 0;
        ++_version;
    }

    // Visits the live entries in insertion-slot order.
    template<typename F>
    void ForEach(F&& visit)
    {
        for (int32_t i = 0; i < _count; ++i)
            if (_used.Get()->Elements()[i])
                visit(_keys.Get()->Elements()[i], _values.Get()->Elements()[i]);
    }

private:
    int32_t Capacity() const { return _buckets ? _buckets.Get()->get_Length() : 0; }
    int32_t Bucket(const K& key) const { return static_cast<int32_t>(ManagedValueHash(key) % uint32_t(Capacity())); }

    int32_t Find(const K& key)
    {
        if (!_buckets)
            return -1;
        int32_t* next = _next.Get()->Elements();
        for (int32_t entry = _buckets.Get()->Elements()[Bucket(key)] - 1; entry >= 0; entry = next[entry] - 1)
            if (ManagedValueEquals(_keys.Get()->Elements()[entry], key))
                return entry;
        return -1;
    }

    bool Insert(const K& key, const V& value, bool mustBeNew, bool keepExisting = false)
    {
        if constexpr (kIsManagedReference<K>)
            if (!ManagedReferenceToObject(key))
                ManagedRaiseFormat("System", "ArgumentNullException", "Value cannot be null. Parameter name: key");
        int32_t existing = Find(key);
        if (existing >= 0)
        {
            if (mustBeNew)
                ManagedRaiseArgument("An element with the same key already exists in the dictionary.");
            if (keepExisting)
                return false;
            _values.Get()->Elements()[existing] = value;
            ++_version;
            return true;
        }
        int32_t entry;
        if (_freeCount > 0)
        {
            entry = _freeList - 1;
            _freeList = _next.Get()->Elements()[entry];
            --_freeCount;
        }
        else
        {
            if (_count == Capacity())
                Resize(_count < 4 ? 7 : _count * 2 + 1);
            entry = _count++;
        }
        _keys.Get()->Elements()[entry] = key;
        _values.Get()->Elements()[entry] = value;
        _used.Get()->Elements()[entry] = 1;
        int32_t bucket = Bucket(key);
        _next.Get()->Elements()[entry] = _buckets.Get()->Elements()[bucket];
        _buckets.Get()->Elements()[bucket] = entry + 1;
        ++_version;
        return true;
    }

    void Resize(int32_t capacity)
    {
        Ref<System::Array<int32_t>> buckets = System::Array<int32_t>::New(capacity);
        Ref<System::Array<int32_t>> next = System::Array<int32_t>::New(capacity);
        Ref<System::Array<K>> keys = System::Array<K>::New(capacity);
        Ref<System::Array<V>> values = System::Array<V>::New(capacity);
        Ref<System::Array<uint8_t>> used = System::Array<uint8_t>::New(capacity);
        if (_keys)
        {
            memcpy(static_cast<void*>(keys.Get()->Elements()), _keys.Get()->Elements(), _count * sizeof(K));
            memcpy(static_cast<void*>(values.Get()->Elements()), _values.Get()->Elements(), _count * sizeof(V));
            memcpy(used.Get()->Elements(), _used.Get()->Elements(), _count);
        }
        _buckets = buckets;
        _next = next;
        _keys = keys;
        _values = values;
        _used = used;
        // Resizing happens only when every entry is in use, so all of them are rehashed.
        for (int32_t entry = 0; entry < _count; ++entry)
        {
            int32_t bucket = Bucket(_keys.Get()->Elements()[entry]);
            _next.Get()->Elements()[entry] = _buckets.Get()->Elements()[bucket];
            _buckets.Get()->Elements()[bucket] = entry + 1;
        }
    }
};

template<typename K, typename V>
ManagedClass* Dictionary<K, V>::ManagedClassStatic()
{
    static std::atomic<ManagedClass*> s_Class{nullptr};
    if (ManagedClass* klass = s_Class.load(std::memory_order_acquire))
        return klass;
    ManagedMetadataLock lock;
    if (ManagedClass* klass = s_Class.load(std::memory_order_relaxed))
        return klass;
    ManagedClass* arguments[2] = {ManagedClassOfValue<K>(), ManagedClassOfValue<V>()};
    bool created = false;
    ManagedClass* klass = ManagedInflateGenericClass(ManagedCorlibDictionaryDefinition(), arguments, 2, &created);
    if (!created)
        return klass;
    {
        klass->m_InstanceSize = sizeof(Dictionary);
        ManagedClassBuilder<Dictionary> c(klass, 0);
        c.Field("_buckets", &Dictionary::_buckets, kManagedFieldPrivate)
            .Field("_next", &Dictionary::_next, kManagedFieldPrivate)
            .Field("_keys", &Dictionary::_keys, kManagedFieldPrivate)
            .Field("_values", &Dictionary::_values, kManagedFieldPrivate)
            .Field("_used", &Dictionary::_used, kManagedFieldPrivate)
            .Field("_count", &Dictionary::_count, kManagedFieldPrivate)
            .Field("_freeList", &Dictionary::_freeList, kManagedFieldPrivate)
            .Field("_freeCount", &Dictionary::_freeCount, kManagedFieldPrivate)
            .Field("_version", &Dictionary::_version, kManagedFieldPrivate)
            .Method("get_Count", &Dictionary::get_Count)
            .Method("get_Item", &Dictionary::get_Item)
            .Method("set_Item", &Dictionary::set_Item)
            .Method("Add", &Dictionary::Add)
            .Method("ContainsKey", &Dictionary::ContainsKey)
            .Method("TryGetValue", &Dictionary::TryGetValue)
            .Method("Remove", &Dictionary::Remove)
            .Method("Clear", &Dictionary::Clear);
        ManagedClassAddMethod(klass, ".ctor", ManagedCorlib().voidClass, nullptr, 0, 0,
                              &ManagedInvokeConstructor<Dictionary>, nullptr, 0);
        ManagedClassFinish(klass);
    }
    s_Class.store(klass, std::memory_order_release);
    return klass;
}
}

// System.Collections.ArrayList: a list of object references.
struct ArrayList : ManagedObject
{
    Ref<System::Array<Ref<ManagedObject>>> _items;
    int32_t _size = 0;
    int32_t _version = 0;

    int32_t get_Count() const { return _size; }
    int32_t Add(Ref<ManagedObject> value)
    {
        if (!_items || _size == _items.Get()->get_Length())
            Reserve(_size < 2 ? 4 : _size * 2);
        _items.Get()->Elements()[_size] = value;
        ++_version;
        return _size++;
    }
    Ref<ManagedObject>& operator[](int32_t index)
    {
        if (index < 0 || index >= _size)
            ManagedRaiseFormat("System", "ArgumentOutOfRangeException", "Index %d is out of range of a list of %d", index, _size);
        return _items.Get()->Elements()[index];
    }
    Ref<ManagedObject> get_Item(int32_t index) { return (*this)[index]; }
    void set_Item(int32_t index, Ref<ManagedObject> value)
    {
        (*this)[index] = value;
        ++_version;
    }
    bool Contains(Ref<ManagedObject> value)
    {
        for (int32_t i = 0; i < _size; ++i)
            if (ManagedValueEquals(_items.Get()->Elements()[i], value))
                return true;
        return false;
    }
    void Clear()
    {
        if (_items)
            memset(static_cast<void*>(_items.Get()->Elements()), 0, _size * sizeof(Ref<ManagedObject>));
        _size = 0;
        ++_version;
    }

private:
    void Reserve(int32_t capacity)
    {
        Ref<System::Array<Ref<ManagedObject>>> fresh = System::Array<Ref<ManagedObject>>::New(capacity);
        if (_items)
            memcpy(static_cast<void*>(fresh.Get()->Elements()), _items.Get()->Elements(), _size * sizeof(Ref<ManagedObject>));
        _items = fresh;
    }
};

// System.Collections.Hashtable: object keys (strings by content, others by identity) to
// object values; a missing key reads as null.
struct Hashtable : ManagedObject
{
    typedef Generic::Dictionary<Ref<ManagedObject>, Ref<ManagedObject>> Table;
    Ref<Table> _table;

    int32_t get_Count() { return _table ? _table.Get()->get_Count() : 0; }
    Ref<ManagedObject> get_Item(Ref<ManagedObject> key)
    {
        Ref<ManagedObject> value;
        if (_table && key)
            _table.Get()->TryGetValue(key, value);
        return value;
    }
    void set_Item(Ref<ManagedObject> key, Ref<ManagedObject> value) { Storage()->set_Item(key, value); }
    void Add(Ref<ManagedObject> key, Ref<ManagedObject> value) { Storage()->Add(key, value); }
    bool Contains(Ref<ManagedObject> key) { return _table && key && _table.Get()->ContainsKey(key); }
    void Remove(Ref<ManagedObject> key)
    {
        if (_table && key)
            _table.Get()->Remove(key);
    }
    void Clear()
    {
        if (_table)
            _table.Get()->Clear();
    }

private:
    Table* Storage()
    {
        if (!_table)
            _table = ManagedNew<Table>();
        return _table.Get();
    }
};
}
}
