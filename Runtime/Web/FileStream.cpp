// Web streams: the directory, the write passes, the CRC and the stream folder of the readers.
#include "Runtime/Web/FileStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Crc.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace
{
const char kDirectoryError[] = "Invalid Velto Web File (Can't read Directory).";
// Re-reading the directory from the start for every chunk must stay cheap.
constexpr uint64_t kMaxDirectoryBytes = 8u << 20;
} // namespace

// The range is half-open in payload offsets, so end - start is the file's size. No lock is taken
// here; ReadDirectory calls it with m_Mutex already held.
void FileStream::AddFile(const std::string& name, uint64_t start, uint64_t end)
{
    StreamFileEntry entry;
    entry.name = name;
    entry.start = start;
    entry.end = end;
    m_Entries.push_back(std::move(entry));
}

// Parses from the first byte on each attempt and adds entries only after a full read, so a failed
// attempt leaves the list empty. For a payload of 500 bytes, an incomplete directory at 300 bytes
// waits for more, while at 500 it becomes an error.
bool FileStream::ReadDirectory(const uint8_t* data, uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Entries.clear();
    std::vector<WebStreamDirectoryEntry> directory;
    WebStreamDirectoryResult result = ReadWebStreamDirectory(data, size, PayloadLength(), directory);
    if (result == WebStreamDirectoryResult::Read)
    {
        m_Error.clear();
        // The offset is widened before the addition, so the end is computed in 64 bits whatever
        // the width of the directory's fields.
        for (const WebStreamDirectoryEntry& entry : directory)
            AddFile(entry.name, entry.offset, uint64_t(entry.offset) + entry.size);
        return true;
    }
    // Incomplete means waiting for more payload, unless no more can come.
    if (result == WebStreamDirectoryResult::Invalid || size >= PayloadLength() || size > kMaxDirectoryBytes)
        m_Error = kDirectoryError;
    else
        m_Error.clear();
    return false;
}

// An expected CRC of 0 means no check: nothing is accumulated and CheckCrc succeeds. The value
// must be set before the directory reads, because WritePayload starts the running CRC at that
// moment.
void FileStream::BeginCrc()
{
    if (m_ExpectedCrc)
        m_RunningCrc = CrcInit();
}

void FileStream::UpdateCrc(const uint8_t* data, uint64_t size)
{
    if (m_ExpectedCrc)
        m_RunningCrc = CrcUpdate(m_RunningCrc, data, size);
}

bool FileStream::CheckCrc()
{
    if (!m_ExpectedCrc)
        return true;
    uint32_t calculated = CrcFinalize(m_RunningCrc);
    if (calculated == m_ExpectedCrc)
        return true;
    m_Error = FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                           m_ExpectedCrc, calculated);
    return false;
}

// The first name is appended to base as it stands, so base must end with a separator: "mem:/" and
// "x/CAB-12" give "mem:/CAB-12".
std::string FileStream::CreateUniqueStreamDirectory(const std::string& base)
{
    if (!m_Entries.empty())
    {
        const std::string& name = m_Entries.front().name;
        size_t slash = name.rfind('/');
        std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
        // The markers count only in the last component: "CAB-1/data" yields "data" and gets a
        // numbered folder.
        if (last.find("CAB-") != std::string::npos || last.find("BuildPlayer-") != std::string::npos ||
            last.find("CustomAssetBundle-") != std::string::npos)
        {
            // The name comes from the archive: one the file system refuses (too long, say) falls
            // back to a numbered folder rather than leaving the stream without one.
            std::string candidate = base + last;
            // A name already in use also falls through to the numbers, so two readers of the same
            // archive don't share a folder that one of them would later delete.
            if (!IsFileCreated(candidate.c_str()) && !IsDirectoryCreated(candidate.c_str()) &&
                CreateDirectoryRecursive(candidate.c_str()))
                return candidate;
        }
    }
    for (int number = 1; number <= 9999; ++number)
    {
        std::string candidate = JoinPath(base, FormatString("VeltoWebStream-%d", number));
        // The first free number decides: if its folder can't be created, the search ends with an
        // empty result instead of trying the next number.
        if (!IsFileCreated(candidate.c_str()) && !IsDirectoryCreated(candidate.c_str()))
            return CreateDirectoryRecursive(candidate.c_str()) ? candidate : std::string();
    }
    return std::string();
}

bool FileStream::CreateStreamDirectory()
{
    if (GetFileSystem().MountMemoryFileSystem())
        m_Folder = CreateUniqueStreamDirectory("mem:/");
    if (m_Folder.empty())
    {
        m_Error = "Couldn't create cache directory!";
        return false;
    }
    return true;
}

bool FileStream::PrepareFile(const std::string&, uint64_t)
{
    return true;
}

// Chunks must arrive in payload order, with processed as the offset of the chunk's first byte.
// Until the directory reads, chunks are only appended to m_DirectoryBytes; the call that completes
// it makes the folder and then calls itself once with everything collected.
void FileStream::WritePayload(const uint8_t* chunk, uint64_t n, uint64_t processed)
{
    if (!m_DirectoryRead)
    {
        uint64_t had = m_DirectoryBytes.size();
        m_DirectoryBytes.resize_uninitialized(had + n);
        memcpy(m_DirectoryBytes.data() + had, chunk, n);
        if (!ReadDirectory(m_DirectoryBytes.data(), m_DirectoryBytes.size()))
            return;
        // Must be set before the nested call below, which would otherwise collect the bytes again
        // instead of writing them.
        m_DirectoryRead = true;
        if (!CreateStreamDirectory())
            return;
        SetFileFlags(m_Folder.c_str(), 3, 3);
        // The lock file stays open while files are written; RemoveStreamFolder or the disk-cache
        // commit closes it.
        m_LockFile.Open(JoinPath(m_Folder, "__lock").c_str(), FileOpenMode::Write);
        BeginCrc();
        // Everything collected so far is written as one chunk from the payload's start, so a file
        // that begins inside the directory's bytes loses nothing.
        dynamic_array<uint8_t> collected(MemoryLabel::File);
        // The swap hands the collected bytes to a local, so they are released when this block
        // ends.
        collected.swap(m_DirectoryBytes);
        WritePayload(collected.data(), collected.size(), 0);
        return;
    }

    const uint64_t chunkEnd = processed + n;
    // File bytes [written, limit) of an entry lie in this chunk.
    auto limitOf = [&](const StreamFileEntry& entry) -> uint64_t {
        // Without this test the unsigned subtraction below would wrap for a file that starts after
        // the chunk.
        if (entry.start >= chunkEnd)
            return 0;
        return std::min(chunkEnd, entry.end) - entry.start;
    };
    // Says whether the entry has work in this chunk. A file starting exactly at chunkEnd passes
    // the first test so that an empty file at the very end of the payload is still created; a
    // non-empty one there is turned down by its limit of 0.
    auto needs = [&](const StreamFileEntry& entry) {
        if (entry.failed || !entry.path.empty() || entry.start > chunkEnd)
            return false;
        if (entry.end == entry.start)
            return true;
        // Bytes before the chunk were written with earlier chunks.
        return entry.written < limitOf(entry) && entry.written + entry.start >= processed;
    };

    // The CRC covers the written pieces in payload order, whatever order the directory lists
    // the files in, so a check value does not depend on how the body was cut into chunks.
    std::vector<std::pair<const uint8_t*, uint64_t>> written;
    // Only one output file is open at a time. If entry 1 is open with bytes left in this chunk and
    // entry 0 also needs some, the first pass skips 0 and serves 1, and the second serves 0.
    // Another pass is requested only when the open file can still advance or fail, so the loop
    // ends.
    bool again = true;
    while (again)
    {
        again = false;
        for (size_t i = 0; i < m_Entries.size(); ++i)
        {
            StreamFileEntry& entry = m_Entries[i];
            if (!needs(entry))
                continue;
            if (m_OpenIndex >= 0 && m_OpenIndex != int64_t(i))
            {
                // The open file still has bytes here: its turn comes in this pass.
                if (needs(m_Entries[m_OpenIndex]))
                {
                    again = true;
                    continue;
                }
                // It goes on in a later chunk: close it for now and reopen it then.
                m_OutFile.Close();
                m_OpenIndex = -1;
            }
            std::string path = JoinPath(m_Folder, entry.name);
            if (m_OpenIndex < 0)
            {
                // Names may contain folders, so the parent has to exist before the file is opened.
                CreateDirectoryRecursive(GetParentPath(path).c_str());
                // Room is prepared only before the first opening; a reopened file already holds
                // its first entry.written bytes.
                if (!entry.opened && !PrepareFile(path, entry.end - entry.start))
                {
                    m_Error = "Couldn't create cache file in memory!";
                    entry.failed = true;
                    continue;
                }
                if (!m_OutFile.Open(path.c_str(), entry.opened ? FileOpenMode::ReadWrite : FileOpenMode::Write))
                {
                    m_Error = "Couldn't open the cache file!";
                    entry.failed = true;
                    continue;
                }
                entry.opened = true;
                m_OpenIndex = int64_t(i);
            }
            uint64_t limit = limitOf(entry);
            uint64_t count = limit > entry.written ? limit - entry.written : 0;
            // For a file at [1500, 2600), the chunk [1000, 2000) gives limit 500, count 500 and
            // source offset 500. The next chunk, [2000, 3000), gives limit 1100, count 600 and
            // source offset 0, which completes the file.
            const uint8_t* from = chunk + (entry.start + entry.written - processed);
            if (count && !m_OutFile.WriteAt(entry.written, from, count))
            {
                m_Error = "Couldn't write to the cache file!";
                entry.failed = true;
                m_OutFile.Close();
                m_OpenIndex = -1;
                continue;
            }
            entry.written += count;
            m_BytesWritten += count;
            if (count)
                written.emplace_back(from, count);
            // An empty file gets here with 0 == 0 and completes at once. The path is set after the
            // close and makes later passes skip the entry.
            if (entry.written == entry.end - entry.start)
            {
                m_OutFile.Close();
                m_OpenIndex = -1;
                entry.path = path;
            }
        }
    }
    // All pointers lead into the same chunk, so sorting by address puts the pieces in payload
    // order.
    std::sort(written.begin(), written.end());
    for (const auto& [from, count] : written)
        UpdateCrc(from, count);
}

// Both files are closed first, as an open file can block deletion on some platforms. Clearing
// m_Folder makes a second call harmless, and after a disk-cache commit it is already empty, so the
// committed files stay.
void FileStream::RemoveStreamFolder()
{
    m_OutFile.Close();
    m_LockFile.Close();
    m_OpenIndex = -1;
    if (!m_Folder.empty())
        DeleteFileOrDirectory(m_Folder.c_str());
    m_Folder.clear();
    m_DirectoryBytes.clear();
}

bool FileStream::CompleteDownload()
{
    // An earlier error is kept, not replaced by one about the directory or the CRC.
    if (IsFinishedOrFailed())
        return false;
    if (!m_DirectoryRead)
    {
        m_Error = kDirectoryError;
        return false;
    }
    return CheckCrc();
}

UncompressedFileStream::UncompressedFileStream()
{
    m_DirectoryBytes.reserve(1024);
}

// The folder is removed here because the base destructor does not do it.
UncompressedFileStream::~UncompressedFileStream()
{
    RemoveStreamFolder();
    if (m_StagingBuffer)
        VELTO_FREE(MemoryLabel::File, m_StagingBuffer);
}

// Cuts the input into pieces that fit the staging buffer: 600,000 bytes become 262,144, 262,144
// and 75,712. Cancelling takes effect between pieces.
void UncompressedFileStream::FeedData(const uint8_t* data, uint64_t size)
{
    if (IsFinishedOrFailed())
        return;
    if (!m_StagingBuffer)
        m_StagingBuffer = static_cast<uint8_t*>(VELTO_MALLOC(MemoryLabel::File, kWebStreamPieceSize));
    if (m_ProcessedSize > m_TotalSize)
    {
        ErrorString(FormatString("Processing more than expected, %d < %d", int(m_ProcessedSize), int(m_TotalSize)));
        return;
    }
    while (size && !m_Cancelled)
    {
        uint64_t slice = std::min(size, kWebStreamPieceSize);
        memcpy(m_StagingBuffer, data, slice);
        WritePayload(m_StagingBuffer, slice, m_ProcessedSize);
        // Advanced after the write, because WritePayload needs the offset of the piece's first
        // byte.
        m_ProcessedSize += slice;
        data += slice;
        size -= slice;
    }
}

// The result is not needed here: a failure is left in m_Error.
void UncompressedFileStream::OnDownloadFinished()
{
    CompleteDownload();
}

// Creates the file at its full size without data; WritePayload then fills it from the front.
// Without a memory file system it returns false, and the entry is marked as failed.
bool UncompressedFileStream::PrepareFile(const std::string& path, uint64_t size)
{
    MemoryFileSystem* memory = static_cast<MemoryFileSystem*>(GetFileSystem().MountMemoryFileSystem());
    return memory && memory->CreateFileWithData(path.c_str(), nullptr, size, true);
}
