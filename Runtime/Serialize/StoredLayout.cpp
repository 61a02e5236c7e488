// StoredLayout: what a stored type tree says about the bytes of each object it describes.
#include "Runtime/Serialize/StoredLayout.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/ByteSwap.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/CachedReader.h"

namespace
{
// The stored width of a scalar type, 0 for any other type.
uint32_t ScalarWidth(const char* type)
{
    struct Scalar
    {
        const char* name;
        uint32_t width;
    };
    static const Scalar kScalars[] = {
        {"float", 4},  {"double", 8}, {"int", 4},   {"unsigned int", 4}, {"SInt32", 4}, {"UInt32", 4},
        {"SInt64", 8}, {"UInt64", 8}, {"long long", 8}, {"unsigned long long", 8}, {"SInt16", 2},
        {"UInt16", 2}, {"short", 2},  {"unsigned short", 2}, {"SInt8", 1}, {"UInt8", 1}, {"char", 1},
        {"bool", 1},
    };
    for (const Scalar& scalar : kScalars)
        if (strcmp(type, scalar.name) == 0)
            return scalar.width;
    return 0;
}

int64_t Align4(int64_t position)
{
    return (position + 3) & ~int64_t(3);
}
} // namespace

StoredLayout::StoredLayout(MemoryLabel label) : m_Tree(nullptr), m_Ops(label), m_Plain(label) {}

std::string StoredLayout::NodePath(uint32_t node) const
{
    std::string path;
    for (TypeTreeIterator at(m_Tree, node); !at.IsNull() && at.GetIndex() != 0; at = at.Father())
        path = path.empty() ? std::string(at.Name()) : std::string(at.Name()) + "." + path;
    return path.empty() ? std::string(m_Tree->Root().Name()) : path;
}

bool StoredLayout::Build(const TypeTree& tree, std::string& problem)
{
    m_Tree = &tree;
    m_Ops.clear();
    const uint32_t count = tree.GetNodeCount();
    m_Plain.resize_initialized(count, 0);
    // Children come after their parent: from the last node back, every child is known first.
    for (uint32_t i = count; i-- > 0;)
    {
        const TypeTreeIterator node(&tree, i);
        const TypeTreeNode& stored = node.GetNode();
        const TypeTreeIterator first = node.Children();
        auto fail = [&](const char* what) {
            problem = FormatString("the field '%s' (type '%s', %d bytes) %s", NodePath(i).c_str(), node.Type(),
                                   int(stored.m_ByteSize), what);
            return false;
        };
        if (stored.m_ByteSize < -1)
            return fail("has a negative size");
        if (first.IsNull())
        {
            if (stored.m_IsArray)
                return fail("is an array without its count");
            if (stored.m_MetaFlag & ChildAligns)
                return fail("aligns children it does not have");
            const uint32_t width = ScalarWidth(node.Type());
            if (stored.m_ByteSize != int32_t(width))
                return fail(width ? "does not have the size of its type" : "has a size but no fields");
            m_Plain[i] = 1;
            continue;
        }
        int64_t sum = 0;
        bool variable = false;
        bool plain = true;
        bool childAligns = false;
        uint32_t children = 0;
        for (TypeTreeIterator child = first; !child.IsNull(); child = child.Next())
        {
            const TypeTreeNode& inner = child.GetNode();
            ++children;
            variable |= inner.m_ByteSize == -1;
            sum += inner.m_ByteSize;
            childAligns |= (inner.m_MetaFlag & (AlignAfter | ChildAligns)) != 0;
            plain &= m_Plain[child.GetIndex()] != 0 && (inner.m_MetaFlag & AlignAfter) == 0;
        }
        if ((stored.m_MetaFlag & ChildAligns) && !childAligns)
            return fail("aligns children none of which aligns");
        if (stored.m_IsArray)
        {
            const TypeTreeNode& size = first.GetNode();
            if (children != 2)
                return fail("is an array without a count and one element");
            if (!first.Children().IsNull() || size.m_ByteSize != 4 || size.m_IsArray)
                return fail("is an array whose count is not a 4-byte integer");
            if (stored.m_ByteSize != -1)
                return fail("is an array of a fixed size");
            continue;
        }
        if (variable ? stored.m_ByteSize != -1 : stored.m_ByteSize != sum)
            return fail("does not have the size of its fields");
        m_Plain[i] = plain && (stored.m_MetaFlag & ChildAligns) == 0;
    }
    Compile(tree.Root(), true);
    return true;
}

void StoredLayout::AddAdvance(uint32_t bytes)
{
    if (!m_Ops.empty() && m_Ops.back().kind == Op::kAdvance)
        m_Ops.back().value += bytes;
    else
        m_Ops.push_back({Op::kAdvance, bytes});
}

// The root's data as steps: plain subtrees by their size, arrays of plain elements by their count,
// other arrays through the tree.
void StoredLayout::Compile(TypeTreeIterator node, bool isRoot)
{
    const TypeTreeNode& stored = node.GetNode();
    if (m_Plain[node.GetIndex()])
        AddAdvance(uint32_t(stored.m_ByteSize));
    else if (stored.m_IsArray)
    {
        const TypeTreeIterator element = node.Children().Next();
        if (m_Plain[element.GetIndex()] && (element.GetNode().m_MetaFlag & AlignAfter) == 0)
            m_Ops.push_back({Op::kFixedArray, uint32_t(element.GetNode().m_ByteSize)});
        else
            m_Ops.push_back({Op::kNode, node.GetIndex()});
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            Compile(child, false);
    }
    if (!isRoot && (stored.m_MetaFlag & AlignAfter))
        m_Ops.push_back({Op::kAlign, 0});
}

StoredLayout::Status StoredLayout::WalkArray(TypeTreeIterator node, CachedReader& reader, int64_t& position,
                                             int64_t end, bool swap, uint32_t& failedNode) const
{
    failedNode = node.GetIndex();
    if (end - position < 4)
        return kDataPastEnd;
    uint32_t count = 0;
    reader.ReadUInt32At(count, uint64_t(position));
    if (swap)
        SwapEndianBytes(count);
    position += 4;
    const TypeTreeIterator element = node.Children().Next();
    const TypeTreeNode& stored = element.GetNode();
    if (m_Plain[element.GetIndex()] && (stored.m_MetaFlag & AlignAfter) == 0)
    {
        // Both factors are below 2^32, so the product fits.
        if (uint64_t(count) * uint64_t(stored.m_ByteSize) > uint64_t(end - position))
            return kCountPastEnd;
        position += int64_t(uint64_t(count) * uint64_t(stored.m_ByteSize));
        return kFits;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const int64_t before = position;
        const Status status = WalkNode(element, reader, position, end, swap, failedNode);
        if (status == kDataPastEnd && i > 0)
        {
            // Elements the data ran out in: the count is what does not fit.
            failedNode = node.GetIndex();
            return kCountPastEnd;
        }
        if (status != kFits)
            return status;
        if (stored.m_MetaFlag & AlignAfter)
        {
            position = Align4(position);
            if (position > end)
                return kDataPastEnd;
        }
        // An element that takes no room leaves the next one the same bytes: none of the rest
        // takes any either.
        if (position == before)
            break;
    }
    return kFits;
}

StoredLayout::Status StoredLayout::WalkNode(TypeTreeIterator node, CachedReader& reader, int64_t& position,
                                            int64_t end, bool swap, uint32_t& failedNode) const
{
    const TypeTreeNode& stored = node.GetNode();
    if (m_Plain[node.GetIndex()])
    {
        if (int64_t(stored.m_ByteSize) > end - position)
        {
            failedNode = node.GetIndex();
            return kDataPastEnd;
        }
        position += stored.m_ByteSize;
        return kFits;
    }
    if (stored.m_IsArray)
        return WalkArray(node, reader, position, end, swap, failedNode);
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        const Status status = WalkNode(child, reader, position, end, swap, failedNode);
        if (status != kFits)
            return status;
        if (child.GetNode().m_MetaFlag & AlignAfter)
        {
            position = Align4(position);
            if (position > end)
            {
                failedNode = child.GetIndex();
                return kDataPastEnd;
            }
        }
    }
    return kFits;
}

bool StoredLayout::Fits(CachedReader& reader, int64_t start, int64_t size, bool swap, std::string& problem) const
{
    const int64_t end = start + size;
    int64_t position = start;
    Status status = kFits;
    uint32_t failedNode = 0;
    for (const Op& op : m_Ops)
    {
        switch (op.kind)
        {
            case Op::kAdvance:
                if (int64_t(op.value) > end - position)
                    status = kDataPastEnd;
                else
                    position += op.value;
                break;
            case Op::kAlign:
                position = Align4(position);
                if (position > end)
                    status = kDataPastEnd;
                break;
            case Op::kFixedArray:
            {
                if (end - position < 4)
                {
                    status = kDataPastEnd;
                    break;
                }
                uint32_t count = 0;
                reader.ReadUInt32At(count, uint64_t(position));
                if (swap)
                    SwapEndianBytes(count);
                position += 4;
                if (uint64_t(count) * op.value > uint64_t(end - position))
                {
                    problem = FormatString("an array counts %u elements of %u bytes where %lld bytes are left",
                                           count, op.value, (long long)(end - position));
                    return false;
                }
                position += int64_t(uint64_t(count) * op.value);
                break;
            }
            case Op::kNode:
                status = WalkNode(TypeTreeIterator(m_Tree, op.value), reader, position, end, swap, failedNode);
                if (status == kCountPastEnd)
                {
                    problem = FormatString("the array '%s' counts more elements than the %lld bytes hold",
                                           NodePath(failedNode).c_str(), (long long)size);
                    return false;
                }
                break;
        }
        if (status != kFits)
        {
            problem = FormatString("its type tree describes more than the %lld bytes it holds", (long long)size);
            return false;
        }
    }
    if (position != end)
    {
        problem = FormatString("its type tree describes %lld bytes where it holds %lld",
                               (long long)(position - start), (long long)size);
        return false;
    }
    return true;
}
