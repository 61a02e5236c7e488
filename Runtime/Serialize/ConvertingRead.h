// ConvertingRead: the transfer kind that reads a stored object through the type tree it was written with.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

struct ConvertingStackEntry
{
    TypeTreeIterator node;      // the stored node
    const char* typeName;       // the type the running program asked for
    int64_t position;           // stream position of the node's data
    int32_t version;            // the version the running class writes
    int64_t currentPosition;    // stream position of the current child
    TypeTreeIterator currentChild;
    // The plan's guess for the next field asked for under this node, and the last one used.
    uint32_t nextStep;
    uint32_t lastStep;
    // Where the stored data of child knownEndChild, starting at knownEndStart, was found to end
    // when its read went through all of it: a lookup that passes over just that child starts
    // there instead of walking it again.
    uint32_t knownEndChild;
    int64_t knownEndStart;
    int64_t knownEnd;
};

// Moves position on by bytes, but never further than just past limit, so no sum can overflow.
// A negative size comes only from a malformed tree: its data is taken to run past the limit, so
// the next read there is reported instead of the position moving backwards.
inline void AdvanceStoredPosition(int64_t& position, int64_t bytes, int64_t limit)
{
    if (position > limit)
        return;
    position = bytes < 0 || bytes > limit - position ? limit + 1 : position + bytes;
}

// Rounds a position up to a multiple of 4, where the data after an aligned node starts.
inline int64_t AlignStoredPosition(int64_t position)
{
    return (position + 3) & ~int64_t(3);
}

// Stored names mostly share their first letters ("m_"), so this loop, which stops at the first
// difference, costs less than a call to strcmp.
inline bool SameSerializedName(const char* a, const char* b)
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

// What looking up one asked-for field among a stored node's children found. It depends only on
// the stored tree, the names asked for and the conversion and renamed-field tables, never on
// the object's data, so a plan can keep it for every object of the type.
struct ConvertingFieldMatch
{
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    uint32_t current = kNone;   // the node's current child when the search began
    uint32_t match = kNone;     // the stored field; kNone when the file lacks it
    uint32_t walkFrom = kNone;  // the first child passed over on the way to match
    uint32_t firstChild = kNone; // match's first child
    // A plan's compiled walk over the children passed over (first op and count); kNone when the
    // plan has none and the walk goes through the stored tree.
    uint32_t walkOps = kNone;
    uint32_t walkOpCount = 0;
    int64_t skip = 0;           // bytes of the children passed over when all are fixed size; -1 walk them
    ConversionFunction convert = nullptr;
    // The conversion of a stored scalar without children from its bytes, when it has one.
    ScalarConversionFunction convertScalar = nullptr;
    uint8_t storedSize = 0;     // the bytes convertScalar takes
    int8_t result = 0;          // the BeginTransfer result
    bool alignAfterSkip = false; // the position is rounded up to a multiple of 4 after the skip
    bool walkOne = false;       // one child (walkFrom) is passed over, and it is not of fixed size
    bool arrayElement = false;  // match is the element of an array node
    bool fromFirst = false;     // found by the second search, from the first child
    bool usedOldNames = false;  // the second search looked at old names of the node's type
};

// The field lookups of one stored type tree, made once and reused by every object read through
// it: per stored node, the lookups in the order the reads asked for them. Each one is reused only
// when the node, its current child and the names asked for are the same again, so objects whose
// transfers ask differently are read right, only without the saving.
class ConvertingReadPlan
{
public:
    explicit ConvertingReadPlan(MemoryLabel label = MemoryLabel::Serialization);
    void Clear();
    uint64_t GetStepCount() const { return m_Steps.size(); }

private:
    friend class ConvertingRead;
    // One step of walking stored data: what SkipTypeTreeNodeData does for a subtree, flattened.
    struct WalkOp
    {
        enum Kind : uint8_t { kAdvance, kCountedArray, kAlign };
        Kind kind;
        uint32_t size;  // bytes to advance, or the byte size of each array element
    };
    // A name asked for: a copy to compare with, and the caller's pointer when it points at text
    // that cannot change (a string constant of the program), which then equals by address alone.
    struct Name
    {
        const char* constant;
        uint32_t copy;  // offset in m_Strings
    };
    struct Step
    {
        ConvertingFieldMatch found;
        Name name;
        Name typeName;
        Name parentType;  // only when old names were looked up
        uint32_t next;    // the step that followed under the same node
        bool acceptOtherType;
        // A scalar's step whose field is not stored, or stored after children passed over by
        // their sum and not as an array's element: taken inline when it is the step expected next.
        bool plainScalar;
    };

    // How a stored node's data is read without a lookup per child: an array whose count is
    // followed by elements of one fixed size, or a reference's file and path identifiers. It
    // depends on the stored tree alone.
    struct Shape
    {
        enum Kind : uint8_t { kUnknown, kOther, kBlockArray, kReference };
        Kind kind;
        // A block array whose node is its "Array" alone, both of variable size: where the read of
        // its elements ends is where walking its data ends, after these roundings.
        bool endKnown;
        bool arrayAligns;
        bool fieldAligns;
        uint32_t elementSize;
        Name elementType;  // the element type a block array was matched with
    };
    // A parent type name found equal to a kept one during the current object read: within one
    // read the same text pointer keeps its text.
    struct ParentTypeMemo
    {
        const char* text = nullptr;
        uint32_t copy = 0;
    };

    // Starts over when the tree or the tables changed since the steps were made.
    void Bind(const TypeTree* tree)
    {
        const uint32_t generation = GetConvertingTablesGeneration();
        if (tree != m_Tree || generation != m_Generation)
            Rebind(tree, generation);
    }
    void Rebind(const TypeTree* tree, uint32_t generation);
    // The shape of node; elementType is the element type an array read asks for (null otherwise).
    const Shape& ShapeOf(TypeTreeIterator node, const char* elementType)
    {
        Shape& shape = m_Shapes[node.GetIndex()];
        if (shape.kind == Shape::kUnknown)
            MakeShape(node, elementType, shape);
        return shape;
    }
    void MakeShape(TypeTreeIterator node, const char* elementType, Shape& shape);
    uint32_t Head(uint32_t node) const { return node < m_Heads.size() ? m_Heads[node] : ConvertingFieldMatch::kNone; }
    inline const ConvertingFieldMatch* Find(ConvertingStackEntry& entry, const char* name, const char* typeName,
                                            bool acceptOtherType, ParentTypeMemo& memo);
    inline bool Matches(const Step& step, const ConvertingStackEntry& entry, const char* name, const char* typeName,
                        bool acceptOtherType, ParentTypeMemo& memo) const;
    // Find for a scalar field, taking the step only outside an array being read: null (and
    // nothing changed) otherwise.
    inline const ConvertingFieldMatch* FindScalar(ConvertingStackEntry& entry, const char* name, const char* typeName,
                                                  ParentTypeMemo& memo, bool inArray);
    void Record(ConvertingStackEntry& entry, const ConvertingFieldMatch& found, const char* name,
                const char* typeName, bool acceptOtherType);
    Name Keep(const char* text);
    // Flattens the walk over the children from first up to match; false when a child's length
    // depends on more than a count (arrays of variable-size elements).
    bool CompileWalk(TypeTreeIterator first, TypeTreeIterator match, ConvertingFieldMatch& found);
    bool CompileNode(TypeTreeIterator node);
    int64_t Walk(const ConvertingFieldMatch& found, CachedReader& reader, int64_t position, bool swap,
                 int64_t limit) const;
    bool Same(const Name& kept, const char* text) const
    {
        return text == kept.constant || SameSerializedName(m_Strings.data() + kept.copy, text);
    }
    // For texts that are mostly equal (parent type names): the library's compare is quicker
    // than the loop once it runs to the end.
    bool SameWhole(const Name& kept, const char* text) const
    {
        return text == kept.constant || strcmp(m_Strings.data() + kept.copy, text) == 0;
    }

    const TypeTree* m_Tree;
    uint32_t m_Generation;
    // A root name of the program's constant text found equal to the stored node's name, so that
    // the next objects skip the comparison.
    const char* m_CheckedRootName = nullptr;
    uint32_t m_CheckedRootNode = ConvertingFieldMatch::kNone;
    // The stored root's type name the class registry gave for m_RootClassID under its generation
    // m_RootGeneration, and a parent type found equal to it then: the registry's names keep
    // their text while its generation stands, so the next objects skip the lookup and the
    // comparison.
    int32_t m_RootClassID = -1;
    uint32_t m_RootGeneration = 0;
    const char* m_RootTypeName = nullptr;
    ParentTypeMemo m_RootMemo;
    dynamic_array<Step> m_Steps;
    dynamic_array<uint32_t> m_Heads;
    dynamic_array<char> m_Strings;
    dynamic_array<WalkOp> m_WalkOps;
    dynamic_array<Shape> m_Shapes;
};

struct ArrayCursor
{
    int32_t nextIndex = 0;
    int64_t cachedPosition = -1;
    int32_t cachedIndex = INT_MAX;
};

// Moves position past the stored data of node; arrays read their count at position. Skipping stops
// early once position passes limit (a corrupt count must not spin).
void SkipTypeTreeNodeData(TypeTreeIterator node, CachedReader& reader, int64_t& position, bool swap,
                          int64_t limit = INT64_MAX);

// Containers whose elements a converting read can take as one block of stored bytes.
template<class T>
struct IsBlockReadContainer : std::false_type
{
};
template<class T, class A>
struct IsBlockReadContainer<std::vector<T, A>> : std::bool_constant<IsStoredAsMemoryImage<T>()>
{
};
template<class T>
struct IsBlockReadContainer<dynamic_array<T>> : std::bool_constant<IsStoredAsMemoryImage<T>()>
{
};
template<class A>
struct IsBlockReadContainer<std::basic_string<char, std::char_traits<char>, A>> : std::true_type
{
};

template<class T>
struct IsReference : std::false_type
{
};
template<class T>
struct IsReference<PPtr<T>> : std::true_type
{
};

class ConvertingRead : public TransferBase
{
public:
    enum { kNotFound = 0, kMatchVariable = 1, kMatchFixed = 2, kConvert = -1 };

    ConvertingRead(TypeTreeIterator storedRoot, int64_t position, int32_t byteSize, uint32_t flags,
                   MemoryLabel label = MemoryLabel::BaseObject);
    // The stacks may point into the record itself.
    ConvertingRead(const ConvertingRead&) = delete;
    ConvertingRead& operator=(const ConvertingRead&) = delete;

    // The caller opens it over the stored bytes.
    CachedReader& GetCachedReader() { return m_Reader; }
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }

    bool IsReading() const { return true; }
    bool IsReadingPPtr() const { return true; }
    bool IsConvertingRead() const { return true; }
    bool DidReadLastField() const { return m_DidReadLastField; }

    // An optional second table of old names, looked up beside the global one. A read with one
    // keeps no plan: the plan's steps know only the global table.
    void SetRenamedFieldTable(const RenamedFieldTable* table)
    {
        m_SecondRenamedFields = table;
        if (table)
            m_Plan = nullptr;
    }
    // Field lookups kept for every object read through the same stored tree; set before the read.
    void SetPlan(ConvertingReadPlan* plan)
    {
        if (m_SecondRenamedFields || m_StoredRoot.IsNull() || !m_Stack.empty())
            return;
        m_Plan = plan;
        m_ParentTypeMemo = ConvertingReadPlan::ParentTypeMemo();
        if (m_Plan)
            m_Plan->Bind(m_StoredRoot.GetTree());
    }

    template<class T>
    __attribute__((always_inline)) void Transfer(T& data, const char* name, uint32_t = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data));
    }
    // Inlined into every field: a scalar's fast path is a few tests and one read, less than a call.
    template<class T>
    __attribute__((always_inline)) void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                                               uint32_t = 0)
    {
        if constexpr (SerializeTraits<T>::IsBasicType())
        {
            // A scalar the plan found stored as it is asked for is read in place: the lookup
            // and the read its own entry would make, without the entry.
            int64_t position = 0;
            const ConvertingFieldMatch* converted = nullptr;
            const ScalarLookup lookup = LookUpScalar(name, typeName, position, converted);
            if (lookup == kScalarStored)
                ReadStoredValueAt(data, uint64_t(position));
            else if (lookup == kScalarConvertedInPlace)
                ConvertStoredScalarAt(&data, *converted, uint64_t(position));
            else if (lookup == kScalarConverted)
            {
                // Its entry is open, as BeginTransfer leaves it.
                if (converted->convert)
                    converted->convert(&data, *this);
                EndTransfer();
            }
            if (lookup != kScalarByEntry)
                return;
        }
        else if constexpr (IsBlockReadContainer<T>::value)
        {
            if (ReadShapedArray(data, name))
                return;
        }
        else if constexpr (IsReference<T>::value)
        {
            if (ReadShapedReference(data, name))
                return;
        }
        ConversionFunction convert = nullptr;
        const int result = BeginTransfer(name, typeName, &convert, !SerializeTraits<T>::IsBasicType());
        if (result == kNotFound)
            return;
        if (result == kConvert)
        {
            if (convert)
                convert(&data, *this);
        }
        else
            SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        ReadStoredValue(data);
    }
    // Reads the current field's stored value at its position, reversed under ByteSwapped.
    template<class T>
    void ReadStoredValue(T& value)
    {
        ReadStoredValueAt(value, uint64_t(m_Top->position));
    }
    template<class T>
    void ReadStoredValueAt(T& value, uint64_t position)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // A stored byte other than 0 or 1 would make an invalid bool.
            uint8_t stored = 0;
            m_Reader.ReadUInt8At(stored, position);
            value = stored != 0;
        }
        else
        {
            // The common sizes read inline; the others through the bulk read.
            if constexpr (sizeof(T) == 1)
                m_Reader.ReadUInt8At(*reinterpret_cast<uint8_t*>(&value), position);
            else if constexpr (sizeof(T) == 2)
                m_Reader.ReadUInt16At(*reinterpret_cast<uint16_t*>(&value), position);
            else if constexpr (sizeof(T) == 4)
                m_Reader.ReadUInt32At(*reinterpret_cast<uint32_t*>(&value), position);
            else if constexpr (sizeof(T) == 8)
                m_Reader.ReadUInt64At(*reinterpret_cast<uint64_t*>(&value), position);
            else
                ReadStoredBytesAt(&value, sizeof(T), position);
            if (IsByteSwapped())
                SwapEndianBytes(value);
        }
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data);

    template<class T>
    void TransferPPtr(PPtr<T>& data)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        if (!ReadStoredReference(fileID, pathID))
        {
            Transfer(fileID, "m_FileID");
            const bool haveFileID = DidReadLastField();
            // Read even when unused, so the read ends where the stored reference does.
            Transfer(pathID, "m_PathID");
            if (!haveFileID)
                return;
        }
        SetReference(data, fileID, pathID, m_Top ? m_Top->node.Name() : nullptr);
    }

    // Positions come from the stored tree, which already holds the alignment.
    void Align() {}

    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* convert, bool acceptOtherType);
    // Opens the stored root "Base" of an object of the class, typed with the name its data is
    // stored under.
    void BeginObjectRoot(int classID);
    void EndTransfer()
    {
        m_Stack.pop_back();
        m_Top = m_Stack.empty() ? nullptr : &m_Stack.back();
        m_DidReadLastField = true;
    }
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& count);
    void EndArrayTransfer();

    void SetVersion(int32_t version);
    bool IsCurrentVersion() const;
    bool IsOldVersion(int32_t version) const;
    bool IsVersionSmallerOrEqual(int32_t version) const;
    void SetCurrentTypeName(const char* typeName);

    void TransferTypeless(uint32_t* byteSize, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessData(uint32_t byteSize, void* destination);

    const ConvertingStackEntry* GetTop() const { return m_Top; }
    int64_t GetRootEnd() const { return m_RootPosition + m_RootByteSize; }

private:
    void MatchField(const ConvertingStackEntry& entry, const char* name, const char* typeName, bool acceptOtherType,
                    ConvertingFieldMatch& found) const;
    int64_t ElementPosition(TypeTreeIterator element, int64_t firstPosition);
    // The stored bytes of the current field, in the file's byte order.
    void ReadStoredBytes(void* destination, uint32_t size) { ReadStoredBytesAt(destination, size, uint64_t(m_Top->position)); }
    void ReadStoredBytesAt(void* destination, uint32_t size, uint64_t position);
    // The stored position of the field found, reached from where its lookup began.
    int64_t FoundPosition(const ConvertingStackEntry& entry, const ConvertingFieldMatch& found);
    // The same for a lookup whose children passed over are all of fixed size (skip >= 0).
    int64_t SkippedPosition(const ConvertingStackEntry& entry, const ConvertingFieldMatch& found);
    // For a scalar field the plan has a step for: moves the top entry on to it and answers its
    // position when it is stored with the same type, or that it is not stored; one stored with
    // another type answers its match with the conversion, converted from its bytes when the match
    // has a scalar conversion (kScalarConvertedInPlace), else with its entry opened for the
    // conversion function (kScalarConverted). One without a step or an element of an array being
    // read goes through BeginTransfer.
    enum ScalarLookup { kScalarByEntry, kScalarStored, kScalarMissing, kScalarConverted, kScalarConvertedInPlace };
    inline ScalarLookup LookUpScalar(const char* name, const char* typeName, int64_t& position,
                                     const ConvertingFieldMatch*& converted);
    // What a converted scalar's entry and its conversion function would leave behind.
    void ConvertStoredScalarAt(void* destination, const ConvertingFieldMatch& found, uint64_t position);
    // The ending of a lookup that found a scalar stored with another type.
    ScalarLookup OpenConvertedScalar(const ConvertingFieldMatch& found, const char* typeName, int64_t position,
                                     const ConvertingFieldMatch*& converted)
    {
        converted = &found;
        if (found.convertScalar != nullptr)
        {
            m_DidReadLastField = true;
            return kScalarConvertedInPlace;
        }
        m_DidReadLastField = false;
        OpenConverted(found, typeName, position);
        return kScalarConverted;
    }
    // Opens the entry of a scalar stored with another type, for its conversion function.
    void OpenConverted(const ConvertingFieldMatch& found, const char* typeName, int64_t position);
    // The parent type compared in full, kept in the memo when equal; out of the inline path.
    bool SameParentType(const ConvertingReadPlan::Step& step, const char* typeName);
    ScalarLookup LookUpScalarSlow(const char* name, const char* typeName, int64_t& position,
                                  const ConvertingFieldMatch*& converted);
    void Push(TypeTreeIterator node, TypeTreeIterator firstChild, const char* typeName, int64_t position);
    int BeginRoot(const char* name, const char* typeName);
    // BeginRoot's work, inlined where an object's read opens its root.
    int OpenRoot(const char* name, const char* typeName);
    const ConvertingFieldMatch* LookUpField(ConvertingStackEntry& entry, const char* name, const char* typeName,
                                            bool acceptOtherType);
    // The position past the children a lookup passed over, walking their stored data.
    int64_t WalkTo(const ConvertingFieldMatch& found, int64_t position);
    // Whether count elements of at least minimumSize bytes can start at position; reports corruption if not.
    bool CheckArrayFits(int64_t position, uint64_t count, uint64_t minimumSize)
    {
        const int64_t end = GetRootEnd();
        if (position <= end && count <= uint64_t(end - position) / minimumSize)
            return true;
        ReportArrayPastEnd();
        return false;
    }
    void ReportArrayPastEnd();

    template<class Container>
    bool TransferArrayAsBlock(Container& data, int32_t count);
    // The field just looked up (its entry on top, none of its children read yet) has the shape,
    // so its data is read straight from the stored bytes: the same reads the lookups of its
    // children would make, without them.
    const ConvertingReadPlan::Shape* FreshEntryShape(ConvertingReadPlan::Shape::Kind kind, const char* elementType,
                                                     uint32_t elementSize);
    // After a block array read whose count was in range: notes in the parent entry where the
    // array's stored data ends.
    void NoteBlockEnd(const ConvertingReadPlan::Shape& shape, ConvertingStackEntry* parent, TypeTreeIterator node,
                      int64_t start, uint64_t bytes);
    template<class Container>
    bool ReadBlockArray(Container& data);
    // Sizes the container to count and reads its elements stored back to back from first.
    template<class Container>
    void ReadElementsAt(Container& data, int32_t count, int64_t first);
    bool ReadStoredReference(int32_t& fileID, int64_t& pathID);
    void ReadReferenceAt(int64_t position, int32_t& fileID, int64_t& pathID);
    template<class T>
    void SetReference(PPtr<T>& data, int32_t fileID, int64_t pathID, const char* field)
    {
        if (!UsesFileReferences())
            data.SetInstanceID(fileID);
        else
            data.SetInstanceID(TypedFileReferenceToInstanceID(fileID, pathID, T::GetClassIDStatic(), field));
    }
    // Reads the elements of a block array whose count is at position, in the stored node given;
    // parent is the entry the node was looked up under (null for none).
    template<class Container>
    void ReadBlockAt(Container& data, const ConvertingReadPlan::Shape& shape, ConvertingStackEntry* parent,
                     TypeTreeIterator node, int64_t position);

    // The plan's step expected next under the top entry when it was made for this name, compared
    // by address, from the entry's current child, and its parent type (for old names) is the
    // entry's: what every lookup of the plan tests first. Null otherwise.
    inline const ConvertingReadPlan::Step* ExpectedStep(const char* name);
    // For a block array or reference field whose step is the one expected next, found by its
    // name alone and not as an array's element, and whose stored node has the shape asked for:
    // moves the top entry on to the field as BeginTransfer would, and answers the shape with the
    // node and its position, so that the data is read with no entry of its own. Null, with
    // nothing changed, for any other field.
    const ConvertingReadPlan::Shape* LookUpShaped(const char* name, ConvertingReadPlan::Shape::Kind kind,
                                                  const char* elementType, uint32_t elementSize, int64_t& position,
                                                  TypeTreeIterator& node);
    template<class Container>
    bool ReadShapedArray(Container& data, const char* name);
    template<class T>
    bool ReadShapedReference(PPtr<T>& data, const char* name);

    // Objects seldom nest deeper than this: both stacks start in the record and move to the heap
    // only beyond it, so a read allocates nothing.
    static constexpr int kInlineDepth = 16;
    alignas(ConvertingStackEntry) unsigned char m_InlineStack[kInlineDepth * sizeof(ConvertingStackEntry)];
    alignas(ArrayCursor) unsigned char m_InlineArrays[kInlineDepth * sizeof(ArrayCursor)];

    CachedReader m_Reader;
    MemoryLabel m_MemoryLabel;
    int64_t m_RootPosition;
    int32_t m_RootByteSize;
    TypeTreeIterator m_StoredRoot;
    dynamic_array<ConvertingStackEntry> m_Stack;
    ConvertingStackEntry* m_Top;
    dynamic_array<ArrayCursor> m_Arrays;
    ArrayCursor* m_TopArray;
    bool m_DidReadLastField;
    bool m_TypelessOpen;
    const RenamedFieldTable* m_SecondRenamedFields;
    ConvertingReadPlan* m_Plan;
    ConvertingReadPlan::ParentTypeMemo m_ParentTypeMemo;
    // A lookup made without the plan, made in place by LookUpField: most reads never need one.
    alignas(ConvertingFieldMatch) unsigned char m_Looked[sizeof(ConvertingFieldMatch)];
};

inline bool ConvertingReadPlan::Matches(const Step& step, const ConvertingStackEntry& entry, const char* name,
                                        const char* typeName, bool acceptOtherType, ParentTypeMemo& memo) const
{
    const uint32_t current = entry.currentChild.IsNull() ? ConvertingFieldMatch::kNone : entry.currentChild.GetIndex();
    // The type asked for changes the result only when the caller does not accept another one.
    if (step.found.current != current || step.acceptOtherType != acceptOtherType || !Same(step.name, name) ||
        (!acceptOtherType && !Same(step.typeName, typeName)))
        return false;
    if (!step.found.usedOldNames || (entry.typeName == memo.text && step.parentType.copy == memo.copy))
        return true;
    if (!SameWhole(step.parentType, entry.typeName))
        return false;
    memo.text = entry.typeName;
    memo.copy = step.parentType.copy;
    return true;
}

inline const ConvertingFieldMatch* ConvertingReadPlan::Find(ConvertingStackEntry& entry, const char* name,
                                                            const char* typeName, bool acceptOtherType,
                                                            ParentTypeMemo& memo)
{
    // The step that followed the last one, else the last one again (an array's next element).
    // Each is loaded on its own: the two were just stored one by one, and a load spanning both
    // would wait for the stores to reach the cache.
    const uint32_t next = entry.nextStep;
    if (next != ConvertingFieldMatch::kNone)
    {
        const Step& step = m_Steps[next];
        if (Matches(step, entry, name, typeName, acceptOtherType, memo))
        {
            entry.lastStep = next;
            entry.nextStep = step.next;
            return &step.found;
        }
    }
    const uint32_t last = entry.lastStep;
    if (last != ConvertingFieldMatch::kNone)
    {
        const Step& step = m_Steps[last];
        if (Matches(step, entry, name, typeName, acceptOtherType, memo))
        {
            entry.nextStep = step.next;
            return &step.found;
        }
    }
    return nullptr;
}

inline const ConvertingReadPlan::Step* ConvertingRead::ExpectedStep(const char* name)
{
    if (m_Top == nullptr || m_Plan == nullptr || m_Top->nextStep == ConvertingFieldMatch::kNone)
        return nullptr;
    const ConvertingStackEntry& entry = *m_Top;
    const ConvertingReadPlan::Step& step = m_Plan->m_Steps[entry.nextStep];
    const uint32_t current = entry.currentChild.IsNull() ? ConvertingFieldMatch::kNone : entry.currentChild.GetIndex();
    // Names of the program's text match by address; others (script field names) by their text.
    if (step.found.current != current || !m_Plan->Same(step.name, name))
        return nullptr;
    if (step.found.usedOldNames &&
        !(entry.typeName == m_ParentTypeMemo.text && step.parentType.copy == m_ParentTypeMemo.copy) &&
        !SameParentType(step, entry.typeName))
        return nullptr;
    return &step;
}

inline ConvertingRead::ScalarLookup ConvertingRead::LookUpScalar(const char* name, const char* typeName,
                                                                 int64_t& position,
                                                                 const ConvertingFieldMatch*& converted)
{
    // What LookUpScalarSlow does for the step expected next when it is a plain one: the same
    // tests, in fewer instructions.
    const ConvertingReadPlan::Step* expected = ExpectedStep(name);
    if (expected != nullptr && expected->plainScalar && m_Plan->Same(expected->typeName, typeName))
    {
        ConvertingStackEntry& entry = *m_Top;
        const uint32_t next = entry.nextStep;
        const ConvertingReadPlan::Step& step = *expected;
        const ConvertingFieldMatch& found = step.found;
        entry.lastStep = next;
        entry.nextStep = step.next;
        if (found.match == ConvertingFieldMatch::kNone)
        {
            m_DidReadLastField = false;
            return kScalarMissing;
        }
        const int64_t at = SkippedPosition(entry, found);
        entry.currentChild = TypeTreeIterator(m_StoredRoot.GetTree(), found.match);
        entry.currentPosition = at;
        position = at;
        if (found.result == kConvert)
            return OpenConvertedScalar(found, typeName, at, converted);
        m_DidReadLastField = true;
        return kScalarStored;
    }
    return LookUpScalarSlow(name, typeName, position, converted);
}

inline const ConvertingFieldMatch* ConvertingReadPlan::FindScalar(ConvertingStackEntry& entry, const char* name,
                                                                  const char* typeName, ParentTypeMemo& memo,
                                                                  bool inArray)
{
    // The same choice as Find: the step that followed the last one first, else the last one.
    uint32_t candidate = entry.nextStep;
    bool next = true;
    if (candidate == ConvertingFieldMatch::kNone || !Matches(m_Steps[candidate], entry, name, typeName, false, memo))
    {
        candidate = entry.lastStep;
        next = false;
        if (candidate == ConvertingFieldMatch::kNone || !Matches(m_Steps[candidate], entry, name, typeName, false, memo))
            return nullptr;
    }
    const Step& step = m_Steps[candidate];
    if (step.found.match != ConvertingFieldMatch::kNone && step.found.arrayElement && inArray)
        return nullptr;
    if (next)
        entry.lastStep = candidate;
    entry.nextStep = step.next;
    return &step.found;
}

// Inlined into every scalar field's path, where a call would cost more than the sum.
inline __attribute__((always_inline)) int64_t ConvertingRead::SkippedPosition(const ConvertingStackEntry& entry,
                                                                              const ConvertingFieldMatch& found)
{
    int64_t position = found.fromFirst ? entry.position : entry.currentPosition;
    const int64_t limit = GetRootEnd();
    AdvanceStoredPosition(position, found.skip, limit);
    if (found.alignAfterSkip && position <= limit)
        position = AlignStoredPosition(position);
    return position;
}

inline int64_t ConvertingRead::FoundPosition(const ConvertingStackEntry& entry, const ConvertingFieldMatch& found)
{
    if (found.skip >= 0)
        return SkippedPosition(entry, found);
    int64_t position = found.fromFirst ? entry.position : entry.currentPosition;
    if (found.walkOne && entry.knownEndChild == found.walkFrom && entry.knownEndStart == position)
    {
        // The walk's one read, its count, still made: the reader is left where the walk leaves it.
        uint32_t count;
        m_Reader.ReadUInt32At(count, uint64_t(position));
        position = entry.knownEnd;
    }
    else if (found.walkOps != ConvertingFieldMatch::kNone)
        position = m_Plan->Walk(found, m_Reader, position, IsByteSwapped(), GetRootEnd());
    else
        position = WalkTo(found, position);
    return position;
}

inline const ConvertingReadPlan::Shape* ConvertingRead::LookUpShaped(const char* name, ConvertingReadPlan::Shape::Kind kind,
                                                              const char* elementType, uint32_t elementSize,
                                                              int64_t& position, TypeTreeIterator& node)
{
    const ConvertingReadPlan::Step* expected = ExpectedStep(name);
    // The entry BeginTransfer would open must be one whose first child is read first, as the
    // shaped reads require.
    if (expected == nullptr || !expected->acceptOtherType || expected->found.match == ConvertingFieldMatch::kNone ||
        expected->found.arrayElement || expected->found.firstChild != expected->found.match + 1)
        return nullptr;
    ConvertingStackEntry& entry = *m_Top;
    const uint32_t next = entry.nextStep;
    const ConvertingReadPlan::Step& step = *expected;
    const ConvertingFieldMatch& found = step.found;
    const TypeTreeIterator match(m_StoredRoot.GetTree(), found.match);
    const ConvertingReadPlan::Shape& shape = m_Plan->ShapeOf(match, elementType);
    if (shape.kind != kind || (kind == ConvertingReadPlan::Shape::kBlockArray &&
                               (shape.elementSize != elementSize || !m_Plan->Same(shape.elementType, elementType))))
        return nullptr;
    entry.lastStep = next;
    entry.nextStep = step.next;
    position = FoundPosition(entry, found);
    entry.currentChild = match;
    entry.currentPosition = position;
    node = match;
    return &shape;
}

template<class Container>
void ConvertingRead::ReadElementsAt(Container& data, int32_t count, int64_t first)
{
    typedef typename SerializeTraits<Container>::value_type Element;
    ResizeContainer(data, uint64_t(count));
    Element* elements = ContainerData(data);
    m_Reader.SetPosition(uint64_t(first));
    m_Reader.Read(elements, uint64_t(count) * sizeof(Element));
    if constexpr (sizeof(Element) > 1)
    {
        if (IsByteSwapped())
            for (int32_t i = 0; i < count; ++i)
                SwapEndianBytes(elements[i]);
    }
}

template<class Container>
bool ConvertingRead::TransferArrayAsBlock(Container& data, int32_t count)
{
    typedef typename SerializeTraits<Container>::value_type Element;
    // The first element decides: the same fixed-size type means the elements lie back to back.
    ConversionFunction convert = nullptr;
    const int result = BeginTransfer("data", SerializeTraits<Element>::GetTypeString(nullptr), &convert, false);
    if (result != kMatchFixed || m_Top->node.GetNode().m_ByteSize != int32_t(sizeof(Element)))
    {
        if (result != kNotFound)
        {
            EndTransfer();
            m_TopArray->nextIndex = 0;
        }
        return false;
    }
    const int64_t first = m_Top->position;
    EndTransfer();
    ReadElementsAt(data, count, first);
    m_TopArray->nextIndex = count;
    return true;
}

inline const ConvertingReadPlan::Shape* ConvertingRead::FreshEntryShape(ConvertingReadPlan::Shape::Kind kind,
                                                                        const char* elementType, uint32_t elementSize)
{
    if (m_Plan == nullptr)
        return nullptr;
    const ConvertingStackEntry& entry = *m_Top;
    if (entry.currentPosition != entry.position || entry.currentChild.IsNull() ||
        entry.currentChild.GetIndex() != entry.node.GetIndex() + 1)
        return nullptr;
    const ConvertingReadPlan::Shape& shape = m_Plan->ShapeOf(entry.node, elementType);
    const bool fits = shape.kind == kind &&
                      (kind != ConvertingReadPlan::Shape::kBlockArray ||
                       (shape.elementSize == elementSize && m_Plan->Same(shape.elementType, elementType)));
    return fits ? &shape : nullptr;
}

inline void ConvertingRead::NoteBlockEnd(const ConvertingReadPlan::Shape& shape, ConvertingStackEntry* parent,
                                         TypeTreeIterator node, int64_t start, uint64_t bytes)
{
    if (!shape.endKnown || parent == nullptr)
        return;
    // Only where the parent's lookup left it: an array element's start is not the parent's.
    if (parent->currentPosition != start || parent->currentChild != node)
        return;
    // The steps the walk over this node makes, in its order.
    const int64_t limit = GetRootEnd();
    int64_t end = start;
    AdvanceStoredPosition(end, 4, limit);
    // The count was read past the end: the walk reads it again and reports it.
    if (end > limit)
        return;
    AdvanceStoredPosition(end, int64_t(bytes), limit);
    if (shape.arrayAligns && end <= limit)
        end = AlignStoredPosition(end);
    if (shape.fieldAligns && end <= limit)
        end = AlignStoredPosition(end);
    parent->knownEndChild = node.GetIndex();
    parent->knownEndStart = start;
    parent->knownEnd = end;
}

template<class Container>
bool ConvertingRead::ReadBlockArray(Container& data)
{
    typedef typename SerializeTraits<Container>::value_type Element;
    const ConvertingReadPlan::Shape* shape = FreshEntryShape(
        ConvertingReadPlan::Shape::kBlockArray, SerializeTraits<Element>::GetTypeString(nullptr), uint32_t(sizeof(Element)));
    if (shape == nullptr)
        return false;
    ReadBlockAt(data, *shape, m_Top == m_Stack.data() ? nullptr : m_Top - 1, m_Top->node, m_Top->position);
    return true;
}

template<class Container>
void ConvertingRead::ReadBlockAt(Container& data, const ConvertingReadPlan::Shape& shape, ConvertingStackEntry* parent,
                                 TypeTreeIterator node, int64_t position)
{
    typedef typename SerializeTraits<Container>::value_type Element;
    // The array, its count and the field start together; the elements follow the count.
    int32_t count = 0;
    m_Reader.ReadUInt32At(*reinterpret_cast<uint32_t*>(&count), uint64_t(position));
    if (IsByteSwapped())
        SwapEndianBytes(count);
    if (count < 0 || !CheckArrayFits(position, uint64_t(count), sizeof(Element)))
        count = 0;
    else
        NoteBlockEnd(shape, parent, node, position, uint64_t(count) * sizeof(Element));
    if (count == 0)
    {
        ResizeContainer(data, 0);
        return;
    }
    int64_t first = position;
    AdvanceStoredPosition(first, 4, GetRootEnd());
    ReadElementsAt(data, count, first);
}

template<class Container>
bool ConvertingRead::ReadShapedArray(Container& data, const char* name)
{
    typedef typename SerializeTraits<Container>::value_type Element;
    int64_t position = 0;
    TypeTreeIterator node;
    const ConvertingReadPlan::Shape* shape =
        LookUpShaped(name, ConvertingReadPlan::Shape::kBlockArray, SerializeTraits<Element>::GetTypeString(nullptr),
                     uint32_t(sizeof(Element)), position, node);
    if (shape == nullptr)
        return false;
    ReadBlockAt(data, *shape, m_Top, node, position);
    // As the field's EndTransfer leaves it.
    m_DidReadLastField = true;
    return true;
}

template<class T>
bool ConvertingRead::ReadShapedReference(PPtr<T>& data, const char* name)
{
    int64_t position = 0;
    TypeTreeIterator node;
    if (LookUpShaped(name, ConvertingReadPlan::Shape::kReference, nullptr, 0, position, node) == nullptr)
        return false;
    int32_t fileID = 0;
    int64_t pathID = 0;
    ReadReferenceAt(position, fileID, pathID);
    m_DidReadLastField = true;
    SetReference(data, fileID, pathID, node.Name());
    return true;
}

inline bool ConvertingRead::ReadStoredReference(int32_t& fileID, int64_t& pathID)
{
    if (FreshEntryShape(ConvertingReadPlan::Shape::kReference, nullptr, 0) == nullptr)
        return false;
    ReadReferenceAt(m_Top->position, fileID, pathID);
    m_DidReadLastField = true;
    return true;
}

inline void ConvertingRead::ReadReferenceAt(int64_t position, int32_t& fileID, int64_t& pathID)
{
    m_Reader.ReadUInt32At(*reinterpret_cast<uint32_t*>(&fileID), uint64_t(position));
    int64_t second = position;
    AdvanceStoredPosition(second, 4, GetRootEnd());
    m_Reader.ReadUInt64At(*reinterpret_cast<uint64_t*>(&pathID), uint64_t(second));
    if (IsByteSwapped())
    {
        SwapEndianBytes(fileID);
        SwapEndianBytes(pathID);
    }
}

template<class Container>
void ConvertingRead::TransferSTLStyleArray(Container& data)
{
    typedef typename SerializeTraits<Container>::value_type Element;
    if constexpr (IsStoredAsMemoryImage<Element>())
    {
        if (ReadBlockArray(data))
            return;
    }
    int32_t count = 0;
    if (!BeginArrayTransfer("Array", "Array", count))
        return;
    TypeTreeIterator element = m_Top->node.Children().IsNull() ? TypeTreeIterator() : m_Top->node.Children().Next();
    int32_t elementSize = element.IsNull() ? 1 : element.GetNode().m_ByteSize;
    const uint64_t minimum = elementSize > 0 ? uint64_t(elementSize) : elementSize == -1 ? 4 : 1;
    if (count < 0 || element.IsNull() || !CheckArrayFits(m_Top->currentPosition, uint64_t(count), minimum))
        count = 0;

    bool done = false;
    if constexpr (IsStoredAsMemoryImage<Element>())
        done = count > 0 && TransferArrayAsBlock(data, count);
    if (!done)
    {
        ResizeContainer(data, uint64_t(count));
        Element* elements = ContainerData(data);
        for (int32_t i = 0; i < count && !m_Reader.IsOutOfBounds(); ++i)
            Transfer(elements[i], "data");
    }
    EndArrayTransfer();
}

// Reads an object's stored data under its root "Base".
void ConvertingReadObject(Object& object, ConvertingRead& transfer);
