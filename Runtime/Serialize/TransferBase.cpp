// TransferBase: what the transfer kinds share.
#include "Runtime/Serialize/TransferBase.h"

#include "Runtime/BaseClasses/Core/Object.h"

int32_t FileReferenceToInstanceID(int32_t fileID, int64_t pathID)
{
    return pathID == 0 ? 0 : LocalIdentifierToInstanceID(fileID, pathID);
}
