// InstanceIDRemapper: the two-way map between persistent instance identifiers and the places
// (file index, local identifier) of stored objects, with the preallocated range of a file read
// as a whole.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/STLAllocator.h"

class InstanceIDRemapper
{
public:
    typedef std::pair<int32_t, int64_t> FileAndLocal;

    InstanceIDRemapper();

    // 0 for file -1. Creates the identifier (the highest so far plus 2) when the place is new.
    int32_t GetOrCreateInstanceID(int32_t fileIndex, int64_t localIdentifier);
    // 0 when the place has no identifier; never creates one.
    int32_t FindInstanceID(int32_t fileIndex, int64_t localIdentifier) const;
    // (-1, 0) and false for an unknown identifier.
    bool InstanceIDToFileAndLocalID(int32_t instanceID, int32_t& fileIndex, int64_t& localIdentifier) const;

    void RemoveInstanceID(int32_t instanceID);
    // Erases every identifier of the file and appends it to removed (when given).
    void RemoveFile(int32_t fileIndex, std::vector<int32_t>* removed);
    // Identifiers of the file whose objects are in the object registry.
    void CollectLoadedIDsOfFile(int32_t fileIndex, std::set<int32_t>& ids) const;
    // Every mapped identifier of the file, in local-identifier order.
    void CollectIDsOfFile(int32_t fileIndex, std::vector<int32_t>& ids) const;

    int32_t GetHighestID() const { return m_HighestID; }
    void SetHighestID(int32_t id) { m_HighestID = id; }

    // While a range is set, first..last belong to the file without map entries.
    void SetPreallocatedRange(int32_t first, int32_t last, int32_t fileIndex);
    void ClearPreallocatedRange() { SetPreallocatedRange(0, 0, -1); }
    bool HasPreallocatedRange() const { return m_RangeFile != -1; }
    int32_t GetRangeFirst() const { return m_RangeFirst; }
    int32_t GetRangeLast() const { return m_RangeLast; }
    int32_t GetRangeFile() const { return m_RangeFile; }

    size_t GetMappedCount() const { return m_ByInstanceID.size(); }

private:
    bool RangeInstanceID(int64_t localIdentifier, int32_t& id) const;

    typedef std::map<FileAndLocal, int32_t, std::less<FileAndLocal>,
                     STLAllocator<std::pair<const FileAndLocal, int32_t>, MemoryLabel::Serialization>>
        ByFileAndLocal;
    typedef std::map<int32_t, FileAndLocal, std::less<int32_t>,
                     STLAllocator<std::pair<const int32_t, FileAndLocal>, MemoryLabel::Serialization>>
        ByInstanceID;

    ByFileAndLocal m_ByFileAndLocal;
    ByInstanceID m_ByInstanceID;
    int32_t m_HighestID;
    int32_t m_RangeFirst;
    int32_t m_RangeLast;
    int32_t m_RangeFile;
};
