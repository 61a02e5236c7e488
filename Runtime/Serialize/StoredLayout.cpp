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
    // Names are matched exactly, so a leaf type missing from this table gets width 0, and Build
    // then accepts it only with a stored size of 0.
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
    // Rounds up and leaves multiples of 4 alone: 5 gives 8, 8 gives 8. The position is the
    // reader's own, so the rounding does not count from the start of the object.
    return (position + 3) & ~int64_t(3);
}
} // namespace

StoredLayout::StoredLayout(MemoryLabel label)
    : m_Tree(nullptr), m_Runs(label), m_TailAdvance(0), m_TailAlign(0), m_AllCounted(false), m_Plain(label)
{
}

std::string StoredLayout::NodePath(uint32_t node) const
{
    // Climbs from the node through its fathers, putting each name in front, and stops before the
    // root. An element of m_Names reads "m_Names.Array.data"; the root itself has no such path and
    // is given by its own name.
    std::string path;
    for (TypeTreeIterator at(m_Tree, node); !at.IsNull() && at.GetIndex() != 0; at = at.Father())
        path = path.empty() ? std::string(at.Name()) : std::string(at.Name()) + "." + path;
    return path.empty() ? std::string(m_Tree->Root().Name()) : path;
}

bool StoredLayout::Build(const TypeTree& tree, std::string& problem)
{
    // Only the pointer is kept. Walks and error paths go back to the tree, and walked runs hold
    // its node indices, so it has to outlive this layout and keep its nodes as they are.
    m_Tree = &tree;
    m_Runs.clear();
    m_TailAdvance = 0;
    m_TailAlign = 0;
    m_AllCounted = false;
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
        // -1 is the mark of a variable size; anything lower means nothing here. Later casts to
        // unsigned rely on plain nodes having sizes of 0 or more.
        if (stored.m_ByteSize < -1)
            return fail("has a negative size");
        if (first.IsNull())
        {
            if (stored.m_IsArray)
                return fail("is an array without its count");
            if (stored.m_MetaFlag & ChildAligns)
                return fail("aligns children it does not have");
            const uint32_t width = ScalarWidth(node.Type());
            // A leaf with an unknown type passes only at size 0, as a record without fields would.
            // A size of -1 fails here too, since a leaf has no array below it to vary.
            if (stored.m_ByteSize != int32_t(width))
                return fail(width ? "does not have the size of its type" : "has a size but no fields");
            // A leaf is plain even when it carries AlignAfter itself: padding after a node is the
            // concern of whoever holds that node, so the flag is tested where the parent looks at
            // its children.
            m_Plain[i] = 1;
            continue;
        }
        // 64 bits, so that adding up many 32-bit sizes cannot wrap into one that happens to match.
        // A child of -1 also lowers the sum, but then variable is set and the sum goes unused.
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
            // A child that merely passes alignment up from its own children counts as well, so
            // ChildAligns can run through several levels down to the node with AlignAfter.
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
            // The number of elements is known only from an object's bytes, so the node has to say
            // -1. That makes each node above it variable in turn.
            if (stored.m_ByteSize != -1)
                return fail("is an array of a fixed size");
            // Leaves without marking the array plain. Its ancestors then are not plain either,
            // which is what makes Compile descend until it meets the array.
            continue;
        }
        // Padding is not part of a stored size: an aligned UInt8 followed by a SInt64 must say 9,
        // although its data can take 16 bytes.
        if (variable ? stored.m_ByteSize != -1 : stored.m_ByteSize != sum)
            return fail("does not have the size of its fields");
        m_Plain[i] = plain && (stored.m_MetaFlag & ChildAligns) == 0;
    }
    // Runs only after all nodes have passed, because Compile takes an array's second child and
    // casts plain sizes without checking them again.
    Compile(tree.Root(), true);
    // Only the last run can lack an array: its bytes are the tail.
    if (!m_Runs.empty() && m_Runs.back().kind == Run::kNoArray)
    {
        // Moving the closing bytes out of the runs lets the inline loop in Fits read a count for
        // each run it meets.
        m_TailAdvance = m_Runs.back().advance;
        m_TailAlign = m_Runs.back().alignAdvance;
        m_Runs.pop_back();
    }
    // A walked run clears this, and so does a run without an array that stayed ahead of others, as
    // when fixed bytes follow a rounding. Fits then goes through Walk, which handles all three
    // kinds. A tree without runs keeps it true: its data is the tail alone.
    m_AllCounted = true;
    for (const Run& run : m_Runs)
        m_AllCounted &= run.kind == Run::kCounted;
    return true;
}

// Each part joins the last run when it comes after what that run holds, else starts a new one.
void StoredLayout::AddAdvance(uint32_t bytes)
{
    // Sums that would not fit 32 bits take runs of their own.
    if (!m_Runs.empty() && m_Runs.back().kind == Run::kNoArray && m_Runs.back().alignAdvance == 0 &&
        m_Runs.back().advance <= UINT32_MAX - bytes)
        m_Runs.back().advance += bytes;
    else
        m_Runs.push_back({bytes, 0, Run::kNoArray, 0, 0});
}

void StoredLayout::AddAlign()
{
    if (m_Runs.empty())
        m_Runs.push_back({0, 0, Run::kNoArray, 0, 0});
    Run& run = m_Runs.back();
    // The value 3 serves as both addend and mask, and 0 leaves a position unchanged. Rounding
    // twice in a row, for a last child and then its parent, sets the same field again and changes
    // nothing. Once alignAdvance is set, AddAdvance opens a new run, so later bytes are not
    // counted before the rounding.
    if (run.kind == Run::kNoArray)
        run.alignAdvance = 3;
    else
        run.alignAfter = 3;
}

void StoredLayout::AddArray(Run::Kind kind, uint32_t value)
{
    // An open run of fixed bytes takes the array and keeps its advance and rounding, which come
    // first in the data. Directly after another array there is no such run, so one with an advance
    // of 0 is opened.
    if (m_Runs.empty() || m_Runs.back().kind != Run::kNoArray)
        m_Runs.push_back({0, 0, Run::kNoArray, 0, 0});
    m_Runs.back().kind = kind;
    m_Runs.back().value = value;
}

// The root's data as runs: plain subtrees by their size, arrays of plain elements by their count,
// other arrays through the tree.
void StoredLayout::Compile(TypeTreeIterator node, bool isRoot)
{
    const TypeTreeNode& stored = node.GetNode();
    if (m_Plain[node.GetIndex()])
        AddAdvance(uint32_t(stored.m_ByteSize));
    else if (stored.m_IsArray)
    {
        // The first child is the count and the second the element; Build has made sure that there
        // are exactly these two.
        const TypeTreeIterator element = node.Children().Next();
        // An element with padding behind it cannot be measured by multiplying: 3-byte elements
        // that align take 4 bytes each. Such arrays are walked one element at a time.
        if (m_Plain[element.GetIndex()] && (element.GetNode().m_MetaFlag & AlignAfter) == 0)
            AddArray(Run::kCounted, uint32_t(element.GetNode().m_ByteSize));
        else
            AddArray(Run::kWalked, node.GetIndex());
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            Compile(child, false);
    }
    // The node's own rounding comes after all its data. The root's flag is left out, as the object
    // ends with its last field.
    if (!isRoot && (stored.m_MetaFlag & AlignAfter))
        AddAlign();
}

StoredLayout::Status StoredLayout::WalkArray(TypeTreeIterator node, CachedReader& reader, int64_t& position,
                                             int64_t end, bool swap, uint32_t& failedNode) const
{
    failedNode = node.GetIndex();
    // The caller may hand in a position already past the end; the signed difference is then
    // negative and stops here, before anything is read.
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
    // A huge count does not mean a huge loop: each element either uses up some of the bytes left
    // or ends the loop by taking none.
    for (uint32_t i = 0; i < count; ++i)
    {
        const int64_t before = position;
        const Status status = WalkNode(element, reader, position, end, swap, failedNode);
        // Running out in the first element is passed on as it is. From the second on, at least one
        // element did fit, so the blame goes to this array's count. A failing count inside an
        // element keeps its own node, the innermost one.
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
        // WalkNode does not apply the flag of the node it was given. Here the parent does it for
        // its children, WalkArray for its elements, and the run's alignAfter for an array walked
        // from Walk.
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

// Positions only grow, by amounts below 2^32 or checked against the bytes left, so a run may pass
// the end unchecked: the next count, the walk or the final comparison finds it.
template<bool Explaining>
bool StoredLayout::Walk(CachedReader& reader, int64_t start, int64_t size, bool swap, std::string* problem) const
{
    const int64_t end = start + size;
    int64_t position = start;
    for (const Run& run : m_Runs)
    {
        // For the test's tree without names, starting at 12: the flag and its rounding lead to 16,
        // the count 3 to 20, its 4-byte elements to 32, and the tail of 8 to 40, which is 12 + 28.
        position += run.advance;
        position = (position + run.alignAdvance) & ~int64_t(run.alignAdvance);
        if (run.kind == Run::kCounted)
        {
            if (position > end - 4)
            {
                // One past the end stands for any amount too much. It skips the tail and reaches
                // the general message below, which does not quote the position.
                position = end + 1;
                break;
            }
            uint32_t count = 0;
            reader.ReadUInt32At(count, uint64_t(position));
            if (swap)
                SwapEndianBytes(count);
            position += 4;
            // Both factors are below 2^32, so the product fits.
            const uint64_t bytes = uint64_t(count) * run.value;
            if (bytes > uint64_t(end - position))
            {
                // Resolved when the template is compiled, so the instance behind Fits formats no
                // text and never touches problem.
                if constexpr (Explaining)
                    *problem = FormatString("an array counts %u elements of %u bytes where %lld bytes are left",
                                            count, run.value, (long long)(end - position));
                return false;
            }
            position += int64_t(bytes);
        }
        else if (run.kind == Run::kWalked)
        {
            uint32_t failedNode = 0;
            const Status status = WalkNode(TypeTreeIterator(m_Tree, run.value), reader, position, end, swap, failedNode);
            if (status == kCountPastEnd)
            {
                if constexpr (Explaining)
                    *problem = FormatString("the array '%s' counts more elements than the %lld bytes hold",
                                            NodePath(failedNode).c_str(), (long long)size);
                return false;
            }
            if (status != kFits)
            {
                position = end + 1;
                break;
            }
        }
        position = (position + run.alignAfter) & ~int64_t(run.alignAfter);
    }
    if (position <= end)
    {
        position += m_TailAdvance;
        position = (position + m_TailAlign) & ~int64_t(m_TailAlign);
    }
    // Stopping short is as much a failure as running over: bytes the tree does not describe mean
    // that the tree and the object disagree.
    if (position == end)
        return true;
    if constexpr (Explaining)
    {
        if (position > end)
            *problem = FormatString("its type tree describes more than the %lld bytes it holds", (long long)size);
        else
            *problem = FormatString("its type tree describes %lld bytes where it holds %lld",
                                    (long long)(position - start), (long long)size);
    }
    return false;
}

bool StoredLayout::FitsThroughReader(CachedReader& reader, int64_t start, int64_t size, bool swap) const
{
    return Walk<false>(reader, start, size, swap, nullptr);
}

std::string StoredLayout::Explain(CachedReader& reader, int64_t start, int64_t size, bool swap) const
{
    std::string problem;
    // Repeats the whole walk with messages on, reading the counts from the reader again. An object
    // that fits gives an empty string.
    if (Walk<true>(reader, start, size, swap, &problem))
        return std::string();
    return problem;
}
