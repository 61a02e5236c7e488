// ScaleClass: how a transform chain scales (none, uniform, non-uniform) plus the odd-negative-scale flag.
#pragma once

enum class ScaleClass : int
{
    None = 0,
    Uniform = 1,
    NonUniform = 2,
    OddNegativeScale = 4,
};

inline constexpr ScaleClass operator|(ScaleClass a, ScaleClass b) { return ScaleClass(int(a) | int(b)); }
inline constexpr ScaleClass operator&(ScaleClass a, ScaleClass b) { return ScaleClass(int(a) & int(b)); }
inline constexpr bool HasScaleFlag(ScaleClass value, ScaleClass flag) { return (int(value) & int(flag)) != 0; }
