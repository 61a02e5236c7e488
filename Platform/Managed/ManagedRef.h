// Managed runtime: the checked reference that script code holds managed objects by.
#pragma once

#include <cstddef>
#include <type_traits>

#include "Platform/Managed/ManagedTypes.h"

// Raises System.NullReferenceException in the running script method.
[[noreturn]] void ManagedRaiseNullReference(const char* message = "");

// A reference to a managed object. Using a null reference raises NullReferenceException,
// which ends the running script method or coroutine instead of crashing. It is one pointer
// wide, so the collector sees it wherever it is stored.
template<typename T>
class Ref
{
public:
    typedef T element_type;

    Ref() : m_Pointer(nullptr) {}
    Ref(std::nullptr_t) : m_Pointer(nullptr) {}
    Ref(T* pointer) : m_Pointer(pointer) {}
    template<typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : m_Pointer(other.Get()) {}

    T* operator->() const
    {
        if (!m_Pointer)
            ManagedRaiseNullReference();
        return m_Pointer;
    }
    T& operator*() const { return *operator->(); }

    // The pointer without a check, for engine code that tests for null itself.
    T* Get() const { return m_Pointer; }
    explicit operator bool() const { return m_Pointer != nullptr; }
    bool operator==(const Ref& other) const { return m_Pointer == other.m_Pointer; }
    bool operator==(std::nullptr_t) const { return m_Pointer == nullptr; }

private:
    T* m_Pointer;
};

static_assert(sizeof(Ref<ManagedObject>) == sizeof(void*), "a reference is one pointer wide");

template<typename T>
struct IsManagedRef : std::false_type
{
};
template<typename T>
struct IsManagedRef<Ref<T>> : std::true_type
{
};

// True for types that travel as object references: Ref<T> and pointers to managed objects.
template<typename T>
constexpr bool kIsManagedReference =
    IsManagedRef<std::remove_cv_t<T>>::value ||
    (std::is_pointer_v<T> && std::is_base_of_v<ManagedObject, std::remove_cv_t<std::remove_pointer_t<T>>>);

// The object a reference-like value points at.
template<typename T>
inline ManagedObject* ManagedReferenceToObject(const T& value)
{
    if constexpr (IsManagedRef<std::remove_cv_t<T>>::value)
        return const_cast<ManagedObject*>(static_cast<const ManagedObject*>(value.Get()));
    else
        return const_cast<ManagedObject*>(static_cast<const ManagedObject*>(value));
}

// The object for reference-like values, null for any other value.
template<typename T>
inline ManagedObject* ManagedReferenceToObjectOrNull(const T& value)
{
    if constexpr (kIsManagedReference<T>)
        return ManagedReferenceToObject(value);
    else
        return nullptr;
}

// Casts with a class check; null when the object is not of the class.
ManagedObject* ManagedObjectIsInstance(ManagedObject* object, const ManagedClass* klass);
