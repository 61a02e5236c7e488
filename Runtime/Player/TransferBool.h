// TransferBool: a stored boolean read through a byte, so a stored value other than 0 or 1 reads
// as true instead of loading an invalid bool.
#pragma once

#include <cstdint>

template<class TransferFunction>
void TransferBool(TransferFunction& transfer, bool& value, const char* name, uint32_t metaFlags = 0)
{
    if (!transfer.IsReading())
    {
        transfer.Transfer(value, name, metaFlags);
        return;
    }
    uint8_t stored = value ? 1 : 0;
    transfer.TransferWithTypeString(stored, name, "bool", metaFlags);
    if (transfer.DidReadLastField())
        value = stored != 0;
}
