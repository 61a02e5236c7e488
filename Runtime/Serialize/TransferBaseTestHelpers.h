// Test helpers of the transfer kinds: memory streams, round trips through each kind, and a log counter.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/TransferBaseKinds.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/StreamedResource.h"

typedef dynamic_array<uint8_t> Bytes;

// Writes data as the root field of a stream.
template<class T>
Bytes WriteToBytes(T& data, uint32_t flags = 0)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite transfer(flags);
    transfer.GetCachedWriter().InitWrite(blocks);
    transfer.Transfer(data, "Base");
    transfer.GetCachedWriter().CompleteWriting();
    Bytes bytes(MemoryLabel::TempAlloc);
    bytes.resize_uninitialized(blocks.GetFileLength());
    blocks.CopyTo(bytes.data());
    return bytes;
}

// Bytes served in blocks of a chosen size, so reads cross block edges.
struct BlockedByteStream
{
    BlockedByteStream(const Bytes& data, uint64_t blockSize = 16)
        : bytes(data), blocks(MemoryLabel::TempAlloc), cacher(nullptr, 0, blockSize)
    {
        for (uint64_t at = 0; at < bytes.size() || at == 0; at += blockSize)
            blocks.push_back(bytes.data() + at);
        cacher = MemoryCacherReadBlocks(blocks.data(), bytes.size(), blockSize);
    }
    Bytes bytes;
    dynamic_array<uint8_t*> blocks;
    MemoryCacherReadBlocks cacher;
};

// Reads data with a stream kind; answers the position the read ended at.
template<class Kind, class T>
uint64_t ReadFromBytes(const Bytes& bytes, T& data, uint32_t flags = 0, uint64_t blockSize = 16)
{
    BlockedByteStream stream(bytes, blockSize);
    Kind transfer(flags);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    transfer.Transfer(data, "Base");
    return transfer.GetCachedReader().End();
}

template<class T>
void GenerateTree(T& data, TypeTree& tree, uint32_t flags = 0)
{
    tree.Reset();
    GenerateTypeTree transfer(tree, flags, &data, int32_t(sizeof(T)));
    transfer.Transfer(data, "Base");
}

// Reads data through the converting read over a stored tree, keeping its lookups in plan when given.
template<class T>
uint64_t ConvertFromBytes(const TypeTree& stored, const Bytes& bytes, T& data, uint32_t flags = 0,
                          uint64_t blockSize = 16, ConvertingReadPlan* plan = nullptr)
{
    BlockedByteStream stream(bytes, blockSize);
    ConvertingRead transfer(stored.Root(), 0, int32_t(bytes.size()), flags);
    transfer.SetPlan(plan);
    transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
    transfer.Transfer(data, "Base");
    return transfer.GetCachedReader().End();
}

// A stored node to edit in place (its version, its name), so data is read as another layout.
inline TypeTreeNode& EditableNode(TypeTreeIterator node)
{
    return const_cast<TypeTreeNode&>(node.GetNode());
}

// The child of that name, or a null iterator.
inline TypeTreeIterator FindChildNode(TypeTreeIterator parent, const char* name)
{
    for (TypeTreeIterator it = parent.Children(); !it.IsNull(); it = it.Next())
        if (strcmp(it.Name(), name) == 0)
            return it;
    return TypeTreeIterator();
}

// Reverses every stored scalar, as a big-endian writer would have stored it; the tree gives the layout.
inline void SwapStoredBytes(TypeTreeIterator node, Bytes& bytes, uint64_t& position)
{
    const TypeTreeNode& stored = node.GetNode();
    if (stored.m_IsArray)
    {
        uint32_t count;
        memcpy(&count, bytes.data() + position, 4);
        const uint32_t swapped = SwappedEndianBytes(count);
        memcpy(bytes.data() + position, &swapped, 4);
        position += 4;
        TypeTreeIterator element = node.Children().Next();
        for (uint32_t i = 0; i < count; ++i)
            SwapStoredBytes(element, bytes, position);
    }
    else if (node.Children().IsNull())
    {
        uint8_t* p = bytes.data() + position;
        for (int32_t i = 0; i < stored.m_ByteSize / 2; ++i)
        {
            uint8_t t = p[i];
            p[i] = p[stored.m_ByteSize - 1 - i];
            p[stored.m_ByteSize - 1 - i] = t;
        }
        position += uint64_t(stored.m_ByteSize);
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            SwapStoredBytes(child, bytes, position);
    }
    if (stored.m_MetaFlag & AlignAfter)
        position = (position + 3) & ~uint64_t(3);
}

inline Bytes SwappedCopy(const TypeTree& tree, const Bytes& bytes)
{
    Bytes swapped(bytes);
    uint64_t position = 0;
    SwapStoredBytes(tree.Root(), swapped, position);
    return swapped;
}

// What a native stream wrote, as read kind `kind` of the fuzz reads expects it: kind 1, the
// byte-swapped stream, gets the bytes as a writer of the other byte order stored them.
inline std::vector<uint8_t> StoredBytesForReadKind(const TypeTree& tree, const std::vector<uint8_t>& native, int kind)
{
    if (kind != 1)
        return native;
    Bytes bytes(MemoryLabel::TempAlloc);
    bytes.assign(native.data(), native.data() + native.size());
    const Bytes swapped = SwappedCopy(tree, bytes);
    return std::vector<uint8_t>(swapped.begin(), swapped.end());
}

// The stored tree of a rectangle field as a file of today's version holds it, written out by hand.
inline void HandWrittenRectTree(TypeTree& tree, const char* fieldName)
{
    tree.Reset();
    tree.SetNameString(0, fieldName);
    tree.SetTypeString(0, "Rectf");
    tree.GetNode(0).m_Version = 2;
    tree.GetNode(0).m_ByteSize = 16;
    for (const char* name : {"x", "y", "width", "height"})
    {
        const uint32_t node = tree.AddChildNode(tree.Root()).GetIndex();
        tree.SetNameString(node, name);
        tree.SetTypeString(node, "float");
        tree.GetNode(node).m_ByteSize = 4;
        tree.GetNode(node).m_Version = 1;
    }
}
