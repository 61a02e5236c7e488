// Files: the default answers of the handler interface: false, 0 or empty for what a handler
// does not support.
#include "Runtime/Files/FileSystemHandler.h"

#include <cstring>

#include "Runtime/Files/FileSystemEntry.h"

// Gives each optional operation of a handler a harmless answer, so a concrete handler overrides
// only what it supports. Callers such as FileSystemEntry and FileSystem read these answers as
// failure or absence and act on them: an entry whose handler cannot move, for example, is copied
// and deleted instead. Binding is the one default that does real work, since it makes the handler
// serve as its own accessor.
bool FileAccessorHandler::Open(FileSystemEntry&, FileOpenMode, int32_t) { return false; }
bool FileAccessorHandler::ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t* bytesRead)
{
    // The count pointer is optional. When given, it is zeroed even on failure, so a caller that
    // adds up counts does not read an unset value.
    if (bytesRead)
        *bytesRead = 0;
    return false;
}
bool FileAccessorHandler::Read(FileSystemEntry&, uint64_t, void*, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    return false;
}
bool FileAccessorHandler::WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}
bool FileAccessorHandler::Write(FileSystemEntry&, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}
bool FileAccessorHandler::Close(FileSystemEntry&) { return false; }
bool FileAccessorHandler::Seek(FileSystemEntry&, int64_t, FileOrigin) { return false; }
uint64_t FileAccessorHandler::Position(FileSystemEntry&) { return 0; }
bool FileAccessorHandler::SetLength(FileSystemEntry&, uint64_t) { return false; }
uint64_t FileAccessorHandler::Size(FileSystemEntry&) { return 0; }

// A handler that keeps this default is passed over by FindHandler even when mounted.
bool FileSystemHandler::CanHandle(const char*) const { return false; }
// Null becomes an empty string, because a std::string must not be built from a null pointer.
std::string FileSystemHandler::ToAbsolutePath(const char* path) const { return path ? path : ""; }
bool FileSystemHandler::IsAbsolutePath(const char*) const { return false; }
bool FileSystemHandler::InitEntry(FileSystemEntry& entry)
{
    // One object fills both roles, as FileSystemHandler derives from FileAccessorHandler. Without
    // this call the entry would stay empty and its operations would answer false.
    entry.SetHandlers(this, this);
    return true;
}
void FileSystemHandler::ReleaseEntry(FileSystemEntry&) {}
bool FileSystemHandler::GetParent(const char*, std::string&) const { return false; }
const char* FileSystemHandler::LastPathComponent(const char* path) const
{
    // A '/' takes precedence wherever it stands: "a/b\c" gives "b\c". The path must not be null,
    // since strrchr reads it.
    const char* slash = strrchr(path, '/');
    if (slash)
        return slash + 1;
    const char* backslash = strrchr(path, '\\');
    return backslash ? backslash + 1 : path;
}
bool FileSystemHandler::IsDirectory(const FileSystemEntry&) { return false; }
bool FileSystemHandler::IsSymbolicLink(const FileSystemEntry&) { return false; }
uint64_t FileSystemHandler::GetModificationTime(const FileSystemEntry&) { return 0; }
bool FileSystemHandler::IsLocked(const FileSystemEntry&) { return false; }
bool FileSystemHandler::SetFlags(const FileSystemEntry&, uint32_t, uint32_t) { return false; }
bool FileSystemHandler::CreateAsFile(const FileSystemEntry&) { return false; }
bool FileSystemHandler::CreateAsDirectory(const FileSystemEntry&) { return false; }
bool FileSystemHandler::Delete(const FileSystemEntry&, bool) { return false; }
bool FileSystemHandler::ResolveSymbolicLink(const FileSystemEntry&, FileSystemEntry&) { return false; }
// An entry copy within one handler returns this answer as it is, so a handler that holds files
// needs its own Copy.
bool FileSystemHandler::Copy(const FileSystemEntry&, const FileSystemEntry&) { return false; }
// False here makes FileSystemEntry::Move fall back to copying and deleting.
bool FileSystemHandler::Move(const FileSystemEntry&, const FileSystemEntry&) { return false; }
bool FileSystemHandler::Enumerate(const FileSystemEntry&, dynamic_array<DirectoryEntry>&, bool, uint32_t)
{
    return false;
}
// CopyRecursive asks this first, so with the default no entry of the handler can be a copy source.
bool FileSystemHandler::Exists(const FileSystemEntry&) { return false; }
