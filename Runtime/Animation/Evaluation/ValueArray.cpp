// Value arrays: creation, copies, masks, blends and differences.
#include "Runtime/Animation/Evaluation/ValueArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace movarin
{
namespace
{
// Keeps animation values split by type into parts, each a count with a flat array, and creates,
// copies, masks, blends and layers them. Entries of a ValueArrayConstant give a value's type and
// its index within that part; the map copies go through these entries, while the other operations
// pair values by index alone. Masks hold one byte per value, nonzero meaning selected. Lengths are
// clipped to the shorter side throughout, so arrays of different sizes can meet and the surplus
// values stay as they were. Rotations take their own path in the blends, because they need their
// signs aligned and their length restored.
enum Part
{
    kBoolPart,
    kIntPart,
    kFloatPart,
    kPositionPart,
    kQuaternionPart,
    kScalePart,
    kNoPart,
};

Part PartOfType(uint32_t type)
{
    switch (type)
    {
        case kBoolValue:
        // Triggers are stored among the bools, so both types draw their indices from one shared
        // range.
        case kTriggerValue: return kBoolPart;
        case kIntValue: return kIntPart;
        case kFloatValue: return kFloatPart;
        case kPositionValue: return kPositionPart;
        case kQuaternionValue: return kQuaternionPart;
        case kScaleValue: return kScalePart;
        // An unknown type maps to no part, which callers take as a reason to skip the entry.
        default: return kNoPart;
    }
}

// Returns null for a count of 0 as well as for a failed allocation, and runs no constructors, so
// the caller must fill the elements before reading them.
template<class T>
T* AllocateElements(memory::Allocator& allocator, uint32_t count, size_t alignment)
{
    return count ? static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignment)) : nullptr;
}

template<class T>
void MakePart(uint32_t& countField, OffsetPtr<T>& values, uint32_t count, size_t alignment, const T& initial,
              memory::Allocator& allocator)
{
    T* elements = AllocateElements<T>(allocator, count, alignment);
    // After a failed allocation the part is recorded as empty, so later loops see a count of 0
    // instead of a null pointer with a positive count.
    if (count && !elements)
        count = 0;
    for (uint32_t i = 0; i < count; ++i)
        elements[i] = initial;
    countField = count;
    values.Set(elements);
}

// Clears the pointer after the release, so a second call on the same part finds nothing to free.
template<class T>
void FreePart(OffsetPtr<T>& values, memory::Allocator& allocator)
{
    if (T* elements = values.Get())
        allocator.Deallocate(elements);
    values.Set(nullptr);
}

inline float4 Scale4(const float4& v, float s) { return float4(v.x * s, v.y * s, v.z * s, v.w * s); }
inline float4 Add4(const float4& a, const float4& b) { return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline float4 Sub4(const float4& a, const float4& b) { return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline float4 Negate4(const float4& v) { return float4(-v.x, -v.y, -v.z, -v.w); }
// These two operators let the blend templates below use one expression, sum + value * weight, for
// both float and float4.
inline float4 operator+(const float4& a, const float4& b) { return Add4(a, b); }
inline float4 operator*(const float4& v, float s) { return Scale4(v, s); }

// The vector part scaled by the weight, the scalar part kept, normalised.
float4 WeightedRotation(const float4& q, float w) { return QuaternionNormalize(float4(w * q.x, w * q.y, w * q.z, q.w)); }

// Applies f(i) for every selected value i below count.
template<class F>
inline void ForSelected(const uint8_t* mask, uint32_t maskCount, uint32_t count, F f)
{
    // Values past the end of the mask count as unselected: with 10 values and 6 flags, only
    // indices 0 to 5 are visited.
    const uint32_t n = count < maskCount ? count : maskCount;
    for (uint32_t i = 0; i < n; ++i)
        if (mask[i])
            f(i);
}

template<class T>
void CopyPrefix(const T* source, uint32_t sourceCount, T* destination, uint32_t destinationCount)
{
    const uint32_t n = sourceCount < destinationCount ? sourceCount : destinationCount;
    // Empty parts hold null pointers, which memcpy must not be given even for a size of 0.
    if (n)
        memcpy(static_cast<void*>(destination), source, sizeof(T) * n);
}

template<class T>
void CopyWhereFlag(const T* source, uint32_t sourceCount, T* destination, uint32_t destinationCount, const uint8_t* flags,
                   uint32_t flagCount, bool wanted)
{
    const uint32_t n = destinationCount < sourceCount ? destinationCount : sourceCount;
    // Values beyond the flags are skipped for either setting of wanted, so a missing flag is not
    // the same as a cleared one: an unmasked copy leaves such values alone too.
    for (uint32_t i = 0; i < n && i < flagCount; ++i)
        if ((flags[i] != 0) == wanted)
            destination[i] = source[i];
}

// One value from index s of a part into index d of the same part, when both lie in range.
template<class T>
void CopyPartValue(const OffsetPtr<T>& from, uint32_t fromCount, uint32_t s, OffsetPtr<T>& to, uint32_t toCount,
                   uint32_t d)
{
    if (s < fromCount && d < toCount)
        to[d] = from[s];
}

// Copies the value of source entry s into destination entry d when their types agree.
void CopyEntry(const ValueConstant& s, const ValueArray& source, const ValueConstant& d, ValueArray& destination)
{
    // The types themselves must match, not just their parts: a bool is not copied into a trigger
    // although both are stored as bools.
    if (s.m_Type != d.m_Type)
        return;
    const ValueArray& a = source;
    ValueArray& b = destination;
    switch (PartOfType(s.m_Type))
    {
        case kBoolPart:
            CopyPartValue(a.m_BoolValues, a.m_BoolCount, s.m_Index, b.m_BoolValues, b.m_BoolCount, d.m_Index);
            break;
        case kIntPart:
            CopyPartValue(a.m_IntValues, a.m_IntCount, s.m_Index, b.m_IntValues, b.m_IntCount, d.m_Index);
            break;
        case kFloatPart:
            CopyPartValue(a.m_FloatValues, a.m_FloatCount, s.m_Index, b.m_FloatValues, b.m_FloatCount, d.m_Index);
            break;
        case kPositionPart:
            CopyPartValue(a.m_PositionValues, a.m_PositionCount, s.m_Index, b.m_PositionValues, b.m_PositionCount,
                          d.m_Index);
            break;
        case kQuaternionPart:
            CopyPartValue(a.m_QuaternionValues, a.m_QuaternionCount, s.m_Index, b.m_QuaternionValues,
                          b.m_QuaternionCount, d.m_Index);
            break;
        case kScalePart:
            CopyPartValue(a.m_ScaleValues, a.m_ScaleCount, s.m_Index, b.m_ScaleValues, b.m_ScaleCount, d.m_Index);
            break;
        default: break;
    }
}

// The five mask parts the mask operations touch, in their order.
template<class F>
void ForMaskParts(ValueArrayMask& a, const ValueArrayMask* b, F f)
{
    // With no second mask the callback gets a null pointer and a count of 0 for it; fill and
    // invert ignore both.
    f(a.m_PositionValues.Get(), a.m_PositionCount, b ? b->m_PositionValues.Get() : nullptr, b ? b->m_PositionCount : 0);
    f(a.m_QuaternionValues.Get(), a.m_QuaternionCount, b ? b->m_QuaternionValues.Get() : nullptr,
      b ? b->m_QuaternionCount : 0);
    f(a.m_ScaleValues.Get(), a.m_ScaleCount, b ? b->m_ScaleValues.Get() : nullptr, b ? b->m_ScaleCount : 0);
    f(a.m_FloatValues.Get(), a.m_FloatCount, b ? b->m_FloatValues.Get() : nullptr, b ? b->m_FloatCount : 0);
    f(a.m_IntValues.Get(), a.m_IntCount, b ? b->m_IntValues.Get() : nullptr, b ? b->m_IntCount : 0);
}
} // namespace

float Dot4(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// The Hamilton product, with w as the scalar part. Order matters: used as a rotation, the result
// applies b first and then a.
float4 QuaternionMultiply(const float4& a, const float4& b)
{
    return float4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                  a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// Equals the inverse only for a quaternion of unit length, so callers that use it to undo a
// rotation rely on normalised input.
float4 QuaternionConjugate(const float4& q) { return float4(-q.x, -q.y, -q.z, q.w); }

float4 QuaternionNormalize(const float4& q)
{
    // The test below is written as a negated comparison so that a NaN length also ends up as the
    // identity.
    const float lengthSquared = Dot4(q, q);
    // A zero quaternion has no direction: it becomes the identity instead of NaN.
    if (!(lengthSquared > 0.0f))
        return float4(0, 0, 0, 1);
    return Scale4(q, 1.0f / std::sqrt(lengthSquared));
}

// ---------------------------------------------------------------------------------------------
// Creation

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewBlobRecord<ValueArrayConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    ValueConstant* entries = AllocateElements<ValueConstant>(allocator, count, 4);
    // If the entries cannot be allocated the record is still returned, with a count of 0. A caller
    // that needs its entries must check m_Count, not only the pointer.
    if (count && !entries)
        count = 0;
    // The entries share one type, so an entry's position in the list is also its index within the
    // part.
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = ValueConstant{0, 0, type, i};
    constant->m_Count = count;
    constant->m_ValueArray.Set(entries);
    return constant;
}

ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator)
{
    // Asking for more entries than the source has gives a copy of the whole source.
    if (count > source.m_Count)
        count = source.m_Count;
    // The type passed here is a placeholder; the copy below overwrites the entries completely,
    // including their m_Index, which keeps pointing at the same places in the value arrays as
    // before.
    ValueArrayConstant* constant = CreateValueArrayConstant(kNotGenericValue, count, allocator);
    // Reads the new record's own count, which is 0 when its entries could not be allocated.
    if (constant && constant->m_Count)
        memcpy(constant->m_ValueArray.Get(), source.m_ValueArray.Get(), sizeof(ValueConstant) * constant->m_Count);
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The entries go first, because the only pointer to them lies in the record freed next.
    FreePart(constant->m_ValueArray, allocator);
    allocator.Deallocate(constant);
}

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    // kNoPart comes last in the enum, so it doubles as the number of real parts and is one past
    // the last valid index here.
    uint32_t counts[kNoPart] = {};
    const ValueConstant* entries = constant.m_ValueArray.Get();
    // Only the types are counted: float, int, float, trigger gives two floats, one int and one
    // bool. An entry whose m_Index lies beyond its part's count is passed over later by
    // CopyPartValue.
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        const Part part = PartOfType(entries[i].m_Type);
        if (part != kNoPart)
            ++counts[part];
    }
    ValueArray* values = NewBlobRecord<ValueArray>(allocator);
    if (values == nullptr)
        return nullptr;
    MakePart(values->m_BoolCount, values->m_BoolValues, counts[kBoolPart], 1, false, allocator);
    MakePart(values->m_IntCount, values->m_IntValues, counts[kIntPart], 4, int32_t(0), allocator);
    MakePart(values->m_FloatCount, values->m_FloatValues, counts[kFloatPart], 4, 0.0f, allocator);
    // Parts start at values that leave a transform unchanged: position 0, the identity rotation
    // and scale 1. The vector parts are aligned to 16 bytes.
    MakePart(values->m_PositionCount, values->m_PositionValues, counts[kPositionPart], 16, float4(0, 0, 0, 0), allocator);
    MakePart(values->m_QuaternionCount, values->m_QuaternionValues, counts[kQuaternionPart], 16, float4(0, 0, 0, 1),
             allocator);
    MakePart(values->m_ScaleCount, values->m_ScaleValues, counts[kScalePart], 16, float4(1, 1, 1, 1), allocator);
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    FreePart(values->m_BoolValues, allocator);
    FreePart(values->m_IntValues, allocator);
    FreePart(values->m_FloatValues, allocator);
    FreePart(values->m_PositionValues, allocator);
    FreePart(values->m_QuaternionValues, allocator);
    FreePart(values->m_ScaleValues, allocator);
    allocator.Deallocate(values);
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    uint32_t counts[kNoPart] = {};
    const ValueConstant* entries = constant.m_ValueArray.Get();
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        const Part part = PartOfType(entries[i].m_Type);
        // Bools and triggers are not counted for masks.
        if (part != kNoPart && part != kBoolPart)
            ++counts[part];
    }
    ValueArrayMask* mask = NewBlobRecord<ValueArrayMask>(allocator);
    if (mask == nullptr)
        return nullptr;
    const uint8_t clear = 0;
    // A new mask selects nothing; it has to be filled or combined with another before a masked
    // operation does anything.
    MakePart(mask->m_IntCount, mask->m_IntValues, counts[kIntPart], 1, clear, allocator);
    MakePart(mask->m_FloatCount, mask->m_FloatValues, counts[kFloatPart], 1, clear, allocator);
    MakePart(mask->m_PositionCount, mask->m_PositionValues, counts[kPositionPart], 1, clear, allocator);
    MakePart(mask->m_QuaternionCount, mask->m_QuaternionValues, counts[kQuaternionPart], 1, clear, allocator);
    MakePart(mask->m_ScaleCount, mask->m_ScaleValues, counts[kScalePart], 1, clear, allocator);
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    FreePart(mask->m_BoolValues, allocator);
    FreePart(mask->m_IntValues, allocator);
    FreePart(mask->m_FloatValues, allocator);
    FreePart(mask->m_PositionValues, allocator);
    FreePart(mask->m_QuaternionValues, allocator);
    FreePart(mask->m_ScaleValues, allocator);
    allocator.Deallocate(mask);
}

// ---------------------------------------------------------------------------------------------
// Masks

void ValueArrayMaskFill(ValueArrayMask& mask, uint8_t value)
{
    // The byte is stored as given, and the other functions only test whether it is zero. Bool
    // flags are not among the parts visited, so they keep their state.
    ForMaskParts(mask, nullptr, [value](uint8_t* flags, uint32_t count, const uint8_t*, uint32_t) {
        if (count)
            memset(flags, value, count);
    });
}

void ValueArrayMaskCopy(ValueArrayMask& destination, const ValueArrayMask& source)
{
    // Flags beyond the source's length keep their old value.
    ForMaskParts(destination, &source, [](uint8_t* d, uint32_t count, const uint8_t* s, uint32_t sourceCount) {
        for (uint32_t i = 0; i < count && i < sourceCount; ++i)
            d[i] = s[i];
    });
}

void ValueArrayMaskOr(ValueArrayMask& destination, const ValueArrayMask& source)
{
    // A missing source flag acts as 0, so the destination's tail can be left alone here.
    ForMaskParts(destination, &source, [](uint8_t* d, uint32_t count, const uint8_t* s, uint32_t sourceCount) {
        for (uint32_t i = 0; i < count && i < sourceCount; ++i)
            d[i] = d[i] || s[i];
    });
}

void ValueArrayMaskAnd(ValueArrayMask& destination, const ValueArrayMask& source)
{
    // Unlike the copy and the or, this loop must run to the destination's end: a missing source
    // flag counts as clear and clears the destination. Flags 1, 1, 1 combined with a source of 1,
    // 0 give 1, 0, 0.
    ForMaskParts(destination, &source, [](uint8_t* d, uint32_t count, const uint8_t* s, uint32_t sourceCount) {
        for (uint32_t i = 0; i < count; ++i)
            d[i] = d[i] && i < sourceCount && s[i];
    });
}

void ValueArrayMaskInvert(ValueArrayMask& mask)
{
    // Results are 0 or 1, so inverting a flag of 255 twice gives 1, which still selects.
    ForMaskParts(mask, nullptr, [](uint8_t* flags, uint32_t count, const uint8_t*, uint32_t) {
        for (uint32_t i = 0; i < count; ++i)
            flags[i] = !flags[i];
    });
}

// ---------------------------------------------------------------------------------------------
// Copies

void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    // Pairs values purely by position within their part, so it suits arrays laid out by the same
    // constant; bools are included.
    CopyPrefix(source.m_BoolValues.Get(), source.m_BoolCount, destination.m_BoolValues.Get(), destination.m_BoolCount);
    CopyPrefix(source.m_IntValues.Get(), source.m_IntCount, destination.m_IntValues.Get(), destination.m_IntCount);
    CopyPrefix(source.m_FloatValues.Get(), source.m_FloatCount, destination.m_FloatValues.Get(), destination.m_FloatCount);
    CopyPrefix(source.m_PositionValues.Get(), source.m_PositionCount, destination.m_PositionValues.Get(),
               destination.m_PositionCount);
    CopyPrefix(source.m_QuaternionValues.Get(), source.m_QuaternionCount, destination.m_QuaternionValues.Get(),
               destination.m_QuaternionCount);
    CopyPrefix(source.m_ScaleValues.Get(), source.m_ScaleCount, destination.m_ScaleValues.Get(), destination.m_ScaleCount);
}

void ValueArrayCopyByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                    const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                    const int32_t* map)
{
    const ValueConstant* sourceEntries = sourceConstant.m_ValueArray.Get();
    const ValueConstant* destinationEntries = destinationConstant.m_ValueArray.Get();
    // The map needs one element per destination entry, holding the source entry to read. A
    // negative or too large number leaves the destination's value as it was, and one source entry
    // may feed several destinations.
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j >= 0 && uint32_t(j) < sourceConstant.m_Count)
            CopyEntry(sourceEntries[j], source, destinationEntries[i], destination);
    }
}

void ValueArrayCopyBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                               const ValueArrayConstant& destinationConstant, ValueArray& destination,
                               const int32_t* map)
{
    const ValueConstant* sourceEntries = sourceConstant.m_ValueArray.Get();
    const ValueConstant* destinationEntries = destinationConstant.m_ValueArray.Get();
    // Here the map has one element per source entry, holding the destination entry to write. When
    // two source entries name the same destination, the later one wins.
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j >= 0 && uint32_t(j) < destinationConstant.m_Count)
            CopyEntry(sourceEntries[i], source, destinationEntries[j], destination);
    }
}

namespace
{
// A mask without bool flags, as CreateValueArrayMask sets none up, makes neither the masked nor
// the unmasked copy move bools; ValueArrayCopy does move them.
void CopyByMask(const ValueArray& s, ValueArray& d, const ValueArrayMask& m, bool wanted)
{
    CopyWhereFlag(s.m_PositionValues.Get(), s.m_PositionCount, d.m_PositionValues.Get(), d.m_PositionCount,
                  m.m_PositionValues.Get(), m.m_PositionCount, wanted);
    CopyWhereFlag(s.m_QuaternionValues.Get(), s.m_QuaternionCount, d.m_QuaternionValues.Get(), d.m_QuaternionCount,
                  m.m_QuaternionValues.Get(), m.m_QuaternionCount, wanted);
    CopyWhereFlag(s.m_ScaleValues.Get(), s.m_ScaleCount, d.m_ScaleValues.Get(), d.m_ScaleCount, m.m_ScaleValues.Get(),
                  m.m_ScaleCount, wanted);
    CopyWhereFlag(s.m_FloatValues.Get(), s.m_FloatCount, d.m_FloatValues.Get(), d.m_FloatCount, m.m_FloatValues.Get(),
                  m.m_FloatCount, wanted);
    CopyWhereFlag(s.m_IntValues.Get(), s.m_IntCount, d.m_IntValues.Get(), d.m_IntCount, m.m_IntValues.Get(),
                  m.m_IntCount, wanted);
    // The mask is never read past its own bool part.
    CopyWhereFlag(s.m_BoolValues.Get(), s.m_BoolCount, d.m_BoolValues.Get(), d.m_BoolCount, m.m_BoolValues.Get(),
                  m.m_BoolCount, wanted);
}
} // namespace

void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyByMask(source, destination, mask, true);
}

void ValueArrayCopyUnmasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyByMask(source, destination, mask, false);
}

// ---------------------------------------------------------------------------------------------
// Blends

namespace
{
// The blend's loops, over plain unaliased pointers, with the mask applied as a select (or not at
// all when it selects every value) so that they vectorize, and four inputs added per pass. The
// sums keep their order: the output, then each input's term in turn.
template <typename Value>
void ZeroSelected(Value* __restrict out, const uint8_t* __restrict flags, uint32_t n, Value zero)
{
    // Unselected elements are written back with their own value instead of being skipped, which
    // keeps the loop free of branches.
    for (uint32_t i = 0; i < n; ++i)
        out[i] = flags[i] ? zero : out[i];
}

// Four floats at a time for the plain float arrays, which the compiler's default cost model leaves
// scalar; unaligned, since blob float arrays are aligned to 4 only. Lane by lane the same sums.
typedef float Float4Lanes __attribute__((vector_size(16), aligned(4)));

// Going through memcpy permits a pointer aligned to 4 bytes and breaks no aliasing rule.
inline Float4Lanes LoadLanes(const float* p)
{
    Float4Lanes v;
    memcpy(&v, p, sizeof(v));
    return v;
}

inline void StoreLanes(float* p, Float4Lanes v) { memcpy(p, &v, sizeof(v)); }

// All four inputs must have at least n values, since nothing is checked here; AddInputs ensures
// it. With kAll set the flags are not read.
template <bool kAll, typename Value>
void AddFour(Value* __restrict out, const Value* __restrict a, const Value* __restrict b, const Value* __restrict c,
             const Value* __restrict d, const float* w, const uint8_t* __restrict flags, uint32_t n)
{
    const float wa = w[0], wb = w[1], wc = w[2], wd = w[3];
    uint32_t i = 0;
    // The lanes have no per-value select, so they serve only fully selected floats. For n = 10
    // they cover indices 0 to 7 and the plain loop below finishes 8 and 9.
    if constexpr (kAll && std::is_same_v<Value, float>)
        for (; i + 4 <= n; i += 4)
        {
            Float4Lanes sum = LoadLanes(out + i);
            sum = sum + LoadLanes(a + i) * wa;
            sum = sum + LoadLanes(b + i) * wb;
            sum = sum + LoadLanes(c + i) * wc;
            sum = sum + LoadLanes(d + i) * wd;
            StoreLanes(out + i, sum);
        }
    for (; i < n; ++i)
    {
        Value sum = out[i];
        sum = sum + a[i] * wa;
        sum = sum + b[i] * wb;
        sum = sum + c[i] * wc;
        sum = sum + d[i] * wd;
        if constexpr (kAll)
            out[i] = sum;
        else
            out[i] = flags[i] ? sum : out[i];
    }
}

// Adds a single input over its own n values, for inputs left over from a group of four or shorter
// than the output.
template <bool kAll, typename Value>
void AddOne(Value* __restrict out, const Value* __restrict in, float w, const uint8_t* __restrict flags, uint32_t n)
{
    uint32_t i = 0;
    if constexpr (kAll && std::is_same_v<Value, float>)
        for (; i + 4 <= n; i += 4)
            StoreLanes(out + i, LoadLanes(out + i) + LoadLanes(in + i) * w);
    for (; i < n; ++i)
    {
        const Value sum = out[i] + in[i] * w;
        if constexpr (kAll)
            out[i] = sum;
        else
            out[i] = flags[i] ? sum : out[i];
    }
}

// out[0, n) += the weighted inputs, each over the first counts[k] values (n at most).
template <bool kAll, typename Value>
void AddInputs(Value* out, const Value* const* inputs, const float* weights, const uint32_t* counts, uint32_t inputCount,
               const uint8_t* flags, uint32_t n)
{
    uint32_t k = 0;
    // Six inputs of full length take one pass of four and two single passes. If one of the four is
    // shorter, the group is added singly instead, in the same order, so the sums do not change
    // with the route taken.
    for (; k + 4 <= inputCount; k += 4)
        if (counts[k] == n && counts[k + 1] == n && counts[k + 2] == n && counts[k + 3] == n)
            AddFour<kAll>(out, inputs[k], inputs[k + 1], inputs[k + 2], inputs[k + 3], weights + k, flags, n);
        else
            for (uint32_t j = k; j < k + 4; ++j)
                AddOne<kAll>(out, inputs[j], weights[j], flags, counts[j]);
    for (; k < inputCount; ++k)
        AddOne<kAll>(out, inputs[k], weights[k], flags, counts[k]);
}
} // namespace

// The output must not be one of the inputs or the defaults: its selected values are zeroed before
// the inputs are read, and the loops assume that the pointers do not overlap. Unselected values
// keep what the output held.
void ValueArrayBlend(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                     const float* weights, uint32_t count, const ValueArrayMask& mask)
{
    float sum = 0.0f;
    for (uint32_t k = 0; k < count; ++k)
        sum += weights[k];
    // The defaults fill up missing weight: weights 0.5 and 0.2 leave 0.3 for them. Sums above 1
    // are not scaled back, so 0.8 and 0.6 add up to 1.4 times a common value. Without defaults, a
    // low sum shrinks positions, scales and floats towards 0.
    const float rest = defaults && sum < 1.0f ? 1.0f - sum : 0.0f;

    // Each part: zero the selected values, add every input's weighted values, then the defaults'
    // share.
    const uint32_t termCount = count + (rest > 0.0f ? 1 : 0);
    // The part and its count come in as member pointers, so one body can read the same part of
    // every input; the type of zero decides whether it works on float or float4. The defaults take
    // part as one more term after the inputs.
    auto blendPart = [&](auto* out, uint32_t outCount, const uint8_t* flags, uint32_t flagCount, auto part,
                         auto partCount, auto zero) {
        using Value = decltype(zero);
        const uint32_t n = outCount < flagCount ? outCount : flagCount;
        if (n == 0)
            return;
        // A search for a zero byte tells whether every flag is set. If so, the variants that
        // ignore the flags can be used.
        const bool all = memchr(flags, 0, n) == nullptr;
        if (all)
            std::fill(out, out + n, zero);
        else
            ZeroSelected(out, flags, n, zero);
        // The inputs in batches of eight, their pointers, weights and counts on the stack.
        constexpr uint32_t kBatch = 8;
        const Value* values[kBatch];
        float termWeights[kBatch];
        uint32_t termCounts[kBatch];
        // Eleven terms run as a batch of eight and one of three. Each batch adds to what the
        // output already holds, so the zeroing above must happen once, before the loop.
        for (uint32_t first = 0; first < termCount; first += kBatch)
        {
            const uint32_t batch = termCount - first < kBatch ? termCount - first : kBatch;
            for (uint32_t j = 0; j < batch; ++j)
            {
                const uint32_t k = first + j;
                // k reaches count only when rest is positive, which requires defaults, so the
                // pointer is not null when it is dereferenced.
                const ValueArray& input = k < count ? *inputs[k] : *defaults;
                values[j] = (input.*part).Get();
                termWeights[j] = k < count ? weights[k] : rest;
                // An input shorter than the output adds only to the values it has; its weight is
                // not shared out among the others for the rest.
                termCounts[j] = n < input.*partCount ? n : input.*partCount;
            }
            if (all)
                AddInputs<true>(out, values, termWeights, termCounts, batch, flags, n);
            else
                AddInputs<false>(out, values, termWeights, termCounts, batch, flags, n);
        }
    };
    blendPart(output.m_PositionValues.Get(), output.m_PositionCount, mask.m_PositionValues.Get(), mask.m_PositionCount,
              &ValueArray::m_PositionValues, &ValueArray::m_PositionCount, float4(0, 0, 0, 0));

    // Rotations are handled one value at a time, because the sign of each term depends on the sum
    // built so far.
    ForSelected(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount, output.m_QuaternionCount, [&](uint32_t i) {
        float4 sumQ(0, 0, 0, 0);
        for (uint32_t k = 0; k < count; ++k)
        {
            if (i >= inputs[k]->m_QuaternionCount)
                continue;
            const float4& q = inputs[k]->m_QuaternionValues[i];
            const float4 term = Scale4(q, weights[k]);
            // q and -q are the same rotation, but adding them would cancel. With a sum of (0, 0,
            // 0, 0.5) and q = (0, 0, 0, -1) at weight 0.5, the flipped term brings w to 1 instead
            // of 0. The first term meets a zero sum, so it keeps its sign and sets the side for
            // the rest.
            sumQ = Add4(sumQ, Dot4(sumQ, q) < 0.0f ? Negate4(term) : term);
        }
        if (rest > 0.0f && i < defaults->m_QuaternionCount)
        {
            const float4& q = defaults->m_QuaternionValues[i];
            const float4 term = Scale4(q, rest);
            sumQ = Add4(sumQ, Dot4(sumQ, q) < 0.0f ? Negate4(term) : term);
        }
        // Restores unit length whatever the weights add up to. If nothing was added, the zero sum
        // becomes the identity.
        output.m_QuaternionValues[i] = QuaternionNormalize(sumQ);
    });

    // Scale also starts from 0 rather than 1, because the weighted terms make up the whole value:
    // 2 and 1 at weight 0.5 each give 1.5.
    blendPart(output.m_ScaleValues.Get(), output.m_ScaleCount, mask.m_ScaleValues.Get(), mask.m_ScaleCount,
              &ValueArray::m_ScaleValues, &ValueArray::m_ScaleCount, float4(0, 0, 0, 0));
    blendPart(output.m_FloatValues.Get(), output.m_FloatCount, mask.m_FloatValues.Get(), mask.m_FloatCount,
              &ValueArray::m_FloatValues, &ValueArray::m_FloatCount, 0.0f);

    // The input of largest weight; the first of equal weights wins.
    ForSelected(mask.m_IntValues.Get(), mask.m_IntCount, output.m_IntCount, [&](uint32_t i) {
        // Integers cannot be mixed, so one input supplies the value. The defaults do not compete,
        // even when their share is the largest.
        uint32_t chosen = 0;
        for (uint32_t k = 1; k < count; ++k)
            if (weights[k] > weights[chosen])
                chosen = k;
        // With no inputs, or a chosen input too short for this index, the output's integer stays
        // as it was.
        if (count && i < inputs[chosen]->m_IntCount)
            output.m_IntValues[i] = inputs[chosen]->m_IntValues[i];
    });
}

// Lays one layer over the output. Flags set in unwritten mark values that no layer has written
// yet, so layers have to be applied in order with the same unwritten mask passed on from one to
// the next.
void ValueArrayLayerBlend(const ValueArray& defaults, const ValueArray& layerValues, const ValueArrayMask& layerMask,
                          bool additive, ValueArray& output, ValueArrayMask& unwritten, float w)
{
    // Chooses what the layer is laid over: the default while the value is still unwritten,
    // otherwise the result of the layers before. If the defaults are too short, the output's own
    // value is used.
    auto base = [&](const uint8_t* unwrittenFlags, uint32_t unwrittenCount, uint32_t i, const auto* defaultsPart,
                    uint32_t defaultsCount, const auto* outputPart) {
        return i < unwrittenCount && unwrittenFlags[i] && i < defaultsCount ? defaultsPart[i] : outputPart[i];
    };
    auto clear = [](uint8_t* flags, uint32_t count, uint32_t i) {
        if (i < count)
            flags[i] = 0;
    };

    // Positions and scales follow the same arithmetic, so the member pointers select the part in
    // the arrays and in both masks.
    auto vectors = [&](OffsetPtr<float4> ValueArray::*part, uint32_t ValueArray::*partCount,
                       OffsetPtr<uint8_t> ValueArrayMask::*maskPart, uint32_t ValueArrayMask::*maskCount) {
        float4* out = (output.*part).Get();
        const uint32_t n = output.*partCount;
        ForSelected((layerMask.*maskPart).Get(), layerMask.*maskCount, layerValues.*partCount, [&](uint32_t i) {
            if (i >= n)
                return;
            // The base is copied out before the output is written, and the unwritten flag is
            // cleared only afterwards, since the choice of base depends on it.
            const float4 b = base((unwritten.*maskPart).Get(), unwritten.*maskCount, i, (defaults.*part).Get(),
                                  defaults.*partCount, out);
            const float4& v = (layerValues.*part)[i];
            // For a base of 2, a layer value of 6 and w = 0.25, the additive result is 6 * 0.25 +
            // 2 = 3.5 and the override 2 + 4 * 0.25 = 3. From w = 1 on, an override takes the
            // layer's value exactly and the base plays no part.
            out[i] = additive ? Add4(Scale4(v, w), b) : w < 1.0f ? Add4(b, Scale4(Sub4(v, b), w)) : v;
            clear((unwritten.*maskPart).Get(), unwritten.*maskCount, i);
        });
    };
    vectors(&ValueArray::m_PositionValues, &ValueArray::m_PositionCount, &ValueArrayMask::m_PositionValues,
            &ValueArrayMask::m_PositionCount);

    {
        float4* out = output.m_QuaternionValues.Get();
        ForSelected(layerMask.m_QuaternionValues.Get(), layerMask.m_QuaternionCount, layerValues.m_QuaternionCount,
                    [&](uint32_t i) {
                        if (i >= output.m_QuaternionCount)
                            return;
                        const float4 b = base(unwritten.m_QuaternionValues.Get(), unwritten.m_QuaternionCount, i,
                                              defaults.m_QuaternionValues.Get(), defaults.m_QuaternionCount, out);
                        float4 v = layerValues.m_QuaternionValues[i];
                        // The layer's rotation is a difference multiplied on the right of the
                        // base, the order in which ValueArraySub forms it. WeightedRotation
                        // shrinks its vector part, so a weight of 0 leaves the base's rotation as
                        // it is.
                        if (additive)
                            out[i] = QuaternionNormalize(QuaternionMultiply(b, WeightedRotation(v, w)));
                        else if (w < 1.0f)
                        {
                            // Flips the layer's quaternion onto the base's side, so that the
                            // interpolation takes the shorter way round.
                            if (Dot4(v, b) < 0.0f)
                                v = Negate4(v);
                            // A straight line between the two quaternions, brought back to unit
                            // length; the ends are exact, but the angle does not grow evenly with
                            // w.
                            out[i] = QuaternionNormalize(Add4(b, Scale4(Sub4(v, b), w)));
                        }
                        else
                            out[i] = v;
                        clear(unwritten.m_QuaternionValues.Get(), unwritten.m_QuaternionCount, i);
                    });
    }

    vectors(&ValueArray::m_ScaleValues, &ValueArray::m_ScaleCount, &ValueArrayMask::m_ScaleValues,
            &ValueArrayMask::m_ScaleCount);

    {
        float* out = output.m_FloatValues.Get();
        ForSelected(layerMask.m_FloatValues.Get(), layerMask.m_FloatCount, layerValues.m_FloatCount, [&](uint32_t i) {
            if (i >= output.m_FloatCount)
                return;
            const float b = base(unwritten.m_FloatValues.Get(), unwritten.m_FloatCount, i, defaults.m_FloatValues.Get(),
                                 defaults.m_FloatCount, out);
            const float v = layerValues.m_FloatValues[i];
            // The same choice as for vectors, with the override written as a weighted sum of layer
            // and base.
            out[i] = additive ? v * w + b : w < 1.0f ? v * w + (1.0f - w) * b : v;
            clear(unwritten.m_FloatValues.Get(), unwritten.m_FloatCount, i);
        });
    }
    {
        int32_t* out = output.m_IntValues.Get();
        ForSelected(layerMask.m_IntValues.Get(), layerMask.m_IntCount, layerValues.m_IntCount, [&](uint32_t i) {
            if (i >= output.m_IntCount)
                return;
            // Integers switch over instead of blending: above 0.5 the layer's value is taken, at
            // exactly 0.5 the base stays. The additive flag has no effect. The base is written out
            // as well, so an unwritten value receives its default before its flag is cleared.
            out[i] = w > 0.5f ? layerValues.m_IntValues[i]
                              : base(unwritten.m_IntValues.Get(), unwritten.m_IntCount, i, defaults.m_IntValues.Get(),
                                     defaults.m_IntCount, out);
            clear(unwritten.m_IntValues.Get(), unwritten.m_IntCount, i);
        });
    }
}

// Turns values into differences from the reference, in the form that an additive
// ValueArrayLayerBlend expects. Integers and bools are left as they are.
void ValueArraySub(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    auto vectors = [&](float4* v, uint32_t n, const float4* r, uint32_t rn, const uint8_t* flags, uint32_t fn) {
        ForSelected(flags, fn, n, [&](uint32_t i) {
            // A value the reference does not have stays absolute instead of becoming a difference.
            if (i < rn)
                v[i] = Sub4(v[i], r[i]);
        });
    };
    vectors(values.m_PositionValues.Get(), values.m_PositionCount, reference.m_PositionValues.Get(),
            reference.m_PositionCount, mask.m_PositionValues.Get(), mask.m_PositionCount);
    ForSelected(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount, values.m_QuaternionCount, [&](uint32_t i) {
        // The inverse of the reference goes on the left, so for unit quaternions the reference
        // times this result gives the original rotation back.
        if (i < reference.m_QuaternionCount)
            values.m_QuaternionValues[i] = QuaternionNormalize(
                QuaternionMultiply(QuaternionConjugate(reference.m_QuaternionValues[i]), values.m_QuaternionValues[i]));
    });
    // Scales are differences too, not ratios: 1.2 against a reference of 1 becomes 0.2, and an
    // unchanged scale becomes 0.
    vectors(values.m_ScaleValues.Get(), values.m_ScaleCount, reference.m_ScaleValues.Get(), reference.m_ScaleCount,
            mask.m_ScaleValues.Get(), mask.m_ScaleCount);
    ForSelected(mask.m_FloatValues.Get(), mask.m_FloatCount, values.m_FloatCount, [&](uint32_t i) {
        if (i < reference.m_FloatCount)
            values.m_FloatValues[i] -= reference.m_FloatValues[i];
    });
}

// Adds w times the step from b to a onto the values; both arrays must have a value for it to
// change. Integers and bools are not touched.
void ValueArrayAddWeightedDifference(const ValueArray& a, const ValueArray& b, ValueArray& values,
                                     const ValueArrayMask& mask, float w)
{
    auto vectors = [&](float4* v, uint32_t n, const float4* pa, uint32_t na, const float4* pb, uint32_t nb,
                       const uint8_t* flags, uint32_t fn) {
        ForSelected(flags, fn, n, [&](uint32_t i) {
            // With a value of 5, a = 3, b = 1 and w = 0.5, the result is 5 + 2 * 0.5 = 6.
            if (i < na && i < nb)
                v[i] = Add4(v[i], Scale4(Sub4(pa[i], pb[i]), w));
        });
    };
    vectors(values.m_PositionValues.Get(), values.m_PositionCount, a.m_PositionValues.Get(), a.m_PositionCount,
            b.m_PositionValues.Get(), b.m_PositionCount, mask.m_PositionValues.Get(), mask.m_PositionCount);
    ForSelected(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount, values.m_QuaternionCount, [&](uint32_t i) {
        if (i >= a.m_QuaternionCount || i >= b.m_QuaternionCount)
            return;
        // The rotation that leads from b to a: for unit quaternions, b times d equals a. It is
        // weighted and then multiplied on the right of the value, as in an additive layer.
        const float4 d = QuaternionMultiply(QuaternionConjugate(b.m_QuaternionValues[i]), a.m_QuaternionValues[i]);
        values.m_QuaternionValues[i] = QuaternionNormalize(QuaternionMultiply(values.m_QuaternionValues[i], WeightedRotation(d, w)));
    });
    vectors(values.m_ScaleValues.Get(), values.m_ScaleCount, a.m_ScaleValues.Get(), a.m_ScaleCount, b.m_ScaleValues.Get(),
            b.m_ScaleCount, mask.m_ScaleValues.Get(), mask.m_ScaleCount);
    ForSelected(mask.m_FloatValues.Get(), mask.m_FloatCount, values.m_FloatCount, [&](uint32_t i) {
        if (i < a.m_FloatCount && i < b.m_FloatCount)
            values.m_FloatValues[i] += w * (a.m_FloatValues[i] - b.m_FloatValues[i]);
    });
}

// Searches from the front, so the first of duplicate IDs is found; a null constant or an unknown
// ID gives -1. The result is the entry's place in the constant, not its index within a part, which
// has to be read from the entry's m_Index.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    const ValueConstant* entries = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (entries[i].m_ID == id)
            return int32_t(i);
    return -1;
}
} // namespace movarin
