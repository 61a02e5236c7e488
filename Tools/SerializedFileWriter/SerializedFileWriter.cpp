// SerializedFileWriter: object data through StreamWrite (swapped by the type tree for big-endian
// files), the container (header, metadata, type trees, object table, externals) written here.
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Appends values in the chosen byte order.
class ByteSink
{
public:
    ByteSink(std::vector<uint8_t>& out, bool swap) : m_Out(out), m_Swap(swap) {}

    // The type of the argument sets how many bytes go out, so call sites cast to the stored width.
    // The value is taken by copy, and swapping it leaves the caller's variable alone.
    template<class T>
    void Write(T value)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        m_Out.insert(m_Out.end(), bytes, bytes + sizeof(T));
    }
    void WriteBytes(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Out.insert(m_Out.end(), bytes, bytes + size);
    }
    // Strings carry no length: the text is followed by its terminating zero byte, so "abc" takes 4
    // bytes in either byte order.
    void WriteString(const std::string& text) { WriteBytes(text.c_str(), text.size() + 1); }
    // Pads to a multiple of 4 counted from origin.
    void Align4(size_t origin)
    {
        // With origin 0 and 10 bytes written, two zeros bring the size to 12; a size that is
        // already a multiple of 4 gets none.
        while ((m_Out.size() - origin) % 4 != 0)
            m_Out.push_back(0);
    }
    size_t Size() const { return m_Out.size(); }

private:
    std::vector<uint8_t>& m_Out;
    bool m_Swap;
};

// Writes a node's fields, then its child count, then the children depth first. Nothing marks the
// end of a node, so the count is what tells a reader where the subtree stops. The version decides
// which fields are present.
void WriteRecursiveNode(ByteSink& out, TypeTreeIterator node, uint32_t version)
{
    const TypeTreeNode& stored = node.GetNode();
    out.WriteString(node.Type());
    out.WriteString(node.Name());
    out.Write(int32_t(stored.m_ByteSize));
    if (version == 2)
        out.Write(int32_t(0));
    if (version != 3)
        out.Write(int32_t(stored.m_Index));
    out.Write(int32_t(stored.m_IsArray));
    out.Write(int32_t(stored.m_Version));
    if (version != 3)
        out.Write(uint32_t(stored.m_MetaFlag));
    // The children are a linked list without a stored length, so they are walked once to count
    // them and again to write them.
    int32_t children = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ++children;
    out.Write(children);
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        WriteRecursiveNode(out, child, version);
}

void WriteTypeTree(ByteSink& out, const TypeTree& tree, uint32_t version, bool swap)
{
    // Versions 10 and 12 onward take the tree as one blob, while 9 and 11 take the recursive form.
    // WriteBlob does the byte swapping itself, so the blob goes through WriteBytes, which does not
    // swap again.
    if (version == 10 || version >= 12)
    {
        dynamic_array<uint8_t> blob(MemoryLabel::TempAlloc);
        tree.WriteBlob(blob, swap);
        out.WriteBytes(blob.data(), blob.size());
        return;
    }
    WriteRecursiveNode(out, tree.Root(), version);
}

Hash128 HashOfTree(const TypeTree& tree)
{
    dynamic_array<uint8_t> blob(MemoryLabel::TempAlloc);
    // The hash is taken over the unswapped blob even for a big-endian file, so a layout has the
    // same hash whichever byte order is written.
    tree.WriteBlob(blob, false);
    return ComputeHash128(blob.data(), size_t(blob.size()));
}

// Swaps the data of one node in place; false when it runs past the data.
bool SwapNode(TypeTreeIterator node, uint8_t* begin, uint64_t size, uint64_t& at)
{
    // The walk follows the tree and the data together, with at as the shared read position. A node
    // is an array, a leaf or a group of children, and each case moves at past the bytes it covers.
    const TypeTreeNode& stored = node.GetNode();
    if (stored.m_IsArray)
    {
        // An array node has two children: the first describes the element count, the second the
        // layout that is repeated for every element.
        TypeTreeIterator sizeNode = node.Children();
        TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
        if (element.IsNull() || size - at < 4 || at > size)
            return false;
        // The data is still in the machine's own order here, so the count is read before its bytes
        // are swapped. Reading it afterwards would turn a count of 3 into 50331648 on a
        // little-endian machine.
        int32_t count = 0;
        memcpy(&count, begin + at, 4);
        int32_t swapped = count;
        SwapEndianBytes(swapped);
        memcpy(begin + at, &swapped, 4);
        at += 4;
        if (count < 0)
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            if (!SwapNode(element, begin, size, at))
                return false;
        }
    }
    else if (node.Children().IsNull())
    {
        const int32_t byteSize = stored.m_ByteSize;
        if (byteSize < 0 || at > size || uint64_t(byteSize) > size - at)
            return false;
        uint8_t* value = begin + at;
        // Leaves of 2, 4 and 8 bytes are treated as single numbers and reversed, so 01 02 03 04
        // becomes 04 03 02 01. Leaves of other sizes keep their bytes but are still stepped over.
        if (byteSize == 2 || byteSize == 4 || byteSize == 8)
            std::reverse(value, value + byteSize);
        at += uint64_t(byteSize);
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        {
            if (!SwapNode(child, begin, size, at))
                return false;
        }
    }
    // Alignment is counted from the start of the object's data and applies after the whole node,
    // arrays included: a string ending at 9 continues at 12. This can move at past the end, which
    // the next bounds check or SwapObjectDataByTypeTree then catches.
    if (stored.m_MetaFlag & AlignAfter)
        at = (at + 3) & ~uint64_t(3);
    return true;
}

// Answers the writer's reference mapping while objects are written; the rest goes to whatever was
// installed before.
class WriterPersistence : public ObjectPersistenceServices
{
public:
    // From instance ID to the pair of file index and local identifier; index 0 is the file being
    // written.
    typedef std::map<int32_t, std::pair<int32_t, LocalIdentifierInFileType>> Map;
    WriterPersistence(const Map& map, ObjectPersistenceServices* previous) : m_Map(map), m_Previous(previous) {}

    Object* ReadObject(int32_t instanceID) override { return m_Previous ? m_Previous->ReadObject(instanceID) : nullptr; }
    bool IsInstanceIDLoadable(int32_t instanceID) override
    {
        return m_Previous && m_Previous->IsInstanceIDLoadable(instanceID);
    }
    void UnpersistObject(int32_t instanceID, int mode) override
    {
        if (m_Previous)
            m_Previous->UnpersistObject(instanceID, mode);
    }
    int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t localIdentifier) override
    {
        return m_Previous ? m_Previous->LocalIdentifierToInstanceID(fileID, localIdentifier) : 0;
    }
    void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& localIdentifier) override
    {
        // An instance ID that was never mapped is written as file 0, identifier 0, and no error is
        // raised. References to be kept must therefore be registered through AddObject or
        // MapReference before writing.
        Map::const_iterator found = m_Map.find(instanceID);
        fileID = found == m_Map.end() ? 0 : found->second.first;
        localIdentifier = found == m_Map.end() ? 0 : found->second.second;
    }
    Object* GetOrProduceObjectForLoading(int32_t instanceID) override
    {
        return m_Previous ? m_Previous->GetOrProduceObjectForLoading(instanceID) : nullptr;
    }

private:
    // Held by reference, not copied, so the map has to outlive this object; WriteObjectData passes
    // the writer's own m_References.
    const Map& m_Map;
    ObjectPersistenceServices* m_Previous;
};

uint64_t RoundUp(uint64_t value, uint64_t alignment)
{
    // Rounding 13 up to a multiple of 8 gives (13 + 7) / 8 * 8 = 16. Alignments 0 and 1 return the
    // value as it is, which also avoids dividing by zero.
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}
} // namespace

bool SwapObjectDataByTypeTree(const TypeTree& tree, std::vector<uint8_t>& data)
{
    uint64_t at = 0;
    // The final comparison catches an alignment that leads past the end: 5 bytes whose last node
    // is aligned put at on 8, and the call returns false. The swap happens in place, so after a
    // false result the data may be partly swapped.
    return SwapNode(tree.Root(), data.data(), data.size(), at) && at <= data.size();
}

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriteOptions& options) : m_Options(options) {}

SerializedFileWriter::~SerializedFileWriter()
{
    // The map owns its trees: they are made here by AddObjectAs or copied by AddRawObject, and no
    // tree belongs to a caller.
    for (auto& type : m_Types)
        delete type.second.tree;
}

void SerializedFileWriter::AddObject(LocalIdentifierInFileType localIdentifier, Object& object, int16_t scriptTypeIndex)
{
    AddObjectAs(localIdentifier, object, object.GetClassIDVirtual(), scriptTypeIndex);
}

void SerializedFileWriter::AddObjectAs(LocalIdentifierInFileType localIdentifier, Object& object, int classID,
                                       int16_t scriptTypeIndex)
{
    StoredObject stored;
    stored.localIdentifier = localIdentifier;
    stored.typeID = classID;
    stored.classID = uint16_t(classID);
    stored.scriptTypeIndex = scriptTypeIndex;
    // Only the pointer is kept and the data is read when the file is written, so the object must
    // stay alive until then. Its type tree is made now, so its layout must not change in between.
    stored.object = &object;
    // Script components (class 114) lay out their script's fields after their own, so each layout
    // is a type of its own, under a negative type identifier with its hash as the script identifier.
    constexpr int kScriptComponentClassID = 114;
    // The first script component skips this block and is filed under 114 itself further down.
    // Later ones have their layout compared by hash with the types already held: a match reuses
    // that type, a new layout gets a negative identifier.
    if (classID == kScriptComponentClassID && m_Types.find(classID) != m_Types.end())
    {
        TypeTree* tree = new TypeTree(MemoryLabel::TypeTree);
        GenerateTypeTreeOfObject(object, *tree, m_Options.transferFlags);
        const Hash128 hash = HashOfTree(*tree);
        int32_t typeID = classID;
        for (const auto& entry : m_Types)
            if (entry.second.tree && entry.second.typeHash == hash && (entry.first == classID || entry.first < 0))
                typeID = entry.first;
        if (typeID == classID && !(m_Types[classID].typeHash == hash))
        {
            // The map is sorted, so its first key is the lowest identifier in use. The second
            // distinct layout gets -1, the third -2, and so on.
            typeID = m_Types.begin()->first < 0 ? m_Types.begin()->first - 1 : -1;
            StoredType& type = m_Types[typeID];
            type.tree = tree;
            type.typeHash = hash;
            type.scriptID = hash;
            // The map entry owns the tree from here on. Clearing the pointer keeps the delete
            // below from freeing it; a tree that matched a known layout is freed there.
            tree = nullptr;
        }
        delete tree;
        stored.typeID = typeID;
    }
    m_Objects.push_back(stored);
    // The first object of a class supplies the tree for the class; later ones reuse it.
    if (m_Types.find(classID) == m_Types.end())
    {
        StoredType& type = m_Types[classID];
        type.tree = new TypeTree(MemoryLabel::TypeTree);
        GenerateTypeTreeOfObject(object, *type.tree, m_Options.transferFlags);
        type.typeHash = HashOfTree(*type.tree);
    }
    // References are looked up during writing, not here, so objects that refer to each other can
    // be added in any order. Instance ID 0 is left out of the map.
    if (object.GetInstanceID() != 0)
        m_References[object.GetInstanceID()] = std::make_pair(0, localIdentifier);
}

void SerializedFileWriter::AddRawObject(LocalIdentifierInFileType localIdentifier, int32_t typeID, uint16_t classID,
                                        const std::vector<uint8_t>& bytes, const TypeTree* tree,
                                        int16_t scriptTypeIndex)
{
    StoredObject stored;
    stored.localIdentifier = localIdentifier;
    stored.typeID = typeID;
    stored.classID = classID;
    stored.scriptTypeIndex = scriptTypeIndex;
    stored.object = nullptr;
    // The bytes are copied and later written exactly as given, even to a big-endian file, so the
    // caller supplies them in the file's byte order.
    stored.bytes = bytes;
    m_Objects.push_back(stored);
    StoredType& type = m_Types[typeID];
    // The first tree given for a type is kept and later ones are ignored. It is copied, so the
    // caller keeps ownership of its own. A null tree is accepted here, but WriteToBytes refuses
    // the type if type trees are to be written.
    if (tree != nullptr && type.tree == nullptr)
    {
        type.tree = new TypeTree(*tree);
        type.typeHash = HashOfTree(*type.tree);
    }
}

void SerializedFileWriter::SetScriptIdentifier(int32_t typeID, const Hash128& scriptID)
{
    // Creates the type's entry if there is none yet. The identifier reaches the file only for
    // negative type identifiers, in versions that store type hashes.
    m_Types[typeID].scriptID = scriptID;
}

void SerializedFileWriter::MapReference(int32_t instanceID, int32_t fileIndex, LocalIdentifierInFileType localIdentifier)
{
    // Shares the table that AddObject fills, so a later call for the same instance ID replaces the
    // earlier mapping, whichever of the two made it.
    m_References[instanceID] = std::make_pair(fileIndex, localIdentifier);
}

void SerializedFileWriter::AddExternalReference(const ExternalReference& reference)
{
    m_Externals.push_back(reference);
}

void SerializedFileWriter::AddScriptType(const ScriptTypeReference& reference)
{
    m_ScriptTypes.push_back(reference);
}

bool SerializedFileWriter::WriteObjectData(const StoredObject& stored, std::vector<uint8_t>& out) const
{
    if (stored.object == nullptr)
    {
        out = stored.bytes;
        return true;
    }
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite writer(m_Options.transferFlags | FileReferences);
    writer.GetCachedWriter().InitWrite(blocks);
    {
        // Transfer asks the installed persistence services to turn references into file index and
        // identifier, so the mapping has to be in place around it. It is a local object, and the
        // previous services must be back before it goes out of scope.
        ObjectPersistenceServices* previous = GetObjectPersistenceServices();
        WriterPersistence mapping(m_References, previous);
        SetObjectPersistenceServices(&mapping);
        stored.object->Transfer(writer);
        SetObjectPersistenceServices(previous);
    }
    if (!writer.GetCachedWriter().CompleteWriting())
    {
        ErrorString("The serialized file writer could not write an object's data");
        return false;
    }
    out.resize(size_t(blocks.GetFileLength()));
    // The cache holds the data in blocks of fixed size. Data of two and a half blocks takes three
    // copies, the last one limited to the bytes that remain.
    for (uint64_t at = 0; at < out.size(); at += BlockMemoryCacheWriter::kBlockSize)
    {
        const uint64_t n = std::min<uint64_t>(BlockMemoryCacheWriter::kBlockSize, out.size() - at);
        memcpy(out.data() + at, blocks.GetCacheBlocks()[at / BlockMemoryCacheWriter::kBlockSize], size_t(n));
    }
    if (m_Options.bigEndian)
    {
        // Swapping needs the type's tree even when type trees are not stored in the file. Raw
        // objects have already returned above and do not come here.
        std::map<int32_t, StoredType>::const_iterator type = m_Types.find(stored.typeID);
        if (type == m_Types.end() || type->second.tree == nullptr || !SwapObjectDataByTypeTree(*type->second.tree, out))
        {
            ErrorString("The serialized file writer could not swap an object's data by its type tree");
            return false;
        }
    }
    return true;
}

// The three vectors run in table order: order[i] is an index into m_Objects, while starts[i] and
// sizes[i] belong to the i-th table entry, not to m_Objects[i].
void SerializedFileWriter::WriteMetadata(std::vector<uint8_t>& out, const std::vector<size_t>& order,
                                         const std::vector<uint64_t>& starts, const std::vector<uint64_t>& sizes) const
{
    const uint32_t version = m_Options.formatVersion;
    const bool swap = m_Options.bigEndian;
    ByteSink sink(out, swap);
    // Padding is counted from where the metadata begins, not from the start of the file.
    const size_t origin = out.size();

    if (version >= 7)
        sink.WriteString(m_Options.engineVersion);
    if (version >= 8)
        sink.Write(int32_t(m_Options.buildTarget));

    // These versions list the types with their hashes whether or not trees follow, and a flag byte
    // tells the reader which. Older ones list types only together with their trees, and otherwise
    // store a count of zero.
    if (version >= uint32_t(kFirstVersionWithTypeHashes))
    {
        sink.Write(uint8_t(m_Options.typeTrees ? 1 : 0));
        sink.Write(int32_t(m_Types.size()));
        for (const auto& entry : m_Types)
        {
            sink.Write(int32_t(entry.first));
            uint32_t words[4];
            // Only negative identifiers are followed by a script identifier, four words ahead of
            // the type hash. A reader decides by the sign, so the sign and the extra words must
            // stay in step.
            if (entry.first < 0)
            {
                entry.second.scriptID.GetWords(words);
                for (uint32_t word : words)
                    sink.Write(word);
            }
            entry.second.typeHash.GetWords(words);
            for (uint32_t word : words)
                sink.Write(word);
            if (m_Options.typeTrees)
                WriteTypeTree(sink, *entry.second.tree, version, swap);
        }
    }
    else if (m_Options.typeTrees)
    {
        sink.Write(int32_t(m_Types.size()));
        for (const auto& entry : m_Types)
        {
            sink.Write(int32_t(entry.first));
            WriteTypeTree(sink, *entry.second.tree, version, swap);
        }
    }
    else
        sink.Write(int32_t(0));

    if (version >= 7 && version <= 13)
        sink.Write(int32_t(0));

    sink.Write(int32_t(m_Objects.size()));
    for (size_t i = 0; i < order.size(); ++i)
    {
        const StoredObject& stored = m_Objects[order[i]];
        if (version >= uint32_t(kFirstVersion64BitIdentifiers))
        {
            // An entry with a 64-bit identifier takes 8 + 4 + 4 + 4 + 2 + 2 = 24 bytes and keeps
            // the next one aligned. The flags byte of later versions makes it 25, so three zeros
            // then come before the next entry.
            sink.Align4(origin);
            sink.Write(int64_t(stored.localIdentifier));
        }
        else
            sink.Write(int32_t(stored.localIdentifier));
        // Starts count from the beginning of the data section, not of the file. Narrowing to 32
        // bits loses nothing in a finished file, because WriteToBytes rejects a total size that
        // does not fit.
        sink.Write(uint32_t(starts[i]));
        sink.Write(uint32_t(sizes[i]));
        sink.Write(int32_t(stored.typeID));
        sink.Write(uint16_t(stored.classID));
        // The two bytes are present in either case; versions without a script type table hold zero
        // there.
        if (version >= uint32_t(kFirstVersionWithScriptTypeTable))
            sink.Write(int16_t(stored.scriptTypeIndex));
        else
            sink.Write(int16_t(0));
        if (version >= uint32_t(kFirstVersionWithObjectFlags))
            sink.Write(uint8_t(0));
    }

    if (version >= uint32_t(kFirstVersionWithScriptTypeTable))
    {
        sink.Write(int32_t(m_ScriptTypes.size()));
        for (const ScriptTypeReference& reference : m_ScriptTypes)
        {
            sink.Write(int32_t(reference.fileIndex));
            if (version >= uint32_t(kFirstVersion64BitIdentifiers))
            {
                sink.Align4(origin);
                sink.Write(int64_t(reference.pathIdentifier));
            }
            else
                sink.Write(int32_t(reference.pathIdentifier));
        }
    }

    sink.Write(int32_t(m_Externals.size()));
    for (const ExternalReference& reference : m_Externals)
    {
        if (version >= 6)
            sink.WriteString("");
        if (version >= 5)
        {
            for (uint32_t word : reference.guid.data)
                sink.Write(word);
            sink.Write(int32_t(reference.type));
        }
        sink.WriteString(reference.path);
    }
    if (version >= 5)
        sink.WriteString("");
}

bool SerializedFileWriter::WriteToBytes(std::vector<uint8_t>& out) const
{
    // Both results are emptied first, and every failure returns before out is filled again, so a
    // false result leaves no bytes and no table of written objects, not even those of an earlier
    // call.
    out.clear();
    m_Written.clear();
    const uint32_t version = m_Options.formatVersion;
    if (version < uint32_t(kFirstVersionWithDataOffset) || version > uint32_t(kCurrentSerializedFileVersion))
    {
        ErrorString(FormatString("The serialized file writer writes format versions 9 to 15, not %u", version));
        return false;
    }
    if (version < uint32_t(kFirstVersion64BitIdentifiers))
    {
        for (const StoredObject& stored : m_Objects)
        {
            // The identifier has to survive a round trip through 32 bits: 2147483648 comes back as
            // -2147483648 and is refused.
            if (stored.localIdentifier != int64_t(int32_t(stored.localIdentifier)))
            {
                ErrorString("Local identifiers of format versions before 14 are 32-bit");
                return false;
            }
        }
    }

    // WriteMetadata dereferences the trees without a test, so a missing one has to be caught here.
    if (m_Options.typeTrees)
    {
        for (const auto& type : m_Types)
        {
            if (type.second.tree == nullptr)
            {
                ErrorString(FormatString("The serialized file writer has no type tree for type %d", type.first));
                return false;
            }
        }
    }

    // The table is stored in ascending order of local identifier.
    std::vector<size_t> order(m_Objects.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorting indices leaves m_Objects untouched, which a const method requires. Equal identifiers
    // are not rejected; the stable sort keeps them in the order they were added.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return m_Objects[a].localIdentifier < m_Objects[b].localIdentifier;
    });

    std::vector<std::vector<uint8_t>> data(m_Objects.size());
    std::vector<uint64_t> starts(m_Objects.size());
    std::vector<uint64_t> sizes(m_Objects.size());
    uint64_t at = 0;
    for (size_t i = 0; i < order.size(); ++i)
    {
        if (!WriteObjectData(m_Objects[order[i]], data[i]))
            return false;
        // With an alignment of 8, objects of 5 and 12 bytes start at 0 and 8, and at ends on 20.
        // Padding goes before an object, so none follows the last.
        at = RoundUp(at, m_Options.objectAlignment);
        starts[i] = at;
        sizes[i] = data[i].size();
        at += sizes[i];
    }

    // The table needs the starts and sizes, so the object data is produced first. The data offset
    // in turn depends on the metadata's size, which works because the starts are relative to that
    // offset.
    std::vector<uint8_t> metadata;
    WriteMetadata(metadata, order, starts, sizes);

    // Object alignment is applied within the data section, so it is certain to hold for positions
    // in the file only when the data alignment is a multiple of it.
    const uint64_t dataOffset = RoundUp(kSerializedFileHeaderSize + metadata.size(), m_Options.dataAlignment);
    const uint64_t fileSize = dataOffset + at;
    if (fileSize > 0xFFFFFFFFull)
    {
        ErrorString("A serialized file is limited to 4 GiB");
        return false;
    }
    out.assign(size_t(dataOffset), 0);
    // The header numbers are big-endian whatever the options say, which is why they bypass
    // ByteSink: 0x00000120 is stored as 00 00 01 20. The byte at 16 tells the order of what
    // follows.
    auto putBig = [&out](size_t position, uint32_t value) {
        out[position + 0] = uint8_t(value >> 24);
        out[position + 1] = uint8_t(value >> 16);
        out[position + 2] = uint8_t(value >> 8);
        out[position + 3] = uint8_t(value);
    };
    putBig(0, uint32_t(metadata.size()));
    putBig(4, uint32_t(fileSize));
    putBig(8, version);
    putBig(12, uint32_t(dataOffset));
    out[16] = m_Options.bigEndian ? 1 : 0;
    memcpy(out.data() + kSerializedFileHeaderSize, metadata.data(), metadata.size());
    // Grows the file to its full size with zeros, which become the padding between objects.
    out.resize(size_t(fileSize), 0);
    for (size_t i = 0; i < order.size(); ++i)
    {
        if (!data[i].empty())
            memcpy(out.data() + dataOffset + starts[i], data[i].data(), data[i].size());
        // Unlike the object table, this record holds positions from the start of the file.
        m_Written.push_back(WrittenObject{m_Objects[order[i]].localIdentifier, dataOffset + starts[i], sizes[i]});
    }
    return true;
}

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    std::vector<uint8_t> bytes;
    // The whole file is built in memory before the path is opened, so a failed build leaves an
    // existing file there untouched.
    if (!WriteToBytes(bytes))
        return false;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        ErrorString("Could not create '" + path + "'");
        return false;
    }
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write. It is called outside the check so that the file is closed after a short write too.
    const bool closed = fclose(file) == 0;
    if (!ok || !closed)
        ErrorString("Could not write '" + path + "'");
    return ok && closed;
}
