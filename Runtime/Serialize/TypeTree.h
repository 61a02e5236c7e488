// Type trees: the field layout of a serialized class, built by GenerateTypeTree or read from a file.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialize/TransferFlags.h"

// One field. The layout is also the stored blob form: 24 bytes, fields at 0, 2, 3, 4, 8, 12, 16, 20.
struct TypeTreeNode
{
    uint16_t m_Version;
    uint8_t m_Level;
    uint8_t m_IsArray;
    uint32_t m_TypeStrOffset; // bit 31: offset into CommonTypeStrings
    uint32_t m_NameStrOffset;
    int32_t m_ByteSize;       // -1 when variable
    int32_t m_Index;          // running number in transfer order, -1 when none
    uint32_t m_MetaFlag;      // TransferMetaFlags
};
static_assert(sizeof(TypeTreeNode) == 24, "the blob form stores nodes as they are in memory");

class TypeTree;

// A node of a tree; a null tree marks the end.
class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, uint32_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    uint32_t GetIndex() const { return m_Index; }
    inline const TypeTreeNode& GetNode() const;
    inline const char* Name() const;
    inline const char* Type() const;
    int32_t ByteOffset() const;

    // The first child, the next sibling, the parent and the last sibling from here; end when none.
    inline TypeTreeIterator Children() const;
    inline TypeTreeIterator Next() const;
    TypeTreeIterator Father() const;
    TypeTreeIterator Last() const;

    bool operator==(const TypeTreeIterator& other) const { return m_Tree == other.m_Tree && m_Index == other.m_Index; }
    bool operator!=(const TypeTreeIterator& other) const { return !(*this == other); }

private:
    const TypeTree* m_Tree = nullptr;
    uint32_t m_Index = 0;
};

class TypeTree
{
public:
    static constexpr uint32_t kCommonStringBit = 0x80000000u;
    enum { kMaxRecursiveDepth = 50, kMaxChildCount = 5000 };

    explicit TypeTree(MemoryLabel label = MemoryLabel::TypeTree);

    // Back to a single default root.
    void Reset();

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    uint32_t GetNodeCount() const { return uint32_t(m_Nodes.size()); }
    TypeTreeNode& GetNode(uint32_t index) { return m_Nodes[index]; }
    const TypeTreeNode& GetNode(uint32_t index) const { return m_Nodes[index]; }
    const dynamic_array<char>& GetStringBuffer() const { return m_StringBuffer; }

    // Appends a node one level below parent; valid while parent's subtree is the last one in the tree.
    TypeTreeIterator AddChildNode(TypeTreeIterator parent);

    // Offset of the string for a node field: a common entry with bit 31, an equal string already in the
    // buffer, or the string appended.
    uint32_t InternString(const char* text);
    void SetTypeString(uint32_t node, const char* text) { m_Nodes[node].m_TypeStrOffset = InternString(text); }
    void SetNameString(uint32_t node, const char* text) { m_Nodes[node].m_NameStrOffset = InternString(text); }
    // The string an offset names; "" for an offset outside its buffer.
    const char* GetString(uint32_t offset) const
    {
        if (offset & kCommonStringBit)
            return GetCommonString(offset & ~kCommonStringBit);
        // Read buffers are checked to end with a terminator.
        return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : "";
    }

    void SetByteOffset(uint32_t node, int32_t offset);
    int32_t GetByteOffset(uint32_t node) const
    {
        return node < m_ByteOffsets.size() ? m_ByteOffsets[node] : -1;
    }

    // Reads a stored tree at cursor (advanced past it). Blob form for format versions 10 and 12 on,
    // the recursive form for the others. False for a malformed tree, among them one with a byte
    // size below -1 or an array whose variable-size element has no children.
    bool ReadFromFile(const uint8_t*& cursor, const uint8_t* end, int32_t formatVersion, bool swap);
    bool ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool swap);
    bool ReadNode(const uint8_t*& cursor, const uint8_t* end, int32_t formatVersion, uint32_t node, int32_t depth);
    bool ReadNodeSwapped(const uint8_t*& cursor, const uint8_t* end, int32_t formatVersion, uint32_t node,
                         int32_t depth);

    // The blob form, as a writer of serialized files stores it.
    void WriteBlob(dynamic_array<uint8_t>& out, bool swap) const;

    // Equal byte size, version, name, type and AlignAfter, and equal children pairwise.
    static bool IsEqual(TypeTreeIterator a, TypeTreeIterator b);

private:
    static const char* GetCommonString(uint32_t offset);
    template<bool Swap>
    bool ReadNodeImpl(const uint8_t*& cursor, const uint8_t* end, int32_t formatVersion, uint32_t node, int32_t depth);
    bool ValidateBlob() const;
    bool HasMeasurableSizes() const;

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
};

inline const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->GetNode(m_Index);
}

inline const char* TypeTreeIterator::Name() const
{
    return m_Tree->GetString(GetNode().m_NameStrOffset);
}

inline const char* TypeTreeIterator::Type() const
{
    return m_Tree->GetString(GetNode().m_TypeStrOffset);
}

inline TypeTreeIterator TypeTreeIterator::Children() const
{
    const uint32_t next = m_Index + 1;
    if (next < m_Tree->GetNodeCount() && m_Tree->GetNode(next).m_Level == GetNode().m_Level + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

// Walks the nodes of its own subtree: called per field, so inline.
inline TypeTreeIterator TypeTreeIterator::Next() const
{
    const uint8_t level = GetNode().m_Level;
    const uint32_t count = m_Tree->GetNodeCount();
    for (uint32_t i = m_Index + 1; i < count; ++i)
    {
        const uint8_t other = m_Tree->GetNode(i).m_Level;
        if (other == level)
            return TypeTreeIterator(m_Tree, i);
        if (other < level)
            break;
    }
    return TypeTreeIterator();
}

// The descendant of node named by a '.'-separated path (first match per component), or end.
TypeTreeIterator FindTypeTreeNodeByPath(TypeTreeIterator node, const char* path);
