// Files: whole-file and directory tasks by path, each through a temporary entry.
#include "Runtime/Files/FileUtilities.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

// The path is made absolute first, so a relative name is judged against the engine's current
// directory.
bool IsDirectoryCreated(const char* path)
{
    FileSystemEntry entry(GetFileSystem().ToAbsolutePath(path).c_str());
    FileSystemHandler* handler = entry.Handler();
    return handler && handler->IsDirectory(entry) && handler->Exists(entry);
}

bool IsFileCreated(const char* path)
{
    FileSystemEntry entry(GetFileSystem().ToAbsolutePath(path).c_str());
    FileSystemHandler* handler = entry.Handler();
    // A missing path is neither a file nor a directory, so false here does not mean that a
    // directory stands there; IsDirectoryCreated has to be asked for that.
    if (!handler || handler->IsDirectory(entry))
        return false;
    return handler->Exists(entry);
}

bool IsAbsoluteFilePath(const char* path) { return GetFileSystem().IsAbsolutePath(path); }

std::string PathToAbsolutePath(const char* path) { return GetFileSystem().ToAbsolutePath(path); }

bool GetFolderContents(const char* path, std::set<std::string>& contents)
{
    FileSystemEntry entry(path);
    if (!entry.Handler())
        return false;
    dynamic_array<DirectoryEntry> records(MemoryLabel::DynamicArray);
    bool listed = entry.Handler()->Enumerate(entry, records, false, 0);
    // Added to what the caller's set already holds, with duplicates merging. Records gathered
    // before a listing failed are inserted too.
    for (const DirectoryEntry& record : records)
        contents.insert(record.path);
    return listed;
}

bool ReadStringFromFile(std::string* text, const char* path)
{
    if (!text)
        return false;
    FileSystemEntry entry(path);
    // The size is taken before the open and fixes how much is read. If the file shrinks in
    // between, the count falls short and the call fails.
    uint64_t size = entry.Size();
    FileAccessor accessor;
    if (!accessor.Open(entry, FileOpenMode::Read))
        return false;
    text->resize((size_t)size);
    uint64_t count = 0;
    // An empty file skips the read, because a read that finds no bytes reports false.
    bool read = size == 0 || accessor.Read(size, text->data(), &count);
    accessor.Close();
    if (read && count == size)
        return true;
    text->clear();
    return false;
}

bool ReadFromFile(const char* path, void* buffer, uint64_t position, uint64_t length)
{
    FileAccessor accessor;
    if (!accessor.Open(path, FileOpenMode::Read))
        return false;
    uint64_t count = 0;
    bool read = accessor.ReadAt(position, length, buffer, &count);
    accessor.Close();
    // A short read leaves part of the buffer unfilled, so it is a failure.
    return read && count == length;
}

bool WriteBytesToFile(const void* data, uint64_t size, const char* path)
{
    FileAccessor accessor;
    if (!accessor.Open(path, FileOpenMode::Write))
        return false;
    uint64_t count = 0;
    // For zero bytes the open alone does the work, since Write mode has already created or emptied
    // the file.
    bool written = size == 0 || accessor.Write(size, data, &count);
    // Closed even after a failed write, and its result counts: buffered bytes may be refused only
    // now, as on a full disk.
    bool closed = accessor.Close();
    return written && (size == 0 || count == size) && closed;
}

FileReplaceFailure ReplaceFileWithBytes(const std::string& path, const void* data, size_t size, const FileReplacement& how)
{
    // The new file lies in the same directory because rename cannot move a file from one file
    // system to another.
    std::string temporary = path + ".XXXXXX";
    // mkstemp creates the file and writes its unique name into this string, which rename and
    // unlink use later.
    const int file = mkstemp(temporary.data());
    if (file < 0)
        return {errno, false};
    mode_t mode = mode_t(how.mode);
    struct stat replaced;
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644. If nothing
    // stands at the path, how.mode stays in force.
    if (how.keepMode && stat(path.c_str(), &replaced) == 0)
        mode = replaced.st_mode & 07777;
    int error = 0;
    const char* bytes = static_cast<const char*>(data);
    // One write may take only part of the bytes: of 10, a first call may take 6, and the next then
    // asks for the remaining 4. An interrupted call leaves error at 0 and is repeated, while a
    // write of 0 bytes becomes EIO so that the loop cannot spin forever.
    for (size_t done = 0; done < size && error == 0;)
    {
        const ssize_t wrote = write(file, bytes + done, size - done);
        if (wrote > 0)
            done += size_t(wrote);
        else if (wrote == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    // mkstemp makes the file for its owner alone.
    if (error == 0 && fchmod(file, mode) != 0)
        error = errno;
    // Must come before the rename; otherwise a crash could leave the path naming a file whose
    // bytes never reached the disk.
    if (error == 0 && how.sync && fsync(file) != 0)
        error = errno;
    // The descriptor is closed whatever happened before, but an earlier error is kept, as it is
    // the cause to report.
    if (close(file) != 0 && error == 0)
        error = errno;
    bool renaming = false;
    // rename swaps the file in as one step, so a reader opens either the old file or the new one.
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = errno;
        renaming = true;
    }
    // After a successful rename the temporary name is gone, so only a failure leaves something to
    // remove.
    if (error != 0)
        unlink(temporary.c_str());
    return {error, renaming};
}

bool DeleteFileOrDirectory(const char* path)
{
    FileSystemEntry entry(path);
    return entry.Delete(true);
}

bool CreateDirectory(const char* path, std::string* failure)
{
    // Asked first so that a file in the way gets its own message instead of a general system
    // error.
    if (IsFileCreated(path))
    {
        if (failure)
            *failure = std::string("'") + path + "' is a file";
        return false;
    }
    if (IsDirectoryCreated(path))
        return true;
    std::string absolute = PathToAbsolutePath(path);
    FileSystemEntry entry(absolute.c_str());
    if (entry.CreateAsDir())
        return true;
    if (failure)
        *failure = "'" + absolute + "': " + GetFileSystem().GetLastErrorText();
    else
        PrintConsole("CreateDirectory '%s' failed: %s\n", absolute.c_str(), GetFileSystem().GetLastErrorText().c_str());
    return false;
}

// Works upwards until a parent exists, then creates downwards. For "a/b/c" with only "a" present,
// the parent "a/b" is missing, so the function calls itself for "a/b", which is created in "a",
// and then again for "a/b/c", whose parent now stands.
bool CreateDirectoryRecursive(const char* path, std::string* failure)
{
    if (!path || !*path)
        return false;
    if (IsDirectoryCreated(path))
        return true;
    std::string text = path;
    size_t slash = text.rfind('/');
    // A single name lies in the current directory.
    if (slash == std::string::npos)
        return CreateDirectory(path, failure);
    // For "/name" the slash is at 0 and the text before it is empty, so the root is named
    // outright; an empty parent would be refused above.
    std::string parent = slash == 0 ? std::string("/") : text.substr(0, slash);
    if (IsDirectoryCreated(parent.c_str()))
        return CreateDirectory(path, failure);
    // A parent that cannot be made stops the chain here, so the failure text names that level and
    // not the full path.
    return CreateDirectoryRecursive(parent.c_str(), failure) && CreateDirectoryRecursive(path, failure);
}

uint64_t GetFileLength(const char* path)
{
    FileSystemEntry entry(path);
    return entry.Size();
}

bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags)
{
    FileSystemEntry entry(path);
    return entry.SetFlags(mask, flags);
}

bool IsFileLocked(const char* path)
{
    FileSystemEntry entry(path);
    return entry.IsLocked();
}

namespace
{
// A link back up the tree would recurse without end: deeper levels than this are not counted.
const int kMaxFolderDepth = 128;

uint64_t FolderSize(const char* path, int depth)
{
    // The starting folder has depth 0, so levels 0 to 128 are counted and anything at 129 adds 0.
    if (depth > kMaxFolderDepth)
        return 0;
    FileSystemEntry entry(path);
    if (!entry.Handler())
        return 0;
    // One listing gives the kinds (a file or a missing path cannot be listed: 0); only files are
    // asked for their length.
    dynamic_array<DirectoryEntry> records(MemoryLabel::DynamicArray);
    if (!entry.Handler()->Enumerate(entry, records, false, 0))
        return 0;
    uint64_t size = 0;
    // The recorded paths are full, so they can be passed on as they are. A folder with a 10-byte
    // file and a subfolder holding 5 bytes gives 10 + 5 = 15; a subfolder that cannot be listed
    // adds 0 and does not stop the sum.
    for (const DirectoryEntry& record : records)
        size += record.isDirectory ? FolderSize(record.path, depth + 1) : GetFileLength(record.path);
    return size;
}
} // namespace

uint64_t GetFolderSizeRecursive(const char* path)
{
    return FolderSize(path, 0);
}
