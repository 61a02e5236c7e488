// Files: the local handler's file operations over the C library's streams and the POSIX
// calls; every path that no mounted handler claims ends here.
#include "Runtime/Files/LocalFileSystemPosix.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/ShellFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/FileTime.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace
{
// The reason of this thread's last failed call, for the file layer's messages.
thread_local int t_LastErrno = 0;

bool Failed()
{
    t_LastErrno = errno;
    return false;
}

// A C stream open for update must not go from writing to reading, or back, without a flush or a
// seek in between: the bytes still buffered are lost otherwise. The stream notes which way it went
// last, and every read or write moves it through a seek when the way changes.
enum class StreamUse : uint8_t
{
    None,
    Reading,
    Writing,
};

// A positioned read goes straight to the descriptor and only notes where the stream must stand
// afterwards; the stream is moved there when it is next used, so that a run of positioned reads
// costs one system call each.
struct OpenStream
{
    FILE* stream;
    int64_t pendingPosition; // -1: the stream stands where it should
    StreamUse lastUse;
    bool readable;
    bool writable;
};

OpenStream* OpenStreamOf(const FileSystemEntry& entry) { return static_cast<OpenStream*>(entry.OpenFile()); }

// The stream, moved to where the last positioned read left it, and ready for the given use.
FILE* StreamFor(const FileSystemEntry& entry, StreamUse use)
{
    OpenStream* open = OpenStreamOf(entry);
    if (!open)
        return nullptr;
    if (open->pendingPosition >= 0)
    {
        fseeko(open->stream, (off_t)open->pendingPosition, SEEK_SET);
        open->pendingPosition = -1;
    }
    else if (open->lastUse != StreamUse::None && open->lastUse != use)
        fseeko(open->stream, 0, SEEK_CUR);
    open->lastUse = use;
    return open->stream;
}

// For calls that set the position themselves: a pending move would be wasted, and the seek they
// make is the switch between reading and writing.
FILE* StreamForAbsoluteSeek(const FileSystemEntry& entry)
{
    OpenStream* open = OpenStreamOf(entry);
    if (!open)
        return nullptr;
    open->pendingPosition = -1;
    open->lastUse = StreamUse::None;
    return open->stream;
}

// The stream's error indicator becomes the entry's last error; it is cleared so that one
// failed call does not mark every later one.
bool TakeStreamError(FileSystemEntry& entry, FILE* stream)
{
    int error = ferror(stream);
    entry.SetLastError(error);
    if (error)
    {
        t_LastErrno = errno;
        clearerr(stream);
    }
    return error == 0;
}

// A read or write the open mode does not allow fails as the stream would, but without moving
// the position, as every other handler does.
bool RefusedByMode(FileSystemEntry& entry, bool allowed)
{
    if (allowed)
        return false;
    entry.SetLastError(1);
    t_LastErrno = EBADF;
    return true;
}

// Bytes still buffered for writing reach the file before anything reads it behind the stream's
// back (a positioned read, a size or truncation by path).
bool FlushPendingOutput(const FileSystemEntry& entry)
{
    OpenStream* open = OpenStreamOf(entry);
    if (!open || open->lastUse != StreamUse::Writing)
        return true;
    open->lastUse = StreamUse::None;
    if (fflush(open->stream) == 0)
        return true;
    t_LastErrno = errno;
    clearerr(open->stream);
    return false;
}

bool ShouldSkip(const DirectoryEntry& record, const char* name, uint32_t filter)
{
    if (filter == 0)
        return false;
    if ((filter & SkipDotNames) && name[0] == '.')
        return true;
    if (record.isDirectory)
        return (filter & (record.isHidden ? SkipHiddenDirectories : SkipDirectories)) != 0;
    return (filter & (record.isHidden ? SkipHiddenFiles : SkipFiles)) != 0;
}

bool EnumeratePath(const char* path, dynamic_array<DirectoryEntry>& list, bool recursive, uint32_t filter)
{
    DIR* directory = opendir(path);
    if (!directory)
        return Failed();

    char base[kFilePathCapacity];
    size_t baseLength = strlen(path);
    memcpy(base, path, baseLength + 1);
    if (baseLength == 0 || base[baseLength - 1] != '/')
    {
        if (baseLength + 1 > (size_t)kMaxFilePathLength)
        {
            closedir(directory);
            return false;
        }
        base[baseLength++] = '/';
        base[baseLength] = '\0';
    }

    bool complete = true;
    while (dirent* item = readdir(directory))
    {
        const char* name = item->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        size_t nameLength = strlen(name);
        if (baseLength + nameLength > (size_t)kMaxFilePathLength)
        {
            ErrorString(FormatString("Listing '%s': the path of '%s' is too long and is left out", path, name));
            complete = false;
            continue;
        }

        DirectoryEntry& record = list.push_back_uninitialized();
        memcpy(record.path, base, baseLength);
        memcpy(record.path + baseLength, name, nameLength + 1);
        struct stat status;
        if (stat(record.path, &status) == 0)
        {
            record.isDirectory = S_ISDIR(status.st_mode);
            record.modificationTime = FileTimeFromSeconds(status.st_mtime);
        }
        else
        {
            record.isDirectory = false;
            record.modificationTime = 0;
        }
        struct stat linkStatus;
        record.isSymbolicLink = lstat(record.path, &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode);
        record.isHidden = name[0] == '.';

        if (ShouldSkip(record, name, filter))
        {
            list.pop_back();
            continue;
        }
        // Links are listed but not followed, so a link to an ancestor cannot loop.
        if (recursive && record.isDirectory && !record.isSymbolicLink)
        {
            char childPath[kFilePathCapacity];
            memcpy(childPath, record.path, baseLength + nameLength + 1);
            if (!EnumeratePath(childPath, list, recursive, filter))
            {
                closedir(directory);
                return false;
            }
        }
    }
    closedir(directory);
    return complete;
}
} // namespace

bool LocalFileSystemPosix::Open(FileSystemEntry& entry, FileOpenMode mode, int32_t)
{
    const char* path = entry.Path();
    FILE* stream = nullptr;
    switch (mode)
    {
        case FileOpenMode::Read:
            stream = fopen(path, "rb");
            break;
        case FileOpenMode::Write:
            stream = fopen(path, "wb");
            break;
        case FileOpenMode::ReadWrite:
            stream = fopen(path, "r+b");
            if (!stream)
                stream = fopen(path, "w+b");
            break;
        case FileOpenMode::Append:
            stream = fopen(path, "ab");
            if (stream)
                fseeko(stream, 0, SEEK_END);
            break;
        default:
            errno = EINVAL;
            break;
    }
    entry.SetHandlers(this, this);
    if (!stream)
    {
        entry.SetOpenFile(nullptr);
        entry.SetLastError(errno);
        return Failed();
    }
    // Files opened for reading are mostly read front to back: a larger kernel read-ahead.
    if (mode == FileOpenMode::Read)
        posix_fadvise(fileno(stream), 0, 0, POSIX_FADV_SEQUENTIAL);
    OpenStream* open = VELTO_NEW(OpenStream, MemoryLabel::File);
    open->stream = stream;
    open->pendingPosition = -1;
    open->lastUse = StreamUse::None;
    open->readable = mode == FileOpenMode::Read || mode == FileOpenMode::ReadWrite;
    open->writable = mode != FileOpenMode::Read;
    entry.SetOpenFile(open);
    entry.SetLastError(0);
    return true;
}

bool LocalFileSystemPosix::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                  uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    OpenStream* open = OpenStreamOf(entry);
    if (!open || RefusedByMode(entry, open->readable))
        return false;
    if (position > uint64_t(INT64_MAX))
    {
        entry.SetLastError(EINVAL);
        errno = EINVAL;
        return Failed();
    }
    if (!FlushPendingOutput(entry))
    {
        entry.SetLastError(1);
        return false;
    }
    const int descriptor = fileno(open->stream);
    uint8_t* destination = static_cast<uint8_t*>(buffer);
    uint64_t count = 0;
    while (count < size)
    {
        ssize_t got = pread(descriptor, destination + count, (size_t)(size - count), (off_t)(position + count));
        if (got > 0)
            count += uint64_t(got);
        else if (got == 0)
            break;
        else if (errno != EINTR)
        {
            // The same last error a failed stream read leaves; the stream stays where it was.
            t_LastErrno = errno;
            entry.SetLastError(1);
            if (bytesRead)
                *bytesRead = count;
            return false;
        }
    }
    open->pendingPosition = int64_t(position + count);
    if (bytesRead)
        *bytesRead = count;
    entry.SetLastError(0);
    return true;
}

bool LocalFileSystemPosix::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    OpenStream* open = OpenStreamOf(entry);
    if (!open || RefusedByMode(entry, open->readable))
        return false;
    FILE* stream = StreamFor(entry, StreamUse::Reading);
    size_t count = fread(buffer, 1, (size_t)size, stream);
    if (bytesRead)
        *bytesRead = count;
    bool noError = TakeStreamError(entry, stream);
    return noError && count > 0;
}

bool LocalFileSystemPosix::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                                   uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    OpenStream* open = OpenStreamOf(entry);
    if (!open || RefusedByMode(entry, open->writable))
        return false;
    FILE* stream = StreamForAbsoluteSeek(entry);
    if (fseeko(stream, (off_t)position, SEEK_SET) != 0)
    {
        entry.SetLastError(errno);
        return Failed();
    }
    return Write(entry, size, data, bytesWritten);
}

bool LocalFileSystemPosix::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    OpenStream* open = OpenStreamOf(entry);
    if (!open || RefusedByMode(entry, open->writable))
        return false;
    FILE* stream = StreamFor(entry, StreamUse::Writing);
    size_t count = fwrite(data, 1, (size_t)size, stream);
    if (bytesWritten)
        *bytesWritten = count;
    return TakeStreamError(entry, stream);
}

bool LocalFileSystemPosix::Close(FileSystemEntry& entry)
{
    OpenStream* open = OpenStreamOf(entry);
    if (!open)
        return true;
    FILE* stream = open->stream;
    VELTO_DELETE(open, MemoryLabel::File);
    entry.SetLastError(0);
    entry.SetOpenFile(nullptr);
    if (fclose(stream) != 0)
    {
        entry.SetLastError(errno);
        return Failed();
    }
    return true;
}

bool LocalFileSystemPosix::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    OpenStream* open = OpenStreamOf(entry);
    if (!open)
        return false;
    // From the current position: from where the last positioned read left the stream.
    if (origin == FileOrigin::Current && open->pendingPosition >= 0)
    {
        if (__builtin_add_overflow(offset, open->pendingPosition, &offset))
        {
            entry.SetLastError(EOVERFLOW);
            errno = EOVERFLOW;
            return Failed();
        }
        origin = FileOrigin::Begin;
    }
    int whence = origin == FileOrigin::Current ? SEEK_CUR : origin == FileOrigin::End ? SEEK_END : SEEK_SET;
    if (fseeko(open->stream, (off_t)offset, whence) != 0)
    {
        // A refused seek leaves the position where it was, also one still pending.
        entry.SetLastError(errno);
        return Failed();
    }
    open->pendingPosition = -1;
    open->lastUse = StreamUse::None;
    return true;
}

uint64_t LocalFileSystemPosix::Position(FileSystemEntry& entry)
{
    OpenStream* open = OpenStreamOf(entry);
    if (!open)
        return 0;
    if (open->pendingPosition >= 0)
        return uint64_t(open->pendingPosition);
    off_t position = ftello(open->stream);
    return position < 0 ? 0 : (uint64_t)position;
}

bool LocalFileSystemPosix::SetLength(FileSystemEntry& entry, uint64_t length)
{
    if (!FlushPendingOutput(entry))
        return false;
    if (length > uint64_t(INT64_MAX))
    {
        errno = EINVAL;
        return Failed();
    }
    if (truncate(entry.Path(), (off_t)length) != 0)
        return Failed();
    // Bytes the stream read ahead may lie past the new end, and the C library keeps them over a
    // seek that lands inside them. A flush drops them and makes the next seek ask the system; the
    // next use seeks back to where the stream stood.
    OpenStream* open = OpenStreamOf(entry);
    if (open)
    {
        if (open->pendingPosition < 0)
        {
            off_t position = ftello(open->stream);
            if (position >= 0)
                open->pendingPosition = int64_t(position);
        }
        fflush(open->stream);
    }
    return true;
}

uint64_t LocalFileSystemPosix::Size(FileSystemEntry& entry)
{
    FlushPendingOutput(entry);
    struct stat status;
    if (stat(entry.Path(), &status) != 0)
        return 0;
    return (uint64_t)status.st_size;
}

bool LocalFileSystemPosix::CanHandle(const char*) const { return true; }

std::string LocalFileSystemPosix::ToAbsolutePath(const char* path) const
{
    if (IsAbsolutePath(path))
        return path;
    return JoinPath(GetCurrentDirectory(), path ? path : "");
}

bool LocalFileSystemPosix::IsAbsolutePath(const char* path) const { return path && path[0] == '/'; }

bool LocalFileSystemPosix::InitEntry(FileSystemEntry& entry)
{
    entry.SetHandlers(this, this);
    return true;
}

void LocalFileSystemPosix::ReleaseEntry(FileSystemEntry&) {}

const char* LocalFileSystemPosix::Name() const { return "Local"; }

bool LocalFileSystemPosix::GetParent(const char* path, std::string& parent) const
{
    std::string text = path ? path : "";
    BackslashesToSlashes(text.data());
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    parent = text.substr(0, slash);
    return true;
}

const char* LocalFileSystemPosix::LastPathComponent(const char* path) const
{
    return FileSystemHandler::LastPathComponent(path);
}

bool LocalFileSystemPosix::IsDirectory(const FileSystemEntry& entry)
{
    struct stat status;
    return stat(entry.Path(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool LocalFileSystemPosix::IsSymbolicLink(const FileSystemEntry& entry)
{
    struct stat status;
    return lstat(entry.Path(), &status) == 0 && S_ISLNK(status.st_mode);
}

uint64_t LocalFileSystemPosix::GetModificationTime(const FileSystemEntry& entry)
{
    struct stat status;
    if (stat(entry.Path(), &status) != 0)
        return 0;
    return FileTimeFromSeconds(status.st_mtime);
}

bool LocalFileSystemPosix::IsLocked(const FileSystemEntry& entry)
{
    const char* path = entry.Path();
    if (IsDirectoryCreated(path))
    {
        std::set<std::string> contents;
        GetFolderContents(path, contents);
        for (const std::string& child : contents)
        {
            FileSystemEntry childEntry(child.c_str());
            // A link to a directory may lead back up the tree.
            if (IsSymbolicLink(childEntry) && IsDirectory(childEntry))
                continue;
            if (IsFileLocked(child.c_str()))
                return true;
        }
        return false;
    }
    if (!IsFileCreated(path))
        return false;

    FILE* stream = fopen(path, "rb");
    if (!stream)
        return true;
    int descriptor = fileno(stream);
    bool refused = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    if (!refused)
        flock(descriptor, LOCK_UN | LOCK_NB);
    fclose(stream);
    return refused;
}

bool LocalFileSystemPosix::SetFlags(const FileSystemEntry& entry, uint32_t mask, uint32_t flags)
{
    return ShellSetFileFlags(entry.Path(), mask, flags);
}

bool LocalFileSystemPosix::CreateAsFile(const FileSystemEntry& entry)
{
    FILE* stream = fopen(entry.Path(), "w");
    if (!stream)
        return Failed();
    fclose(stream);
    return true;
}

bool LocalFileSystemPosix::CreateAsDirectory(const FileSystemEntry& entry)
{
    if (mkdir(entry.Path(), 0755) != 0)
        return Failed();
    return true;
}

bool LocalFileSystemPosix::Delete(const FileSystemEntry& entry, bool recursive)
{
    const char* path = entry.Path();
    if (IsDirectory(entry))
    {
        bool isLink = IsSymbolicLink(entry);
        if (!isLink)
        {
            if (recursive)
            {
                dynamic_array<DirectoryEntry> contents(MemoryLabel::DynamicArray);
                EnumeratePath(path, contents, false, 0);
                for (const DirectoryEntry& record : contents)
                {
                    FileSystemEntry child(record.path);
                    child.Delete(true);
                }
            }
            if (rmdir(path) != 0)
                return Failed();
            return true;
        }
    }
    if (unlink(path) != 0)
        return Failed();
    return true;
}

bool LocalFileSystemPosix::ResolveSymbolicLink(const FileSystemEntry& entry, FileSystemEntry& target)
{
    if (!IsSymbolicLink(entry))
        return target.Set(entry.Path());
    char text[1024];
    ssize_t length = readlink(entry.Path(), text, sizeof(text));
    if (length < 0)
        return Failed();
    if ((size_t)length >= sizeof(text))
        return false;
    text[length] = '\0';
    // A relative link is relative to the folder that holds it.
    std::string parent;
    if (text[0] != '/' && GetParent(entry.Path(), parent))
        return target.Set(JoinPath(parent.empty() ? "/" : parent, text).c_str());
    return target.Set(text);
}

bool LocalFileSystemPosix::Copy(const FileSystemEntry& source, const FileSystemEntry& destination)
{
    return CopyFileThroughAccessors(source, destination);
}

bool LocalFileSystemPosix::Move(const FileSystemEntry& source, const FileSystemEntry& destination)
{
    std::string from = ToAbsolutePath(source.Path());
    std::string to = ToAbsolutePath(destination.Path());
    if (rename(from.c_str(), to.c_str()) != 0)
        return Failed();
    return true;
}

bool LocalFileSystemPosix::Enumerate(const FileSystemEntry& entry, dynamic_array<DirectoryEntry>& list,
                                     bool recursive, uint32_t filter)
{
    return EnumeratePath(entry.Path(), list, recursive, filter);
}

bool LocalFileSystemPosix::Exists(const FileSystemEntry& entry) { return access(entry.Path(), F_OK) == 0; }

std::string LocalFileSystemPosix::GetLastErrorText() const
{
    return t_LastErrno ? std::string(strerror(t_LastErrno)) : std::string();
}
