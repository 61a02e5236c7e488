// Helpers of the UI classes' registrations.
#pragma once

#include "ScriptApi/Events/Events.h"

namespace VeltoEngine
{
namespace UI
{
// The attribute object naming a field's former stored name.
inline ManagedObject* FormerName(const char* name)
{
    return ManagedNew<FormerlySerializedAsAttribute>(Ref<ManagedString>(ManagedStringNew(name))).Get();
}
} // namespace UI
} // namespace VeltoEngine

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "ScriptApi/Application/Application.h"

namespace VeltoEngine
{
namespace UI
{
// Repairs of stored values read from outside: each out-of-range value goes back to a default and
// is named in one warning with the component as context.
struct StoredValueRepairs
{
    std::string names;

    template<typename E>
    void Enum(E& value, int32_t low, int32_t high, E fallback, const char* name)
    {
        if (int32_t(value) < low || int32_t(value) > high)
        {
            value = fallback;
            Add(name);
        }
    }
    // NaN gives the fallback, a value below the minimum the minimum.
    void Number(float& value, float minimum, float fallback, const char* name)
    {
        if (std::isnan(value))
        {
            value = fallback;
            Add(name);
        }
        else if (value < minimum)
        {
            value = minimum;
            Add(name);
        }
    }
    void Add(const char* name)
    {
        names += ' ';
        names += name;
    }
    void Log(const char* component, Ref<Object> context)
    {
        if (names.empty())
            return;
        const std::string text = std::string(component) + ": stored values out of range were reset:" + names;
        Debug::LogWarning(ManagedStringNew(text.c_str()), context);
    }
};
} // namespace UI
} // namespace VeltoEngine
