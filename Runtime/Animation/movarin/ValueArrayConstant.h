// Value array descriptions shared by clips and controllers: one ValueConstant per value (its ID
// hash, the hash of its type name, its type code and its index in the typed array of that type).
#pragma once

#include <cstdint>

#include "Runtime/Animation/movarin/BlobTransfer.h"

namespace movarin
{
enum ValueTypeCode : uint32_t
{
    kFloatValue = 1,
    kIntValue = 3,
    kBoolValue = 4,
    kPositionValue = 6,
    kQuaternionValue = 7,
    kScaleValue = 8,
    kTriggerValue = 9,
    kNotGenericValue = 10,
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = 0;
    uint32_t m_Index = 0;

    static constexpr uint64_t kMinStoredSize = 16;
    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        TransferBlobArray(m_Count, m_ValueArray, "m_ValueArray", transfer);
    }
};
} // namespace movarin
