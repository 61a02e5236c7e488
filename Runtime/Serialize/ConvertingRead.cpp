// ConvertingRead: the transfer kind that reads a stored object through the type tree it was written with.
#include "Runtime/Serialize/ConvertingRead.h"

#include "Runtime/BaseClasses/Core/ClassRegistry.h"
#include "Runtime/BaseClasses/Core/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
bool HasAlignment(const TypeTreeNode& node)
{
    return (node.m_MetaFlag & (AlignAfter | ChildAligns)) != 0;
}

bool IsFixedSize(const TypeTreeNode& node)
{
    return node.m_ByteSize != -1 && !HasAlignment(node);
}

int64_t AlignPosition(int64_t position)
{
    return (position + 3) & ~int64_t(3);
}
} // namespace

void SkipTypeTreeNodeData(TypeTreeIterator node, CachedReader& reader, int64_t& position, bool swap, int64_t limit)
{
    const TypeTreeNode& stored = node.GetNode();
    if (stored.m_ByteSize != -1 && (stored.m_MetaFlag & ChildAligns) == 0)
        position += stored.m_ByteSize;
    else if (stored.m_IsArray)
    {
        uint32_t count = 0;
        reader.ReadUInt32At(count, uint64_t(position));
        if (swap)
            count = __builtin_bswap32(count);
        position += 4;
        TypeTreeIterator size = node.Children();
        TypeTreeIterator element = size.IsNull() ? size : size.Next();
        if (!element.IsNull())
        {
            const TypeTreeNode& elementNode = element.GetNode();
            if (elementNode.m_ByteSize == -1 || HasAlignment(elementNode))
            {
                // Elements without data only align: one pass is as good as all.
                const uint32_t walk = elementNode.m_ByteSize == 0 && count > 0 ? 1 : count;
                for (uint32_t i = 0; i < walk && position <= limit; ++i)
                    SkipTypeTreeNodeData(element, reader, position, swap, limit);
            }
            else
                position += int64_t(count) * elementNode.m_ByteSize;
        }
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull() && position <= limit; child = child.Next())
            SkipTypeTreeNodeData(child, reader, position, swap, limit);
    }
    if (stored.m_MetaFlag & AlignAfter)
        position = AlignPosition(position);
}

ConvertingRead::ConvertingRead(TypeTreeIterator storedRoot, int64_t position, int32_t byteSize, uint32_t flags,
                               MemoryLabel label)
    : TransferBase(flags), m_MemoryLabel(label), m_RootPosition(position), m_RootByteSize(byteSize),
      m_StoredRoot(storedRoot), m_Stack(MemoryLabel::TempAlloc), m_Top(nullptr), m_Arrays(MemoryLabel::TempAlloc),
      m_TopArray(nullptr), m_DidReadLastField(false), m_TypelessOpen(false), m_SecondRenamedFields(nullptr)
{
}

void ConvertingRead::Push(TypeTreeIterator node, const char* typeName, int64_t position)
{
    ConvertingStackEntry entry;
    entry.type = node;
    entry.typeName = typeName;
    entry.position = position;
    entry.version = 1;
    entry.currentPosition = position;
    entry.currentChild = node.Children();
    m_Stack.push_back(entry);
    m_Top = &m_Stack.back();
}

bool ConvertingRead::FindChild(ConvertingStackEntry& entry, const char* name, const RenamedFieldTable::NameSet* oldNames,
                               const RenamedFieldTable::NameSet* moreOldNames, bool fromFirst, TypeTreeIterator& match,
                               int64_t& position)
{
    TypeTreeIterator child = fromFirst ? entry.type.Children() : entry.currentChild;
    position = fromFirst ? entry.position : entry.currentPosition;
    const bool swap = ConvertEndianess();
    const int64_t limit = GetRootEnd();
    for (; !child.IsNull(); child = child.Next())
    {
        const char* childName = child.Name();
        if ((childName[0] == name[0] && strcmp(childName, name) == 0) || (oldNames && oldNames->count(childName)) ||
            (moreOldNames && moreOldNames->count(childName)))
        {
            match = child;
            return true;
        }
        const TypeTreeNode& node = child.GetNode();
        if (node.m_ByteSize != -1 && (node.m_MetaFlag & (ChildAligns | AlignAfter)) == 0)
            position += node.m_ByteSize;
        else
            SkipTypeTreeNodeData(child, m_Cache, position, swap, limit);
    }
    return false;
}

int64_t ConvertingRead::ElementPosition(const ConvertingStackEntry& array, TypeTreeIterator element, int64_t firstPosition)
{
    (void)array;
    ArrayCursor& cursor = *m_TopArray;
    const int32_t index = cursor.nextIndex++;
    const TypeTreeNode& node = element.GetNode();
    if (IsFixedSize(node))
        return firstPosition + int64_t(index) * node.m_ByteSize;

    int64_t position = firstPosition;
    int32_t at = 0;
    if (index >= cursor.cachedIndex)
    {
        position = cursor.cachedPosition;
        at = cursor.cachedIndex;
    }
    const bool swap = ConvertEndianess();
    const int64_t limit = GetRootEnd();
    for (; at < index && position <= limit; ++at)
        SkipTypeTreeNodeData(element, m_Cache, position, swap, limit);
    cursor.cachedIndex = index;
    cursor.cachedPosition = position;
    return position;
}

int ConvertingRead::BeginTransfer(const char* name, const char* typeName, ConversionFunction* convert,
                                  bool acceptOtherType)
{
    if (convert)
        *convert = nullptr;
    m_DidReadLastField = false;

    if (m_Stack.empty())
    {
        if (strcmp(m_StoredRoot.Name(), name) != 0)
            ErrorString("name != m_OldBaseType.Name ()");
        Push(m_StoredRoot, typeName, m_RootPosition);
        return kMatchVariable;
    }

    ConvertingStackEntry& entry = *m_Top;
    TypeTreeIterator match;
    int64_t position = 0;
    bool found = FindChild(entry, name, nullptr, nullptr, false, match, position);
    if (!found)
    {
        const RenamedFieldTable::NameSet* oldNames = GetRenamedFieldTable().Find(entry.typeName, name);
        const RenamedFieldTable::NameSet* moreOldNames =
            m_SecondRenamedFields ? m_SecondRenamedFields->Find(entry.typeName, name) : nullptr;
        found = FindChild(entry, name, oldNames, moreOldNames, true, match, position);
        if (!found)
            return kNotFound;
    }
    entry.currentChild = match;
    entry.currentPosition = position;

    if (entry.type.GetNode().m_IsArray && match != entry.type.Children() && m_TopArray)
        position = ElementPosition(entry, match, position);

    Push(match, typeName, position);

    const TypeTreeNode& stored = match.GetNode();
    if (acceptOtherType || strcmp(match.Type(), typeName) == 0)
        return IsFixedSize(stored) ? kMatchFixed : kMatchVariable;
    if (convert)
        *convert = FindConversionFunction(match.Type(), typeName);
    return kConvert;
}

void ConvertingRead::EndTransfer()
{
    m_Stack.pop_back();
    m_Top = m_Stack.empty() ? nullptr : &m_Stack.back();
    m_DidReadLastField = true;
}

bool ConvertingRead::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count)
{
    if (BeginTransfer(name, typeName, nullptr, true) == kNotFound)
        return false;
    count = 0;
    ConversionFunction convert = nullptr;
    const int result = BeginTransfer("size", "int", &convert, false);
    if (result == kConvert)
    {
        if (convert)
            convert(&count, *this);
    }
    if (result != kNotFound)
    {
        if (result != kConvert)
            ReadStoredValue(&count, sizeof(count));
        EndTransfer();
    }
    m_Arrays.push_back(ArrayCursor());
    m_TopArray = &m_Arrays.back();
    return true;
}

void ConvertingRead::EndArrayTransfer()
{
    m_Arrays.pop_back();
    m_TopArray = m_Arrays.empty() ? nullptr : &m_Arrays.back();
    EndTransfer();
}

void ConvertingRead::ReadStoredValue(void* destination, uint32_t size)
{
    const uint64_t position = uint64_t(m_Top->position);
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    switch (size)
    {
        case 1: m_Cache.ReadUInt8At(*bytes, position); return;
        case 2:
        {
            uint16_t v;
            m_Cache.ReadUInt16At(v, position);
            if (ConvertEndianess())
                v = __builtin_bswap16(v);
            memcpy(bytes, &v, 2);
            return;
        }
        case 4:
        {
            uint32_t v;
            m_Cache.ReadUInt32At(v, position);
            if (ConvertEndianess())
                v = __builtin_bswap32(v);
            memcpy(bytes, &v, 4);
            return;
        }
        case 8:
        {
            uint64_t v;
            m_Cache.ReadUInt64At(v, position);
            if (ConvertEndianess())
                v = __builtin_bswap64(v);
            memcpy(bytes, &v, 8);
            return;
        }
        default:
            m_Cache.SetPosition(position);
            m_Cache.Read(destination, size);
    }
}

bool ConvertingRead::CheckArrayFits(int64_t position, uint64_t count, uint64_t minimumSize)
{
    const int64_t end = GetRootEnd();
    if (position <= end && count <= uint64_t(end - position) / minimumSize)
        return true;
    // A read at the window's end reports the corrupt data the way every out-of-range read does.
    uint8_t probe;
    m_Cache.ReadUInt8At(probe, uint64_t(end));
    return false;
}

void ConvertingRead::SetVersion(int32_t version)
{
    if (m_Top)
        m_Top->version = version;
}

bool ConvertingRead::IsCurrentVersion() const
{
    return m_Top && m_Top->type.GetNode().m_Version == m_Top->version;
}

bool ConvertingRead::IsOldVersion(int32_t version) const
{
    return m_Top && m_Top->type.GetNode().m_Version == version;
}

bool ConvertingRead::IsVersionSmallerOrEqual(int32_t version) const
{
    return m_Top && m_Top->type.GetNode().m_Version <= version;
}

void ConvertingRead::SetCurrentTypeName(const char* typeName)
{
    if (m_Top)
        m_Top->typeName = typeName;
}

void ConvertingRead::TransferTypeless(uint32_t* byteSize, const char* name, uint32_t)
{
    int32_t count = 0;
    m_TypelessOpen = BeginArrayTransfer(name, "TypelessData", count);
    if (m_TypelessOpen && (count < 0 || !CheckArrayFits(m_Top->currentPosition + 4, uint64_t(count), 1)))
        count = 0;
    *byteSize = m_TypelessOpen ? uint32_t(count) : 0;
    if (m_TypelessOpen)
        m_Cache.SetPosition(uint64_t(m_Top->currentPosition + 4));
}

void ConvertingRead::TransferTypelessData(uint32_t byteSize, void* destination, uint32_t)
{
    if (!m_TypelessOpen)
        return;
    if (byteSize != 0)
    {
        if (destination)
            m_Cache.Read(destination, byteSize);
        else
            m_Cache.Skip(byteSize);
    }
    m_TypelessOpen = false;
    EndArrayTransfer();
}

void ConvertingReadObject(Object& object, ConvertingRead& transfer)
{
    // The class name is the type under which renamed fields are looked up.
    transfer.BeginTransfer("Base", GetTransferRootTypeName(object.GetClassIDVirtual()), nullptr, true);
    object.Transfer(transfer);
    transfer.EndTransfer();
}
