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
