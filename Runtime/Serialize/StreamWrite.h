// StreamWrite: the transfer kind that appends field values to a cached writer.
#pragma once

#include <cstdint>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"

// Appends values to a cached writer in call order, with nothing stored beyond counts, bytes and
// padding, so a reader must ask for the same fields and alignments in the same order. Transfer
// passes itself to the value's SerializeTraits, which can call back for scalars, arrays and
// references. The writer must be bound with InitWrite before the first field, and the flags set
// before the first reference, since they choose its stored form.
class StreamWrite : public TransferBase
{
public:
    explicit StreamWrite(uint32_t flags = 0, int32_t targetPlatform = kInMemoryTarget)
        : TransferBase(flags), m_TargetPlatform(targetPlatform)
    {
    }

    CachedWriter& GetCachedWriter() { return m_Writer; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    void SetTargetPlatform(int32_t targetPlatform) { m_TargetPlatform = targetPlatform; }
    bool IsWriting() const { return true; }
    bool IsWritingPPtr() const { return true; }

    template<class T>
    void Transfer(T& data, const char*, uint32_t metaFlags = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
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
        m_Writer.Write(data);
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        int32_t count = int32_t(data.size());
        m_Writer.Write(count);
        // An empty array is its four-byte count alone.
        if (count == 0)
            return;
        // Memory-image elements go out in one write: three int32_t values take 4 + 12 bytes. The
        // size is computed in 64 bits so a large count cannot wrap.
        if constexpr (IsStoredAsMemoryImage<Element>())
            m_Writer.Write(ContainerData(data), uint64_t(count) * sizeof(Element));
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }

    template<class T>
    void TransferPPtr(PPtr<T>& data)
    {
        int32_t fileID = data.GetInstanceID();
        int64_t pathID = 0;
        if (UsesFileReferences())
        {
            // A null reference skips the lookup and stays (0, 0), which reads back as null because
            // its path is 0.
            fileID = 0;
            if (data.GetInstanceID() != 0)
                InstanceIDToLocalIdentifier(data.GetInstanceID(), fileID, pathID);
        }
        m_Writer.Write(fileID);
        m_Writer.Write(pathID);
    }

    void Align() { m_Writer.Align4(); }

    // Typeless data: the count first, then the bytes.
    void TransferTypeless(uint32_t* byteSize, const char* = "", uint32_t = 0) { m_Writer.Write(int32_t(*byteSize)); }
    void TransferTypelessData(uint32_t byteSize, const void* data)
    {
        // Returning before Align matters: an empty blob adds no padding after its count, even at
        // an unaligned position.
        if (byteSize == 0)
            return;
        m_Writer.Write(data, byteSize);
        Align();
    }

private:
    CachedWriter m_Writer;
    int32_t m_TargetPlatform;
};

// Sets the flags and target and hands back the writer for the caller to bind to a block store.
inline CachedWriter& StreamWriteInit(StreamWrite& transfer, uint32_t flags, int32_t targetPlatform)
{
    transfer.SetFlags(flags);
    transfer.SetTargetPlatform(targetPlatform);
    return transfer.GetCachedWriter();
}
