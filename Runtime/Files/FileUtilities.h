// Files: whole-file and directory tasks by path, each through a temporary entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

// The absolute path is a directory and exists.
bool IsDirectoryCreated(const char* path);
// The absolute path exists and is not a directory.
bool IsFileCreated(const char* path);
bool IsAbsoluteFilePath(const char* path);
std::string PathToAbsolutePath(const char* path);

// Inserts the full path of every entry of the directory (not recursive); false when it
// cannot be listed.
bool GetFolderContents(const char* path, std::set<std::string>& contents);

// An empty file gives true and an empty text; a failure leaves the text as it was when the
// file cannot be opened, and clears it when the read falls short.
bool ReadStringFromFile(std::string* text, const char* path);
bool ReadFromFile(const char* path, void* buffer, uint64_t position, uint64_t length);
// True only when every byte was written and the file closed cleanly.
bool WriteBytesToFile(const void* data, uint64_t size, const char* path);

// How ReplaceFileWithBytes makes the new file: its permissions (those of the file it replaces
// instead, when keepMode and one stands there), and whether the bytes are on the disk before the
// rename.
struct FileReplacement
{
    uint32_t mode = 0644;
    bool keepMode = false;
    bool sync = false;
};
// A failed replacement: the system's error number (0: none) and whether the bytes were all
// written and only the rename over the path failed.
struct FileReplaceFailure
{
    int error = 0;
    bool renaming = false;
    explicit operator bool() const { return error != 0; }
};
// Writes the bytes to a new file beside the path (the path's name with a unique ending) and renames
// it over the path once they are all written, so a reader never sees half a file and a write that
// fails (a full disk, a folder that refuses files) leaves the old copy whole. Whatever step fails,
// the new file is removed: nothing is left beside the path.
FileReplaceFailure ReplaceFileWithBytes(const std::string& path, const void* data, size_t size, const FileReplacement& how = {});
// Recursive.
bool DeleteFileOrDirectory(const char* path);
// False for an existing file, true for an existing directory; otherwise creates the directory
// and prints "CreateDirectory '%s' failed: %s\n" when that fails. With failure given nothing is
// printed: it receives the path that could not be made and the reason instead.
bool CreateDirectory(const char* path, std::string* failure = nullptr);
// Creates the missing parents too.
bool CreateDirectoryRecursive(const char* path, std::string* failure = nullptr);
uint64_t GetFileLength(const char* path);
bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags);
bool IsFileLocked(const char* path);
// The bytes of every file below the folder, at any depth; 0 when the path is not a folder or
// cannot be listed.
uint64_t GetFolderSizeRecursive(const char* path);
