// Web streams: the "VeltoWeb" reader over liblzma's raw LZMA1 decoder, and the decoder's memory.
#include <lzma.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Web/FileStream.h"

namespace
{
// A request must match this size exactly to get the shared buffer; any other size gets a block of
// its own.
constexpr uint64_t kSharedLzmaBufferSize = 8388608;

// One large block that is kept between streams and lent to one user at a time. The mutex guards
// both other fields; inUse is true while the block is lent, and a returned block stays allocated
// for the next user.
struct SharedLzmaBuffer
{
    Mutex mutex;
    void* buffer = nullptr;
    bool inUse = false;
};

// A local static is built on first use, so the buffer's state is ready whichever static or thread
// asks for it first.
SharedLzmaBuffer& GetSharedLzmaBuffer()
{
    static SharedLzmaBuffer shared;
    return shared;
}

// A block still on loan is left alone, because its decoder may yet read or write it.
void FreeSharedLzmaBuffer(void*)
{
    SharedLzmaBuffer& shared = GetSharedLzmaBuffer();
    Mutex::AutoLock lock(shared.mutex);
    if (shared.buffer && !shared.inUse)
    {
        VELTO_FREE(MemoryLabel::File, shared.buffer);
        shared.buffer = nullptr;
    }
}

StaticSetupRegistration g_SharedLzmaBufferCleanup(nullptr, &FreeSharedLzmaBuffer, 0, nullptr);

// The division finds a product that would overflow before it is formed, and the test of size keeps
// it from dividing by zero. A null return is how liblzma learns that memory ran out.
void* LzmaAlloc(void*, size_t count, size_t size)
{
    if (size && count > SIZE_MAX / size)
        return nullptr;
    return WebStreamLzmaAlloc(uint64_t(count) * size);
}

void LzmaFree(void*, void* pointer)
{
    WebStreamLzmaFree(pointer);
}

// Streams keep a pointer to this table, so it has to outlive every decoder.
const lzma_allocator kLzmaAllocator = {&LzmaAlloc, &LzmaFree, nullptr};
} // namespace

// Lends the shared block if it is free, making it on first use. When it is lent already or cannot
// be made, control falls through to a separate allocation, so a second stream with the same
// dictionary size still works.
void* WebStreamLzmaAlloc(uint64_t size)
{
    if (size == kSharedLzmaBufferSize)
    {
        SharedLzmaBuffer& shared = GetSharedLzmaBuffer();
        Mutex::AutoLock lock(shared.mutex);
        if (!shared.inUse)
        {
            if (!shared.buffer)
                shared.buffer = VELTO_MALLOC_ALIGNED(MemoryLabel::File, size, 16);
            if (shared.buffer)
            {
                shared.inUse = true;
                return shared.buffer;
            }
        }
    }
    return VELTO_MALLOC_ALIGNED(MemoryLabel::File, size ? size : 1, 16);
}

// The address alone tells the shared block, which is only marked free, from a separate one, which
// is released. Null returns early, so it cannot match a shared buffer that was never made.
void WebStreamLzmaFree(void* pointer)
{
    if (!pointer)
        return;
    SharedLzmaBuffer& shared = GetSharedLzmaBuffer();
    {
        Mutex::AutoLock lock(shared.mutex);
        if (pointer == shared.buffer)
        {
            shared.inUse = false;
            return;
        }
    }
    VELTO_FREE(MemoryLabel::File, pointer);
}

// liblzma requires the initial value, and it also lets lzma_end run on a stream whose decoder
// setup failed.
struct CompressedFileStream::Decoder
{
    lzma_stream stream = LZMA_STREAM_INIT;
};

CompressedFileStream::CompressedFileStream() = default;

CompressedFileStream::~CompressedFileStream()
{
    FreeDecoder();
}

// Can be called repeatedly, since each pointer is cleared once freed. lzma_end must come before
// the delete: it hands the decoder's inner memory back through the allocator, including the shared
// block.
void CompressedFileStream::FreeDecoder()
{
    if (m_OutputBuffer)
        VELTO_FREE(MemoryLabel::File, m_OutputBuffer);
    m_OutputBuffer = nullptr;
    if (m_Decoder)
    {
        lzma_end(&m_Decoder->stream);
        VELTO_DELETE(m_Decoder, MemoryLabel::File);
        m_Decoder = nullptr;
    }
    m_DecoderReady = false;
}

// Reads five bytes of LZMA properties and a four-byte unpacked size, then returns the start of the
// compressed data and takes the header off size. The first piece must hold the whole header, as
// nothing is collected across calls; null means no decoder is ready.
const uint8_t* CompressedFileStream::InitDecoder(const uint8_t* data, uint64_t& size)
{
    if (size < kWebStreamLzmaHeaderSize)
    {
        m_Error = FormatString("Invalid Velto Web File (LZMA header to short, got %d, needed %d).", int(size),
                               int(kWebStreamLzmaHeaderSize));
        return nullptr;
    }
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_ret result = lzma_properties_decode(&filters[0], &kLzmaAllocator, data, 5);
    // The dictionary is allocated whole up front, so an untrusted size is capped.
    if (result == LZMA_OK && static_cast<lzma_options_lzma*>(filters[0].options)->dict_size > kMaxDictionarySize)
        result = LZMA_OPTIONS_ERROR;
    if (result == LZMA_OK)
    {
        m_Decoder = VELTO_NEW(Decoder, MemoryLabel::File)();
        m_Decoder->stream.allocator = &kLzmaAllocator;
        result = lzma_raw_decoder(&m_Decoder->stream, filters);
    }
    // The options were allocated through kLzmaAllocator, so they go back through it, whether or
    // not the setup worked.
    if (filters[0].options)
        kLzmaAllocator.free(nullptr, filters[0].options);
    if (result != LZMA_OK)
    {
        m_Error = FormatString("Invalid Velto Web File (Couldn't Decode LZMA Header, Error %d, props: "
                               "%02x%02x%02x%02x%02x)",
                               int(result), data[0], data[1], data[2], data[3], data[4]);
        FreeDecoder();
        return nullptr;
    }
    // Little-endian: the bytes 00 00 01 00 give 65536. The casts keep the shift of the top byte
    // unsigned.
    m_TotalSize = uint32_t(data[5]) | uint32_t(data[6]) << 8 | uint32_t(data[7]) << 16 | uint32_t(data[8]) << 24;
    m_ProcessedSize = 0;
    m_OutputBuffer = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(MemoryLabel::File, kWebStreamPieceSize, 16));
    if (!m_OutputBuffer)
        return nullptr;
    size -= kWebStreamLzmaHeaderSize;
    m_DecoderReady = true;
    return data + kWebStreamLzmaHeaderSize;
}

// Runs the decoder until this input yields no more output. The decoder keeps its state between
// calls, so the compressed data may be split at any byte.
void CompressedFileStream::Decompress(const uint8_t* data, uint64_t size)
{
    lzma_stream& stream = m_Decoder->stream;
    stream.next_in = data;
    stream.avail_in = size;
    while (m_Error.empty() && !m_Cancelled)
    {
        // Never asks for more than the header promised, so the stream ends at that size without
        // needing an end marker, and input after it is ignored.
        uint64_t out = std::min(kWebStreamPieceSize, m_TotalSize - m_ProcessedSize);
        if (out == 0)
            return;
        stream.next_out = m_OutputBuffer;
        stream.avail_out = out;
        lzma_ret result = lzma_code(&stream, LZMA_RUN);
        // LZMA_BUF_ERROR only means that no progress was possible, normally because the input is
        // used up, so the next piece can carry on.
        if (result != LZMA_OK && result != LZMA_STREAM_END && result != LZMA_BUF_ERROR)
        {
            m_Error = "Invalid Velto Web File (Decompression Failure).";
            return;
        }
        uint64_t produced = out - stream.avail_out;
        if (produced == 0)
            return;
        // The write comes before the count moves on, because the memory stream uses
        // m_ProcessedSize as the offset to write at.
        WriteDecompressed(produced);
        m_ProcessedSize += produced;
    }
}

void CompressedFileStream::FeedData(const uint8_t* data, uint64_t size)
{
    if (IsFinishedOrFailed())
        return;
    if (!m_DecoderReady)
    {
        data = InitDecoder(data, size);
        if (!data)
            return;
    }
    Decompress(data, size);
}

void CompressedFileStream::OnDownloadFinished()
{
    FreeDecoder();
}

void CompressedFileStream::Cancel()
{
    m_Cancelled = true;
    FreeDecoder();
}

CompressedFileStreamMemory::~CompressedFileStreamMemory()
{
    RemoveStreamFolder();
}

// Decompress already caps a piece at what is left; the minimum here keeps that bound at the write
// itself.
void CompressedFileStreamMemory::WriteDecompressed(uint64_t size)
{
    WritePayload(m_OutputBuffer, std::min(size, m_TotalSize - m_ProcessedSize), m_ProcessedSize);
}

// The decoder is freed here only if CompleteDownload succeeds; otherwise it stays until Cancel or
// the destructor.
void CompressedFileStreamMemory::OnDownloadFinished()
{
    if (CompleteDownload())
        CompressedFileStream::OnDownloadFinished();
}
