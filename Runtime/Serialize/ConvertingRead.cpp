// ConvertingRead: the transfer kind that reads a stored object through the type tree it was written with.
#include "Runtime/Serialize/ConvertingRead.h"

#include <link.h>
#include <new>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// The one test of whether a stored node's data has the same size wherever it lies: such nodes
// are stepped over by their byte size and array elements of them addressed by multiplication.
bool IsFixedSize(const TypeTreeNode& node)
{
    // Alignment rules a node out because padding depends on the position: a 5-byte node that
    // aligns after itself takes 8 bytes from position 0 but 7 from position 1.
    return node.m_ByteSize >= 0 && (node.m_MetaFlag & (AlignAfter | ChildAligns)) == 0;
}

// Moves position past one stored node, recursing into children where no single step will do. Array
// counts are the only values it reads, since they decide how much to pass.
void SkipNodeData(TypeTreeIterator node, CachedReader& reader, int64_t& position, bool swap, int64_t limit)
{
    if (position > limit)
        return;
    const TypeTreeNode& stored = node.GetNode();
    // A sized node is passed in one step even when it aligns after itself, because that rounding
    // is done at the end for every kind of node. Only alignment among its children forces a walk.
    if (stored.m_ByteSize != -1 && (stored.m_MetaFlag & ChildAligns) == 0)
        AdvanceStoredPosition(position, stored.m_ByteSize, limit);
    else if (stored.m_IsArray)
    {
        uint32_t count = 0;
        reader.ReadUInt32At(count, uint64_t(position));
        if (swap)
            SwapEndianBytes(count);
        AdvanceStoredPosition(position, 4, limit);
        // An array node has the size as its first child and then one child that describes every
        // element. For 10 elements of 12 bytes the position moves by 4 + 120.
        TypeTreeIterator size = node.Children();
        TypeTreeIterator element = size.IsNull() ? size : size.Next();
        if (!element.IsNull())
        {
            const TypeTreeNode& elementNode = element.GetNode();
            if (IsFixedSize(elementNode))
            {
                // Both factors are below 2^32, so the product fits.
                AdvanceStoredPosition(position, int64_t(uint64_t(count) * uint64_t(elementNode.m_ByteSize)), limit);
            }
            else if (elementNode.m_ByteSize < -1)
                AdvanceStoredPosition(position, elementNode.m_ByteSize, limit);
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
        position = AlignStoredPosition(position);
}

// The program's own read-only segments: the string constants that transfer functions pass as
// names lie there, and their text never changes.
struct ConstantSegments
{
    struct Range
    {
        uintptr_t begin;
        uintptr_t end;
    };
    Range ranges[8];
    int count = 0;

    ConstantSegments()
    {
        // dl_iterate_phdr calls back for each loaded object and stops at the first nonzero return,
        // so only the first object is recorded.
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                ConstantSegments& segments = *static_cast<ConstantSegments*>(data);
                for (int i = 0; i < info->dlpi_phnum && segments.count < 8; ++i)
                {
                    const ElfW(Phdr)& header = info->dlpi_phdr[i];
                    // Writable segments are left out because text there can change while its
                    // address stays the same.
                    if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0)
                        continue;
                    const uintptr_t begin = uintptr_t(info->dlpi_addr + header.p_vaddr);
                    segments.ranges[segments.count++] = {begin, begin + uintptr_t(header.p_memsz)};
                }
                // The first object is the program itself; libraries may be unloaded.
                return 1;
            },
            this);
    }
};

// Tells whether a pointer alone can stand for its text from now on. On false, Keep leaves the
// constant pointer null and OpenRoot compares the name again each time.
bool IsConstantText(const char* text)
{
    static const ConstantSegments segments;
    const uintptr_t address = uintptr_t(text);
    for (int i = 0; i < segments.count; ++i)
        if (address >= segments.ranges[i].begin && address < segments.ranges[i].end)
            return true;
    return false;
}

// Finds name (or one of the old names) among the children from first on, by name only.
TypeTreeIterator FindChildNamed(TypeTreeIterator first, const char* name, const RenamedFieldTable::NameSet* oldNames,
                                const RenamedFieldTable::NameSet* moreOldNames)
{
    for (TypeTreeIterator child = first; !child.IsNull(); child = child.Next())
    {
        const char* childName = child.Name();
        if (SameSerializedName(childName, name) || (oldNames && oldNames->count(childName)) ||
            (moreOldNames && moreOldNames->count(childName)))
            return child;
    }
    return TypeTreeIterator();
}
} // namespace

void SkipTypeTreeNodeData(TypeTreeIterator node, CachedReader& reader, int64_t& position, bool swap, int64_t limit)
{
    // Room above the limit for the one step that marks "past it".
    SkipNodeData(node, reader, position, swap, limit < INT64_MAX - 4 ? limit : INT64_MAX - 4);
}

ConvertingReadPlan::ConvertingReadPlan(MemoryLabel label)
    : m_Tree(nullptr), m_Generation(0), m_Steps(label), m_Heads(label), m_Strings(label)
{
}

void ConvertingReadPlan::Clear()
{
    m_Tree = nullptr;
    m_CheckedRootName = nullptr;
    m_CheckedRootNode = ConvertingFieldMatch::kNone;
    m_RootClassID = -1;
    m_RootTypeName = nullptr;
    m_RootMemo = ParentTypeMemo();
    m_Steps.clear();
    m_Heads.clear();
    m_Strings.clear();
    m_WalkOps.clear();
    m_Shapes.clear();
}

// Steps, heads and shapes refer to nodes by index, so they mean nothing for another tree and are
// dropped before the arrays are sized for the new one. A null tree gives empty arrays.
void ConvertingReadPlan::Rebind(const TypeTree* tree, uint32_t generation)
{
    Clear();
    m_Tree = tree;
    m_Generation = generation;
    m_Heads.resize_initialized(tree ? tree->GetNodeCount() : 0, ConvertingFieldMatch::kNone);
    m_Shapes.resize_initialized(tree ? tree->GetNodeCount() : 0,
                                Shape{Shape::kUnknown, false, false, false, 0, Name{nullptr, 0}});
}

// Recognises two stored layouts from names, types and sizes: an array whose elements can be read
// as one block, and an object reference. The array answer depends on elementType, so the matching
// type is kept with the shape.
void ConvertingReadPlan::MakeShape(TypeTreeIterator node, const char* elementType, Shape& shape)
{
    // Set first, so that each early return leaves a decided shape and not kUnknown.
    shape.kind = Shape::kOther;
    const TypeTreeIterator first = node.Children();
    if (first.IsNull() || node.GetNode().m_IsArray)
        return;
    // The lookups an array read makes find "Array" first, then its "size" (a 4-byte int that
    // does not align) and "data" right after; the elements are read as one block when they
    // have the size and the type asked for.
    if (SameSerializedName(first.Name(), "Array"))
    {
        if (elementType == nullptr || !first.GetNode().m_IsArray)
            return;
        const TypeTreeIterator size = first.Children();
        const TypeTreeIterator data = size.IsNull() ? size : size.Next();
        if (data.IsNull() || !SameSerializedName(size.Name(), "size") || !SameSerializedName(size.Type(), "int") ||
            !IsFixedSize(size.GetNode()) || size.GetNode().m_ByteSize != 4 ||
            !SameSerializedName(data.Name(), "data") || !SameSerializedName(data.Type(), elementType) ||
            !IsFixedSize(data.GetNode()) || data.GetNode().m_ByteSize <= 0)
            return;
        shape.kind = Shape::kBlockArray;
        // endKnown asks that the array be the field's only child and that both have a varying
        // size, so that the field ends where the array's data ends, apart from the two alignments
        // noted next.
        shape.endKnown = first.Next().IsNull() && node.GetNode().m_ByteSize == -1 && first.GetNode().m_ByteSize == -1;
        shape.arrayAligns = (first.GetNode().m_MetaFlag & AlignAfter) != 0;
        shape.fieldAligns = (node.GetNode().m_MetaFlag & AlignAfter) != 0;
        shape.elementSize = uint32_t(data.GetNode().m_ByteSize);
        shape.elementType = Keep(elementType);
        return;
    }
    // A reference: its "m_FileID" int and the "m_PathID" 64-bit integer right after it.
    const TypeTreeIterator path = first.Next();
    if (!SameSerializedName(first.Name(), "m_FileID") || !SameSerializedName(first.Type(), "int") ||
        !IsFixedSize(first.GetNode()) || first.GetNode().m_ByteSize != 4 || path.IsNull() ||
        !SameSerializedName(path.Name(), "m_PathID") || !SameSerializedName(path.Type(), "SInt64") ||
        !IsFixedSize(path.GetNode()) || path.GetNode().m_ByteSize != 8)
        return;
    shape.kind = Shape::kReference;
}

// Stores the text with its terminator and refers to it by offset, because m_Strings may move when
// it grows. For the same reason the text passed in must not itself lie in m_Strings: the resize
// comes before the copy.
ConvertingReadPlan::Name ConvertingReadPlan::Keep(const char* text)
{
    Name kept;
    kept.constant = IsConstantText(text) ? text : nullptr;
    kept.copy = uint32_t(m_Strings.size());
    const size_t length = strlen(text) + 1;
    m_Strings.resize_uninitialized(m_Strings.size() + length);
    memcpy(m_Strings.data() + kept.copy, text, length);
    return kept;
}

// Appends the result of a lookup to the steps of the entry's node, so that a later object asking
// for the same fields can reuse it without a search. Misses are recorded as well.
void ConvertingReadPlan::Record(ConvertingStackEntry& entry, const ConvertingFieldMatch& found, const char* name,
                                const char* typeName, bool acceptOtherType)
{
    // Transfers that ask differently object by object would add steps without end; past this
    // many the plan keeps what it has and the rest is looked up each time.
    const uint64_t limit = 16 * uint64_t(m_Heads.size()) + 1024;
    // For a tree of 100 nodes that is 1600 + 1024 = 2624 steps, and 64 times as many bytes of
    // text, 167936.
    if (m_Steps.size() >= limit || m_Strings.size() > 64 * limit)
        return;
    Step step;
    step.found = found;
    // Only a match behind children that cannot be summed needs a walk. The ops go into the step's
    // copy; if CompileWalk refuses, the step is still recorded, without them.
    if (found.match != ConvertingFieldMatch::kNone && found.skip < 0)
        CompileWalk(TypeTreeIterator(m_Tree, found.walkFrom), TypeTreeIterator(m_Tree, found.match), step.found);
    step.name = Keep(name);
    // With acceptOtherType the result does not depend on the requested type, so none is kept.
    step.typeName = acceptOtherType ? Name{nullptr, 0} : Keep(typeName);
    step.parentType = Name{nullptr, 0};
    // Also set for a field that was not found at all: whether it is missing depends on the renames
    // known for the parent type, so the step holds only under that type.
    if (found.usedOldNames)
    {
        // One copy per parent type, so that a read that found it equal once knows it for every step.
        bool kept = false;
        for (const Step& other : m_Steps)
        {
            if (other.found.usedOldNames && Same(other.parentType, entry.typeName))
            {
                step.parentType = other.parentType;
                kept = true;
                break;
            }
        }
        if (!kept)
            step.parentType = Keep(entry.typeName);
    }
    step.next = ConvertingFieldMatch::kNone;
    step.acceptOtherType = acceptOtherType;
    step.plainScalar = !acceptOtherType &&
                       (found.match == ConvertingFieldMatch::kNone ||
                        (!found.arrayElement && found.skip >= 0));
    const uint32_t index = uint32_t(m_Steps.size());
    m_Steps.push_back(step);
    // Steps form a chain in the order the fields are asked for, starting at the node's head. The
    // new step goes after entry.lastStep, or becomes the head, and replaces whatever was linked
    // there before.
    if (entry.lastStep != ConvertingFieldMatch::kNone)
        m_Steps[entry.lastStep].next = index;
    else
        m_Heads[entry.node.GetIndex()] = index;
    entry.lastStep = index;
    entry.nextStep = ConvertingFieldMatch::kNone;
}

// Writes the ops that pass one node, following the same cases as SkipNodeData. A false return may
// leave ops of earlier children behind; CompileWalk cuts them off.
bool ConvertingReadPlan::CompileNode(TypeTreeIterator node)
{
    const TypeTreeNode& stored = node.GetNode();
    if (stored.m_ByteSize < -1)
        return false;
    if (stored.m_ByteSize != -1 && (stored.m_MetaFlag & ChildAligns) == 0)
        m_WalkOps.push_back({WalkOp::kAdvance, uint32_t(stored.m_ByteSize)});
    else if (stored.m_IsArray)
    {
        TypeTreeIterator size = node.Children();
        TypeTreeIterator element = size.IsNull() ? size : size.Next();
        // Elements of varying size would each need a walk of their own, which the flat list of ops
        // cannot express.
        if (!element.IsNull() && !IsFixedSize(element.GetNode()))
            return false;
        // Without an element node the factor is 0 and the op passes only the 4-byte count.
        m_WalkOps.push_back({WalkOp::kCountedArray, element.IsNull() ? 0u : uint32_t(element.GetNode().m_ByteSize)});
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            if (!CompileNode(child))
                return false;
    }
    if (stored.m_MetaFlag & AlignAfter)
        m_WalkOps.push_back({WalkOp::kAlign, 0});
    return true;
}

bool ConvertingReadPlan::CompileWalk(TypeTreeIterator first, TypeTreeIterator match, ConvertingFieldMatch& found)
{
    // Bounded like the steps: beyond this the walks go through the stored tree.
    if (m_WalkOps.size() > 16 * uint64_t(m_Heads.size()) + 4096)
        return false;
    const uint64_t start = m_WalkOps.size();
    for (TypeTreeIterator child = first; child != match; child = child.Next())
    {
        const TypeTreeNode& node = child.GetNode();
        if (IsFixedSize(node))
            m_WalkOps.push_back({WalkOp::kAdvance, uint32_t(node.m_ByteSize)});
        else if (!CompileNode(child))
        {
            // All or nothing: a partly compiled walk would stop short of the match and give a
            // wrong position.
            m_WalkOps.resize_uninitialized(start);
            return false;
        }
    }
    found.walkOps = uint32_t(start);
    found.walkOpCount = uint32_t(m_WalkOps.size() - start);
    return true;
}

// Runs the compiled ops from position and returns where the match starts, or a place beyond limit
// once the data runs out. Take the ops advance 4, counted array of 2-byte elements, align,
// starting at 100 with a stored count of 3: the position goes to 104, 108, 114 and 116.
int64_t ConvertingReadPlan::Walk(const ConvertingFieldMatch& found, CachedReader& reader, int64_t position, bool swap,
                                 int64_t limit) const
{
    const WalkOp* op = m_WalkOps.data() + found.walkOps;
    const WalkOp* end = op + found.walkOpCount;
    // Past the limit every step leaves the position where it is.
    for (; op != end && position <= limit; ++op)
    {
        switch (op->kind)
        {
            case WalkOp::kAdvance: AdvanceStoredPosition(position, op->size, limit); break;
            case WalkOp::kCountedArray:
            {
                uint32_t count = 0;
                reader.ReadUInt32At(count, uint64_t(position));
                if (swap)
                    SwapEndianBytes(count);
                AdvanceStoredPosition(position, 4, limit);
                // Both factors are below 2^32, so the product fits.
                AdvanceStoredPosition(position, int64_t(uint64_t(count) * op->size), limit);
                break;
            }
            case WalkOp::kAlign: position = AlignStoredPosition(position); break;
        }
    }
    return position;
}

ConvertingRead::ConvertingRead(TypeTreeIterator storedRoot, int64_t position, int32_t byteSize, uint32_t flags,
                               MemoryLabel label)
    : TransferBase(flags), m_MemoryLabel(label), m_RootPosition(position), m_RootByteSize(byteSize),
      m_StoredRoot(storedRoot), m_Stack(MemoryLabel::TempAlloc), m_Top(nullptr), m_Arrays(MemoryLabel::TempAlloc),
      m_TopArray(nullptr), m_DidReadLastField(false), m_TypelessOpen(false), m_SecondRenamedFields(nullptr),
      m_Plan(nullptr)
{
    m_Stack.assign_external(reinterpret_cast<ConvertingStackEntry*>(m_InlineStack),
                            reinterpret_cast<ConvertingStackEntry*>(m_InlineStack) + kInlineDepth);
    m_Stack.resize_uninitialized(0);
    m_Arrays.assign_external(reinterpret_cast<ArrayCursor*>(m_InlineArrays),
                             reinterpret_cast<ArrayCursor*>(m_InlineArrays) + kInlineDepth);
    m_Arrays.resize_uninitialized(0);
}

// Once per field: inlined into its callers.
inline __attribute__((always_inline)) void ConvertingRead::Push(TypeTreeIterator node, TypeTreeIterator firstChild,
                                                                const char* typeName, int64_t position)
{
    // The entry comes uninitialised, so its fields have to be set here. Adding it may move the
    // stack, which invalidates references to other entries; m_Top is renewed for the same reason.
    ConvertingStackEntry& entry = m_Stack.push_back_uninitialized();
    entry.node = node;
    entry.typeName = typeName;
    entry.position = position;
    // A type that never calls SetVersion counts as version 1.
    entry.version = 1;
    entry.currentPosition = position;
    entry.currentChild = firstChild;
    entry.nextStep = m_Plan ? m_Plan->Head(node.GetIndex()) : ConvertingFieldMatch::kNone;
    entry.lastStep = ConvertingFieldMatch::kNone;
    entry.knownEndChild = ConvertingFieldMatch::kNone;
    m_Top = &entry;
}

// Only when the plan has no step for the field: kept out of the field's path.
__attribute__((noinline)) void ConvertingRead::MatchField(const ConvertingStackEntry& entry, const char* name, const char* typeName,
                                bool acceptOtherType, ConvertingFieldMatch& found) const
{
    found = ConvertingFieldMatch();
    found.current = entry.currentChild.IsNull() ? ConvertingFieldMatch::kNone : entry.currentChild.GetIndex();
    // Names first: a field that is not there costs no walk over the stored data.
    TypeTreeIterator first = entry.currentChild;
    // The search includes the child matched last. That is how an array's "data" is found again for
    // each element, with nothing to skip.
    TypeTreeIterator match = FindChildNamed(first, name, nullptr, nullptr);
    if (match.IsNull())
    {
        found.usedOldNames = true;
        found.fromFirst = true;
        const RenamedFieldTable::NameSet* oldNames = FindRenamedField(entry.typeName, name);
        const RenamedFieldTable::NameSet* moreOldNames =
            m_SecondRenamedFields ? m_SecondRenamedFields->Find(entry.typeName, name) : nullptr;
        // The second search covers all children, so a field stored before the current child is
        // found as well, under its present name or an old one. The skip then counts from the
        // parent's first child.
        first = entry.node.Children();
        match = FindChildNamed(first, name, oldNames, moreOldNames);
        if (match.IsNull())
            return;
    }
    found.match = match.GetIndex();
    found.walkFrom = first.GetIndex();
    const TypeTreeIterator matchChild = match.Children();
    found.firstChild = matchChild.IsNull() ? ConvertingFieldMatch::kNone : matchChild.GetIndex();
    // The first child of an array is its size; any other match is an element, whose place also
    // depends on the index.
    found.arrayElement = entry.node.GetNode().m_IsArray && match != entry.node.Children();
    // Children of fixed size are passed over by their sum, the last one rounding up to a multiple
    // of 4 when it aligns after it; any other child is walked.
    int64_t skip = 0;
    for (TypeTreeIterator child = first; child != match; child = child.Next())
    {
        const TypeTreeNode& node = child.GetNode();
        const bool sized = node.m_ByteSize >= 0 && (node.m_MetaFlag & ChildAligns) == 0;
        const bool aligns = (node.m_MetaFlag & AlignAfter) != 0;
        // Rounding in the middle of a run depends on the absolute position and cannot be part of a
        // sum. With children of 4 and 1 bytes before the match, the second aligning, skip is 5:
        // from 100 the match is at 105 rounded up, 108.
        if (!sized || (aligns && child.Next() != match))
        {
            skip = -1;
            break;
        }
        // Past any window's end already; Advance stops there.
        skip = skip > INT32_MAX ? skip : skip + node.m_ByteSize;
        found.alignAfterSkip = aligns;
    }
    found.skip = skip;
    found.walkOne = skip < 0 && first.Next() == match;

    const TypeTreeNode& stored = match.GetNode();
    if (acceptOtherType || strcmp(match.Type(), typeName) == 0)
        found.result = int8_t(IsFixedSize(stored) ? kMatchFixed : kMatchVariable);
    else
    {
        // kConvert is the answer even where no conversion is known; convert is then null, which
        // callers have to test, as BeginArrayTransfer does.
        found.result = int8_t(kConvert);
        const ConversionFunctionTable::Conversion* conversion = FindConversion(match.Type(), typeName);
        found.convert = conversion ? conversion->function : nullptr;
        // A stored scalar of the size the conversion takes is converted from its bytes.
        if (conversion && conversion->scalar && matchChild.IsNull() &&
            stored.m_ByteSize == int32_t(conversion->storedSize))
        {
            found.convertScalar = conversion->scalar;
            found.storedSize = uint8_t(conversion->storedSize);
        }
    }
}

// Gives the place of the next element and counts it: each call moves nextIndex on, so it must be
// called once per element opened. With 12-byte elements from position 20, the third is at 20 + 2 *
// 12 = 44.
int64_t ConvertingRead::ElementPosition(TypeTreeIterator element, int64_t firstPosition)
{
    ArrayCursor& cursor = *m_TopArray;
    const int32_t index = cursor.nextIndex++;
    const TypeTreeNode& node = element.GetNode();
    if (IsFixedSize(node))
        return firstPosition + int64_t(index) * node.m_ByteSize;

    // Elements of varying size have to be walked. Going on from the last place found passes only
    // the elements since then; starting from the first each time would pass all earlier ones
    // again.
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
    // This also holds after the early break, since elements without room share one position.
    cursor.cachedIndex = index;
    cursor.cachedPosition = position;
    return position;
}

// A wrong name is reported but does not stop the read: the stored root is opened in any case.
inline __attribute__((always_inline)) int ConvertingRead::OpenRoot(const char* name, const char* typeName)
{
    const bool checked =
        m_Plan && name == m_Plan->m_CheckedRootName && m_StoredRoot.GetIndex() == m_Plan->m_CheckedRootNode;
    // The comparison is skipped when this same pointer already passed for this root node. Only
    // constant text is remembered, because another buffer could later hold different text at the
    // same address.
    if (!checked)
    {
        if (!SameSerializedName(m_StoredRoot.Name(), name))
            ErrorString("name != m_OldBaseType.Name ()");
        else if (m_Plan && IsConstantText(name))
        {
            m_Plan->m_CheckedRootName = name;
            m_Plan->m_CheckedRootNode = m_StoredRoot.GetIndex();
        }
    }
    Push(m_StoredRoot, m_StoredRoot.Children(), typeName, m_RootPosition);
    return kMatchVariable;
}

__attribute__((noinline)) int ConvertingRead::BeginRoot(const char* name, const char* typeName)
{
    return OpenRoot(name, typeName);
}

// The result lives in m_Looked and is overwritten by the next lookup. It carries no compiled walk,
// which Record writes into its own copy.
__attribute__((noinline)) const ConvertingFieldMatch* ConvertingRead::LookUpField(ConvertingStackEntry& entry,
                                                                               const char* name,
                                                                               const char* typeName,
                                                                               bool acceptOtherType)
{
    ConvertingFieldMatch* looked = new (m_Looked) ConvertingFieldMatch();
    MatchField(entry, name, typeName, acceptOtherType, *looked);
    if (m_Plan)
        m_Plan->Record(entry, *looked, name, typeName, acceptOtherType);
    return looked;
}

// Covers the same ground as ConvertingReadPlan::Walk, but from the stored tree and with no
// compiled ops. That makes it work for what CompileNode refuses, such as arrays whose elements
// vary in size.
__attribute__((noinline)) int64_t ConvertingRead::WalkTo(const ConvertingFieldMatch& found, int64_t position)
{
    const TypeTree* tree = m_StoredRoot.GetTree();
    const TypeTreeIterator match(tree, found.match);
    const int64_t limit = GetRootEnd();
    const bool swap = IsByteSwapped();
    for (TypeTreeIterator child(tree, found.walkFrom); child != match; child = child.Next())
    {
        const TypeTreeNode& node = child.GetNode();
        if (IsFixedSize(node))
            AdvanceStoredPosition(position, node.m_ByteSize, limit);
        else
            SkipTypeTreeNodeData(child, m_Reader, position, swap, limit);
    }
    return position;
}

__attribute__((noinline)) void ConvertingRead::OpenConverted(const ConvertingFieldMatch& found, const char* typeName,
                                                             int64_t position)
{
    const TypeTreeIterator match(m_StoredRoot.GetTree(), found.match);
    Push(match, found.firstChild == ConvertingFieldMatch::kNone ? TypeTreeIterator()
                                                                 : TypeTreeIterator(match.GetTree(), found.firstChild),
         typeName, position);
}

// Compares the whole text, then remembers the pointer together with the step's copy. Steps under
// the same parent type share one copy, so a later check can go by these two alone.
__attribute__((noinline)) bool ConvertingRead::SameParentType(const ConvertingReadPlan::Step& step,
                                                              const char* typeName)
{
    if (!m_Plan->SameWhole(step.parentType, typeName))
        return false;
    m_ParentTypeMemo.text = typeName;
    m_ParentTypeMemo.copy = step.parentType.copy;
    // The root's registry name keeps its text while the registry's generation stands, which
    // BeginObjectRoot checks before it takes this match up again.
    if (typeName == m_Plan->m_RootTypeName)
        m_Plan->m_RootMemo = m_ParentTypeMemo;
    return true;
}

// Resolves a scalar through the plan; a value stored in the requested type needs no entry pushed.
// kScalarByEntry means the plan could not answer and the caller has to open the field the ordinary
// way.
ConvertingRead::ScalarLookup ConvertingRead::LookUpScalarSlow(const char* name, const char* typeName,
                                                              int64_t& position,
                                                              const ConvertingFieldMatch*& converted)
{
    if (m_Top == nullptr || m_Plan == nullptr)
        return kScalarByEntry;
    ConvertingStackEntry& entry = *m_Top;
    const ConvertingFieldMatch* found =
        m_Plan->FindScalar(entry, name, typeName, m_ParentTypeMemo, m_TopArray != nullptr);
    if (found == nullptr)
        return kScalarByEntry;
    // What BeginTransfer and EndTransfer leave behind for this field.
    if (found->match == ConvertingFieldMatch::kNone)
    {
        m_DidReadLastField = false;
        return kScalarMissing;
    }
    position = FoundPosition(entry, *found);
    entry.currentChild = TypeTreeIterator(m_StoredRoot.GetTree(), found->match);
    entry.currentPosition = position;
    if (found->result == kConvert)
        return OpenConvertedScalar(*found, typeName, position, converted);
    m_DidReadLastField = true;
    return kScalarStored;
}

// The stored size selects the integer type, and the zeros passed in only carry that type. The
// match must have convertScalar set, since MatchField fills storedSize along with it.
void ConvertingRead::ConvertStoredScalarAt(void* destination, const ConvertingFieldMatch& found, uint64_t position)
{
    // The stored value in the machine's byte order, as ReadStoredValue gives it to the function.
    auto convert = [&](auto stored) {
        ReadStoredValueAt(stored, position);
        found.convertScalar(&stored, destination);
    };
    switch (found.storedSize)
    {
        case 1: convert(uint8_t(0)); return;
        case 2: convert(uint16_t(0)); return;
        case 4: convert(uint32_t(0)); return;
        default: convert(uint64_t(0)); return;
    }
}

// Opens a field and pushes an entry for it, which EndTransfer has to close. On kNotFound nothing
// is pushed, so EndTransfer must not be called.
int ConvertingRead::BeginTransfer(const char* name, const char* typeName, ConversionFunction* convert,
                                  bool acceptOtherType)
{
    if (convert)
        *convert = nullptr;
    m_DidReadLastField = false;
    if (m_Top == nullptr)
        return BeginRoot(name, typeName);

    ConvertingStackEntry& entry = *m_Top;
    const ConvertingFieldMatch* found =
        m_Plan ? m_Plan->Find(entry, name, typeName, acceptOtherType, m_ParentTypeMemo) : nullptr;
    if (found == nullptr)
        found = LookUpField(entry, name, typeName, acceptOtherType);
    if (found->match == ConvertingFieldMatch::kNone)
        return kNotFound;

    int64_t position = FoundPosition(entry, *found);
    const TypeTreeIterator match(m_StoredRoot.GetTree(), found->match);
    entry.currentChild = match;
    entry.currentPosition = position;

    // Only the new entry gets the element's place. entry.currentPosition stays at the first
    // element, from which ElementPosition counts; storing the element's place there would add the
    // offset twice.
    if (found->arrayElement && m_TopArray)
        position = ElementPosition(match, position);

    const int result = found->result;
    if (convert)
        *convert = found->convert;
    Push(match, found->firstChild == ConvertingFieldMatch::kNone ? TypeTreeIterator()
                                                                  : TypeTreeIterator(match.GetTree(), found->firstChild),
         typeName, position);
    return result;
}

// Opens the array, then reads and closes its "size" child, leaving the array open for its
// elements. count is 0 when there is no stored size or no conversion for it; on a false return it
// is left alone.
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
    // Each open array has its own cursor, so an inner array does not disturb the element index of
    // the outer one. The push may move the cursors, hence the new m_TopArray.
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

// Puts the bytes down in stored order; swapping them is left to the caller.
void ConvertingRead::ReadStoredBytesAt(void* destination, uint32_t size, uint64_t position)
{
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

void ConvertingRead::ReportArrayPastEnd()
{
    // A read at the window's end reports the corrupt data the way every out-of-range read does.
    uint8_t probe;
    m_Reader.ReadUInt8At(probe, uint64_t(GetRootEnd()));
}

// Applies to the innermost open entry only, so it has to come after that entry's begin and before
// IsCurrentVersion, which otherwise compares with 1.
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

// For a stored version of 2 this is true for 2 and 3 and false for 1.
bool ConvertingRead::IsVersionSmallerOrEqual(int32_t version) const
{
    return m_Top && m_Top->node.GetNode().m_Version <= version;
}

// MatchField looks up renames under this name, so searches made from now on use the renames of the
// new type. Only the pointer is kept: the text has to stay valid as long as the entry.
void ConvertingRead::SetCurrentTypeName(const char* typeName)
{
    if (m_Top)
        m_Top->typeName = typeName;
}

// Opens a raw byte array and leaves it open with the reader at its first byte;
// TransferTypelessData then reads and closes it. When the field is missing, byteSize is 0.
void ConvertingRead::TransferTypeless(uint32_t* byteSize, const char* name, uint32_t)
{
    int32_t count = 0;
    m_TypelessOpen = BeginArrayTransfer(name, "TypelessData", count);
    // A negative count, or one that CheckArrayFits refuses, is taken as 0, and the array stays
    // open.
    if (m_TypelessOpen && (count < 0 || !CheckArrayFits(m_Top->currentPosition + 4, uint64_t(count), 1)))
        count = 0;
    *byteSize = m_TypelessOpen ? uint32_t(count) : 0;
    // currentPosition is the place of the stored size, so the bytes begin 4 further on: with the
    // size at 100, at 104.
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

// Opens the root as BeginTransfer does, but keeps the registry's type name in the plan, so that
// reading many objects of one class in a row fetches it once.
void ConvertingRead::BeginObjectRoot(int classID)
{
    if (m_Plan == nullptr || m_Top != nullptr)
    {
        BeginTransfer("Base", GetTransferRootTypeName(classID), nullptr, true);
        return;
    }
    ConvertingReadPlan& plan = *m_Plan;
    const uint32_t generation = GetClassRegistryGeneration();
    // A new registry generation may have replaced the names, so the kept pointer is fetched again
    // even for the same class.
    if (plan.m_RootClassID != classID || plan.m_RootGeneration != generation || plan.m_RootTypeName == nullptr)
    {
        plan.m_RootClassID = classID;
        plan.m_RootGeneration = generation;
        plan.m_RootTypeName = GetTransferRootTypeName(classID);
        plan.m_RootMemo = ConvertingReadPlan::ParentTypeMemo();
    }
    if (plan.m_RootMemo.text != nullptr)
        m_ParentTypeMemo = plan.m_RootMemo;
    // What BeginTransfer does for the root.
    m_DidReadLastField = false;
    OpenRoot("Base", plan.m_RootTypeName);
}

// BeginObjectRoot pushes the root entry that object.Transfer reads under, and EndTransfer closes
// it.
void ConvertingReadObject(Object& object, ConvertingRead& transfer)
{
    // The class name is the type under which renamed fields are looked up.
    transfer.BeginObjectRoot(object.GetClassIDVirtual());
    object.Transfer(transfer);
    transfer.EndTransfer();
}
