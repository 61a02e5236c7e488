// Fuzz target of the stored type trees: after the mode byte comes a tree in the blob form or the
// recursive form of an older format version. A tree read is walked, written as a blob and read back.
// The bytes after the tree are an object stored with it: written into a serialized file and read
// from it into a test class through the converting read, it is either read or refused with the
// error that names it, and a refused object is left as it was.
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StoredLayout.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/fuzz/SerializeFuzzSupport.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/WriterTestClasses.h"

uint64_t g_FuzzInputSize = 0;

namespace
{
// Format versions by mode: 10, 12 and 15 store blobs, the others the recursive form.
const int32_t kFormatVersions[8] = {15, 12, 10, 2, 3, 9, 11, 5};

void Walk(TypeTreeIterator node, int depth)
{
    VELTO_FUZZ_CHECK(depth <= int(node.GetTree()->GetNodeCount()), "the tree walk does not end");
    VELTO_FUZZ_CHECK(node.Name() != nullptr && node.Type() != nullptr, "a node without strings");
    (void)std::strlen(node.Name());
    (void)std::strlen(node.Type());
    // Sizes that cannot be measured make readers spin or step backwards: such trees are refused.
    const TypeTreeNode& stored = node.GetNode();
    VELTO_FUZZ_CHECK(stored.m_ByteSize >= -1, "a byte size below -1 was accepted");
    if (stored.m_IsArray && !node.Children().IsNull() && !node.Children().Next().IsNull())
    {
        const TypeTreeIterator element = node.Children().Next();
        VELTO_FUZZ_CHECK(element.GetNode().m_ByteSize != -1 || !element.Children().IsNull(),
                         "an array of variable-size elements without children was accepted");
    }
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        VELTO_FUZZ_CHECK(child.Father() == node, "a child whose father is another node");
        VELTO_FUZZ_CHECK(child.GetNode().m_Level == node.GetNode().m_Level + 1, "a child one level off");
        Walk(child, depth + 1);
    }
    if (!node.Children().IsNull())
    {
        const TypeTreeIterator last = node.Children().Last();
        VELTO_FUZZ_CHECK(!last.IsNull() && last.Next().IsNull(), "the last child has a next sibling");
        (void)FindTypeTreeNodeByPath(node, last.Name());
    }
}

// The object after the tree, stored with it under the test class that the converting read fills.
void ReadObjectThroughTree(const TypeTree& tree, const uint8_t* bytes, size_t size, bool swap)
{
    SerializedFileWriteOptions options;
    options.bigEndian = swap;
    SerializedFileWriter writer(options);
    writer.AddRawObject(1, WriterTestObjectV2::kClassID, WriterTestObjectV2::kClassID,
                        std::vector<uint8_t>(bytes, bytes + size), &tree);
    std::vector<uint8_t> file;
    VELTO_FUZZ_CHECK(writer.WriteToBytes(file), "a tree read is written into a file");
    g_FuzzInputSize = file.size();
    // Small blocks for odd sizes, so objects also lie across blocks.
    const uint64_t blockSize = size % 2 ? 16 : 7168;
    SerializedFile serialized;
    CacheReaderBase* stream =
        VELTO_NEW(GuardedBlockStream, MemoryLabel::File)(file.data(), file.size(), blockSize, GuardedBuffer::kGuardEnd);
    VELTO_FUZZ_CHECK(serialized.InitializeRead(stream, ResourceImageGroup(), 0) == SerializedFile::kOpenReady,
                     "a file of a tree read opens");
    const int loggedBefore = FuzzLogCounter::Counted();
    WriterTestObjectV2 object;
    object.m_Int = 0x5EED;
    const bool read = serialized.ReadObject(1, 1, true, nullptr, nullptr, object);
    VELTO_FUZZ_CHECK(read == (serialized.GetRefusedObjectCount() == 0), "a refusal not counted");
    VELTO_FUZZ_CHECK(int(serialized.GetRefusedObjectCount()) == FuzzLogCounter::Counted() - loggedBefore,
                     "an object was refused without a logged error");
    VELTO_FUZZ_CHECK(read || object.m_Int == 0x5EED, "a refused object was read into");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetMemoryManager().ThreadInitialize(0);
    RegisterWriterTestClasses();
    RegisterBasicConversions();
    RegisterEngineRenamedFields();
    FuzzLogCounter::Install("' is not loaded: ");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool swap = data[0] & 1;
    const int32_t formatVersion = kFormatVersions[(data[0] >> 1) & 7];
    // Guarded on its end: a reader that passes the last byte faults.
    GuardedBuffer bytes(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    const uint8_t* cursor = bytes.Data();
    const uint8_t* end = bytes.Data() + bytes.Size();
    TypeTree tree;
    if (!tree.ReadFromFile(cursor, end, formatVersion, swap))
        return 0;
    VELTO_FUZZ_CHECK(cursor >= bytes.Data() && cursor <= end, "the tree read left its bytes");
    VELTO_FUZZ_CHECK(tree.GetNodeCount() > 0, "a tree without a root");
    VELTO_FUZZ_CHECK(tree.Root().GetNode().m_Level == 0, "a root below level 0");
    Walk(tree.Root(), 0);
    VELTO_FUZZ_CHECK(TypeTree::IsEqual(tree.Root(), tree.Root()), "a tree unequal to itself");
    // A tree the layout check refuses refuses every object of its type: the refusal must say why,
    // for the error that names each object.
    StoredLayout layout;
    std::string problem;
    if (!layout.Build(tree, problem))
        VELTO_FUZZ_CHECK(!problem.empty(), "an object refused without a logged reason");

    // What was read is a tree a writer may store again, and reading that gives the same tree.
    dynamic_array<uint8_t> blob(MemoryLabel::TempAlloc);
    tree.WriteBlob(blob, swap);
    const uint8_t* again = blob.data();
    TypeTree copy;
    VELTO_FUZZ_CHECK(copy.ReadBlob(again, blob.data() + blob.size(), swap), "a tree read does not read back");
    VELTO_FUZZ_CHECK(again == blob.data() + blob.size(), "the blob read back stops early");
    VELTO_FUZZ_CHECK(copy.GetNodeCount() == tree.GetNodeCount(), "the blob read back has other nodes");
    VELTO_FUZZ_CHECK(TypeTree::IsEqual(tree.Root(), copy.Root()), "the blob read back differs");

    ReadObjectThroughTree(tree, cursor, size_t(end - cursor), swap);
    return 0;
}
