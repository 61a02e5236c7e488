// Script API: the value types that cross internal calls as the engine's own bytes. Header-only
// and over the managed runtime and the foundations alone, so that the scripting bridge's field
// serialization, which registers their fields, includes them.
#pragma once

#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "Runtime/ScriptMath/Vector.h"

namespace VeltoEngine
{
// Bit n stands for layer n. Its members are defined with the resources (ScriptApi/Resources).
struct LayerMask
{
    int32_t m_Mask;

    int32_t get_value() { return m_Mask; }
    void set_value(int32_t value) { m_Mask = value; }
    static int32_t op_Implicit(LayerMask mask) { return mask.m_Mask; }
    static LayerMask op_Implicit(int32_t value) { return LayerMask{value}; }

    static Ref<ManagedString> LayerToName(int32_t layer);
    static int32_t NameToLayer(Ref<ManagedString> layerName);
    // Layer 0 adds nothing; an unknown name (layer -1) sets bit 31. A null array raises.
    static int32_t GetMask(Ref<System::Array<Ref<ManagedString>>> layerNames);
};
}
