// Tests of the stored-layout check: objects of a hand-made tree (arrays of fixed-size elements,
// an array of strings walked through the tree, alignment) against their bytes, in one block and
// across small blocks, in both byte orders.
#include "Runtime/Serialize/StoredLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/ByteSwap.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"

namespace
{
// Hands back the new node's index, which the callers use as the parent for the next level.
uint32_t AddNode(TypeTree& tree, uint32_t parent, const char* type, const char* name, int32_t size,
                 uint32_t flags = 0, bool isArray = false)
{
    const uint32_t node = tree.AddChildNode(TypeTreeIterator(&tree, parent)).GetIndex();
    tree.SetTypeString(node, type);
    tree.SetNameString(node, name);
    tree.GetNode(node).m_ByteSize = size;
    tree.GetNode(node).m_MetaFlag = flags;
    tree.GetNode(node).m_IsArray = isArray ? 1 : 0;
    return node;
}

uint32_t AddArray(TypeTree& tree, uint32_t parent, const char* type, const char* name, uint32_t flags = 0)
{
    // Two nodes are made, the field and the Array below it, both of size -1 as Build demands. The
    // index returned is that of the inner one, since the count and the element belong there; flags
    // go to it as well.
    const uint32_t field = AddNode(tree, parent, type, name, -1);
    return AddNode(tree, field, "Array", "Array", -1, flags, true);
}

// Base { vector m_Names of strings (optional); UInt8 m_Flag, aligned; vector m_Values of int; SInt64 m_Last }
void BuildTree(TypeTree& tree, bool withNames)
{
    tree.Reset();
    tree.SetTypeString(0, "Sample");
    tree.SetNameString(0, "Base");
    if (withNames)
    {
        const uint32_t names = AddArray(tree, 0, "vector", "m_Names");
        AddNode(tree, names, "int", "size", 4);
        const uint32_t text = AddNode(tree, names, "string", "data", -1);
        // The alignment sits on the characters, inside each element. That keeps the string from
        // being plain, so m_Names becomes a walked array while m_Values stays a counted one.
        const uint32_t chars = AddNode(tree, text, "Array", "Array", -1, AlignAfter, true);
        AddNode(tree, chars, "int", "size", 4);
        AddNode(tree, chars, "char", "data", 1);
    }
    AddNode(tree, 0, "UInt8", "m_Flag", 1, AlignAfter);
    const uint32_t values = AddArray(tree, 0, "vector", "m_Values");
    AddNode(tree, values, "int", "size", 4);
    AddNode(tree, values, "int", "data", 4);
    AddNode(tree, 0, "SInt64", "m_Last", 8);
}

struct Writer
{
    std::vector<uint8_t> bytes;
    bool swap;

    void U32(uint32_t value)
    {
        // The value is a copy, so swapping it leaves the caller's number alone.
        if (swap)
            SwapEndianBytes(value);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + 4);
    }
    // Rounds from the object's first byte, whereas the layout rounds positions in the stream. Both
    // agree only because the object is placed at a multiple of 4.
    void Align() { bytes.resize((bytes.size() + 3) & ~size_t(3), 0); }
};

// An object of the tree; counts of -1 store the real count.
std::vector<uint8_t> ObjectBytes(bool withNames, bool swap, int64_t namesCount, int64_t valuesCount)
{
    Writer out{{}, swap};
    const std::vector<std::string> names = {"ab", "cde"};
    if (withNames)
    {
        // Only the count is falsified; the two strings are written regardless. They take 8 bytes
        // each with their padding, 20 with the count, so an object has 28 bytes without names and
        // 48 with them.
        out.U32(uint32_t(namesCount < 0 ? int64_t(names.size()) : namesCount));
        for (const std::string& name : names)
        {
            out.U32(uint32_t(name.size()));
            out.bytes.insert(out.bytes.end(), name.begin(), name.end());
            out.Align();
        }
    }
    out.bytes.push_back(1);
    out.Align();
    const uint32_t values[3] = {7, 8, 9};
    out.U32(uint32_t(valuesCount < 0 ? 3 : valuesCount));
    for (uint32_t value : values)
        out.U32(value);
    // Written the same in both byte orders: the check steps over fixed fields by size and reads
    // nothing but counts.
    for (int i = 0; i < 8; ++i)
        out.bytes.push_back(uint8_t(i));
    return out.bytes;
}

struct Damage
{
    const char* what;
    bool withNames;
    int64_t namesCount;
    int64_t valuesCount;
    int64_t sizeChange; // the object's stored size against its bytes
    const char* problem; // null when it fits
};
} // namespace

// The check answers the same in one block as across blocks and in both byte orders, and says why
// an object does not fit.
TEST(StoredLayout, ObjectsFitTheirTreeOrAreExplained)
{
    // Where 20 bytes are left, they are the three values and the 8 bytes of m_Last. With 3 bytes
    // in all, the aligned flag already leads to offset 4, so no count can be read.
    const Damage damages[] = {
        {"counted arrays that fit", false, -1, -1, 0, nullptr},
        {"counted and walked arrays that fit", true, -1, -1, 0, nullptr},
        {"a counted array past the end", false, -1, 0x10000000, 0,
         "an array counts 268435456 elements of 4 bytes where 20 bytes are left"},
        {"a counted array after a walked one past the end", true, -1, 0x10000000, 0,
         "an array counts 268435456 elements of 4 bytes where 20 bytes are left"},
        {"a walked array past the end", true, 1000, -1, 0, "the array 'm_Names.Array"},
        {"bytes left over", false, -1, -1, 4, "its type tree describes 28 bytes where it holds 32"},
        {"bytes left over after a walked array", true, -1, -1, 4, "its type tree describes 48 bytes where it holds 52"},
        {"bytes missing", false, -1, -1, -2, "its type tree describes more than the 26 bytes it holds"},
        {"bytes missing after a walked array", true, -1, -1, -2, "its type tree describes more than the 46 bytes"},
        {"no room for a count", false, -1, -1, -25, "its type tree describes more than the 3 bytes it holds"},
    };
    for (const Damage& damage : damages)
    {
        TypeTree tree;
        BuildTree(tree, damage.withNames);
        StoredLayout layout;
        std::string built;
        // The reason is printed on failure, as a tree that does not build would make the cases
        // below meaningless.
        ASSERT_TRUE(layout.Build(tree, built)) << built;
        for (bool swap : {false, true})
        {
            // 4096 holds the whole stream in one block. With 16, an object from 12 to 40 or beyond
            // touches several, so counts have to come through the reader.
            for (uint64_t blockSize : {4096u, 16u})
            {
                SCOPED_TRACE(std::string(damage.what) + (swap ? ", swapped" : "") +
                             (blockSize == 16 ? ", across blocks" : ""));
                // The object starts 12 bytes into the stream, and bytes follow it.
                std::vector<uint8_t> stream(12, 0xEE);
                const std::vector<uint8_t> object = ObjectBytes(damage.withNames, swap, damage.namesCount,
                                                                damage.valuesCount);
                stream.insert(stream.end(), object.begin(), object.end());
                // The bytes behind the object let the cases with a size 4 too large claim bytes
                // that really exist.
                stream.resize(stream.size() + 64, 0xEE);
                std::vector<uint8_t*> blocks;
                // The blocks point into stream, which therefore must not grow from here on.
                for (uint64_t at = 0; at < stream.size(); at += blockSize)
                    blocks.push_back(stream.data() + at);
                MemoryCacherReadBlocks memory(blocks.data(), stream.size(), blockSize);
                // Only the claimed size changes, not the bytes: 28 becomes 32, 26 or 3.
                const int64_t size = int64_t(object.size()) + damage.sizeChange;

                CachedReader reader;
                reader.InitRead(memory, 12, uint64_t(size));
                EXPECT_EQ(damage.problem == nullptr, layout.Fits(reader, 12, size, swap));
                const std::string problem = layout.Explain(reader, 12, size, swap);
                // A part of the message is enough. For a names count of 1000 the error may name
                // the array inside a string instead: on a little-endian host, the swapped run
                // takes the flag's bytes 1, 0, 0, 0 as a third string's count of 16777216.
                if (damage.problem == nullptr)
                    EXPECT_EQ("", problem);
                else
                    EXPECT_NE(std::string::npos, problem.find(damage.problem)) << problem;
                // Holds for the failing objects too: the reader was opened on just the claimed
                // bytes, so a wrong count must be refused without reading past them.
                EXPECT_FALSE(reader.IsOutOfBounds());
                reader.End();
            }
        }
    }
}
