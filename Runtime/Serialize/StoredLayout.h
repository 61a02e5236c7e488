// StoredLayout: what a stored type tree says about the bytes of each object it describes, checked
// once against the tree itself and then against every object read through it.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/ByteSwap.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/TypeTree.h"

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
    // those bytes. Run for every object read through the tree, so it only answers.
    // Inline for the common tree, whose arrays all hold elements of fixed size, over bytes in
    // one block.
    bool Fits(CachedReader& reader, int64_t start, int64_t size, bool swap) const
    {
        const uint8_t* bytes = m_AllCounted ? reader.BlockBytes(uint64_t(start), uint64_t(size)) : nullptr;
        if (bytes == nullptr)
            return FitsThroughReader(reader, start, size, swap);
        // Positions only grow, by amounts below 2^32 or checked against the bytes left, so a run
        // may pass the end unchecked: the next count or the final comparison finds it.
        const int64_t end = start + size;
        int64_t position = start;
        for (const Run& run : m_Runs)
        {
            position = (position + run.advance + run.alignAdvance) & ~int64_t(run.alignAdvance);
            if (position > end - 4)
                return false;
            uint32_t count;
            memcpy(&count, bytes + (position - start), sizeof(count));
            if (swap)
                SwapEndianBytes(count);
            position += 4;
            // Both factors are below 2^32, so the product fits.
            const uint64_t elements = uint64_t(count) * run.value;
            if (elements > uint64_t(end - position))
                return false;
            position = (position + int64_t(elements) + run.alignAfter) & ~int64_t(run.alignAfter);
        }
        position = (position + m_TailAdvance + m_TailAlign) & ~int64_t(m_TailAlign);
        return position == end;
    }
    // For bytes that do not fit: the problem in words.
    std::string Explain(CachedReader& reader, int64_t start, int64_t size, bool swap) const;

private:
    // The root's data as runs of: fixed bytes, a rounding up to a multiple of 4, a counted array
    // (of elements of fixed size, or walked through the tree), another rounding; then the fixed
    // bytes and rounding after the last array (the tail). Subtrees of fixed size without
    // alignment inside are fixed bytes.
    struct Run
    {
        enum Kind : uint8_t { kNoArray, kCounted, kWalked };
        uint32_t advance;
        uint32_t value; // element bytes of a counted array, the array node of a walked one
        Kind kind;
        uint8_t alignAdvance; // 3 to round up after the advance, else 0
        uint8_t alignAfter;   // 3 to round up after the array, else 0
    };
    enum Status { kFits, kCountPastEnd, kDataPastEnd };

    void Compile(TypeTreeIterator node, bool isRoot);
    void AddAdvance(uint32_t bytes);
    void AddAlign();
    void AddArray(Run::Kind kind, uint32_t value);
    bool FitsThroughReader(CachedReader& reader, int64_t start, int64_t size, bool swap) const;
    template<bool Explaining>
    bool Walk(CachedReader& reader, int64_t start, int64_t size, bool swap, std::string* problem) const;
    Status WalkNode(TypeTreeIterator node, CachedReader& reader, int64_t& position, int64_t end, bool swap,
                    uint32_t& failedNode) const;
    Status WalkArray(TypeTreeIterator node, CachedReader& reader, int64_t& position, int64_t end, bool swap,
                     uint32_t& failedNode) const;
    std::string NodePath(uint32_t node) const;

    const TypeTree* m_Tree;
    dynamic_array<Run> m_Runs;
    uint32_t m_TailAdvance;
    uint8_t m_TailAlign;
    // Every run's array is kCounted.
    bool m_AllCounted;
    // Per node: fixed size with no alignment anywhere in it, so its data is its byte size.
    dynamic_array<uint8_t> m_Plain;
};
