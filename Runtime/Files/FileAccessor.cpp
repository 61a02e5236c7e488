// Files: the accessor's forwarding to its entry's accessor handler, and the copy of one
// file's bytes between any two handlers.
#include "Runtime/Files/FileAccessor.h"

#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// Each operation looks up the handler from the accessor's own copy of the entry and passes that
// entry along, so the state of an open file travels with the entry. Without a handler, operations
// report failure or zero, except closing, which succeeds. The copy routine builds on this with two
// accessors, moving data through one buffer of at most this many bytes.
constexpr uint64_t kCopyPieceSize = 65536;
}

FileAccessor::FileAccessor() : m_IsOpen(false) {}

// Close leaves the flag set, so an accessor closed by hand is closed once more here.
FileAccessor::~FileAccessor()
{
    if (m_IsOpen)
        Close();
}

bool FileAccessor::Open(const FileSystemEntry& entry, FileOpenMode mode, int32_t options)
{
    // Reopening must not leak what was open before.
    if (m_IsOpen)
        Close();
    // The handler works on this copy, so the caller's entry may go away after the call.
    m_Entry.Copy(entry);
    m_IsOpen = true;
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    return handler && handler->Open(m_Entry, mode, options);
}

bool FileAccessor::Open(const char* path, FileOpenMode mode, int32_t options)
{
    FileSystemEntry entry(path);
    return Open(entry, mode, options);
}

// The count starts at zero and is stored even on failure, so a caller can use it without checking
// the result, as File::Read does. A null bytesRead is allowed.
bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    uint64_t count = 0;
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    bool ok = handler && handler->Read(m_Entry, size, buffer, &count);
    if (bytesRead)
        *bytesRead = count;
    return ok;
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    uint64_t count = 0;
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    bool ok = handler && handler->ReadAt(m_Entry, position, size, buffer, &count);
    if (bytesRead)
        *bytesRead = count;
    return ok;
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    uint64_t count = 0;
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    bool ok = handler && handler->Write(m_Entry, size, data, &count);
    if (bytesWritten)
        *bytesWritten = count;
    return ok;
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    uint64_t count = 0;
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    bool ok = handler && handler->WriteAt(m_Entry, position, size, data, &count);
    if (bytesWritten)
        *bytesWritten = count;
    return ok;
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    return handler && handler->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    return handler ? handler->Position(m_Entry) : 0;
}

uint64_t FileAccessor::Size()
{
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    return handler ? handler->Size(m_Entry) : 0;
}

bool FileAccessor::Close()
{
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    // With no handler there is nothing to close; answering false would make File::Close log an
    // error.
    if (!handler)
        return true;
    return handler->Close(m_Entry);
}

bool CopyFileThroughAccessors(const FileSystemEntry& source, const FileSystemEntry& destination)
{
    FileAccessor reader;
    FileAccessor writer;
    // The source opens first, so a missing source leaves the destination untouched. On the early
    // returns the destructors close whatever was opened.
    if (!reader.Open(source, FileOpenMode::Read) || !writer.Open(destination, FileOpenMode::Write))
        return false;
    uint64_t size = reader.Size();
    // Opening for writing has already created or emptied the destination, so an empty source only
    // needs the close.
    if (size == 0)
        return writer.Close();

    // A small file gets a buffer of just its own size. A 150000-byte file moves as 65536, 65536
    // and 18928 bytes.
    uint64_t pieceSize = size < kCopyPieceSize ? size : kCopyPieceSize;
    void* buffer = VELTO_MALLOC(MemoryLabel::File, pieceSize);
    if (!buffer)
        return false;
    bool ok = true;
    uint64_t written = 0;
    while (ok && written < size)
    {
        uint64_t wanted = size - written < pieceSize ? size - written : pieceSize;
        uint64_t count = 0;
        uint64_t countWritten = 0;
        // A read may return less than wanted, and the loop goes on from there. A read of zero
        // bytes ends the copy as a failure, since a source that shrank would otherwise loop for
        // ever.
        ok = reader.Read(wanted, buffer, &count) && count > 0 && writer.Write(count, buffer, &countWritten) &&
             countWritten == count;
        written += countWritten;
    }
    VELTO_FREE(MemoryLabel::File, buffer);
    // Closed explicitly, even after a failed piece, because the destructor would discard the
    // result.
    bool closed = writer.Close();
    return ok && closed;
}
