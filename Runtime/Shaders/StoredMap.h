// Maps held in memory as ordered containers are stored as a "map" of "pair" records; these are
// the stored records and the list that carries them through a transfer.
#pragma once

#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"

template<class First, class Second>
struct StoredPair
{
    First first{};
    Second second{};

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

template<class Pair>
struct StoredMap : std::vector<Pair>
{
};

template<class Pair>
struct SerializeTraits<StoredMap<Pair>> : ContainerSerializeTraits<StoredMap<Pair>>
{
    static const char* GetTypeString(const void*) { return "map"; }
};
