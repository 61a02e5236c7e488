// Type trees: the field layout of a serialized class, built by GenerateTypeTree or read from a file.
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/ByteSwap.h"
#include "Runtime/Serialize/CommonTypeStrings.h"

namespace
{
TypeTreeNode DefaultNode(uint8_t level)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Level = level;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

// The multi-byte fields of a node in the other byte order; level and array flag are single bytes.
void SwapNodeBytes(TypeTreeNode& node)
{
    SwapEndianBytes(node.m_Version);
    SwapEndianBytes(node.m_TypeStrOffset);
    SwapEndianBytes(node.m_NameStrOffset);
    SwapEndianBytes(node.m_ByteSize);
    SwapEndianBytes(node.m_Index);
    SwapEndianBytes(node.m_MetaFlag);
}

template<bool Swap>
bool ReadU32(const uint8_t*& cursor, const uint8_t* end, uint32_t& value)
{
    if (end - cursor < 4)
        return false;
    memcpy(&value, cursor, 4);
    if (Swap)
        SwapEndianBytes(value);
    cursor += 4;
    return true;
}

// A zero-terminated string that must end before end.
bool ReadCString(const uint8_t*& cursor, const uint8_t* end, const char*& text)
{
    const void* zero = memchr(cursor, 0, size_t(end - cursor));
    if (zero == nullptr)
        return false;
    text = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const uint8_t*>(zero) + 1;
    return true;
}

void ReportInvalidHeader()
{
    ErrorString("Fatal error while reading file. Header is invalid!");
}
} // namespace

int32_t TypeTreeIterator::ByteOffset() const
{
    return m_Tree->GetByteOffset(m_Index);
}

TypeTreeIterator TypeTreeIterator::Father() const
{
    const uint8_t level = GetNode().m_Level;
    for (uint32_t i = m_Index; i-- > 0;)
    {
        if (m_Tree->GetNode(i).m_Level + 1 == level)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator i = Next(); !i.IsNull(); i = i.Next())
        last = i;
    return last;
}

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    Reset();
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    m_Nodes.push_back(DefaultNode(0));
}

TypeTreeIterator TypeTree::AddChildNode(TypeTreeIterator parent)
{
    m_Nodes.push_back(DefaultNode(uint8_t(parent.GetNode().m_Level + 1)));
    return TypeTreeIterator(this, uint32_t(m_Nodes.size() - 1));
}

uint32_t TypeTree::InternString(const char* text)
{
    int32_t common = CommonTypeStrings::FindOffset(text);
    if (common >= 0)
        return uint32_t(common) | kCommonStringBit;
    const size_t length = strlen(text);
    const char* buffer = m_StringBuffer.data();
    for (uint64_t at = 0; at < m_StringBuffer.size();)
    {
        const size_t entry = strlen(buffer + at);
        if (entry == length && memcmp(buffer + at, text, length) == 0)
            return uint32_t(at);
        at += entry + 1;
    }
    const uint64_t at = m_StringBuffer.size();
    m_StringBuffer.resize_uninitialized(at + length + 1);
    memcpy(m_StringBuffer.data() + at, text, length + 1);
    return uint32_t(at);
}

const char* TypeTree::GetCommonString(uint32_t offset)
{
    const char* common = CommonTypeStrings::AtOffset(offset);
    return common ? common : "";
}

void TypeTree::SetByteOffset(uint32_t node, int32_t offset)
{
    if (node >= m_ByteOffsets.size())
        m_ByteOffsets.resize_initialized(node + 1, -1);
    m_ByteOffsets[node] = offset;
}

bool TypeTree::ReadFromFile(const uint8_t*& cursor, const uint8_t* end, int32_t formatVersion, bool swap)
{
    if (formatVersion == 10 || formatVersion >= 12)
        return ReadBlob(cursor, end, swap);
    Reset();
    if (!(swap ? ReadNodeSwapped(cursor, end, formatVersion, 0, 0) : ReadNode(cursor, end, formatVersion, 0, 0)))
        return false;
    if (!HasMeasurableSizes())
    {
        ReportInvalidHeader();
        Reset();
        return false;
    }
    return true;
}

bool TypeTree::ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    uint32_t nodeCount = 0;
    uint32_t bufferSize = 0;
    const uint8_t* p = cursor;
    if (!(swap ? ReadU32<true>(p, end, nodeCount) : ReadU32<false>(p, end, nodeCount)))
        return false;
    if (!(swap ? ReadU32<true>(p, end, bufferSize) : ReadU32<false>(p, end, bufferSize)))
        return false;
    // 64-bit sum: a hostile count must not wrap around.
    const uint64_t needed = 8 + uint64_t(nodeCount) * sizeof(TypeTreeNode) + bufferSize;
    if (nodeCount == 0 || needed > uint64_t(end - cursor))
        return false;

    m_Nodes.resize_uninitialized(nodeCount);
    memcpy(m_Nodes.data(), p, uint64_t(nodeCount) * sizeof(TypeTreeNode));
    p += uint64_t(nodeCount) * sizeof(TypeTreeNode);
    m_StringBuffer.resize_uninitialized(bufferSize);
    if (bufferSize)
        memcpy(m_StringBuffer.data(), p, bufferSize);
    m_ByteOffsets.clear();
    if (swap)
    {
        for (TypeTreeNode& node : m_Nodes)
            SwapNodeBytes(node);
    }
    if (!ValidateBlob())
    {
        Reset();
        return false;
    }
    if (!HasMeasurableSizes())
    {
        ReportInvalidHeader();
        Reset();
        return false;
    }
    cursor = reinterpret_cast<const uint8_t*>(p + bufferSize);
    return true;
}

// Strings must lie inside their buffers and levels must form a tree under one root.
bool TypeTree::ValidateBlob() const
{
    if (!m_StringBuffer.empty() && m_StringBuffer.back() != 0)
        return false;
    for (uint64_t i = 0; i < m_Nodes.size(); ++i)
    {
        const TypeTreeNode& node = m_Nodes[i];
        for (uint32_t offset : {node.m_TypeStrOffset, node.m_NameStrOffset})
        {
            const uint32_t plain = offset & ~kCommonStringBit;
            const uint64_t limit = (offset & kCommonStringBit) ? uint64_t(CommonTypeStrings::kBufferSize) : m_StringBuffer.size();
            if (plain >= limit)
                return false;
        }
        if (i == 0 ? node.m_Level != 0 : (node.m_Level == 0 || node.m_Level > m_Nodes[i - 1].m_Level + 1))
            return false;
    }
    return true;
}

// Readers step over stored data by these sizes: one below -1 would move backwards, and array
// elements of variable size (-1) without children to measure them would each take no room, so a
// stored count of billions would be walked one by one.
bool TypeTree::HasMeasurableSizes() const
{
    for (uint32_t i = 0; i < m_Nodes.size(); ++i)
    {
        const TypeTreeNode& node = m_Nodes[i];
        if (node.m_ByteSize < -1)
            return false;
        if (!node.m_IsArray)
            continue;
        TypeTreeIterator size = TypeTreeIterator(this, i).Children();
        TypeTreeIterator element = size.IsNull() ? size : size.Next();
        if (!element.IsNull() && element.GetNode().m_ByteSize == -1 && element.Children().IsNull())
            return false;
    }
    return true;
}

bool TypeTree::ReadNode(const uint8_t*& cursor, const uint8_t* end, int32_t formatVersion, uint32_t node, int32_t depth)
{
    return ReadNodeImpl<false>(cursor, end, formatVersion, node, depth);
}

bool TypeTree::ReadNodeSwapped(const uint8_t*& cursor, const uint8_t* end, int32_t formatVersion, uint32_t node,
                               int32_t depth)
{
    return ReadNodeImpl<true>(cursor, end, formatVersion, node, depth);
}

template<bool Swap>
bool TypeTree::ReadNodeImpl(const uint8_t*& cursor, const uint8_t* end, int32_t formatVersion, uint32_t node,
                            int32_t depth)
{
    const char* type;
    const char* name;
    if (!ReadCString(cursor, end, type) || !ReadCString(cursor, end, name))
        return false;
    if (strcmp(type, "SInt32") == 0)
        type = "int";
    else if (strcmp(type, "UInt32") == 0)
        type = "unsigned int";
    SetTypeString(node, type);
    SetNameString(node, name);

    uint32_t byteSize, index = uint32_t(-1), isArray, version, metaFlags = 0, skipped;
    bool ok = ReadU32<Swap>(cursor, end, byteSize);
    if (formatVersion == 2)
        ok = ok && ReadU32<Swap>(cursor, end, skipped);
    if (formatVersion != 3)
        ok = ok && ReadU32<Swap>(cursor, end, index);
    ok = ok && ReadU32<Swap>(cursor, end, isArray) && ReadU32<Swap>(cursor, end, version);
    if (formatVersion != 3)
        ok = ok && ReadU32<Swap>(cursor, end, metaFlags);
    uint32_t childCount = 0;
    ok = ok && ReadU32<Swap>(cursor, end, childCount);
    if (!ok)
        return false;

    TypeTreeNode& stored = m_Nodes[node];
    stored.m_ByteSize = int32_t(byteSize);
    stored.m_Index = int32_t(index);
    stored.m_IsArray = uint8_t(isArray);
    stored.m_Version = uint16_t(version);
    stored.m_MetaFlag = metaFlags;

    if (depth >= kMaxRecursiveDepth || childCount > kMaxChildCount)
    {
        ReportInvalidHeader();
        return false;
    }
    for (uint32_t i = 0; i < childCount; ++i)
    {
        uint32_t child = AddChildNode(TypeTreeIterator(this, node)).GetIndex();
        if (!ReadNodeImpl<Swap>(cursor, end, formatVersion, child, depth + 1))
            return false;
    }
    return true;
}

void TypeTree::WriteBlob(dynamic_array<uint8_t>& out, bool swap) const
{
    const uint64_t start = out.size();
    const uint64_t nodeBytes = m_Nodes.size() * sizeof(TypeTreeNode);
    out.resize_uninitialized(start + 8 + nodeBytes + m_StringBuffer.size());
    uint8_t* p = out.data() + start;
    uint32_t header[2] = {uint32_t(m_Nodes.size()), uint32_t(m_StringBuffer.size())};
    memcpy(p, header, 8);
    memcpy(p + 8, m_Nodes.data(), nodeBytes);
    if (!m_StringBuffer.empty())
        memcpy(p + 8 + nodeBytes, m_StringBuffer.data(), m_StringBuffer.size());
    if (!swap)
        return;
    for (int i = 0; i < 2; ++i)
        SwapEndianBytes(header[i]);
    memcpy(p, header, 8);
    TypeTreeNode* nodes = reinterpret_cast<TypeTreeNode*>(p + 8);
    for (uint64_t i = 0; i < m_Nodes.size(); ++i)
    {
        TypeTreeNode node;
        memcpy(&node, nodes + i, sizeof(node));
        SwapNodeBytes(node);
        memcpy(nodes + i, &node, sizeof(node));
    }
}

bool TypeTree::IsEqual(TypeTreeIterator a, TypeTreeIterator b)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.m_ByteSize != nb.m_ByteSize || na.m_Version != nb.m_Version ||
        (na.m_MetaFlag & AlignAfter) != (nb.m_MetaFlag & AlignAfter) || strcmp(a.Name(), b.Name()) != 0 ||
        strcmp(a.Type(), b.Type()) != 0)
        return false;
    TypeTreeIterator ca = a.Children();
    TypeTreeIterator cb = b.Children();
    for (; !ca.IsNull() && !cb.IsNull(); ca = ca.Next(), cb = cb.Next())
    {
        if (!IsEqual(ca, cb))
            return false;
    }
    return ca.IsNull() && cb.IsNull();
}

TypeTreeIterator FindTypeTreeNodeByPath(TypeTreeIterator node, const char* path)
{
    while (!node.IsNull() && *path)
    {
        const char* dot = strchr(path, '.');
        const size_t length = dot ? size_t(dot - path) : strlen(path);
        TypeTreeIterator child = node.Children();
        for (; !child.IsNull(); child = child.Next())
        {
            const char* name = child.Name();
            if (strncmp(name, path, length) == 0 && name[length] == 0)
                break;
        }
        node = child;
        path += length;
        if (*path == '.')
            ++path;
    }
    return node;
}
