// TransferBase: what every transfer kind answers; each kind hides the queries that differ for it.
#pragma once

#include <cstdint>

#include "Runtime/Serialize/TransferFlags.h"

class TransferBase
{
public:
    explicit TransferBase(uint32_t flags = 0) : m_Flags(flags), m_UserData(nullptr) {}

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    bool UsesFileReferences() const { return (m_Flags & FileReferences) != 0; }
    bool IsByteSwapped() const { return (m_Flags & ByteSwapped) != 0; }
    bool IsLoadingFromFile() const { return (m_Flags & LoadingFromFile) != 0; }

    // One pointer the caller may set before transferring members, for nested transfers that need
    // more than the data (the animation blobs take their allocator from it).
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return false; }
    bool IsWritingPPtr() const { return false; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool IsGeneratingTypeTree() const { return false; }
    bool IsConvertingRead() const { return false; }
    // Whether the field just transferred was in the data; only the converting read can miss one.
    bool DidReadLastField() const { return true; }

    // Class versions matter only to the kinds that write or compare them.
    void SetVersion(int32_t) {}
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int32_t) const { return false; }
    bool IsVersionSmallerOrEqual(int32_t) const { return false; }
    // Meta flags a value type adds to its own node, whatever its callers pass; only type trees keep them.
    void AddMetaFlag(uint32_t) {}
    // Meta flags for the "Array" node of every string in the field just transferred, and for
    // those nodes alone.
    void AddStringArrayMetaFlag(uint32_t) {}

protected:
    uint32_t m_Flags;
    void* m_UserData;
};

// The instance identifier that a reference stored as (file index, path identifier) names: path 0
// is the null reference, anything else is resolved relative to the file being read.
int32_t FileReferenceToInstanceID(int32_t fileID, int64_t pathID);

// The same for a reference to the given class (0: any object): one that names an object of
// another class in the file being read is null, logged once with the file, the object and the field.
int32_t ResolveTypedFileReference(int32_t fileID, int64_t pathID, int classID, const char* field);
inline int32_t TypedFileReferenceToInstanceID(int32_t fileID, int64_t pathID, int classID, const char* field)
{
    // Most stored references are the null one: no call for them.
    return pathID == 0 ? 0 : ResolveTypedFileReference(fileID, pathID, classID, field);
}
