// Fuzz target of the stream read: the bytes after the mode byte are an object's stored data,
// read in either byte order into one of the fuzz classes.
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/fuzz/SerializeFuzzSupport.h"

uint64_t g_FuzzInputSize = 0;

namespace
{
template<class Kind, class T>
void ReadObject(GuardedBlockStream& stream, uint64_t size, T& object)
{
    Kind transfer(0);
    transfer.GetCachedReader().InitRead(stream, 0, size);
    transfer.Transfer(object, "Base");
    const uint64_t end = transfer.GetCachedReader().End();
    VELTO_FUZZ_CHECK(transfer.GetCachedReader().IsOutOfBounds() || end <= size, "the read ended past its bytes");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetMemoryManager().ThreadInitialize(0);
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const FuzzMode mode(data[0]);
    const uint8_t* stored = data + 1;
    const uint64_t storedSize = size - 1;
    g_FuzzInputSize = storedSize;
    GuardedBlockStream stream(stored, storedSize, mode.BlockSize(), mode.Guard());
    WithWantedObject(mode, [&](auto& object) {
        typedef std::remove_reference_t<decltype(object)> T;
        if (mode.BigEndian())
            ReadObject<StreamReadSwapped, T>(stream, storedSize, object);
        else
            ReadObject<StreamRead, T>(stream, storedSize, object);
    });
    return 0;
}
