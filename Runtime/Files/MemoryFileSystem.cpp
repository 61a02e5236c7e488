// Files: the memory handler's table, opens, deletes and listings.
#include "Runtime/Files/MemoryFileSystem.h"

#include <cstring>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

MemoryFileSystem::MemoryFileSystem(const char* root) : m_Root(root ? root : "")
{
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
    m_Nodes.emplace(std::string(), Node());
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& [key, node] : m_Nodes)
        ReleaseNode(node);
}

std::string MemoryFileSystem::KeyOf(const char* path) const
{
    std::string_view text(path ? path : "");
    size_t at = m_Root.empty() ? std::string_view::npos : text.find(m_Root);
    if (at != std::string_view::npos)
        text.remove_prefix(at + m_Root.size());
    while (!text.empty() && text.front() == '/')
        text.remove_prefix(1);
    std::string key(text);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

MemoryFileSystem::Node* MemoryFileSystem::FindNode(const std::string& key)
{
    auto it = m_Nodes.find(key);
    return it == m_Nodes.end() ? nullptr : &it->second;
}

void MemoryFileSystem::ReleaseNode(Node& node)
{
    if (node.data)
        node.data->Release();
    node.data = nullptr;
}

MemoryFile* MemoryFileSystem::OpenFileOf(FileSystemEntry& entry)
{
    return static_cast<MemoryFile*>(entry.OpenFile());
}

MemoryFile* MemoryFileSystem::OpenFileOf(const FileSystemEntry& entry)
{
    return static_cast<MemoryFile*>(entry.OpenFile());
}

bool MemoryFileSystem::Open(FileSystemEntry& entry, FileOpenMode mode, int32_t)
{
    Mutex::AutoLock lock(m_Mutex);
    std::string key = KeyOf(entry.Path());
    MemoryFile* file = nullptr;
    if (mode == FileOpenMode::Read)
    {
        Node* node = FindNode(key);
        if (!node || (node->data && node->state == kOpenForWriting))
            return false;
        node->state = kOpenForReading;
        file = VELTO_NEW(MemoryFile, MemoryLabel::File)(node->data, mode, MemoryLabel::File);
    }
    else if (mode == FileOpenMode::Write || mode == FileOpenMode::ReadWrite || mode == FileOpenMode::Append)
    {
        Node* node = FindNode(key);
        if (!node)
        {
            node = &m_Nodes[key];
            node->data = VELTO_NEW(MultiBlocksMemoryFileData, MemoryLabel::File)(MemoryLabel::File);
        }
        if (!node->data || node->state == kOpenForWriting)
            return false;
        node->state = kOpenForWriting;
        file = VELTO_NEW(MemoryFile, MemoryLabel::File)(node->data, mode, MemoryLabel::File);
        bool ready = true;
        if (mode == FileOpenMode::Write)
            ready = file->SetLength(0);
        else if (mode == FileOpenMode::Append)
            ready = file->Seek(0, FileOrigin::End);
        if (!ready)
        {
            VELTO_DELETE(file, MemoryLabel::File);
            node->state = node->data->GetRefCount() == 1 ? kClosed : kOpenForReading;
            entry.SetLastError(-1);
            return false;
        }
    }
    else
        return false;
    entry.SetOpenFile(file);
    entry.SetHandlers(this, this);
    entry.SetLastError(0);
    return true;
}

bool MemoryFileSystem::ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer,
                              uint64_t* bytesRead)
{
    MemoryFile* file = OpenFileOf(entry);
    return file && file->ReadAt(position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileSystemEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* file = OpenFileOf(entry);
    return file && file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileSystemEntry& entry, uint64_t position, uint64_t size, const void* data,
                               uint64_t* bytesWritten)
{
    MemoryFile* file = OpenFileOf(entry);
    return file && file->WriteAt(position, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileSystemEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = OpenFileOf(entry);
    return file && file->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Close(FileSystemEntry& entry)
{
    MemoryFile* file = OpenFileOf(entry);
    if (!file)
        return false;
    const MemoryFileData* data = file->GetData();
    bool wasWriter = file->GetMode() != FileOpenMode::Read;
    VELTO_DELETE(file, MemoryLabel::File);
    entry.SetOpenFile(nullptr);
    entry.SetLastError(0);
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.Path()));
    if (!node)
        return true;
    if (!node->data || node->data->GetRefCount() == 1)
        node->state = kClosed;
    else if (wasWriter && node->data == data)
        // Readers are still open but the writer is gone: further readers may open.
        node->state = kOpenForReading;
    return true;
}

bool MemoryFileSystem::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    MemoryFile* file = OpenFileOf(entry);
    return file && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FileSystemEntry& entry)
{
    MemoryFile* file = OpenFileOf(entry);
    return file ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileSystemEntry& entry, uint64_t length)
{
    MemoryFile* file = OpenFileOf(entry);
    return file && file->SetLength(length);
}

uint64_t MemoryFileSystem::Size(FileSystemEntry& entry)
{
    if (MemoryFile* file = OpenFileOf(entry))
        return file->Length();
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.Path()));
    return node && node->data ? node->data->GetLength() : 0;
}

bool MemoryFileSystem::CanHandle(const char* path) const
{
    return path && !m_Root.empty() && strstr(path, m_Root.c_str()) != nullptr;
}

std::string MemoryFileSystem::ToAbsolutePath(const char* path) const
{
    return JoinPath(m_Root, path ? path : "");
}

bool MemoryFileSystem::IsAbsolutePath(const char* path) const
{
    return path && !m_Root.empty() && strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

bool MemoryFileSystem::InitEntry(FileSystemEntry& entry)
{
    entry.SetHandlers(this, this);
    return true;
}

void MemoryFileSystem::ReleaseEntry(FileSystemEntry&)
{
}

const char* MemoryFileSystem::Name() const
{
    return "Memory";
}

bool MemoryFileSystem::GetParent(const char* path, std::string& parent) const
{
    parent = GetParentPath(path ? path : "");
    Mutex::AutoLock lock(const_cast<Mutex&>(m_Mutex));
    return m_Nodes.count(KeyOf(parent.c_str())) != 0;
}

const char* MemoryFileSystem::LastPathComponent(const char* path) const
{
    if (!path)
        return "";
    if (const char* slash = strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool MemoryFileSystem::IsDirectory(const FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.Path()));
    return node && !node->data;
}

uint64_t MemoryFileSystem::GetModificationTime(const FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.Path()));
    return node ? node->modificationTime : 0;
}

bool MemoryFileSystem::IsLocked(const FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(KeyOf(entry.Path()));
    return node && node->data && node->state == kOpenForWriting;
}

bool MemoryFileSystem::CreateAsFile(const FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    std::string key = KeyOf(entry.Path());
    if (FindNode(key))
        return false;
    Node& node = m_Nodes[key];
    node.data = VELTO_NEW(MultiBlocksMemoryFileData, MemoryLabel::File)(MemoryLabel::File);
    return true;
}

bool MemoryFileSystem::CreateAsDirectory(const FileSystemEntry& entry)
{
    const char* path = entry.Path();
    if (path[0] == '/' && path[1] != '/')
        ++path;
    Mutex::AutoLock lock(m_Mutex);
    std::string key = KeyOf(path);
    if (FindNode(key))
        return false;
    m_Nodes.emplace(key, Node());
    return true;
}

bool MemoryFileSystem::Delete(const FileSystemEntry& entry, bool recursive)
{
    std::string key = KeyOf(entry.Path());
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    if (it->second.data)
    {
        ReleaseNode(it->second);
        m_Nodes.erase(it);
        return true;
    }
    // Keys that begin with the directory's key form one run after it; those that go on with
    // '/' lie inside it ("a/bc" does not lie inside "a/b").
    auto end = std::next(it);
    while (end != m_Nodes.end() && end->first.compare(0, key.size(), key) == 0)
        ++end;
    bool hasDescendant = false;
    for (auto child = std::next(it); child != end; ++child)
        if (child->first.size() > key.size() && child->first[key.size()] == '/')
            hasDescendant = true;
    if (hasDescendant && !recursive)
        return false;
    for (auto child = std::next(it); child != end;)
    {
        if (child->first.size() > key.size() && child->first[key.size()] == '/')
        {
            ReleaseNode(child->second);
            child = m_Nodes.erase(child);
        }
        else
            ++child;
    }
    m_Nodes.erase(it);
    return true;
}

bool MemoryFileSystem::Copy(const FileSystemEntry& source, const FileSystemEntry& destination)
{
    return CopyFileThroughAccessors(source, destination);
}

bool MemoryFileSystem::Enumerate(const FileSystemEntry& entry, dynamic_array<DirectoryEntry>& list, bool recursive,
                                 uint32_t filter)
{
    bool absolute = IsAbsolutePath(entry.Path());
    std::string key = KeyOf(entry.Path());
    if (!key.empty() && key.back() == '/')
        key.pop_back();
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    // Inside the root lies every other key; inside any other directory, keys that go on with '/'.
    size_t start = key.empty() ? 0 : key.size() + 1;
    for (auto child = std::next(it); child != m_Nodes.end() && child->first.compare(0, key.size(), key) == 0;
         ++child)
    {
        const std::string& name = child->first;
        if (!key.empty() && (name.size() <= key.size() || name[key.size()] != '/'))
            continue;
        if (!recursive && name.find('/', start) != std::string::npos)
            continue;
        bool isDirectory = child->second.data == nullptr;
        if (filter)
        {
            if ((filter & SkipFiles) && !isDirectory)
                continue;
            if ((filter & SkipDirectories) && isDirectory)
                continue;
            size_t slash = name.rfind('/');
            const char* last = name.c_str() + (slash == std::string::npos ? 0 : slash + 1);
            if ((filter & SkipDotNames) && last[0] == '.')
                continue;
        }
        std::string path = absolute ? m_Root + "/" + name : name;
        DirectoryEntry record = {};
        strncpy(record.path, path.c_str(), kMaxFilePathLength);
        record.path[kMaxFilePathLength] = '\0';
        record.modificationTime = child->second.modificationTime;
        record.isDirectory = isDirectory;
        list.push_back(record);
    }
    return true;
}

bool MemoryFileSystem::Exists(const FileSystemEntry& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(KeyOf(entry.Path())) != nullptr;
}

bool MemoryFileSystem::CreateFileWithData(const char* path, void* data, uint64_t length, bool takeOwnership)
{
    Mutex::AutoLock lock(m_Mutex);
    Node& node = m_Nodes[KeyOf(path)];
    ReleaseNode(node);
    node.data = VELTO_NEW(SingleBlockMemoryFileData, MemoryLabel::File)(MemoryLabel::File, data, length,
                                                                        takeOwnership);
    node.state = kClosed;
    return true;
}

bool MemoryFileSystem::HasOnlyRoot()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Nodes.size() == 1;
}
