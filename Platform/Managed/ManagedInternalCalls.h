// Managed runtime: the table of internal calls, native functions that script code calls by name.
#pragma once

#include <atomic>
#include <cstddef>

#include "Platform/Managed/ManagedException.h"

// Stores the function under its registration name, the class with its namespace, two colons and
// the method ("VeltoEngine.Transform::INTERNAL_get_position"); a second registration under the
// same name replaces the first. Entries are never removed.
void ManagedRegisterInternalCall(const char* name, const void* function);

// The function of a lookup name: the whole name when it was registered so, else the part before
// the first "(" (script code looks calls up with their parameter list,
// "VeltoEngine.Transform::INTERNAL_get_position(VeltoEngine.Vector3&)"); null when neither is
// registered. Never changes the table.
const void* ManagedLookupInternalCall(const char* name);

// Every registered name and function, in byte order of the names.
void ManagedForEachInternalCall(void (*visit)(const char* name, const void* function, void* context), void* context);
size_t ManagedInternalCallCount();

// Script-side binding of one internal call: the cache cell shared by every call site of the call,
// resolved by its lookup name on first use and kept. While the name is not registered every call
// raises System.MissingMethodException and the cell stays empty.
template<typename Fn>
class ManagedInternalCall;

template<typename R, typename... A>
class ManagedInternalCall<R (*)(A...)>
{
public:
    typedef R (*Function)(A...);
    explicit constexpr ManagedInternalCall(const char* name) : m_Name(name), m_Function(nullptr) {}
    ManagedInternalCall(const ManagedInternalCall&) = delete;
    ManagedInternalCall& operator=(const ManagedInternalCall&) = delete;

    // The cell's type and the body's agree in machine form, not always in C++ type (a script
    // class pointer for ScriptingObjectPtr, Vector3& for Vector3f&), so the sanitizer's exact
    // function-type check does not apply to this call.
#if defined(__clang__)
    __attribute__((no_sanitize("function")))
#endif
    R operator()(A... args)
    {
        // Two threads racing on the first call both resolve it and store the same function.
        Function function = m_Function.load(std::memory_order_relaxed);
        if (!function) [[unlikely]]
            function = Resolve();
        return function(args...);
    }

    const char* GetName() const { return m_Name; }
    bool IsResolved() const { return m_Function.load(std::memory_order_relaxed) != nullptr; }

private:
    Function Resolve()
    {
        Function function = reinterpret_cast<Function>(const_cast<void*>(ManagedLookupInternalCall(m_Name)));
        if (!function)
            ManagedRaiseFormat("System", "MissingMethodException", "No internal call registered as '%s'", m_Name);
        m_Function.store(function, std::memory_order_relaxed);
        return function;
    }

    const char* m_Name;
    std::atomic<Function> m_Function;
};
