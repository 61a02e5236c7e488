// Meshes: bit packing of floats, integers and quaternions, and mesh compression.
#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include <cmath>
#include <cstring>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Past this many items a stored vector cannot belong to a mesh with 16-bit indices.
const uint32_t kMaxPackedItems = 1u << 24;

// A unit vector from its stored x and y and the sign of z; an x and y past the unit circle are
// scaled onto it and z is 0.
Vector3f UnitVectorFromXY(float x, float y, bool positiveZ)
{
    float z;
    // What is left for z squared. Rounding of the stored x and y can make it negative, and the
    // square root would then be NaN.
    const float s = 1.0f - x * x - y * y;
    if (s >= 0.0f)
        z = std::sqrt(s);
    else
    {
        // For x = y = 0.8 the length is about 1.131, and both become about 0.707. It cannot be 0
        // here, as this branch needs x * x + y * y above 1.
        const float l = std::sqrt(x * x + y * y);
        x /= l;
        y /= l;
        z = 0.0f;
    }
    return Vector3f(x, y, positiveZ ? z : -z);
}

// The largest code of the given width, 1023 for 10 bits. A 32-bit shift of a 32-bit value is
// undefined, hence the separate case.
uint32_t MaxCode(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}
} // namespace

// Collects the value lowest bits first, a piece from each byte it touches: 10 bits at position 6
// are the top 2 bits of byte 0, then the 8 bits of byte 1 shifted up by 2. Nothing is checked
// against the data's size, so callers must have made sure that the bits exist, as HoldsItems does.
uint32_t PackedBitVector::ReadBits(uint64_t bitPosition, int bits) const
{
    uint32_t value = 0;
    for (int done = 0; done < bits;)
    {
        const uint64_t byte = bitPosition >> 3;
        const int shift = int(bitPosition & 7);
        // The smaller of what is left in this byte and what is still wanted, so at most 8.
        const int take = 8 - shift < bits - done ? 8 - shift : bits - done;
        const uint32_t piece = (uint32_t(m_Data[byte]) >> shift) & ((1u << take) - 1u);
        value |= piece << done;
        done += take;
        bitPosition += uint64_t(take);
    }
    return value;
}

// The mirror of ReadBits. It only ORs bits in, so the target must still be zero; the packers below
// size their data with zeros first, and writing over an earlier value would merge the two.
void PackedBitVector::WriteBits(uint64_t bitPosition, int bits, uint32_t value)
{
    for (int done = 0; done < bits;)
    {
        const uint64_t byte = bitPosition >> 3;
        const int shift = int(bitPosition & 7);
        const int take = 8 - shift < bits - done ? 8 - shift : bits - done;
        const uint32_t piece = (value >> done) & ((1u << take) - 1u);
        m_Data[byte] = uint8_t(m_Data[byte] | (piece << shift));
        done += take;
        bitPosition += uint64_t(take);
    }
}

// Whether the stored counts can be unpacked within the data. Three items of 10 bits need (30 + 7)
// / 8 = 4 bytes. A width of 0 needs no bytes, so only the item limit bounds the output then.
bool PackedBitVector::HoldsItems() const
{
    if (m_BitSize > 32 || m_NumItems > kMaxPackedItems)
        return false;
    return (uint64_t(m_NumItems) * m_BitSize + 7) / 8 <= m_Data.size();
}

void PackedBitVector::Clear()
{
    m_NumItems = 0;
    m_Range = m_Start = 0.0f;
    m_Data.clear();
    m_BitSize = 0;
}

// Stores floats as evenly spaced codes between the lowest and highest value: one pass finds the
// range, a second writes the codes. The stride is in bytes from group to group, so x and y can be
// taken out of larger vectors. With values from 0 to 10 and 8 bits, 5 becomes code 128 and reads
// back as about 5.02.
void PackedBitVector::PackFloats(const float* values, int itemsPerGroup, int strideBytes, int groupCount, int bitSize,
                                 bool adjust)
{
    // Reversed bounds, so that lo stays above hi when there are no values or only NaNs; both then
    // become 0.
    float lo = INFINITY, hi = -INFINITY;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(values);
    for (int g = 0; g < groupCount; ++g)
    {
        const float* group = reinterpret_cast<const float*>(base + size_t(g) * size_t(strideBytes));
        for (int k = 0; k < itemsPerGroup; ++k)
        {
            const float v = group[k];
            if (std::isnan(v))
                continue;
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
    }
    if (lo > hi)
        lo = hi = 0.0f;
    m_Range = hi - lo;
    m_Start = lo;
    m_NumItems = uint32_t(itemsPerGroup * groupCount);
    if (!std::isfinite(m_Range))
    {
        // Values spanning more than a float can hold: keep every bit there is.
        adjust = false;
        bitSize = 32;
    }
    if (adjust && m_Range > 0.0f)
    {
        // Widens or narrows the codes with the range, which keeps the step between codes about the
        // same: 10 bits become 12 for a range of 4 and 8 for a range of 0.25.
        bitSize += int(std::ceil(std::log2(m_Range)));
        // A range far below 1 would ask for no bits at all; one bit keeps its two ends apart.
        if (bitSize < 1)
            bitSize = 1;
    }
    if (bitSize > 32)
        bitSize = 32;
    // Equal values need no codes: the data stays empty and UnpackFloats gives back m_Start for
    // each item.
    if (hi == lo || bitSize < 0)
        bitSize = 0;
    m_BitSize = uint8_t(bitSize);
    m_Data.clear();
    // Rounded up to whole bytes, and zeroed because WriteBits only sets bits.
    m_Data.resize_initialized((uint64_t(m_NumItems) * uint64_t(bitSize) + 7) / 8, 0);
    if (bitSize == 0)
        return;
    const float scale = m_Range != 0.0f ? 1.0f / m_Range : 0.0f;
    const float maxCode = float(MaxCode(bitSize));
    uint64_t position = 0;
    for (int g = 0; g < groupCount; ++g)
    {
        const float* group = reinterpret_cast<const float*>(base + size_t(g) * size_t(strideBytes));
        for (int k = 0; k < itemsPerGroup; ++k)
        {
            float x = (group[k] - m_Start) * scale;
            x = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
            // A NaN fails both comparisons of the clamp and comes through it, so it needs its own
            // test; it is stored as the lowest value.
            if (std::isnan(x))
                x = 0.0f;
            const float f = maxCode * x + 0.5f;
            // The half added above rounds to the nearest code. At 32 bits the largest code becomes
            // 4294967296 as a float, which does not fit the integer, so the top is caught before
            // the conversion.
            const uint32_t code = f >= 4294967295.0f ? MaxCode(bitSize) : uint32_t(f);
            WriteBits(position, bitSize, code);
            position += uint64_t(bitSize);
        }
    }
}

// The first item counts single floats, not groups, and a group count of -1 takes the whole vector.
// The output needs room for the groups asked for at the given byte stride, which lets values go
// straight into interleaved vertices.
void PackedBitVector::UnpackFloats(float* out, int itemsPerGroup, int strideBytes, int firstItem, int groupCount) const
{
    // Doubles, since a float cannot hold every 32-bit code exactly.
    double scale = double(m_Range);
    if (m_BitSize > 0)
        scale /= double(MaxCode(m_BitSize));
    if (groupCount == -1)
        groupCount = itemsPerGroup > 0 ? int(m_NumItems / uint32_t(itemsPerGroup)) : 0;
    uint64_t position = uint64_t(firstItem) * m_BitSize;
    uint8_t* base = reinterpret_cast<uint8_t*>(out);
    for (int g = 0; g < groupCount; ++g)
    {
        float* group = reinterpret_cast<float*>(base + size_t(g) * size_t(strideBytes));
        for (int k = 0; k < itemsPerGroup; ++k)
        {
            const uint32_t code = m_BitSize ? ReadBits(position, m_BitSize) : 0;
            position += m_BitSize;
            group[k] = float(scale * double(code) + double(m_Start));
        }
    }
}

// Packs a quaternion into 32 bits: 3 for the header, then 9, 10 and 10 for three components. The
// largest is left out and worked out again from the unit length, so the input must be normalised.
// m_BitSize stays 0, so HoldsItems says nothing about these bytes; DecompressQuaternionCurve
// checks them itself.
void PackedBitVector::PackQuaternions(const Quaternionf* values, int count)
{
    m_NumItems = uint32_t(count);
    m_BitSize = 0;
    m_Data.clear();
    m_Data.resize_initialized(uint64_t(count) * 4, 0);
    uint64_t position = 0;
    for (int i = 0; i < count; ++i)
    {
        const float q[4] = {values[i].x, values[i].y, values[i].z, values[i].w};
        const float ax = std::fabs(q[0]), ay = std::fabs(q[1]), az = std::fabs(q[2]), aw = std::fabs(q[3]);
        int largest;
        if (aw > std::fmax(ax, std::fmax(ay, az)))
            largest = 3;
        else if (az > std::fmax(ax, ay))
            largest = 2;
        else if (ax >= ay)
            largest = 0;
        else
            largest = 1;
        // The low two bits name the component left out and the third holds its sign: a negative w
        // gives 3 + 4 = 7.
        WriteBits(position, 3, uint32_t(largest + (q[largest] < 0.0f ? 4 : 0)));
        position += 3;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            // The component after the largest, wrapping round, gets the 9 bits: x when w is left
            // out. UnpackQuaternions must choose by the same rule, or the bits that follow are
            // read out of place.
            const int r = k == (largest + 1) % 4 ? 9 : 10;
            float x = (q[k] + 1.0f) * 0.5f;
            // Written as a negated test so that a NaN becomes 0 too.
            x = !(x > 0.0f) ? 0.0f : x > 1.0f ? 1.0f : x;
            // Cut down, not rounded: a component of 0 gives 511.5, is stored as 511 and reads back
            // as about -0.001.
            WriteBits(position, r, uint32_t(float(MaxCode(r)) * x));
            position += uint64_t(r);
        }
    }
}

// Writes m_NumItems quaternions, so the output must have room for that many and the data must hold
// four bytes for each.
void PackedBitVector::UnpackQuaternions(Quaternionf* out) const
{
    uint64_t position = 0;
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const uint32_t header = ReadBits(position, 3);
        position += 3;
        const int largest = int(header & 3);
        float q[4] = {0, 0, 0, 0};
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            if (k == largest)
                continue;
            const int r = k == (largest + 1) % 4 ? 9 : 10;
            const uint32_t code = ReadBits(position, r);
            position += uint64_t(r);
            q[k] = float(code) / (float(MaxCode(r)) / 2.0f) - 1.0f;
            sum += q[k] * q[k];
        }
        // Rounding can bring the three squares to more than 1; the missing component is then 0 and
        // not the root of a negative number.
        const float rest = 1.0f - sum;
        q[largest] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
        if (header & 4)
            q[largest] = -q[largest];
        out[i].x = q[0];
        out[i].y = q[1];
        out[i].z = q[2];
        out[i].w = q[3];
    }
}

// Higher levels use fewer bits. Any level other than 1 and 2, 0 included, gets the coarsest set.
MeshCompressionBits GetMeshCompressionBits(int level)
{
    switch (level)
    {
    case 1: return {20, 8, 16, 8};
    case 2: return {16, 8, 10, 6};
    default: return {10, 6, 8, 4};
    }
}

void CompressedMesh::Clear()
{
    m_Vertices.Clear();
    m_UV.Clear();
    m_Normals.Clear();
    m_Tangents.Clear();
    m_Weights.Clear();
    m_NormalSigns.Clear();
    m_TangentSigns.Clear();
    m_FloatColors.Clear();
    m_BoneIndices.Clear();
    m_Triangles.Clear();
    // Must go back to 0, since packing ORs the texture sets' bits into it.
    m_UVInfo = 0;
}

namespace
{
// Positions, then every texture set one after another in the one UV vector, each set's dimension in its four bits.
void PackPositionsAndUVs(CompressedMesh& c, Mesh& mesh, const MeshCompressionBits& bits, uint32_t vc)
{
    const VertexData& data = mesh.GetVertexData();
    if (data.HasChannel(kShaderChannelVertex))
    {
        dynamic_array<Vector3f> positions(MemoryLabel::TempAlloc);
        positions.resize_uninitialized(vc);
        mesh.GetVertices(positions.data());
        // The last argument keeps the width fixed whatever the mesh's size, so a larger mesh gets
        // larger steps between positions.
        c.m_Vertices.PackFloats(&positions[0].x, 3, sizeof(Vector3f), int(vc), bits.positions, false);
    }
    dynamic_array<float> uvs(MemoryLabel::TempAlloc);
    for (int s = 0; s < 4; ++s)
    {
        const int channel = kShaderChannelTexCoord0 + s;
        if (!data.HasChannel(channel))
            continue;
        const int dimension = data.GetChannel(channel).dimension;
        // Bit 2 of a set's four bits marks it as present and the low two hold its dimension less
        // one: a 2D set 0 and a 3D set 1 give 0x65.
        c.m_UVInfo |= uint32_t(4 | (dimension - 1)) << (4 * s);
        // The old size is where this set begins; the pointer is taken after the resize, which may
        // move the array.
        const uint64_t at = uvs.size();
        uvs.resize_uninitialized(at + uint64_t(vc) * dimension);
        mesh.GetUv(s, uvs.data() + at, dimension);
    }
    // One group of consecutive floats, so the stride plays no part. The sets share one range, and
    // the width follows it.
    if (!uvs.empty())
        c.m_UV.PackFloats(uvs.data(), int(uvs.size()), 0, 1, bits.uvs, true);
}

// A normal keeps its x and y, and the sign of z apart.
void PackNormals(CompressedMesh& c, Mesh& mesh, const MeshCompressionBits& bits, uint32_t vc)
{
    dynamic_array<Vector3f> normals(MemoryLabel::TempAlloc);
    normals.resize_uninitialized(vc);
    mesh.GetNormals(normals.data());
    // Groups of two with the stride of a whole vector: z is stepped over.
    c.m_Normals.PackFloats(&normals[0].x, 2, sizeof(Vector3f), int(vc), bits.normals, false);
    dynamic_array<uint32_t> signs(MemoryLabel::TempAlloc);
    signs.resize_uninitialized(vc);
    for (uint32_t v = 0; v < vc; ++v)
        signs[v] = normals[v].z > 0.0f ? 1 : 0;
    c.m_NormalSigns.PackInts(signs.data(), int(vc));
}

// A tangent keeps its x and y, and two signs: z's and w's.
void PackTangents(CompressedMesh& c, const VertexData& data, const MeshCompressionBits& bits, uint32_t vc)
{
    dynamic_array<Vector4f> tangents(MemoryLabel::TempAlloc);
    tangents.resize_uninitialized(vc);
    VertexData wrap;
    // Lets a VertexData describe the temporary array, so that the channel copy writes the tangents
    // there as four floats in a row.
    wrap.WrapExternal(tangents.data(), vc, kShaderChannelTangent, kChannelFormatFloat, 4);
    CopyVertexChannels(vc, kChannelMaskTangent, data, wrap);
    c.m_Tangents.PackFloats(&tangents[0].x, 2, sizeof(Vector4f), int(vc), bits.normals, false);
    dynamic_array<uint32_t> signs(MemoryLabel::TempAlloc);
    signs.resize_uninitialized(2ull * vc);
    for (uint32_t v = 0; v < vc; ++v)
    {
        // Two signs in turn, z then w; UnpackTangents reads them in this order.
        signs[2 * v] = tangents[v].z > 0.0f ? 1 : 0;
        signs[2 * v + 1] = tangents[v].w > 0.0f ? 1 : 0;
    }
    c.m_TangentSigns.PackInts(signs.data(), int(2 * vc));
}

// Weights in 31sts summing to 31: up to three stored a vertex, a fourth bone taking the rest, or the last weight
// rounded up.
void PackSkin(CompressedMesh& c, const dynamic_array<BoneInfluence>& skin)
{
    dynamic_array<uint32_t> weights(MemoryLabel::TempAlloc), bones(MemoryLabel::TempAlloc);
    for (const BoneInfluence& b : skin)
    {
        // The last influence with a weight, not the number of them: a zero weight before it is
        // still stored, to keep the bones in their places.
        int highest = 0;
        for (int l = 1; l < 4; ++l)
            if (b.weight[l] != 0.0f)
                highest = l;
        int total = 0;
        // Stops once 31 is reached, as the reader takes that for the vertex's end. Weights 0.4,
        // 0.3, 0.2 and 0.1 store 12, 9 and 6; the fourth bone's 4 is implied.
        for (int l = 0; l < 3 && l <= highest && total <= 30; ++l)
        {
            const float scaled = b.weight[l] * 31.0f;
            // Cuts down to whole 31sts; negative weights and NaN become 0.
            const int q = !(scaled > 0.0f) ? 0 : scaled >= 31.0f ? 31 : int(scaled);
            weights.push_back(uint32_t(q));
            bones.push_back(uint32_t(b.boneIndex[l]));
            total += q;
        }
        // Below 31, either the fourth bone is stored without a weight, or the last weight takes
        // the remainder: two halves give 15 and 15, and the second becomes 16. Without this the
        // reader would run on into the next vertex's weights.
        if (highest == 3 && total <= 30)
            bones.push_back(uint32_t(b.boneIndex[3]));
        else if (highest <= 2 && total <= 30)
            weights.back() += uint32_t(31 - total);
    }
    c.m_Weights.PackInts(weights.data(), int(weights.size()));
    c.m_BoneIndices.PackInts(bones.data(), int(bones.size()));
}
} // namespace

// Replaces what was stored with a packed copy of the mesh. Parts the mesh lacks stay empty, which
// is how Decompress knows to leave them out.
void CompressedMesh::Compress(Mesh& mesh, const MeshCompressionBits& bits)
{
    Clear();
    const VertexData& data = mesh.GetVertexData();
    const uint32_t vc = data.GetVertexCount();
    // The packers take the address of a first element, so they need at least one vertex.
    if (vc > 0 && data.GetDataPtr())
    {
        PackPositionsAndUVs(*this, mesh, bits, vc);
        if (data.HasChannel(kShaderChannelNormal))
            PackNormals(*this, mesh, bits, vc);
        if (data.HasChannel(kShaderChannelTangent))
            PackTangents(*this, data, bits, vc);
        if (data.HasChannel(kShaderChannelColor))
        {
            dynamic_array<ColorRGBA> colors(MemoryLabel::TempAlloc);
            colors.resize_uninitialized(vc);
            mesh.GetColors(colors.data());
            m_FloatColors.PackFloats(&colors[0].r, 4, sizeof(ColorRGBA), int(vc), bits.colors, false);
        }
    }
    const SharedMeshData& shared = mesh.GetSharedMeshData();
    // Outside the vertex test: the indices are packed even when there is no vertex data.
    m_Triangles.PackInts(shared.GetIndices(), int(shared.GetIndexCount()));
    if (!shared.m_Skin.empty())
        PackSkin(*this, shared.m_Skin);
}

// Must pass before anything is unpacked, since the bit readers and the unpackers do no bounds
// checks of their own.
bool CompressedMesh::IsValid() const
{
    const uint32_t n = m_Vertices.m_NumItems;
    if (n % 3 != 0)
        return false;
    const uint32_t vc = n / 3;
    // The signs are unpacked without a count into an array of one entry per vertex, so their
    // number must match exactly.
    if (!m_Normals.IsEmpty() && (m_Normals.m_NumItems != 2 * vc || m_NormalSigns.m_NumItems != vc))
        return false;
    if (!m_Tangents.IsEmpty() && (m_Tangents.m_NumItems != 2 * vc || m_TangentSigns.m_NumItems != m_Tangents.m_NumItems))
        return false;
    if (!m_FloatColors.IsEmpty() && m_FloatColors.m_NumItems != 4 * vc)
        return false;
    // Beyond the counts: every vector's bytes hold its items, the vertex count fits 16-bit indices,
    // and the texture coordinates hold what the sets they declare take.
    const PackedBitVector* all[] = {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_Weights, &m_NormalSigns,
                                    &m_TangentSigns, &m_FloatColors, &m_BoneIndices, &m_Triangles};
    for (const PackedBitVector* v : all)
        if (!v->HoldsItems() || !std::isfinite(v->m_Start) || !std::isfinite(v->m_Range))
            return false;
    // 16-bit indices run from 0 to 65535 and so reach 65536 vertices.
    if (vc > 65536)
        return false;
    // 100 vertices with a 2D and a 3D set need 200 + 300 = 500 floats. More than that is accepted,
    // fewer would send the unpacking past the end.
    uint64_t uvNeeded = 0;
    for (int s = 0; s < 4; ++s)
        if ((m_UVInfo >> (4 * s)) & 4)
            uvNeeded += uint64_t(vc) * (((m_UVInfo >> (4 * s)) & 3) + 1);
    // Older data without set bits holds at least one 2D set.
    if (m_UVInfo == 0 && !m_UV.IsEmpty())
        uvNeeded = 2ull * vc;
    return uvNeeded <= m_UV.m_NumItems;
}

namespace
{
// The channels and formats a compressed mesh decompresses into.
struct DecompressedLayout
{
    uint32_t channels = 0;
    VertexChannelFormats formats;
    // 0 marks a set that is absent.
    int uvDimension[4] = {0, 0, 0, 0};
    bool byteColors = false;
};

// The texture sets' dimensions: from the stored set bits, or for older data one 2D set (two when the vector holds four floats a vertex).
void ReadUVDimensions(const CompressedMesh& c, uint32_t vc, int uvDimension[4])
{
    // Follows the same bit layout as IsValid, which has already checked that the floats for these
    // dimensions are there.
    if (c.m_UVInfo != 0)
    {
        for (int s = 0; s < 4; ++s)
            if ((c.m_UVInfo >> (4 * s)) & 4)
                uvDimension[s] = int((c.m_UVInfo >> (4 * s)) & 3) + 1;
    }
    else if (!c.m_UV.IsEmpty())
    {
        uvDimension[0] = 2;
        if (c.m_UV.m_NumItems == 4 * vc)
            uvDimension[1] = 2;
    }
}

DecompressedLayout ReadDecompressedLayout(const CompressedMesh& c, uint32_t vc)
{
    DecompressedLayout layout;
    // Starts from the default formats; only texture sets and colours replace theirs.
    memcpy(layout.formats, DefaultVertexChannelFormats, sizeof(layout.formats));
    if (!c.m_Vertices.IsEmpty())
        layout.channels |= kChannelMaskVertex;
    if (!c.m_Normals.IsEmpty())
        layout.channels |= kChannelMaskNormal;
    ReadUVDimensions(c, vc, layout.uvDimension);
    for (int s = 0; s < 4; ++s)
        if (layout.uvDimension[s])
        {
            layout.channels |= ChannelBit(kShaderChannelTexCoord0 + s);
            layout.formats[kShaderChannelTexCoord0 + s] = {kChannelFormatFloat, uint8_t(layout.uvDimension[s])};
        }
    if (!c.m_Tangents.IsEmpty())
        layout.channels |= kChannelMaskTangent;
    // Colours within 0..1 fit bytes; others stay floats.
    const PackedFloatVector& colors = c.m_FloatColors;
    // The packed range gives the lowest and highest colour value without unpacking: a start of 0.2
    // and a range of 0.5 fit bytes, while a highest value of 1.5 does not.
    layout.byteColors = !colors.IsEmpty() && colors.m_Start >= 0.0f && colors.m_Start + colors.m_Range <= 1.0f;
    if (!colors.IsEmpty())
    {
        layout.channels |= kChannelMaskColor;
        layout.formats[kShaderChannelColor] = layout.byteColors
                                                  ? VertexChannelFormatAndDimension{kChannelFormatColor, 4}
                                                  : VertexChannelFormatAndDimension{kChannelFormatFloat, 4};
    }
    return layout;
}

// Positions, then the texture sets one after another in the one UV vector.
void UnpackPositionsAndUVs(const CompressedMesh& c, VertexData& data, const DecompressedLayout& layout, uint32_t vc)
{
    ChannelIterator positions = data.MakeChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    if (positions.pointer)
        c.m_Vertices.UnpackFloats(reinterpret_cast<float*>(positions.pointer), 3, int(positions.stride), 0, int(vc));
    // Counts floats in the shared vector, which is the unit UnpackFloats takes for its first item.
    int uvItem = 0;
    for (int s = 0; s < 4; ++s)
    {
        const int dimension = layout.uvDimension[s];
        if (!dimension)
            continue;
        ChannelIterator uv = data.MakeChannelIterator(kShaderChannelTexCoord0 + s, kChannelFormatFloat, dimension);
        if (uv.pointer)
            c.m_UV.UnpackFloats(reinterpret_cast<float*>(uv.pointer), dimension, int(uv.stride), uvItem, int(vc));
        // Moves on even when the set had no pointer to write to, so that the next set still reads
        // its own floats.
        uvItem += int(vc) * dimension;
    }
}

void UnpackNormals(const CompressedMesh& c, VertexData& data, uint32_t vc)
{
    dynamic_array<float> xy(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> signs(MemoryLabel::TempAlloc);
    xy.resize_uninitialized(2ull * vc);
    signs.resize_uninitialized(vc);
    // The stride of 8 bytes is two floats, so the pairs lie packed in the temporary array.
    c.m_Normals.UnpackFloats(xy.data(), 2, 8, 0, int(vc));
    c.m_NormalSigns.UnpackInts(signs.data());
    ChannelIterator normals = data.MakeChannelIterator(kShaderChannelNormal, kChannelFormatFloat, 3);
    for (uint32_t v = 0; normals.pointer && v < vc; ++v)
        normals.At<Vector3f>(v) = UnitVectorFromXY(xy[2 * v], xy[2 * v + 1], signs[v] != 0);
}

// Two signs a tangent: its z, and its w (the bitangent's side).
void UnpackTangents(const CompressedMesh& c, VertexData& data, uint32_t vc)
{
    dynamic_array<float> xy(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> signs(MemoryLabel::TempAlloc);
    xy.resize_uninitialized(2ull * vc);
    signs.resize_uninitialized(2ull * vc);
    c.m_Tangents.UnpackFloats(xy.data(), 2, 8, 0, int(vc));
    c.m_TangentSigns.UnpackInts(signs.data());
    ChannelIterator tangents = data.MakeChannelIterator(kShaderChannelTangent, kChannelFormatFloat, 4);
    for (uint32_t v = 0; tangents.pointer && v < vc; ++v)
    {
        const Vector3f t = UnitVectorFromXY(xy[2 * v], xy[2 * v + 1], signs[2 * v] != 0);
        // The second sign is w itself, so any w that was not positive comes back as -1.
        tangents.At<Vector4f>(v) = Vector4f(t.x, t.y, t.z, signs[2 * v + 1] ? 1.0f : -1.0f);
    }
}

void UnpackColors(const CompressedMesh& c, VertexData& data, bool byteColors, uint32_t vc)
{
    dynamic_array<ColorRGBA> colors(MemoryLabel::TempAlloc);
    colors.resize_uninitialized(vc);
    // Unpacked as floats first in both cases; the conversion to bytes, where wanted, follows.
    c.m_FloatColors.UnpackFloats(&colors[0].r, 4, sizeof(ColorRGBA), 0, int(vc));
    if (byteColors)
    {
        ChannelIterator out = data.MakeChannelIterator(kShaderChannelColor, kChannelFormatColor, 4);
        for (uint32_t v = 0; out.pointer && v < vc; ++v)
            out.At<Color32>(v) = colors[v].ToColorRGBA32();
    }
    else
    {
        ChannelIterator out = data.MakeChannelIterator(kShaderChannelColor, kChannelFormatFloat, 4);
        for (uint32_t v = 0; out.pointer && v < vc; ++v)
            out.At<ColorRGBA>(v) = colors[v];
    }
}

// Weights in 31sts: a vertex ends when its weights reach 31, or after three, when a fourth bone takes the rest.
void UnpackSkin(const CompressedMesh& c, dynamic_array<BoneInfluence>& skin, uint32_t vc)
{
    dynamic_array<uint32_t> weights(MemoryLabel::TempAlloc), bones(MemoryLabel::TempAlloc);
    weights.resize_uninitialized(c.m_Weights.m_NumItems);
    bones.resize_uninitialized(c.m_BoneIndices.m_NumItems);
    c.m_Weights.UnpackInts(weights.data());
    c.m_BoneIndices.UnpackInts(bones.data());
    BoneInfluence zero = {};
    skin.clear();
    // Vertices that the walk does not reach keep zero weights and bone 0.
    skin.resize_initialized(vc, zero);
    uint32_t v = 0, bone = 0;
    int i = 0, total = 0;
    // Stored weights and bones may run short or long; the walk stops at whichever ends first.
    for (uint64_t w = 0; w < weights.size() && v < vc && bone < bones.size(); ++w)
    {
        BoneInfluence& b = skin[v];
        const int q = int(weights[w]);
        b.weight[i] = float(q) / 31.0f;
        b.boneIndex[i] = int32_t(bones[bone++]);
        total += q;
        // Goes on within the same vertex. Stored 15 and 16 reach 31 at the second weight and end
        // it there, leaving the other influences at zero.
        if (total < 31 && i < 2)
        {
            ++i;
            continue;
        }
        // Three weights were read without reaching 31, so the next bone belongs to this vertex
        // with what is left: after 12, 9 and 6 it gets 4 / 31. Reading that bone also keeps the
        // bones in step for the next vertex.
        if (total < 31 && bone < bones.size())
        {
            b.weight[3] = float(31 - total) / 31.0f;
            b.boneIndex[3] = int32_t(bones[bone++]);
        }
        v++;
        i = 0;
        total = 0;
    }
}
} // namespace

// Rebuilds the mesh in a fixed order: check, indices, layout, resize, then one part after another
// into the resized vertices. The vertex pointers are only valid after the resize.
bool CompressedMesh::Decompress(Mesh& mesh) const
{
    // Checked before the mesh is touched, so a failure leaves it as it was.
    if (!IsValid())
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }
    const uint32_t vc = m_Vertices.m_NumItems / 3;
    mesh.UnshareMeshData();
    mesh.ClearDeviceColorOrder(false);
    SharedMeshData& shared = *mesh.m_SharedData;
    // Two bytes an index; sized before unpacking, which writes straight into the buffer.
    shared.m_IndexBuffer.resize_initialized(uint64_t(m_Triangles.m_NumItems) * 2, 0);
    m_Triangles.UnpackInts(shared.GetIndices());

    const DecompressedLayout layout = ReadDecompressedLayout(*this, vc);
    VertexStreamMasks masks;
    mesh.GetStreamsLayout(masks);
    mesh.ResizeVertices(vc, layout.channels, layout.channels, layout.formats, masks);
    // The resize may have replaced the shared record; take it again.
    SharedMeshData& own = *mesh.m_SharedData;
    VertexData& data = own.m_VertexData;
    if (vc != 0 && data.GetDataPtr())
    {
        UnpackPositionsAndUVs(*this, data, layout, vc);
        if (!m_Normals.IsEmpty())
            UnpackNormals(*this, data, vc);
        if (!m_Tangents.IsEmpty())
            UnpackTangents(*this, data, vc);
        if (!m_FloatColors.IsEmpty())
            UnpackColors(*this, data, layout.byteColors, vc);
        if (!m_Weights.IsEmpty())
            UnpackSkin(*this, own.m_Skin, vc);
    }
    mesh.SetDeviceColorOrder(true);
    return true;
}

// Stores times as differences in hundredths, values as 32-bit quaternions and slopes as 6-bit
// codes over one shared range, so the largest slope sets the precision of the rest.
void CompressedAnimationCurve::CompressQuaternionCurve(const AnimationCurveQuaternion& curve)
{
    const auto& keys = curve.GetKeys();
    const int n = int(keys.size());
    // Starts at 0, so it only moves when a key has a negative time; the ticks below are then
    // counted from that key.
    float earliest = 0.0f;
    for (int i = 0; i < n; ++i)
        earliest = keys[i].time < earliest ? keys[i].time : earliest;
    dynamic_array<uint32_t> deltas(MemoryLabel::TempAlloc);
    dynamic_array<Quaternionf> values(MemoryLabel::TempAlloc);
    dynamic_array<float> slopes(MemoryLabel::TempAlloc);
    deltas.resize_uninitialized(uint64_t(n));
    values.resize_uninitialized(uint64_t(n));
    uint32_t previous = 0;
    bool sameSlopes = true;
    for (int i = 0; i < n; ++i)
    {
        const double hundredths = (double(keys[i].time) - double(earliest)) * 100.0;
        // Times that do not fit become tick 0, as converting them would be undefined. Keys at 0.5
        // and 1.25 give ticks 50 and 125, stored as 50 and 75.
        const uint32_t tick = hundredths >= 0.0 && hundredths < 4294967295.0 ? uint32_t(hundredths) : 0;
        // Unsigned, so this relies on keys in order of time.
        deltas[uint64_t(i)] = tick - previous;
        previous = tick;
        values[uint64_t(i)] = keys[i].value;
        for (int c = 0; c < 4; ++c)
        {
            // The in-slopes of the whole curve come first, four a key; the out-slopes, if needed,
            // follow as a second block.
            slopes.push_back(keys[i].inSlope[c]);
            sameSlopes &= keys[i].inSlope[c] == keys[i].outSlope[c];
        }
    }
    // In-slopes alone when every key's slopes agree: nothing is lost.
    if (!sameSlopes)
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 4; ++c)
                slopes.push_back(keys[i].outSlope[c]);
    m_Times.PackInts(deltas.data(), n);
    m_Values.PackQuaternions(values.data(), n);
    m_Slopes.PackFloats(slopes.data(), 1, 4, int(slopes.size()), 6, false);
    m_PreInfinity = curve.GetPreInfinity();
    m_PostInfinity = curve.GetPostInfinity();
}

bool CompressedAnimationCurve::DecompressQuaternionCurve(AnimationCurveQuaternion& curve) const
{
    auto& keys = curve.GetKeys();
    // Cleared before the checks, so a corrupt curve ends up empty and does not keep its old keys.
    keys.clear();
    const uint32_t n = m_Times.m_NumItems;
    // The quaternions get a byte check of their own, four for each, because their width is stored
    // as 0.
    if (!m_Times.HoldsItems() || !m_Slopes.HoldsItems() || m_Values.m_NumItems < n ||
        m_Values.m_NumItems > kMaxPackedItems || m_Values.m_Data.size() < 4ull * m_Values.m_NumItems)
    {
        ErrorString("Corrupt compressed animation curve");
        curve.InvalidateCaches();
        return false;
    }
    dynamic_array<uint32_t> deltas(MemoryLabel::TempAlloc);
    dynamic_array<Quaternionf> values(MemoryLabel::TempAlloc);
    dynamic_array<float> slopes(MemoryLabel::TempAlloc);
    deltas.resize_uninitialized(n);
    // Sized by the stored count and not by n: UnpackQuaternions writes them all, and there may be
    // more than there are times.
    values.resize_uninitialized(m_Values.m_NumItems);
    slopes.resize_uninitialized(m_Slopes.m_NumItems);
    m_Times.UnpackInts(deltas.data());
    m_Values.UnpackQuaternions(values.data());
    m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, -1);
    // The slope count tells the cases apart: for 3 keys, 24 means in and out, 12 means in-slopes
    // that serve as both, and fewer than 12 leaves the slopes at zero.
    const bool both = slopes.size() == 8ull * n;
    const bool inOnly = slopes.size() >= 4ull * n;
    keys.resize_uninitialized(n);
    // 64 bits, so that the sum of many large differences does not wrap.
    uint64_t ticks = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        ticks += deltas[i];
        KeyframeTpl<Quaternionf>& key = keys[i];
        key.time = float(double(ticks) * 0.01);
        key.value = values[i];
        key.inSlope = key.outSlope = Quaternionf(0, 0, 0, 0);
        for (int c = 0; c < 4 && inOnly; ++c)
        {
            key.inSlope[c] = slopes[4ull * i + c];
            // The out-slopes start after the 4 * n in-slopes: with 3 keys, key 1 has its in-slopes
            // at 4 and its out-slopes at 16.
            key.outSlope[c] = both ? slopes[4ull * n + 4ull * i + c] : key.inSlope[c];
        }
    }
    curve.SetPreInfinity(m_PreInfinity);
    curve.SetPostInfinity(m_PostInfinity);
    return true;
}
