// Fuzz target of the serialized-file reader: the input is a whole serialized file. It is opened
// over guarded blocks (the block size taken from the input's length), and when it opens, every
// object of its table is read into a test object, through whichever transfer its types choose.
#include <cstdint>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/fuzz/SerializeFuzzSupport.h"
#include "Tools/SerializedFileWriter/WriterTestClasses.h"

uint64_t g_FuzzInputSize = 0;

namespace
{
// References resolve to a number made from the stored pair; nothing is loadable.
class FuzzPersistence : public ObjectPersistenceServices
{
public:
    Object* ReadObject(int32_t) override { return nullptr; }
    bool IsInstanceIDLoadable(int32_t) override { return false; }
    void UnpersistObject(int32_t, int) override {}
    int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t local) override
    {
        return int32_t(uint32_t(fileID) * 7919u + uint32_t(local) * 2u);
    }
    void InstanceIDToLocalIdentifier(int32_t, int32_t& fileID, int64_t& local) override
    {
        fileID = 0;
        local = 0;
    }
    Object* GetOrProduceObjectForLoading(int32_t) override { return nullptr; }
};

FuzzPersistence g_Persistence;

// At most this many objects are read per input, so one input stays fast.
const uint64_t kMaximumObjectsRead = 64;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetMemoryManager().ThreadInitialize(0);
    QuietFuzzLog();
    RegisterWriterTestClasses();
    RegisterBasicConversions();
    RegisterEngineRenamedFields();
    SetObjectPersistenceServices(&g_Persistence);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT32_MAX)
        return 0;
    g_FuzzInputSize = size;
    static const uint64_t kBlockSizes[4] = {7168, 64, 16, 256};
    const uint64_t blockSize = kBlockSizes[size % 4];
    const GuardedBuffer::Edge edge = (size / 4) % 2 ? GuardedBuffer::kGuardStart : GuardedBuffer::kGuardEnd;
    // Built-in resources skip the engine-version check, so more inputs reach the object reads.
    const uint32_t options = (size / 8) % 2 ? uint32_t(BuiltinResourcesOption) : 0u;

    SerializedFile file;
    CacheReaderBase* stream = VELTO_NEW(GuardedBlockStream, MemoryLabel::File)(data, size, blockSize, edge);
    const SerializedFile::OpenResult result = file.InitializeRead(stream, ResourceImageGroup(), options);
    VELTO_FUZZ_CHECK(result == SerializedFile::kOpenReady || result == SerializedFile::kOpenFailed ||
                         result == SerializedFile::kOpenVersionTooNew,
                     "an open result outside -1, 0 and 1");
    if (result != SerializedFile::kOpenReady)
        return 0;

    const SerializedFile::ObjectMap& objects = file.GetObjects();
    for (const SerializedFile::ObjectEntry& entry : objects)
    {
        const uint64_t end = file.GetFileOffset() + uint64_t(entry.second.byteStart) + entry.second.byteSize;
        VELTO_FUZZ_CHECK(end <= file.GetFileEnd(), "an object of the table ends past the file");
    }
    dynamic_array<LocalIdentifierInFileType> identifiers(MemoryLabel::TempAlloc);
    file.GetAllLocalIdentifiers(identifiers);
    VELTO_FUZZ_CHECK(identifiers.size() <= objects.size(), "more identifiers than objects");
    (void)file.GetHighestLocalIdentifier();

    const uint64_t count = objects.size() < kMaximumObjectsRead ? objects.size() : kMaximumObjectsRead;
    for (uint64_t i = 0; i < count; ++i)
    {
        const LocalIdentifierInFileType identifier = objects[i].first;
        int classID = 0;
        ScriptTypeReference script;
        MemoryLabel label = MemoryLabel::BaseObject;
        if (!file.GetObjectInfo(identifier, classID, script, label))
            continue;
        (void)file.FindTypeTreeOfObject(identifier);
        const TypeTree* stored = nullptr;
        bool converted = false;
        // Alternate the two layouts, so stored trees meet both an equal and a different class.
        if (i % 2 == 0)
        {
            WriterTestObject object;
            file.ReadObject(identifier, 1, true, &stored, &converted, object);
        }
        else
        {
            WriterTestObjectV2 object;
            file.ReadObject(identifier, 1, true, &stored, &converted, object);
        }
        VELTO_FUZZ_CHECK(!converted || stored != nullptr, "a converting read without a stored tree");
    }
    return 0;
}
