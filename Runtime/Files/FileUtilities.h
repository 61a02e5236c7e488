// Files: whole-file and directory tasks by path, each through a temporary entry.
#pragma once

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
