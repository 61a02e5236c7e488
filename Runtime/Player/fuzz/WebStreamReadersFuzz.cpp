// Whole web-stream archives from the network, fed in pieces of varying size through the reader
// their header asks for: every file lands inside the reader's folder, no more bytes are written
// than the payload holds, no memory is taken ahead of the bytes, and destroying the reader leaves
// "mem:/" empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Web/FileStream.h"

namespace
{
void Fail(const char* what)
{
    fprintf(stderr, "webstreamreaders: %s\n", what);
    abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        GetMemoryManager().ThreadInitialize(0);
        CreateFileSystem();
        RunStaticSetups();
        return true;
    }();
    (void)ready;
    // The first byte picks the piece sizes, the second whether a check value is given.
    if (size < 2)
        return 0;
    uint32_t pieceSeed = data[0];
    bool withCrc = data[1] & 1;
    data += 2;
    size -= 2;

    WebStreamHeader header;
    // The stream refuses a header whose sizes do not add up before any reader sees the body.
    if (ParseWebStreamHeader(header, data, data + size) != kWebStreamHeaderParsed || !WebStreamHeaderSizesAddUp(header))
        return 0;
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(MemoryLabel::File);
    const uint64_t allocatedBefore = allocator->GetAllocatedMemorySize();
    std::unique_ptr<FileStream> reader;
    if (header.compressed)
        reader = std::make_unique<CompressedFileStreamMemory>();
    else
    {
        auto raw = std::make_unique<UncompressedFileStream>();
        raw->SetTotalSize(WebStreamRawPayloadLength(header));
        reader = std::move(raw);
    }
    if (withCrc)
        reader->SetExpectedCrc(0x12345678u);
    uint64_t at = header.headerSize;
    uint32_t state = pieceSeed * 2654435761u + 1;
    while (at < size && reader->GetError().empty())
    {
        state = state * 1103515245u + 12345u;
        uint64_t piece = 1 + (state >> 8) % (pieceSeed & 1 ? 300000 : 2000);
        piece = std::min<uint64_t>(piece, size - at);
        reader->FeedData(data + at, piece);
        at += piece;
    }
    if (reader->GetError().empty())
        reader->OnDownloadFinished();
    // A raw body's files take memory for the bytes that came (at most twice over while they
    // grow), whatever sizes the directory states; the staging buffer and bookkeeping come on top.
    if (!header.compressed && allocator->GetAllocatedMemorySize() > allocatedBefore + 2 * size + (4u << 20))
        Fail("memory taken ahead of the bytes");

    // Memory keys ignore letter case; the listing gives them lower-cased.
    std::string folder = reader->GetFolder();
    for (char& c : folder)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    dynamic_array<DirectoryEntry> list;
    GetFileSystem().Enumerate("mem:/", list, true, 0);
    uint64_t total = 0;
    for (const DirectoryEntry& record : list)
    {
        std::string path = record.path;
        if (path == folder)
            continue;
        std::string prefix = folder + "/";
        if (folder.empty() || path.compare(0, prefix.size(), prefix) != 0)
            Fail("a file outside the stream folder");
        if (!record.isDirectory && path != prefix + "__lock")
            total += GetFileLength(path.c_str());
    }
    if (total > reader->GetTotalSize())
        Fail("more bytes written than the payload holds");
    reader.reset();
    list.clear();
    GetFileSystem().Enumerate("mem:/", list, true, 0);
    if (!list.empty())
    {
        for (const DirectoryEntry& record : list)
            fprintf(stderr, "left: %s (folder %s)\n", record.path, folder.c_str());
        Fail("files left after the reader was destroyed");
    }
    return 0;
}
