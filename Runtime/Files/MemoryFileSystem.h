// Files: the handler of files kept in memory under "mem:/": a flat, case-insensitive table of
// paths, each a directory or a file whose content is shared with the files opened over it.
#pragma once

#include <map>
#include <string>

#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class MemoryFileSystem : public FileSystemHandler
{
public:
    explicit MemoryFileSystem(const char* root = "mem:/");
    ~MemoryFileSystem() override;

    bool Open(FileSystemEntry& entry, FileOpenMode mode, int32_t options) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t* bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    // False when nothing is open.
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetLength(FileSystemEntry& entry, uint64_t length) override;
    uint64_t Size(FileSystemEntry& entry) override;

    // The root occurs anywhere in the path.
    bool CanHandle(const char* path) const override;
    std::string ToAbsolutePath(const char* path) const override;
    bool IsAbsolutePath(const char* path) const override;
    bool InitEntry(FileSystemEntry& entry) override;
    void ReleaseEntry(FileSystemEntry& entry) override;
    const char* Name() const override;
    bool GetParent(const char* path, std::string& parent) const override;
    const char* LastPathComponent(const char* path) const override;
    bool IsDirectory(const FileSystemEntry& entry) override;
    uint64_t GetModificationTime(const FileSystemEntry& entry) override;
    bool IsLocked(const FileSystemEntry& entry) override;
    bool CreateAsFile(const FileSystemEntry& entry) override;
    bool CreateAsDirectory(const FileSystemEntry& entry) override;
    bool Delete(const FileSystemEntry& entry, bool recursive) override;
    // Copies the bytes through two accessors, so a copy inside "mem:/" works as across handlers.
    bool Copy(const FileSystemEntry& source, const FileSystemEntry& destination) override;
    // In byte order of the keys; the listed directory itself is not listed.
    bool Enumerate(const FileSystemEntry& entry, dynamic_array<DirectoryEntry>& list, bool recursive,
                   uint32_t filter) override;
    bool Exists(const FileSystemEntry& entry) override;

    // Makes the path a file over the given bytes, whatever it was; files open on it keep the
    // previous content. With data and a length the bytes are used in place: with takeOwnership
    // they are freed under MemoryLabel::File with the content, without it the caller must keep
    // them alive as long as any file over them exists (engine callers always pass ownership).
    // With no data, an empty file with room for the length.
    bool CreateFileWithData(const char* path, void* data, uint64_t length, bool takeOwnership);
    // Only the root directory is left.
    bool HasOnlyRoot();

    // The table key of a path: the text after the root, without leading '/'s, lower-case A-Z.
    std::string KeyOf(const char* path) const;

private:
    enum NodeState : int32_t
    {
        kOpenForReading = 1,
        kOpenForWriting = 2,
        kClosed = 8,
    };
    struct Node
    {
        MemoryFileData* data = nullptr; // null for a directory
        uint64_t modificationTime = 0;
        int32_t state = kClosed;
    };

    Node* FindNode(const std::string& key);
    void ReleaseNode(Node& node);
    static MemoryFile* OpenFileOf(FileSystemEntry& entry);
    static MemoryFile* OpenFileOf(const FileSystemEntry& entry);

    std::map<std::string, Node> m_Nodes;
    Mutex m_Mutex;
    std::string m_Root; // without its trailing '/'
};

