// Fuzz target of the converting read: after the mode byte comes a stored type tree in blob form,
// then the object's data; the data is read through that tree into one of the fuzz classes.
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/fuzz/SerializeFuzzSupport.h"

uint64_t g_FuzzInputSize = 0;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetMemoryManager().ThreadInitialize(0);
    QuietFuzzLog();
    RegisterBasicConversions();
    RegisterEngineRenamedFields();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > INT32_MAX)
        return 0;
    const FuzzMode mode(data[0]);
    const uint8_t* cursor = data + 1;
    const uint8_t* end = data + size;
    TypeTree tree;
    if (!tree.ReadBlob(cursor, end, mode.BigEndian()))
        return 0;
    VELTO_FUZZ_CHECK(cursor >= data + 1 && cursor <= end, "the tree read left its bytes");
    const uint64_t storedSize = uint64_t(end - cursor);
    g_FuzzInputSize = storedSize;
    GuardedBlockStream stream(cursor, storedSize, mode.BlockSize(), mode.Guard());
    const uint32_t flags = mode.BigEndian() ? uint32_t(ByteSwapped) : 0u;
    WithWantedObject(mode, [&](auto& object) {
        ConvertingRead transfer(tree.Root(), 0, int32_t(storedSize), flags);
        transfer.GetCachedReader().InitRead(stream, 0, storedSize);
        transfer.Transfer(object, "Base");
        transfer.GetCachedReader().End();
    });
    return 0;
}
