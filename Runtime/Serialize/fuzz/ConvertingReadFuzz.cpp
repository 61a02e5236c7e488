// Fuzz target of the converting read: after the mode byte comes a stored type tree in blob form,
// then the object's data; the data is read through that tree into one of the fuzz classes. The
// data is read three times: looking every field up, then twice through one plan, whose second
// read reuses the first one's lookups; all three must read the same values and end at the same place.
#include <type_traits>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/fuzz/SerializeFuzzSupport.h"

uint64_t g_FuzzInputSize = 0;

namespace
{
template<class T>
std::vector<uint8_t> Written(T& object)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite transfer(0);
    transfer.GetCachedWriter().InitWrite(blocks);
    transfer.Transfer(object, "Base");
    transfer.GetCachedWriter().CompleteWriting();
    std::vector<uint8_t> bytes(size_t(blocks.GetFileLength()));
    blocks.CopyTo(bytes.data());
    return bytes;
}
} // namespace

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
    ConvertingReadPlan plan;
    WithWantedObject(mode, [&](auto& object) {
        typedef std::remove_reference_t<decltype(object)> T;
        auto read = [&](T& into, ConvertingReadPlan* withPlan) {
            ConvertingRead transfer(tree.Root(), 0, int32_t(storedSize), flags);
            transfer.SetPlan(withPlan);
            transfer.GetCachedReader().InitRead(stream, 0, storedSize);
            transfer.Transfer(into, "Base");
            return transfer.GetCachedReader().End();
        };
        const uint64_t stopped = read(object, nullptr);
        T first;
        T second;
        VELTO_FUZZ_CHECK(read(first, &plan) == stopped, "a read through a new plan ended elsewhere");
        VELTO_FUZZ_CHECK(read(second, &plan) == stopped, "a read through a kept plan ended elsewhere");
        const std::vector<uint8_t> expected = Written(object);
        VELTO_FUZZ_CHECK(Written(first) == expected, "a read through a new plan read other values");
        VELTO_FUZZ_CHECK(Written(second) == expected, "a read through a kept plan read other values");
    });
    return 0;
}
