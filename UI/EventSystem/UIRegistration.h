// Helpers of the UI classes' registrations.
#pragma once

#include "ScriptApi/Events/Events.h"
#include "Runtime/ScriptMath/ValueTypes.h"

namespace VeltoEngine
{
namespace EventSystems
{
// A stored enumeration outside its range: logs a warning naming the field and the component and
// gives the fallback, so bad stored data loads as the default instead of an undefined mode.
int32_t CheckStoredEnum(int32_t value, int32_t first, int32_t last, int32_t fallback, const char* field, Object* context);

// The screen's size in pixels (kept out of headers that meet the texture declarations).
Vector2 ScreenPixelSize();

}
}
