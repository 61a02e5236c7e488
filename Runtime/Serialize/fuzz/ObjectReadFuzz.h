// Fuzz support of stored objects: the class system started as at engine start-up, and an object's
// fields read from fuzz bytes, served in small blocks so reads cross block edges, through a stream
// kind or through the converting read over the object's own tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// The class system as engine start-up leaves it (see StartClassSystem).
inline void StartFuzzObjectClasses(void (*afterStaticSetups)() = nullptr)
{
    StartClassSystem(afterStaticSetups);
}

// Registers a class the target reads where the start-up has not (no linked-classes table names it).
template <class T>
void FuzzEnsureClass()
{
    if (Object::GetClassInfo(T::kClassID) != nullptr)
        return;
    T::RegisterClass();
    RegisterAllClasses();
}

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

// The bytes as stored under tree, read through the converting read.
inline void FuzzConvertInto(Object& object, const TypeTree& tree, const uint8_t* data, size_t size)
{
    FuzzReadBlocks blocks(data, size);
    ConvertingRead transfer(tree.Root(), 0, int32_t(size), 0);
    transfer.GetCachedReader().InitRead(blocks.cacher, 0, size);
    ConvertingReadObject(object, transfer);
    transfer.GetCachedReader().End();
}

inline void FuzzConvertInto(Object& object, const uint8_t* data, size_t size)
{
    TypeTree tree;
    GenerateTypeTreeOfObject(object, tree, 0);
    FuzzConvertInto(object, tree, data, size);
}

// The read byte 1 of most targets picks: 0 native stream, 1 byte-swapped stream, 2 converting
// read over the object's own type tree.
inline void FuzzReadInto(Object& object, int kind, const uint8_t* data, size_t size)
{
    if (kind == 0)
        FuzzStreamInto<StreamRead>(object, data, size);
    else if (kind == 1)
        FuzzStreamInto<StreamReadSwapped>(object, data, size);
    else
        FuzzConvertInto(object, data, size);
}

// What a finished write put into its blocks, in one piece.
inline std::vector<uint8_t> FuzzWrittenBytes(BlockMemoryCacheWriter& blocks)
{
    std::vector<uint8_t> bytes(size_t(blocks.GetFileLength()));
    blocks.CopyTo(bytes.data());
    return bytes;
}

// The object's stored form as a native stream writes it, in one piece.
inline std::vector<uint8_t> FuzzWriteObject(Object& object, uint32_t flags = 0)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite transfer(flags);
    transfer.GetCachedWriter().InitWrite(blocks);
    object.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return FuzzWrittenBytes(blocks);
}

// A seed file: the target's selector bytes, then the object's stored form as a native stream writes it.
inline void FuzzWriteSeed(const std::string& path, const uint8_t* head, size_t headSize, Object& object)
{
    const std::vector<uint8_t> bytes = FuzzWriteObject(object);
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return;
    fwrite(head, 1, headSize, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// Seeds of a target whose byte 0 picks the class (byte / 3) and the read (byte % 3): the object
// once for the native stream and once for the converting read.
inline void FuzzWriteSelectedSeeds(const std::string& folder, const char* name, int which, Object& object)
{
    for (int kind : {0, 2})
    {
        const uint8_t selector = uint8_t(which * 3 + kind);
        FuzzWriteSeed(folder + "/" + name + (kind == 0 ? "-stream" : "-converted"), &selector, 1, object);
    }
}
