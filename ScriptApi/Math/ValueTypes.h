// Script API: the value types that cross internal calls as the engine's own bytes. Header-only
// and over the managed runtime and the foundations alone, so that the scripting bridge's field
// serialization, which registers their fields, includes them.
#pragma once

#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"

namespace VeltoEngine
{
struct LayerMask
{
    int32_t m_Mask;
};
}
