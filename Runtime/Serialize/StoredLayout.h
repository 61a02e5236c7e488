// StoredLayout: what a stored type tree says about the bytes of each object it describes, checked
// once against the tree itself and then against every object read through it.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialize/TypeTree.h"

class CachedReader;

class StoredLayout
{
public:
    explicit StoredLayout(MemoryLabel label = MemoryLabel::Serialization);

    // Checks that the tree describes data at all: node sizes agree with their children and, for
    // scalars, with their types; arrays hold a count and one element; a node that aligns its
    // children has a child that aligns. False, with the problem in words, when it does not.
    bool Build(const TypeTree& tree, std::string& problem);

    // Whether the bytes [start, start + size) of reader are exactly an object of the tree: every
    // array count fits the bytes left and the data ends at the object's end. Reads only inside
    // those bytes. False, with the problem in words, when they do not fit.
    bool Fits(CachedReader& reader, int64_t start, int64_t size, bool swap, std::string& problem) const;

private:
    // Steps over stored data. Subtrees of fixed size without alignment inside are one step; the
    // other nodes are walked through the tree.
    struct Op
    {
        enum Kind : uint8_t { kAdvance, kAlign, kFixedArray, kNode };
        Kind kind;
        uint32_t value; // bytes, element bytes, or the node walked
    };
    enum Status { kFits, kCountPastEnd, kDataPastEnd };

    void Compile(TypeTreeIterator node, bool isRoot);
    void AddAdvance(uint32_t bytes);
    Status WalkNode(TypeTreeIterator node, CachedReader& reader, int64_t& position, int64_t end, bool swap,
                    uint32_t& failedNode) const;
    Status WalkArray(TypeTreeIterator node, CachedReader& reader, int64_t& position, int64_t end, bool swap,
                     uint32_t& failedNode) const;
    std::string NodePath(uint32_t node) const;

    const TypeTree* m_Tree;
    dynamic_array<Op> m_Ops;
    // Per node: fixed size with no alignment anywhere in it, so its data is its byte size.
    dynamic_array<uint8_t> m_Plain;
};
