// Files: the open modes, seek origins, listing filters and listing records shared by every
// file-system handler.
#pragma once

#include <cstdint>

// Room for a stored path: at most 1039 characters and the terminating zero.
constexpr int kFilePathCapacity = 1040;
constexpr int kMaxFilePathLength = kFilePathCapacity - 1;

enum class FileOpenMode : int32_t
{
    Read = 0,      // existing file, read only
    Write = 1,     // created or truncated, write only
    ReadWrite = 2, // existing file read and written; created when missing
    Append = 3,    // created when missing; writes go to the end
};

// Any other value counts as Begin.
enum class FileOrigin : int32_t
{
    Begin = 1,
    Current = 2,
    End = 3,
};

// Bits of the listing filter; 0 lists everything.
enum EnumerateFilter : uint32_t
{
    SkipHiddenFiles = 2,
    SkipHiddenDirectories = 4,
    SkipFiles = 8,        // files whose name does not begin with '.'
    SkipDirectories = 16, // directories whose name does not begin with '.'
    SkipDotNames = 32,    // any name beginning with '.'
};

// Bits of the options of File::Open.
enum FileOpenOption : int32_t
{
    RetryOpen = 2,
};

// One listed path.
struct DirectoryEntry
{
    char path[kFilePathCapacity];
    // Whole seconds since 1970 in the upper 32 bits, the lower 32 bits zero.
    uint64_t modificationTime;
    bool isDirectory;
    bool isSymbolicLink;
    bool isHidden;
};
