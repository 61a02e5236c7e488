// The three-way comparisons the loops' sort orders are built from: the first that is not 0 decides.
#pragma once

#include <cstdint>

#include "Runtime/ObjectCore/Object.h"

template<typename T>
int CompareOrder(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// NaNs would break a strict order: they compare above every number.
inline int CompareFloatOrder(float a, float b)
{
    const bool na = a != a, nb = b != b;
    if (na || nb)
        return CompareOrder(na, nb);
    return CompareOrder(a, b);
}

// Equal objects have equal IDs, so the ID alone can order by object; null is 0.
inline int32_t InstanceIDOf(const Object* object) { return object ? object->GetInstanceID() : 0; }
