/*
 * Stores named values as entries that point by slot offset into one float array, and hashes that
 * array. The Add functions append without looking for the name. The Set functions look first: they
 * overwrite in place when the shape matches, append when the name is new, and otherwise report an
 * error and change nothing. Changing values does not update the stored hash, so ComputeHash must
 * run before GetHash is current again.
 */
#include "Runtime/Shaders/ShaderPropertyBlock.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"

namespace
{
const uint32_t kHashSeed = 0x9747b28c;
const uint32_t s_EmptyHash = MurmurHash2A("", 0, kHashSeed);

void ReportShapeMismatch() { ErrorString("The material property is different from already stored property."); }
} // namespace

uint32_t GetEmptyPropertyBlockHash() { return s_EmptyHash; }

ShaderPropertyBlock::ShaderPropertyBlock() : m_Hash(s_EmptyHash) {}

// Setting a name that is already there writes into the caller's arrays, which must outlive the
// view.
ShaderPropertyBlock ShaderPropertyBlock::CreateView(ShaderPropertyEntry* entries, uint64_t entryCount, float* values,
                                                    uint64_t slotCount)
{
    ShaderPropertyBlock view;
    view.m_Entries.assign_external(entries, entries + entryCount);
    view.m_Values.assign_external(values, values + slotCount);
    view.m_Hash = 0;
    return view;
}

void ShaderPropertyBlock::Clear()
{
    m_Entries.resize_uninitialized(0);
    m_Values.resize_uninitialized(0);
    m_Hash = s_EmptyHash;
}

void ShaderPropertyBlock::AddProperty(FastPropertyName name, const float* source, int rows, int columns, int count)
{
    ShaderPropertyEntry entry = {};
    entry.name = name.index;
    entry.rows = uint8_t(rows);
    entry.columns = uint8_t(columns);
    entry.count = count;
    // The offset is the array's size before it grows: in an empty block a vector takes slots 0..3
    // and a float added next gets offset 4.
    entry.offset = int32_t(m_Values.size());
    m_Entries.push_back(entry);
    uint64_t slots = uint64_t(rows) * uint64_t(columns) * uint64_t(count);
    uint64_t newSize = m_Values.size() + slots;
    if (newSize > m_Values.capacity())
        m_Values.reserve(newSize);
    m_Values.resize_uninitialized(newSize);
    // The source must not point into this block's own values, since the reserve above may have
    // moved them.
    memcpy(m_Values.data() + entry.offset, source, slots * sizeof(float));
}

void ShaderPropertyBlock::AddTexture(FastPropertyName name, int dimension, TextureID texture)
{
    float slots[2];
    static_assert(sizeof(slots) == sizeof(TextureID), "a texture handle spans two slots");
    // The handle's bytes are copied, not converted to a number. A count of 2 tells a texture from
    // a single float, and SetTexture checks it.
    memcpy(slots, &texture, sizeof(texture));
    AddProperty(name, slots, 1, 1, 2);
    m_Entries[m_Entries.size() - 1].textureDimension = uint8_t(dimension);
}

int ShaderPropertyBlock::FindEntry(FastPropertyName name) const
{
    for (uint64_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].name == name.index)
            return int(i);
    return -1;
}

void ShaderPropertyBlock::SetVector(FastPropertyName name, const float* value)
{
    int found = FindEntry(name);
    if (found < 0)
        return AddVector(name, value);
    const ShaderPropertyEntry& e = m_Entries[found];
    if (e.rows != 1 || e.columns != 4 || e.count != 1)
        return ReportShapeMismatch();
    memcpy(m_Values.data() + e.offset, value, 4 * sizeof(float));
}

// Ignores a component outside the columns. A new name gets the whole vector with zeros elsewhere:
// columns 4, component 2, value 7 stores 0, 0, 7, 0.
void ShaderPropertyBlock::SetVectorComponent(FastPropertyName name, int columns, int component, float value)
{
    if (columns < 1 || columns > 4 || component < 0 || component >= columns)
        return;
    int found = FindEntry(name);
    if (found < 0)
    {
        float slots[4] = {0, 0, 0, 0};
        slots[component] = value;
        return AddProperty(name, slots, 1, columns, 1);
    }
    const ShaderPropertyEntry& e = m_Entries[found];
    if (e.rows != 1 || e.columns != columns || e.count != 1)
        return ReportShapeMismatch();
    m_Values[e.offset + component] = value;
}

void ShaderPropertyBlock::SetColorComponent(FastPropertyName name, int columns, int component, float value)
{
    if (GetActiveColorSpace() == kLinearColorSpace)
        value = GammaToLinearSpace(value);
    SetVectorComponent(name, columns, component, value);
}

void ShaderPropertyBlock::SetTexture(FastPropertyName name, int dimension, TextureID texture)
{
    int found = FindEntry(name);
    if (found < 0)
        return AddTexture(name, dimension, texture);
    ShaderPropertyEntry& e = m_Entries[found];
    if (e.rows != 1 || e.columns != 1 || e.count != 2)
        return ReportShapeMismatch();
    memcpy(m_Values.data() + e.offset, &texture, sizeof(texture));
    e.textureDimension = uint8_t(dimension);
}

// Answers the first entry with this name and shape; the count is not compared. The pointer goes
// stale when an added property moves the array.
const float* ShaderPropertyBlock::FindValues(FastPropertyName name, int rows, int columns) const
{
    for (const ShaderPropertyEntry& e : m_Entries)
        if (e.name == name.index && e.rows == rows && e.columns == columns)
            return m_Values.data() + e.offset;
    return nullptr;
}

// Leaves out untouched when there is no such vector. In linear space r, g and b are converted
// back, while alpha is returned as stored.
bool ShaderPropertyBlock::GetColor(FastPropertyName name, ColorRGBA& out) const
{
    const float* v = FindVector(name);
    if (!v)
        return false;
    out = ColorRGBA(v[0], v[1], v[2], v[3]);
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        out.r = LinearToGammaSpace(out.r);
        out.g = LinearToGammaSpace(out.g);
        out.b = LinearToGammaSpace(out.b);
    }
    return true;
}

// Names, shapes and offsets are not hashed, so blocks with the same floats under other names get
// the same hash.
uint32_t ShaderPropertyBlock::ComputeHash()
{
    m_Hash = MurmurHash2A(m_Values.data(), uint32_t(m_Values.size() * sizeof(float)), kHashSeed);
    return m_Hash;
}
