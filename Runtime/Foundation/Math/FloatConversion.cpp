// Half floats: building the exponent tables and widening halves back to floats.
#include "Runtime/Foundation/Math/FloatConversion.h"

FloatToHalfConverter g_FloatToHalf;

void FloatToHalfConverter::Build()
{
    for (int exponentField = 0; exponentField < 256; ++exponentField)
    {
        int e = exponentField - 127;
        uint16_t base;
        uint8_t shift;
        if (e < -24)
        {
            base = 0; // too small even for a subnormal: signed zero
            shift = 24;
        }
        else if (e < -14)
        {
            base = uint16_t(0x400 >> (-e - 14)); // subnormal: the implicit bit moves into the mantissa
            shift = uint8_t(-e - 1);
        }
        else if (e <= 15)
        {
            base = uint16_t((e + 15) << 10);
            shift = 13;
        }
        else if (exponentField < 255)
        {
            base = 0x7C00; // overflow to infinity
            shift = 24;
        }
        else
        {
            base = 0x7C00; // infinity stays infinity, NaN keeps its top mantissa bits
            shift = 13;
        }
        m_ExponentToBase[exponentField] = base;
        m_ExponentToShift[exponentField] = shift;
    }
    m_IsBuilt = 1;
}

float HalfToFloat(uint16_t half)
{
    uint32_t sign = uint32_t(half & 0x8000) << 16;
    uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;

    if (exponent == 0x1F)
        return BitsAsFloat(sign | 0x7F800000 | (mantissa << 13));
    if (exponent != 0)
        return BitsAsFloat(sign | ((exponent + 112) << 23) | (mantissa << 13));
    if (mantissa == 0)
        return BitsAsFloat(sign);

    // Subnormal half: normalise the mantissa for the float format.
    int shift = 0;
    while ((mantissa & 0x400) == 0)
    {
        mantissa <<= 1;
        ++shift;
    }
    mantissa &= 0x3FF;
    return BitsAsFloat(sign | (uint32_t(113 - shift) << 23) | (mantissa << 13));
}
