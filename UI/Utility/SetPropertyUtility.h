// Change-detecting setters: each stores the new value and returns true only when it differs, so
// property setters mark their component dirty only on a real change.
#pragma once

#include <cmath>
#include <type_traits>

#include "Platform/Managed/ManagedRef.h"
#include "Runtime/ScriptMath/Color.h"

namespace VeltoEngine
{
namespace UI
{
struct SetPropertyUtility
{
    static bool SetColor(Color& current, Color value)
    {
        if (current.r == value.r && current.g == value.g && current.b == value.b && current.a == value.a)
            return false;
        current = value;
        return true;
    }

    template<typename T>
    static bool SetStruct(T& current, T value)
    {
        if (Equal(current, value))
            return false;
        current = value;
        return true;
    }

    template<typename T, typename U>
    static bool SetClass(Ref<T>& current, const Ref<U>& value)
    {
        if ((!current && !value) || (current && current.Get() == value.Get()))
            return false;
        current = value;
        return true;
    }

private:
    template<typename T>
    static bool Equal(const T& a, const T& b)
    {
        // A float equals itself even when it is NaN, so a NaN written twice is no change.
        if constexpr (std::is_floating_point_v<T>)
            return a == b || (std::isnan(a) && std::isnan(b));
        else
            return a == b;
    }
};
} // namespace UI
} // namespace VeltoEngine
