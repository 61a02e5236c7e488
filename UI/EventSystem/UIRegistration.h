// Helpers of the UI classes' registrations.
#pragma once

#include "ScriptApi/Events/Events.h"
#include "ScriptApi/Math/ValueTypes.h"

namespace VeltoEngine
{
namespace EventSystems
{
// The screen's size in pixels (kept out of headers that meet the texture declarations).
Vector2 ScreenPixelSize();

}
}
