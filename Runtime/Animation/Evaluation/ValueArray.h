// Value arrays: every value an animator computes, in six typed parts (bools, ints, floats,
// positions, quaternions, scales), with the constants that describe them and the masks that
// select them; creation, copies, masked copies, the weighted blend of several arrays, layer
// blending and the additive differences.
//
// Names: where other parts of the animation code use other names for these calls, they mean
// these: ValueMask is ValueArrayMask (CreateValueArrayMask), MarkConsumedTriggers is
// ConsumeTriggers, ClipEvaluationMemory is ClipMemory, and the state machine's one step is
// EvaluateStateMachine.
#pragma once

#include <cstdint>

#include "Runtime/Animation/movarin/BlobTransfer.h"
#include "Runtime/Animation/movarin/ValueArrayConstant.h"

namespace movarin
{
struct ValueArray
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<float4> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float4> m_ScaleValues;

    static const char* GetTypeString() { return "ValueArray"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_BoolCount, m_BoolValues, "m_BoolValues", transfer);
        transfer.Align();
        TransferBlobArray(m_IntCount, m_IntValues, "m_IntValues", transfer);
        TransferBlobArray(m_FloatCount, m_FloatValues, "m_FloatValues", transfer);
        TransferBlobArray(m_PositionCount, m_PositionValues, "m_PositionValues", transfer);
        TransferBlobArray(m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues", transfer);
        TransferBlobArray(m_ScaleCount, m_ScaleValues, "m_ScaleValues", transfer);
    }
};

// One flag byte per value, grouped like a ValueArray; masks made from a constant have no bools.
struct ValueArrayMask
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<uint8_t> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<uint8_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<uint8_t> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<uint8_t> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<uint8_t> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<uint8_t> m_ScaleValues;
};

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                           memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void ValueArrayMaskFill(ValueArrayMask& mask, uint8_t value);
void ValueArrayMaskCopy(ValueArrayMask& destination, const ValueArrayMask& source);
void ValueArrayMaskOr(ValueArrayMask& destination, const ValueArrayMask& source);
void ValueArrayMaskAnd(ValueArrayMask& destination, const ValueArrayMask& source);
void ValueArrayMaskInvert(ValueArrayMask& mask);

void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
// map: one entry per destination entry naming the source entry, or -1.
void ValueArrayCopyByDestinationMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                    const ValueArrayConstant& destinationConstant, ValueArray& destination,
                                    const int32_t* map);
// map: one entry per source entry naming the destination entry, or -1.
void ValueArrayCopyBySourceMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                               const ValueArrayConstant& destinationConstant, ValueArray& destination,
                               const int32_t* map);
void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
void ValueArrayCopyUnmasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

// The weighted blend of n inputs into output over the values the mask selects; defaults (may be
// null) fill weights that sum to less than 1. The output is none of the inputs.
void ValueArrayBlend(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                     const float* weights, uint32_t count, const ValueArrayMask& mask);
// One layer into the output, over the layer mask's values; unwritten marks values still at their
// defaults and is cleared as they are written.
void ValueArrayLayerBlend(const ValueArray& defaults, const ValueArray& layerValues, const ValueArrayMask& layerMask,
                          bool additive, ValueArray& output, ValueArrayMask& unwritten, float weight);
void ValueArraySub(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
void ValueArrayAddWeightedDifference(const ValueArray& a, const ValueArray& b, ValueArray& values,
                                     const ValueArrayMask& mask, float weight);

// The position of the first entry with this ID, -1 when none (or no constant).
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// Quaternion arithmetic of the library: Hamilton products of (x, y, z, w).
float4 QuaternionMultiply(const float4& a, const float4& b);
float4 QuaternionConjugate(const float4& q);
float4 QuaternionNormalize(const float4& q);
float Dot4(const float4& a, const float4& b);
} // namespace movarin
