// TransferBase: what the transfer kinds share.
#include "Runtime/Serialize/TransferBase.h"

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Serialize/PersistentManager.h"

// Turns a stored file and path pair into an instance ID, with path 0 as null; the typed variant
// resolves first, then nulls a reference whose class check fails.
int32_t FileReferenceToInstanceID(int32_t fileID, int64_t pathID)
{
    return pathID == 0 ? 0 : LocalIdentifierToInstanceID(fileID, pathID);
}

int32_t ResolveTypedFileReference(int32_t fileID, int64_t pathID, int classID, const char* field)
{
    const int32_t instanceID = FileReferenceToInstanceID(fileID, pathID);
    if (instanceID == 0 || classID == Object::kClassID)
        return instanceID;
    PersistentManager* manager = GetPersistentManagerPtr();
    // Without a manager the class goes unchecked and the resolved ID stands.
    return manager == nullptr || manager->IsStoredReferenceOfClass(fileID, pathID, classID, field) ? instanceID : 0;
}
