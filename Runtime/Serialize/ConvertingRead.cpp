// ConvertingRead: the transfer kind that reads a stored object through the type tree it was written with.
#include "Runtime/Serialize/ConvertingRead.h"

#include "Runtime/BaseClasses/Core/ClassRegistry.h"
#include "Runtime/BaseClasses/Core/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Stored field names mostly share their first letters ("m_"), so a call to strcmp per child
// costs more than this loop, which stops at the first difference.
inline bool SameName(const char* a, const char* b)
{
    while (*a == *b)
    {
        if (*a == '\0')
            return true;
        ++a;
        ++b;
    }
    return false;
}

// The one test of whether a stored node's data has the same size wherever it lies: such nodes
// are stepped over by their byte size and array elements of them addressed by multiplication.
bool IsFixedSize(const TypeTreeNode& node)
{
    return node.m_ByteSize >= 0 && (node.m_MetaFlag & (AlignAfter | ChildAligns)) == 0;
}

int64_t AlignPosition(int64_t position)
{
    return (position + 3) & ~int64_t(3);
}

// Moves position on by bytes, but never further than just past limit, so no sum can overflow.
// A negative size comes only from a malformed tree: its data is taken to run past the limit, so
// the next read there is reported instead of the position moving backwards.
void Advance(int64_t& position, int64_t bytes, int64_t limit)
{
    if (position > limit)
        return;
    position = bytes < 0 || bytes > limit - position ? limit + 1 : position + bytes;
}

void SkipNodeData(TypeTreeIterator node, CachedReader& reader, int64_t& position, bool swap, int64_t limit)
{
    if (position > limit)
        return;
    const TypeTreeNode& stored = node.GetNode();
    if (stored.m_ByteSize != -1 && (stored.m_MetaFlag & ChildAligns) == 0)
        Advance(position, stored.m_ByteSize, limit);
    else if (stored.m_IsArray)
    {
        uint32_t count = 0;
        reader.ReadUInt32At(count, uint64_t(position));
        if (swap)
            SwapEndianBytes(count);
        Advance(position, 4, limit);
        TypeTreeIterator size = node.Children();
        TypeTreeIterator element = size.IsNull() ? size : size.Next();
        if (!element.IsNull())
        {
            const TypeTreeNode& elementNode = element.GetNode();
            if (IsFixedSize(elementNode))
            {
                // Both factors are below 2^32, so the product fits.
                Advance(position, int64_t(uint64_t(count) * uint64_t(elementNode.m_ByteSize)), limit);
            }
            else if (elementNode.m_ByteSize < -1)
                Advance(position, elementNode.m_ByteSize, limit);
            else
            {
                for (uint32_t i = 0; i < count && position <= limit; ++i)
                {
                    // An element that took no room leaves the next one at the same place with the
                    // same bytes, so none of the rest take any either.
                    const int64_t before = position;
                    SkipNodeData(element, reader, position, swap, limit);
                    if (position == before)
                        break;
                }
            }
        }
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull() && position <= limit; child = child.Next())
            SkipNodeData(child, reader, position, swap, limit);
    }
    if ((stored.m_MetaFlag & AlignAfter) && position <= limit)
        position = AlignPosition(position);
}
} // namespace

void SkipTypeTreeNodeData(TypeTreeIterator node, CachedReader& reader, int64_t& position, bool swap, int64_t limit)
{
    // Room above the limit for the one step that marks "past it".
    SkipNodeData(node, reader, position, swap, limit < INT64_MAX - 4 ? limit : INT64_MAX - 4);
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
    entry.node = node;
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
    const TypeTreeIterator first = fromFirst ? entry.node.Children() : entry.currentChild;
    // Names first: a field that is not there costs no walk over the stored data.
    TypeTreeIterator found = first;
    for (; !found.IsNull(); found = found.Next())
    {
        const char* childName = found.Name();
        if (SameName(childName, name) || (oldNames && oldNames->count(childName)) ||
            (moreOldNames && moreOldNames->count(childName)))
            break;
    }
    if (found.IsNull())
        return false;
    position = fromFirst ? entry.position : entry.currentPosition;
    const bool swap = IsByteSwapped();
    const int64_t limit = GetRootEnd();
    for (TypeTreeIterator child = first; child != found; child = child.Next())
    {
        const TypeTreeNode& node = child.GetNode();
        if (IsFixedSize(node))
            Advance(position, node.m_ByteSize, limit);
        else
            SkipTypeTreeNodeData(child, m_Reader, position, swap, limit);
    }
    match = found;
    return true;
}

int64_t ConvertingRead::ElementPosition(TypeTreeIterator element, int64_t firstPosition)
{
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
    const bool swap = IsByteSwapped();
    const int64_t limit = GetRootEnd();
    for (; at < index && position <= limit; ++at)
    {
        // Elements that take no room all start at the same place.
        const int64_t before = position;
        SkipTypeTreeNodeData(element, m_Reader, position, swap, limit);
        if (position == before)
            break;
    }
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
        const RenamedFieldTable::NameSet* oldNames = FindRenamedField(entry.typeName, name);
        const RenamedFieldTable::NameSet* moreOldNames =
            m_SecondRenamedFields ? m_SecondRenamedFields->Find(entry.typeName, name) : nullptr;
        found = FindChild(entry, name, oldNames, moreOldNames, true, match, position);
        if (!found)
            return kNotFound;
    }
    entry.currentChild = match;
    entry.currentPosition = position;

    if (entry.node.GetNode().m_IsArray && match != entry.node.Children() && m_TopArray)
        position = ElementPosition(match, position);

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
            ReadStoredValue(count);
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

void ConvertingRead::ReadStoredBytes(void* destination, uint32_t size)
{
    const uint64_t position = uint64_t(m_Top->position);
    switch (size)
    {
        case 1: m_Reader.ReadUInt8At(*static_cast<uint8_t*>(destination), position); return;
        case 2: m_Reader.ReadUInt16At(*static_cast<uint16_t*>(destination), position); return;
        case 4: m_Reader.ReadUInt32At(*static_cast<uint32_t*>(destination), position); return;
        case 8: m_Reader.ReadUInt64At(*static_cast<uint64_t*>(destination), position); return;
        default:
            m_Reader.SetPosition(position);
            m_Reader.Read(destination, size);
    }
}

bool ConvertingRead::CheckArrayFits(int64_t position, uint64_t count, uint64_t minimumSize)
{
    const int64_t end = GetRootEnd();
    if (position <= end && count <= uint64_t(end - position) / minimumSize)
        return true;
    // A read at the window's end reports the corrupt data the way every out-of-range read does.
    uint8_t probe;
    m_Reader.ReadUInt8At(probe, uint64_t(end));
    return false;
}

void ConvertingRead::SetVersion(int32_t version)
{
    if (m_Top)
        m_Top->version = version;
}

bool ConvertingRead::IsCurrentVersion() const
{
    return m_Top && m_Top->node.GetNode().m_Version == m_Top->version;
}

bool ConvertingRead::IsOldVersion(int32_t version) const
{
    return m_Top && m_Top->node.GetNode().m_Version == version;
}

bool ConvertingRead::IsVersionSmallerOrEqual(int32_t version) const
{
    return m_Top && m_Top->node.GetNode().m_Version <= version;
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
        m_Reader.SetPosition(uint64_t(m_Top->currentPosition + 4));
}

void ConvertingRead::TransferTypelessData(uint32_t byteSize, void* destination)
{
    if (!m_TypelessOpen)
        return;
    if (byteSize != 0)
    {
        if (destination)
            m_Reader.Read(destination, byteSize);
        else
            m_Reader.Skip(byteSize);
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
