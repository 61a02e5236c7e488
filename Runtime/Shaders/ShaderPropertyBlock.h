// A flat list of named shader values applied on top of a material's pass: entries of 16 bytes and
// one array of 32-bit slots, so a block copies into a command stream as it is.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

struct ShaderPropertyEntry
{
    int32_t name;
    uint8_t rows;
    uint8_t columns;
    uint8_t textureDimension; // 0 for a value
    uint8_t padding;
    int32_t count;
    int32_t offset;
};
static_assert(sizeof(ShaderPropertyEntry) == 16, "entries are copied as 16-byte records");

// MurmurHash2A of no bytes: the hash of an empty block.
uint32_t GetEmptyPropertyBlockHash();

class ShaderPropertyBlock
{
public:
    ShaderPropertyBlock();

    // Wraps memory it does not own (hash 0); never grown.
    static ShaderPropertyBlock CreateView(ShaderPropertyEntry* entries, uint64_t entryCount, float* values,
                                          uint64_t slotCount);

    void Clear();

    void AddProperty(FastPropertyName name, const float* source, int rows, int columns, int count);
    void AddFloat(FastPropertyName name, float value) { AddProperty(name, &value, 1, 1, 1); }
    void AddVector(FastPropertyName name, const float* value) { AddProperty(name, value, 1, 4, 1); }
    void AddTexture(FastPropertyName name, int dimension, TextureID texture);

    void SetFloat(FastPropertyName name, float value) { SetVectorComponent(name, 1, 0, value); }
    void SetVector(FastPropertyName name, const float* value);
    void SetVectorComponent(FastPropertyName name, int columns, int component, float value);
    void SetColorComponent(FastPropertyName name, int columns, int component, float value);
    void SetTexture(FastPropertyName name, int dimension, TextureID texture);

    const float* FindValues(FastPropertyName name, int rows, int columns) const;
    const float* FindFloat(FastPropertyName name) const { return FindValues(name, 1, 1); }
    const float* FindVector(FastPropertyName name) const { return FindValues(name, 1, 4); }
    bool GetColor(FastPropertyName name, ColorRGBA& out) const;

    uint32_t ComputeHash();
    uint32_t GetHash() const { return m_Hash; }

    const dynamic_array<ShaderPropertyEntry>& GetEntries() const { return m_Entries; }
    const dynamic_array<float>& GetValues() const { return m_Values; }

private:
    int FindEntry(FastPropertyName name) const;

    dynamic_array<ShaderPropertyEntry> m_Entries;
    dynamic_array<float> m_Values;
    uint32_t m_Hash;
};
