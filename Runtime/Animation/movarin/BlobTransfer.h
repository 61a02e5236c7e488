// Transfers of Movarin blobs in the six transfer kinds: OffsetPtr targets, blob arrays (a count and
// an OffsetPtr), fixed arrays ("staticvector") and the size-and-root pair an asset owns. Reads
// check every stored count against the bytes there before allocating; a count that cannot be
// there, or an allocation that fails, marks the read as failed and every later blob member of it
// is left alone, so the owner can drop the whole blob.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Animation/movarin/MovarinMemory.h"
#include "Runtime/Animation/movarin/MovarinTypes.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace movarin
{
// What blob transfers find in the transfer's user data: the allocator targets come from, and the
// first reason a read was refused (null while the read is sound).
struct BlobTransferContext
{
    memory::Allocator* allocator = nullptr;
    const char* failure = nullptr;

    explicit BlobTransferContext(memory::Allocator* blobAllocator) : allocator(blobAllocator) {}
    bool Failed() const { return failure != nullptr; }
    void Fail(const char* reason)
    {
        if (failure == nullptr)
            failure = reason;
    }
};

template<class TransferFunction>
BlobTransferContext& GetBlobContext(TransferFunction& transfer)
{
    return *static_cast<BlobTransferContext*>(transfer.GetUserData());
}

template<class TF>
constexpr bool kIsTypeTreeKind = std::is_same_v<TF, GenerateTypeTree>;
template<class TF>
constexpr bool kIsRemapKind = std::is_same_v<TF, RemapPPtr>;
template<class TF>
constexpr bool kIsWriteKind = std::is_same_v<TF, StreamWrite>;
template<class TF>
constexpr bool kIsConvertingKind = std::is_same_v<TF, ConvertingRead>;
template<class TF>
constexpr bool kIsStreamReadKind = std::is_same_v<TF, StreamRead> || std::is_same_v<TF, StreamReadSwapped>;

// The fewest stored bytes one element can take: its size for numbers, kMinStoredSize where a record
// declares it, else 4 (every record holds at least one 32-bit member).
template<class T, class = void>
struct BlobMinStoredSize
{
    static constexpr uint64_t value = std::is_arithmetic_v<T> ? sizeof(T) : 4;
};
template<class T>
struct BlobMinStoredSize<T, std::void_t<decltype(T::kMinStoredSize)>>
{
    static constexpr uint64_t value = T::kMinStoredSize;
};
template<>
struct BlobMinStoredSize<float4>
{
    static constexpr uint64_t value = 16;
};
template<>
struct BlobMinStoredSize<xform>
{
    static constexpr uint64_t value = 48;
};

// Elements whose stored bytes are their in-memory bytes.
template<class T>
constexpr bool kBlobMemoryImage = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// A record constructed with its defaults, or null when the allocator has nothing.
template<class T>
T* NewBlobRecord(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T));
    return memory ? new (memory) T() : nullptr;
}

template<class T>
T* NewBlobArray(memory::Allocator& allocator, uint64_t count)
{
    if (count == 0 || count > SIZE_MAX / sizeof(T))
        return nullptr;
    void* memory = allocator.Allocate(size_t(count * sizeof(T)), alignof(T));
    if (memory == nullptr)
        return nullptr;
    T* elements = static_cast<T*>(memory);
    for (uint64_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// Stored bytes left for an array that starts here, for the count checks.
template<class TF>
uint64_t BlobBytesLeft(TF& transfer)
{
    if constexpr (kIsConvertingKind<TF>)
    {
        const ConvertingStackEntry* top = transfer.GetTop();
        const int64_t end = transfer.GetRootEnd();
        return top && top->currentPosition < end ? uint64_t(end - top->currentPosition) : 0;
    }
    else
        return transfer.GetCachedReader().GetBytesLeft();
}

template<class TF>
bool BlobCountFits(TF& transfer, int64_t count, uint64_t minimumSize)
{
    return count >= 0 && uint64_t(count) <= BlobBytesLeft(transfer) / minimumSize;
}

// Reads count elements from a stream kind; numbers in one block.
template<class T, class TF>
void ReadBlobElements(TF& transfer, T* elements, uint64_t count)
{
    if constexpr (kIsStreamReadKind<TF> && kBlobMemoryImage<T>)
    {
        transfer.GetCachedReader().Read(elements, count * sizeof(T));
        if constexpr (sizeof(T) > 1 && std::is_same_v<TF, StreamReadSwapped>)
            for (uint64_t i = 0; i < count; ++i)
                SwapEndianBytes(elements[i]);
    }
    else
    {
        BlobTransferContext& context = GetBlobContext(transfer);
        for (uint64_t i = 0; i < count && !context.Failed(); ++i)
            transfer.Transfer(elements[i], "data");
    }
}

// Steps a stream over count stored elements that have no place to go.
template<class T, class TF>
void SkipBlobElements(TF& transfer, uint64_t count)
{
    if constexpr (kBlobMemoryImage<T>)
        transfer.GetCachedReader().Skip(int64_t(count * sizeof(T)));
    else
    {
        BlobTransferContext& context = GetBlobContext(transfer);
        for (uint64_t i = 0; i < count && !context.Failed(); ++i)
        {
            T scratch{};
            transfer.Transfer(scratch, "data");
        }
    }
}

// The description of an array member: "vector" or "staticvector" with "Array" of "size" and "data".
template<class T>
void DescribeBlobArray(GenerateTypeTree& transfer, const char* name, const char* typeName)
{
    transfer.BeginTransfer(name, typeName, nullptr, 0);
    int32_t size = 0;
    transfer.BeginArrayTransfer("Array", "Array", size, 0);
    T element{};
    transfer.Transfer(element, "data");
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

// The target of an OffsetPtr member, in place of the offset: "OffsetPtr" with one child "data".
template<class T, class TF>
void TransferOffsetPtrTarget(OffsetPtr<T>& pointer, TF& transfer)
{
    if constexpr (kIsTypeTreeKind<TF>)
    {
        // Described from a stand-alone default target, never from the data.
        T standalone{};
        transfer.Transfer(standalone, "data");
    }
    else if constexpr (kIsRemapKind<TF>)
        return;
    else
    {
        BlobTransferContext& context = GetBlobContext(transfer);
        if (context.Failed())
            return;
        if (pointer.IsNull())
        {
            T* target = NewBlobRecord<T>(*context.allocator);
            if (target == nullptr)
            {
                context.Fail("an allocation failed");
                return;
            }
            pointer.Set(target);
        }
        transfer.Transfer(*pointer.Get(), "data");
    }
}

// A blob array: the stored count, then the elements. A read allocates a fresh run (count 0 gives
// null); storage the array held before stays unused in the allocator.
template<class T, class TF>
void TransferBlobArray(uint32_t& count, OffsetPtr<T>& data, const char* name, TF& transfer)
{
    if constexpr (kIsTypeTreeKind<TF>)
        DescribeBlobArray<T>(transfer, name, "vector");
    else if constexpr (kIsRemapKind<TF>)
        return;
    else if constexpr (kIsWriteKind<TF>)
    {
        T* elements = data.Get();
        int32_t stored = elements ? int32_t(count) : 0;
        transfer.TransferBasicData(stored);
        for (int32_t i = 0; i < stored; ++i)
            transfer.Transfer(elements[i], "data");
    }
    else
    {
        BlobTransferContext& context = GetBlobContext(transfer);
        if (context.Failed())
            return;
        int32_t stored = 0;
        bool opened = false;
        if constexpr (kIsConvertingKind<TF>)
        {
            ConversionFunction convert = nullptr;
            if (transfer.BeginTransfer(name, "vector", &convert, true) == ConvertingRead::kNotFound)
                return;
            opened = transfer.BeginArrayTransfer("Array", "Array", stored);
            if (!opened)
            {
                transfer.EndTransfer();
                return;
            }
        }
        else
            transfer.TransferBasicData(stored);

        if (!BlobCountFits(transfer, stored, BlobMinStoredSize<T>::value))
            context.Fail("a stored count is larger than the data");
        else
        {
            T* elements = NewBlobArray<T>(*context.allocator, uint64_t(stored));
            if (stored != 0 && elements == nullptr)
            {
                if constexpr (kIsStreamReadKind<TF>)
                    SkipBlobElements<T>(transfer, uint64_t(stored));
                context.Fail("an allocation failed");
                stored = 0;
            }
            count = uint32_t(stored);
            data.Set(elements);
            if (elements)
                ReadBlobElements(transfer, elements, uint64_t(stored));
        }
        if constexpr (kIsConvertingKind<TF>)
        {
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
        }
    }
}

// A fixed array of N entries: N stored on write; a read keeps at most N and steps over the rest.
template<class T, size_t N, class TF>
void TransferStaticArray(T (&data)[N], const char* name, TF& transfer)
{
    if constexpr (kIsTypeTreeKind<TF>)
        DescribeBlobArray<T>(transfer, name, "staticvector");
    else if constexpr (kIsRemapKind<TF>)
        return;
    else if constexpr (kIsWriteKind<TF>)
    {
        int32_t stored = int32_t(N);
        transfer.TransferBasicData(stored);
        for (size_t i = 0; i < N; ++i)
            transfer.Transfer(data[i], "data");
    }
    else
    {
        BlobTransferContext& context = GetBlobContext(transfer);
        if (context.Failed())
            return;
        int32_t stored = 0;
        if constexpr (kIsConvertingKind<TF>)
        {
            ConversionFunction convert = nullptr;
            if (transfer.BeginTransfer(name, "staticvector", &convert, true) == ConvertingRead::kNotFound)
                return;
            if (!transfer.BeginArrayTransfer("Array", "Array", stored))
            {
                transfer.EndTransfer();
                return;
            }
        }
        else
            transfer.TransferBasicData(stored);

        if (!BlobCountFits(transfer, stored, BlobMinStoredSize<T>::value))
            context.Fail("a stored count is larger than the data");
        else
        {
            const uint64_t kept = std::min<uint64_t>(uint64_t(stored), N);
            ReadBlobElements(transfer, data, kept);
            // The converting read addresses members by the stored tree; the streams must step over.
            if constexpr (kIsStreamReadKind<TF>)
                SkipBlobElements<T>(transfer, uint64_t(stored) - kept);
        }
        if constexpr (kIsConvertingKind<TF>)
        {
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
        }
    }
}

// The root of an asset's blob pair after its size member: a missing root is made in one block
// reserved at the stored size (capped at the bytes there), then the root's members move in place.
template<class Root, class TF>
void TransferBlobRoot(uint32_t storedSize, Root*& root, const char* name, memory::ChainedAllocator& allocator,
                      TF& transfer)
{
    if constexpr (kIsTypeTreeKind<TF>)
    {
        Root* standalone = new Root();
        transfer.Transfer(*standalone, name);
        delete standalone;
        return;
    }
    else if constexpr (kIsRemapKind<TF>)
        return;
    else
    {
        BlobTransferContext& context = GetBlobContext(transfer);
        if (context.Failed())
            return;
        if (root == nullptr)
        {
            uint64_t reserve = storedSize;
            if constexpr (!kIsWriteKind<TF>)
                reserve = std::min<uint64_t>(reserve, BlobBytesLeft(transfer) + alignof(Root));
            allocator.AppendBlock(size_t(reserve));
            root = NewBlobRecord<Root>(allocator);
            if (root == nullptr)
            {
                context.Fail("an allocation failed");
                return;
            }
        }
        transfer.Transfer(*root, name);
    }
}

// A blob root stored behind its size, the reads and writes below it sharing context, which
// collects the first failure of a read.
template<class Root, class TF>
void TransferSizedBlobRoot(uint32_t& size, Root*& root, const char* sizeName, const char* name,
                           memory::ChainedAllocator& allocator, BlobTransferContext& context, TF& transfer)
{
    void* previous = transfer.GetUserData();
    transfer.SetUserData(&context);
    transfer.Transfer(size, sizeName);
    TransferBlobRoot(size, root, name, allocator, transfer);
    transfer.SetUserData(previous);
}

// What a finished read found wrong: the blob reads' failure, else a read past the data's end.
template<class TF>
const char* BlobReadFault(const BlobTransferContext& context, TF& transfer)
{
    if (context.failure)
        return context.failure;
    return transfer.GetCachedReader().IsOutOfBounds() ? "the data ends early" : nullptr;
}
} // namespace movarin

template<class T>
struct SerializeTraits<movarin::OffsetPtr<T>>
{
    typedef movarin::OffsetPtr<T> value_type;
    static const char* GetTypeString(const void*) { return "OffsetPtr"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool IsContainer() { return false; }
    template<class TransferFunction>
    static void Transfer(movarin::OffsetPtr<T>& data, TransferFunction& transfer)
    {
        movarin::TransferOffsetPtrTarget(data, transfer);
    }
};

template<>
struct SerializeTraits<movarin::float4>
{
    typedef movarin::float4 value_type;
    static const char* GetTypeString(const void*) { return "float4"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool IsContainer() { return false; }
    template<class TransferFunction>
    static void Transfer(movarin::float4& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<movarin::xform>
{
    typedef movarin::xform value_type;
    static const char* GetTypeString(const void*) { return "xform"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool IsContainer() { return false; }
    template<class TransferFunction>
    static void Transfer(movarin::xform& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.t, "t");
        transfer.Transfer(data.q, "q");
        transfer.Transfer(data.s, "s");
    }
};
