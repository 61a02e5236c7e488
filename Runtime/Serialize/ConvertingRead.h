// ConvertingRead: the transfer kind that reads a stored object through the type tree it was written with.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/Core/PPtr.h"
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

class ConvertingRead : public TransferBase
{
public:
    enum { kNotFound = 0, kMatchVariable = 1, kMatchFixed = 2, kConvert = -1 };

    ConvertingRead(TypeTreeIterator storedRoot, int64_t position, int32_t byteSize, uint32_t flags,
                   MemoryLabel label = MemoryLabel::BaseObject);

    // The caller opens it over the stored bytes.
    CachedReader& GetCachedReader() { return m_Reader; }
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }

    bool IsReading() const { return true; }
    bool IsReadingPPtr() const { return true; }
    bool IsConvertingRead() const { return true; }
    bool DidReadLastField() const { return m_DidReadLastField; }

    // An optional second table of old names, looked up beside the global one.
    void SetRenamedFieldTable(const RenamedFieldTable* table) { m_SecondRenamedFields = table; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(&data));
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t = 0)
    {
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
        if constexpr (std::is_same_v<T, bool>)
        {
            // A stored byte other than 0 or 1 would make an invalid bool.
            uint8_t stored = 0;
            ReadStoredBytes(&stored, 1);
            value = stored != 0;
        }
        else
        {
            ReadStoredBytes(&value, sizeof(T));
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
        Transfer(fileID, "m_FileID");
        const bool haveFileID = DidReadLastField();
        // Read even when unused, so the read ends where the stored reference does.
        Transfer(pathID, "m_PathID");
        if (!haveFileID)
            return;
        if (!UsesFileReferences())
            data.SetInstanceID(fileID);
        else
            data.SetInstanceID(TypedFileReferenceToInstanceID(fileID, pathID, T::GetClassIDStatic(),
                                                              m_Top ? m_Top->node.Name() : nullptr));
    }

    // Positions come from the stored tree, which already holds the alignment.
    void Align() {}

    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* convert, bool acceptOtherType);
    void EndTransfer();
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
    bool FindChild(ConvertingStackEntry& entry, const char* name, const RenamedFieldTable::NameSet* oldNames,
                   const RenamedFieldTable::NameSet* moreOldNames, bool fromFirst, TypeTreeIterator& match,
                   int64_t& position);
    int64_t ElementPosition(TypeTreeIterator element, int64_t firstPosition);
    // The stored bytes of the current field, in the file's byte order.
    void ReadStoredBytes(void* destination, uint32_t size);
    void Push(TypeTreeIterator node, const char* typeName, int64_t position);
    // Whether count elements of at least minimumSize bytes can start at position; reports corruption if not.
    bool CheckArrayFits(int64_t position, uint64_t count, uint64_t minimumSize);

    template<class Container>
    bool TransferArrayAsBlock(Container& data, int32_t count);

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
};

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
    m_TopArray->nextIndex = count;
    return true;
}

template<class Container>
void ConvertingRead::TransferSTLStyleArray(Container& data)
{
    typedef typename SerializeTraits<Container>::value_type Element;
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
