// Files: binding paths to handlers, and the tree operations (delete, copy, move) that span
// handlers.
#include "Runtime/Files/FileSystemEntry.h"

#include <cstring>
#include <string>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace
{
// Stores at most kMaxFilePathLength characters; a longer path is refused, never cut, so an
// operation can never reach a different file than the one named.
bool CopyPathText(char* destination, const char* path)
{
    size_t length = strlen(path);
    if (length > (size_t)kMaxFilePathLength)
    {
        ErrorString(FormatString("Path of %zu characters refused (at most %d): %.64s...", length,
                                 kMaxFilePathLength, path));
        return false;
    }
    // Copies the terminator too, so the destination needs room for kMaxFilePathLength + 1
    // characters.
    memcpy(destination, path, length + 1);
    return true;
}

// Paths compared as the handlers would reach them.
bool IsSameOrInside(const FileSystemEntry& inner, const FileSystemEntry& outer, bool& same)
{
    // Both entries must have a handler, which CopyRecursive checks before it calls this.
    std::string outerPath = outer.Handler()->ToAbsolutePath(outer.Path());
    std::string innerPath = inner.Handler()->ToAbsolutePath(inner.Path());
    // Trailing slashes go so that "/a/" equals "/a"; the size test keeps the root "/" from
    // becoming empty.
    while (outerPath.size() > 1 && outerPath.back() == '/')
        outerPath.pop_back();
    while (innerPath.size() > 1 && innerPath.back() == '/')
        innerPath.pop_back();
    same = innerPath == outerPath;
    if (same)
        return true;
    // A shared prefix is not enough: "/ab" starts with "/a", but the next character is 'b', so it
    // lies outside. With the root as outer path, "/x" has no second slash to find, hence the test
    // of the outer path's own last character.
    return innerPath.size() > outerPath.size() && innerPath.compare(0, outerPath.size(), outerPath) == 0 &&
           (innerPath[outerPath.size()] == '/' || outerPath.back() == '/');
}
} // namespace

FileSystemEntry::FileSystemEntry() { Reset(); }

FileSystemEntry::FileSystemEntry(const char* path)
{
    Reset();
    Set(path);
}

FileSystemEntry::FileSystemEntry(const FileSystemEntry& other)
{
    Reset();
    Copy(other);
}

FileSystemEntry& FileSystemEntry::operator=(const FileSystemEntry& other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

FileSystemEntry::~FileSystemEntry()
{
    // An entry may outlive its handler, for example one that was unmounted, so the pointer is
    // looked up before it is used.
    if (m_Handler && IsLiveFileSystemHandler(m_Handler))
        m_Handler->ReleaseEntry(*this);
}

void FileSystemEntry::Reset()
{
    m_Path[0] = '\0';
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_OpenFile = nullptr;
    m_LastError = 0;
}

bool FileSystemEntry::Set(const char* path)
{
    if (!path)
        path = "";
    // The path may be this entry's own.
    char given[kFilePathCapacity];
    // Reset empties m_Path, which would wipe the argument too when it points into this entry. The
    // text is therefore moved to a local buffer first.
    if (path >= m_Path && path < m_Path + kFilePathCapacity)
    {
        memcpy(given, path, strlen(path) + 1);
        path = given;
    }
    Reset();
    if (!CopyPathText(m_Path, path))
        return false;
    // Must come before the handler lookup, since handlers claim a path by its text: "x:\dir" is
    // looked up as "x:/dir".
    BackslashesToSlashes(m_Path);
    FileSystemHandler* handler = GetFileSystem().FindHandler(m_Path);
    if (!handler)
        return false;
    return handler->InitEntry(*this);
}

void FileSystemEntry::Copy(const FileSystemEntry& other)
{
    if (this == &other)
        return;
    memcpy(m_Path, other.m_Path, strlen(other.m_Path) + 1);
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    // The open file stays with the other entry, so two entries do not hold the same one.
    m_OpenFile = nullptr;
    m_LastError = 0;
    // The handler sees the copy as a newly bound entry and may set its handlers or path again.
    if (m_Handler)
        m_Handler->InitEntry(*this);
}

void FileSystemEntry::SetHandlers(FileSystemHandler* handler, FileAccessorHandler* accessorHandler)
{
    m_Handler = handler;
    m_AccessorHandler = accessorHandler;
}

bool FileSystemEntry::SetPath(const char* path)
{
    if (m_Path == path)
        return true;
    // The text passes through a local buffer, so a path that is too long leaves the old one in
    // place and one that points into m_Path is not copied over itself.
    char buffer[kFilePathCapacity];
    if (!CopyPathText(buffer, path ? path : ""))
        return false;
    memcpy(m_Path, buffer, strlen(buffer) + 1);
    return true;
}

const char* FileSystemEntry::LastPathComponent() const
{
    const char* slash = strrchr(m_Path, '/');
    // A path that ends in '/' gives an empty component, not the name before the slash.
    if (slash)
        return slash + 1;
    const char* backslash = strrchr(m_Path, '\\');
    return backslash ? backslash + 1 : m_Path;
}

bool FileSystemEntry::IsDir() const { return m_Handler && m_Handler->IsDirectory(*this); }
bool FileSystemEntry::Exists() const { return m_Handler && m_Handler->Exists(*this); }
bool FileSystemEntry::IsLocked() const { return m_Handler && m_Handler->IsLocked(*this); }
bool FileSystemEntry::SetFlags(uint32_t mask, uint32_t flags) const
{
    return m_Handler && m_Handler->SetFlags(*this, mask, flags);
}
bool FileSystemEntry::CreateAsFile() const { return m_Handler && m_Handler->CreateAsFile(*this); }
bool FileSystemEntry::CreateAsDir() const { return m_Handler && m_Handler->CreateAsDirectory(*this); }
uint64_t FileSystemEntry::Size() { return m_AccessorHandler ? m_AccessorHandler->Size(*this) : 0; }

bool FileSystemEntry::Delete(bool recursive) const
{
    if (!m_Handler)
        return false;
    bool deleted = m_Handler->Delete(*this, recursive);
    FileSystem& fileSystem = GetFileSystem();
    // The file system unmounts an emptied memory handler here; this entry stays bound to it,
    // because the handler object itself lives on.
    if (m_Handler == fileSystem.GetMemoryHandler())
        fileSystem.UnmountMemoryFileSystemIfEmpty();
    return deleted;
}

bool FileSystemEntry::CopyRecursive(const FileSystemEntry& destination) const
{
    if (!m_Handler || !destination.m_Handler)
        return false;
    // The destination is deleted first, so refuse what would lose data or never end.
    if (!Exists())
    {
        ErrorString(FormatString("Copying '%s' failed: it does not exist", m_Path));
        return false;
    }
    bool same = false;
    if (IsSameOrInside(destination, *this, same))
    {
        ErrorString(FormatString("Copying '%s' onto '%s' refused: the destination %s", m_Path, destination.m_Path,
                                 same ? "is the source" : "lies inside the source"));
        return false;
    }

    // The answer is not checked, so a destination that does not exist yet does not stop the copy.
    // Deleting first is also what keeps old files from showing up among the copied ones.
    destination.m_Handler->Delete(destination, true);

    if (IsDir())
    {
        if (!destination.CreateAsDir())
            return false;
        dynamic_array<DirectoryEntry> contents(MemoryLabel::DynamicArray);
        // Lists one level only; deeper levels are reached by the recursive call on each child.
        if (!m_Handler->Enumerate(*this, contents, false, 0))
            return false;
        std::string base = destination.m_Path;
        if (base.empty() || base.back() != '/')
            base += '/';
        for (const DirectoryEntry& record : contents)
        {
            FileSystemEntry child(record.path);
            // Only the child's last component is carried over: copying "/s" to "/d" sends
            // "/s/f.txt" to "/d/f.txt". Each child path is bound afresh, so its handler is chosen
            // by its own text.
            std::string childDestinationPath = base + child.LastPathComponent();
            FileSystemEntry childDestination(childDestinationPath.c_str());
            // The first failing child ends the copy; what was copied before it stays in the
            // destination.
            if (!child.CopyRecursive(childDestination))
                return false;
        }
        return true;
    }

    // A handler's own Copy is used only when it serves both ends, including the accessor side. Its
    // answer is final: a failure here is not retried through the accessors.
    if (m_Handler == destination.m_Handler && m_AccessorHandler == destination.m_AccessorHandler)
        return m_Handler->Copy(*this, destination);
    return CopyFileThroughAccessors(*this, destination);
}

bool FileSystemEntry::Move(const FileSystemEntry& destination) const
{
    if (!m_Handler || !destination.m_Handler)
        return false;
    // A failed move within one handler is not the end: control falls through to copy and delete,
    // the same way that entries of different handlers take.
    if (m_Handler == destination.m_Handler && m_AccessorHandler == destination.m_AccessorHandler &&
        m_Handler->Move(*this, destination))
        return true;
    // Returning here keeps the source when the copy fails, since it is deleted only after a
    // complete copy.
    if (!CopyRecursive(destination))
        return false;
    // A false answer can therefore also mean that the copy is complete but the source could not be
    // deleted.
    return Delete(true);
}
