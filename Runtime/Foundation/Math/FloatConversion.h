// Half floats: table-driven float to 16-bit float conversion (truncating), and the widening back to float.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/MathUtility.h"

// Tables indexed by the 8-bit exponent field of the float; built on first use, never changed after.
class FloatToHalfConverter
{
public:
    uint16_t m_ExponentToBase[256];
    uint8_t m_ExponentToShift[256];
    uint8_t m_IsBuilt;

    void Build();
    bool IsBuilt() const { return m_IsBuilt != 0; }

    uint16_t Convert(float f) const
    {
        uint32_t bits = FloatAsBits(f);
        uint32_t exponent = (bits >> 23) & 0xFF;
        return uint16_t(m_ExponentToBase[exponent] | ((bits >> 16) & 0x8000) |
                        ((bits & 0x7FFFFF) >> m_ExponentToShift[exponent]));
    }
    void Convert(const float* source, uint16_t* destination, size_t count) const
    {
        for (size_t i = 0; i < count; ++i)
            destination[i] = Convert(source[i]);
    }
};

// The process-wide converter; zero-initialised, so usable from static initialisers.
extern FloatToHalfConverter g_FloatToHalf;

inline const FloatToHalfConverter& GetFloatToHalfConverter()
{
    // First conversions may run on several threads at once: one builds the tables, the others wait for it.
    static const bool s_Built = (g_FloatToHalf.Build(), true);
    (void)s_Built;
    return g_FloatToHalf;
}

inline uint16_t FloatToHalf(float f)
{
    return GetFloatToHalfConverter().Convert(f);
}

// One value through a given table (the Metal device's half shader constants use it).
inline uint16_t ConvertFloatToHalf(const FloatToHalfConverter& table, float f)
{
    return table.Convert(f);
}

inline void FloatToHalfArray(const float* source, uint16_t* destination, size_t count)
{
    GetFloatToHalfConverter().Convert(source, destination, count);
}

// Exact widening of a half float (subnormals, infinities and NaNs included).
float HalfToFloat(uint16_t half);
