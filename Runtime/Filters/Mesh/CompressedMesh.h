// Meshes: packed number arrays (floats quantised to a few bits, integers, quaternions in 32 bits)
// and the compressed stored form of a mesh's geometry.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Utilities/EngineString.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Mesh;

// The bit stream shared by all forms: value i at bits i*b .. i*b+b-1, least significant bit first.
class PackedBitVector
{
public:
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data{MemoryLabel::TempAlloc};
    uint8_t m_BitSize = 0;

    void PackFloats(const float* values, int itemsPerGroup, int strideBytes, int groupCount, int bitSize, bool adjust);
    // groupCount -1 unpacks every remaining group.
    void UnpackFloats(float* out, int itemsPerGroup, int strideBytes, int firstItem, int groupCount) const;
    template<class T>
    void PackInts(const T* values, int count);
    template<class T>
    void UnpackInts(T* out) const;
    void PackQuaternions(const Quaternionf* values, int count);
    void UnpackQuaternions(Quaternionf* out) const;

    // The stored bytes hold every item the counts promise.
    bool HoldsItems() const;
    bool IsEmpty() const { return m_NumItems == 0; }
    void Clear();

protected:
    uint32_t ReadBits(uint64_t bitPosition, int bits) const;
    void WriteBits(uint64_t bitPosition, int bits, uint32_t value);
};

struct PackedFloatVector : PackedBitVector
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize", AlignAfter);
    }
};

struct PackedIntVector : PackedBitVector
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize", AlignAfter);
    }
};

struct PackedQuatVector : PackedBitVector
{
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};

struct MeshCompressionBits
{
    int positions;
    int normals;
    int uvs;
    int colors;
};
// Levels 1-3; any other level gets the high level's row.
MeshCompressionBits GetMeshCompressionBits(int level);

class CompressedMesh
{
public:
    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

    void Compress(Mesh& mesh, const MeshCompressionBits& bits);
    // "Corrupt compressed mesh" and false when the counts disagree; the mesh then stays as it was.
    bool Decompress(Mesh& mesh) const;
    bool IsValid() const;
    void Clear();

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
};

// A quaternion curve in packed form: key times in hundredths of a second as differences, values
// in 32 bits each, slopes in 6 bits.
class CompressedAnimationCurve
{
public:
    EngineString m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    void CompressQuaternionCurve(const AnimationCurveQuaternion& curve);
    // False (the curve left empty) when the stored counts cannot hold the keys they promise.
    bool DecompressQuaternionCurve(AnimationCurveQuaternion& curve) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};

template<class T>
void PackedBitVector::PackInts(const T* values, int count)
{
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = uint32_t(values[i]) > largest ? uint32_t(values[i]) : largest;
    int bits = 0;
    while (bits < 32 && (largest >> bits) != 0)
        ++bits;
    m_NumItems = uint32_t(count);
    m_BitSize = uint8_t(bits);
    m_Range = m_Start = 0.0f;
    m_Data.clear();
    m_Data.resize_initialized((uint64_t(count) * uint64_t(bits) + 7) / 8, 0);
    for (int i = 0; i < count && bits > 0; ++i)
        WriteBits(uint64_t(i) * uint64_t(bits), bits, uint32_t(values[i]));
}

template<class T>
void PackedBitVector::UnpackInts(T* out) const
{
    for (uint32_t i = 0; i < m_NumItems; ++i)
        out[i] = T(m_BitSize ? ReadBits(uint64_t(i) * m_BitSize, m_BitSize) : 0);
}
