// Fuzz support: an object's fields read from fuzz bytes, served in small blocks so reads cross
// block edges, through a stream kind or through the converting read over the object's own tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/Core/Object.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

struct FuzzReadBlocks
{
    static constexpr uint64_t kBlockSize = 64;

    FuzzReadBlocks(const uint8_t* data, size_t size) : list(MemoryLabel::TempAlloc), cacher(nullptr, 0, kBlockSize)
    {
        for (uint64_t at = 0; at < size || at == 0; at += kBlockSize)
            list.push_back(const_cast<uint8_t*>(data) + at);
        cacher = MemoryCacherReadBlocks(list.data(), size, kBlockSize);
    }
    dynamic_array<uint8_t*> list;
    MemoryCacherReadBlocks cacher;
};

template<class Kind>
void FuzzStreamInto(Object& object, const uint8_t* data, size_t size)
{
    FuzzReadBlocks blocks(data, size);
    Kind transfer(0);
    transfer.GetCachedReader().InitRead(blocks.cacher, 0, size);
    object.Transfer(transfer);
    transfer.GetCachedReader().End();
}

inline void FuzzConvertInto(Object& object, const uint8_t* data, size_t size)
{
    TypeTree tree;
    GenerateTypeTreeOfObject(object, tree, 0);
    FuzzReadBlocks blocks(data, size);
    ConvertingRead transfer(tree.Root(), 0, int32_t(size), 0);
    transfer.GetCachedReader().InitRead(blocks.cacher, 0, size);
    ConvertingReadObject(object, transfer);
    transfer.GetCachedReader().End();
}
