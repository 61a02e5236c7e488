// StreamedResource: names a range of bytes stored in a resource file beside a serialized file.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/EngineString.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct StreamedResource
{
    EngineString m_Source; // path of the resource file
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferString(m_Source, "m_Source", transfer, 1);
        // The string's tree already marks its alignment (on its "Array"); marking it again on
        // "m_Source" would make the tree differ from the stored ones.
        if (!transfer.IsGeneratingTypeTree())
            transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset", 1);
        transfer.Transfer(m_Size, "m_Size", 1);
    }

    bool operator==(const StreamedResource& other) const
    {
        return m_Source.size() == other.m_Source.size() && m_Source == other.m_Source && m_Offset == other.m_Offset &&
               m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }
};
