// The table of strings an avatar or a controller keeps beside its constant: the names behind the
// hashes the constant stores, and its stored form.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Memory/STLAllocator.h"
#include "Runtime/Shaders/StoredMap.h"

typedef std::map<uint32_t, EngineString, std::less<uint32_t>,
                 STLAllocator<std::pair<const uint32_t, EngineString>, MemoryLabel::Animation>>
    AnimationTableOfStrings;

// Stored as a map in ascending key order; a key stored twice keeps its first string.
template<class TransferFunction>
void TransferTableOfStrings(AnimationTableOfStrings& table, const char* name, TransferFunction& transfer)
{
    typedef StoredPair<uint32_t, EngineString> Entry;
    StoredMap<Entry> entries;
    if (transfer.IsWriting())
        for (const auto& pair : table)
            entries.push_back(Entry{pair.first, pair.second});
    transfer.Transfer(entries, name);
    if (transfer.IsReading() && transfer.DidReadLastField())
    {
        table.clear();
        for (const Entry& entry : entries)
            table.try_emplace(entry.first, entry.second);
    }
}
