// StreamRead: the transfer kind that reads field values from a cached reader in the platform's byte order.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Utilities/ByteSwap.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"

// The stream reads in both byte orders; Derived is the kind the nested transfers are called with.
template<class Derived, bool Swap>
class StreamReadTpl : public TransferBase
{
public:
    // Large stored counts are grown into in pieces, so a corrupt count cannot allocate more than
    // the stream actually delivers.
    static constexpr uint64_t kArrayChunkBytes = 1 << 20;

    StreamReadTpl(uint32_t flags, MemoryLabel label) : TransferBase(flags), m_MemoryLabel(label) {}

    static constexpr const char* kArrayElementName = "data";

    CachedReader& GetCachedReader() { return m_Reader; }
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }
    bool IsReading() const { return true; }
    bool IsReadingPPtr() const { return true; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        // The field a reference is read for, named in its error; array elements keep their array's.
        // A scalar holds no reference, so only compound fields name it.
        if constexpr (!SerializeTraits<T>::IsBasicType())
        {
            if (name != kArrayElementName)
                m_FieldName = name;
        }
        SerializeTraits<T>::Transfer(data, Self());
        if (metaFlags & AlignAfter)
            Align();
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // A stored byte other than 0 or 1 would make an invalid bool.
            uint8_t stored = 0;
            m_Reader.Read(stored);
            data = stored != 0;
            return;
        }
        else
        {
            m_Reader.Read(data);
            if constexpr (Swap)
                SwapEndianBytes(data);
        }
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        int32_t storedCount = 0;
        TransferBasicData(storedCount);
        if constexpr (!Swap)
        {
            if (m_Reader.GetActiveResourceImage() != nullptr)
            {
                if constexpr (IsStoredAsMemoryImage<Element>())
                    ReadFromResourceImage(data, storedCount);
                else
                    ReadElementsFromResourceImage(data, storedCount);
                return;
            }
        }
        const uint64_t count = storedCount < 0 ? 0 : uint64_t(storedCount);
        // Every element takes at least one stored byte (a memory image its whole size): a count
        // the bytes left cannot hold is corruption, refused before anything is allocated or read.
        constexpr uint64_t minimumBytes = IsStoredAsMemoryImage<Element>() ? sizeof(Element) : 1;
        if (count > m_Reader.GetBytesLeft() / minimumBytes)
        {
            m_Reader.CheckBounds(m_Reader.GetPosition(), count * minimumBytes);
            ResizeContainer(data, 0);
            return;
        }
        const uint64_t chunk = kArrayChunkBytes / sizeof(Element) + 1;
        if constexpr (IsStoredAsMemoryImage<Element>())
        {
            // Most arrays are one piece: sized once and read as one block.
            if (count <= chunk)
            {
                ResizeContainer(data, count);
                if (count == 0)
                    return;
                ReadMemoryImages(ContainerData(data), count);
                return;
            }
        }
        ResizeContainer(data, count < chunk ? count : chunk);
        for (uint64_t done = 0; done < count;)
        {
            const uint64_t piece = count - done < chunk ? count - done : chunk;
            if (data.size() < done + piece)
                GrowContainer(data, done + piece);
            Element* elements = ContainerData(data) + done;
            if constexpr (IsStoredAsMemoryImage<Element>())
                ReadMemoryImages(elements, piece);
            else
            {
                for (uint64_t i = 0; i < piece; ++i)
                    Transfer(elements[i], kArrayElementName);
            }
            done += piece;
            if (m_Reader.IsOutOfBounds())
            {
                ResizeContainer(data, done);
                break;
            }
        }
    }

    template<class T>
    void TransferPPtr(PPtr<T>& data)
    {
        int32_t fileID = 0;
        TransferBasicData(fileID);
        if (!UsesFileReferences())
        {
            m_Reader.Skip(sizeof(int64_t));
            data.SetInstanceID(fileID);
            return;
        }
        int64_t pathID = 0;
        TransferBasicData(pathID);
        data.SetInstanceID(TypedFileReferenceToInstanceID(fileID, pathID, T::GetClassIDStatic(), m_FieldName));
    }

    void Align() { m_Reader.Align4(); }
    void ReadDirect(void* destination, uint64_t size) { m_Reader.Read(destination, size); }

    // The stored count is checked against the bytes left, as callers allocate it before reading:
    // one that cannot be there is reported as corruption and read as 0.
    void TransferTypeless(uint32_t* byteSize, const char* = "", uint32_t = 0)
    {
        int32_t count = 0;
        TransferBasicData(count);
        if (count > 0)
            m_Reader.CheckBounds(m_Reader.GetPosition(), uint64_t(count));
        *byteSize = count < 0 || m_Reader.IsOutOfBounds() ? 0 : uint32_t(count);
    }
    // A null destination skips the bytes.
    void TransferTypelessData(uint32_t byteSize, void* destination)
    {
        if (byteSize == 0)
            return;
        if (destination)
            m_Reader.Read(destination, byteSize);
        else
            m_Reader.Skip(byteSize);
        Align();
    }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }

    // Elements stored as their memory image, back to back: one read, then each swapped if the
    // stream's byte order differs.
    template<class Element>
    void ReadMemoryImages(Element* elements, uint64_t count)
    {
        m_Reader.Read(elements, count * sizeof(Element));
        if constexpr (Swap && sizeof(Element) > 1)
        {
            for (uint64_t i = 0; i < count; ++i)
                SwapEndianBytes(elements[i]);
        }
    }

    template<class Container>
    void GrowContainer(Container& data, uint64_t size)
    {
        data.resize(size);
    }
    template<class T>
    void GrowContainer(dynamic_array<T>& data, uint64_t size)
    {
        data.resize_initialized(size, T(), true);
    }

    // {byte count, offset} in place of the inline bytes; the data comes from the active image.
    template<class Container>
    void ReadFromResourceImage(Container& data, int32_t storedByteCount)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        uint32_t byteCount = uint32_t(storedByteCount);
        uint32_t offset = 0;
        m_Reader.Read(offset);
        const uint8_t* source = m_Reader.GetResourceImageData(offset, byteCount);
        m_Reader.ClearActiveResourceImage();
        if (source == nullptr)
        {
            ResizeContainer(data, 0);
            return;
        }
        ResizeContainer(data, byteCount / sizeof(Element));
        if (!data.empty())
            memcpy(static_cast<void*>(ContainerData(data)), source, data.size() * sizeof(Element));
    }

    // The same {byte count, offset} for elements with a stored form of their own (references,
    // records): they are read in that form out of the image, one after the other.
    template<class Container>
    void ReadElementsFromResourceImage(Container& data, int32_t storedByteCount)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        const uint32_t byteCount = uint32_t(storedByteCount);
        uint32_t offset = 0;
        m_Reader.Read(offset);
        uint8_t* source = m_Reader.GetResourceImageData(offset, byteCount);
        m_Reader.ClearActiveResourceImage();
        ResizeContainer(data, 0);
        if (source == nullptr || byteCount == 0)
            return;
        uint8_t* blocks[1] = {source};
        MemoryCacherReadBlocks image(blocks, byteCount, (uint64_t(byteCount) + 3) & ~uint64_t(3));
        Derived elements(GetFlags(), m_MemoryLabel);
        CachedReader& reader = elements.GetCachedReader();
        reader.InitRead(image, 0, byteCount);
        while (reader.GetPosition() < byteCount)
        {
            Element element{};
            elements.Transfer(element, "data");
            if (reader.IsOutOfBounds())
                break;
            data.push_back(element);
        }
        reader.End();
    }

    CachedReader m_Reader;
    MemoryLabel m_MemoryLabel;
    const char* m_FieldName = nullptr;
};

class StreamRead : public StreamReadTpl<StreamRead, false>
{
public:
    explicit StreamRead(uint32_t flags = 0, MemoryLabel label = MemoryLabel::BaseObject) : StreamReadTpl(flags, label) {}
};
