// InstanceIDRemapper: identifiers from places and back.
#include "Runtime/Serialize/InstanceIDRemapper.h"

#include <climits>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

// Translates between a stored object's place, a file index with a local identifier, and its
// instance identifier. Two ordered maps mirror each other, so each insertion or removal has to
// touch both. One file may have a preallocated range, which is computed instead of stored and is
// consulted before the maps in both directions. Identifier 0 and file index -1 stand for "none".
InstanceIDRemapper::InstanceIDRemapper() : m_HighestID(0), m_RangeFirst(0), m_RangeLast(0), m_RangeFile(-1) {}

// Both ends are inclusive. The maps are left alone: entries the file already has stay there, but
// the range answers first for local identifiers that fit it.
void InstanceIDRemapper::SetPreallocatedRange(int32_t first, int32_t last, int32_t fileIndex)
{
    m_RangeFirst = first;
    m_RangeLast = last;
    m_RangeFile = fileIndex;
}

// Stored local identifiers are any 64-bit value: the range test is made on the local side, so
// doubling one never overflows.
bool InstanceIDRemapper::RangeInstanceID(int64_t localIdentifier, int32_t& id) const
{
    // With a range of 100 to 108 the highest local identifier is 4, which gives 108; 5 is refused.
    // The subtraction is done in 64 bits so that a wide range cannot overflow.
    if (localIdentifier < 0 || localIdentifier > (int64_t(m_RangeLast) - m_RangeFirst) / 2)
        return false;
    id = int32_t(int64_t(m_RangeFirst) + 2 * localIdentifier);
    return true;
}

int32_t InstanceIDRemapper::GetOrCreateInstanceID(int32_t fileIndex, int64_t localIdentifier)
{
    if (fileIndex == -1)
        return 0;
    if (m_RangeFile != -1 && fileIndex == m_RangeFile)
    {
        // The range was chosen so that every listed local identifier fits it.
        int32_t id = 0;
        if (RangeInstanceID(localIdentifier, id))
            return id;
    }
    // Also reached for the range's own file when the local identifier does not fit the range.
    ByFileAndLocal::const_iterator found = m_ByFileAndLocal.find(FileAndLocal(fileIndex, localIdentifier));
    if (found != m_ByFileAndLocal.end())
        return found->second;
    // Tested before adding, because signed overflow is undefined. On failure nothing is stored and
    // the caller gets 0.
    if (m_HighestID > INT_MAX - 2)
    {
        ErrorString("Out of persistent instance identifiers");
        return 0;
    }
    m_HighestID += 2;
    // Both directions are written together; the removal functions rely on finding the mirror
    // entry.
    m_ByFileAndLocal.insert(std::make_pair(FileAndLocal(fileIndex, localIdentifier), m_HighestID));
    m_ByInstanceID.insert(std::make_pair(m_HighestID, FileAndLocal(fileIndex, localIdentifier)));
    return m_HighestID;
}

// Searches in the same order as GetOrCreateInstanceID, so both agree on a place that is already
// known.
int32_t InstanceIDRemapper::FindInstanceID(int32_t fileIndex, int64_t localIdentifier) const
{
    if (fileIndex == -1)
        return 0;
    if (m_RangeFile != -1 && fileIndex == m_RangeFile)
    {
        int32_t id = 0;
        if (RangeInstanceID(localIdentifier, id))
            return id;
    }
    ByFileAndLocal::const_iterator found = m_ByFileAndLocal.find(FileAndLocal(fileIndex, localIdentifier));
    return found == m_ByFileAndLocal.end() ? 0 : found->second;
}

bool InstanceIDRemapper::InstanceIDToFileAndLocalID(int32_t instanceID, int32_t& fileIndex,
                                                    int64_t& localIdentifier) const
{
    if (m_RangeFile != -1 && instanceID >= m_RangeFirst && instanceID <= m_RangeLast)
    {
        fileIndex = m_RangeFile;
        // Reverses RangeInstanceID: with a range starting at 100, identifier 104 gives (104 - 100)
        // / 2 = 2. No map entry is needed for this answer.
        localIdentifier = (int64_t(instanceID) - m_RangeFirst) / 2;
        return true;
    }
    ByInstanceID::const_iterator found = m_ByInstanceID.find(instanceID);
    if (found == m_ByInstanceID.end())
    {
        fileIndex = -1;
        localIdentifier = 0;
        return false;
    }
    fileIndex = found->second.first;
    localIdentifier = found->second.second;
    return true;
}

// Identifiers that exist only through the range have no entry and are ignored. m_HighestID is not
// lowered, so removal alone does not lead to the number being handed out again.
void InstanceIDRemapper::RemoveInstanceID(int32_t instanceID)
{
    ByInstanceID::iterator found = m_ByInstanceID.find(instanceID);
    if (found == m_ByInstanceID.end())
        return;
    // The reverse entry supplies the key for this erase, so it must be erased second.
    m_ByFileAndLocal.erase(found->second);
    m_ByInstanceID.erase(found);
}

void InstanceIDRemapper::RemoveFile(int32_t fileIndex, std::vector<int32_t>* removed)
{
    // Pairs sort by file index first, so INT64_MIN gives the smallest possible key of this file
    // and its entries follow in one run.
    ByFileAndLocal::iterator begin = m_ByFileAndLocal.lower_bound(FileAndLocal(fileIndex, INT64_MIN));
    ByFileAndLocal::iterator end = begin;
    for (; end != m_ByFileAndLocal.end() && end->first.first == fileIndex; ++end)
    {
        // Only the other map is changed inside the loop, which keeps these iterators valid; the
        // run itself is erased in one step afterwards.
        m_ByInstanceID.erase(end->second);
        if (removed)
            removed->push_back(end->second);
    }
    m_ByFileAndLocal.erase(begin, end);
}

// Walks the maps only, so identifiers that exist just through the range are not reported. The set
// is added to, not cleared.
void InstanceIDRemapper::CollectLoadedIDsOfFile(int32_t fileIndex, std::set<int32_t>& ids) const
{
    for (ByFileAndLocal::const_iterator it = m_ByFileAndLocal.lower_bound(FileAndLocal(fileIndex, INT64_MIN));
         it != m_ByFileAndLocal.end() && it->first.first == fileIndex; ++it)
    {
        if (FindObjectFromInstanceIDThreadSafe(it->second))
            ids.insert(it->second);
    }
}

// Appends to ids without clearing it, so a caller can gather several files into one vector.
void InstanceIDRemapper::CollectIDsOfFile(int32_t fileIndex, std::vector<int32_t>& ids) const
{
    for (ByFileAndLocal::const_iterator it = m_ByFileAndLocal.lower_bound(FileAndLocal(fileIndex, INT64_MIN));
         it != m_ByFileAndLocal.end() && it->first.first == fileIndex; ++it)
        ids.push_back(it->second);
}
