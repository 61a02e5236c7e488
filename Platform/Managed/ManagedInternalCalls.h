// Managed runtime: the table of internal calls, native functions that script code calls by name.
#pragma once

#include "Platform/Managed/ManagedException.h"

// Stores the function under its full name ("VeltoEngine.Transform::INTERNAL_get_position");
// a second registration under the same name replaces the first.
void ManagedRegisterInternalCall(const char* name, const void* function);
const void* ManagedLookupInternalCall(const char* name);

// Script-side binding of one internal call, resolved by name on first use and kept.
// Calling one that was never registered raises System.MissingMethodException.
template<typename Fn>
class ManagedInternalCall;

template<typename R, typename... A>
class ManagedInternalCall<R (*)(A...)>
{
public:
    explicit ManagedInternalCall(const char* name) : m_Name(name), m_Function(nullptr) {}

    R operator()(A... args)
    {
        if (!m_Function)
        {
            m_Function = reinterpret_cast<R (*)(A...)>(const_cast<void*>(ManagedLookupInternalCall(m_Name)));
            if (!m_Function)
                ManagedRaiseFormat("System", "MissingMethodException", "No internal call registered as '%s'", m_Name);
        }
        return m_Function(args...);
    }

private:
    const char* m_Name;
    R (*m_Function)(A...);
};
