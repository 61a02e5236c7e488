// Property sheet values for the device's parameter writer.
#include "Runtime/Shaders/ShaderValues.h"

namespace Prismor
{
namespace
{
// Answers a pointer into the sheet's map, or null for a name it lacks, so the result is good only
// while that map stays unchanged.
template<class Map>
const typename Map::mapped_type* FindIn(const Map& map, int32_t name)
{
    FastPropertyName key;
    key.index = name;
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}
} // namespace

// A null sheet is allowed and holds no values, here and in the other lookups.
const float* SheetValues::FindFloat(int32_t name) const { return m_Sheet ? FindIn(m_Sheet->GetFloats(), name) : nullptr; }
const Vector4f* SheetValues::FindVector(int32_t name) const
{
    return m_Sheet ? FindIn(m_Sheet->GetVectors(), name) : nullptr;
}
const Matrix4x4f* SheetValues::FindMatrix(int32_t name) const
{
    return m_Sheet ? FindIn(m_Sheet->GetMatrices(), name) : nullptr;
}
const int64_t* SheetValues::FindBuffer(int32_t name) const
{
    return m_Sheet ? FindIn(m_Sheet->GetComputeBuffers(), name) : nullptr;
}

const BuiltinTexEnvSlot* SheetValues::FindTexture(int32_t name, int dim) const
{
    const TexEnvEntry* entry = m_Sheet ? FindIn(m_Sheet->GetTexEnvs(), name) : nullptr;
    if (!entry || !entry->texEnv)
        return nullptr;
    const TexEnv& t = *entry->texEnv;
    // A stored dimension of 0 fits any request, and the slot then reports the requested one. A 2D
    // texture asked for as a cube counts as not found.
    if (dim != kTexDimAny && t.dimension != dim && t.dimension != 0)
        return nullptr;
    // The effective texture replaces the slot's own one whenever it is set.
    m_Slot.texture = t.effectiveTextureID ? t.effectiveTextureID : t.textureID;
    m_Slot.dimension = t.dimension ? t.dimension : dim;
    if (entry->scaleOffset)
        m_Slot.scaleOffset = Vector4f(entry->scaleOffset[0], entry->scaleOffset[1], entry->scaleOffset[2],
                                      entry->scaleOffset[3]);
    m_Slot.nameIndex = name;
    return &m_Slot;
}
} // namespace Prismor
