// Files: the "archive:/" redirect table and its binding of entries.
#include "Runtime/Files/AssetBundleFileSystem.h"

#include <cstring>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/LocalFileSystemHandler.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

namespace
{
// Made on first use by GetAssetBundleFileSystem and deleted by the registered teardown.
AssetBundleFileSystem* g_AssetBundleFileSystem = nullptr;

void DestroyAssetBundleFileSystem(void*)
{
    if (!g_AssetBundleFileSystem)
        return;
    // Unmounting has to come before the delete, or the file system would keep a handler that no
    // longer exists.
    if (g_AssetBundleFileSystem->IsMounted() && IsLiveFileSystemHandler(g_AssetBundleFileSystem))
        GetFileSystem().Unmount(g_AssetBundleFileSystem);
    VELTO_DELETE(g_AssetBundleFileSystem, MemoryLabel::File);
    g_AssetBundleFileSystem = nullptr;
}

StaticSetupRegistration g_AssetBundleFileSystemTeardown(nullptr, &DestroyAssetBundleFileSystem, 0, nullptr);
} // namespace

AssetBundleFileSystem& GetAssetBundleFileSystem()
{
    // A new object is not mounted yet; that waits for the first redirect.
    if (!g_AssetBundleFileSystem)
        g_AssetBundleFileSystem = VELTO_NEW(AssetBundleFileSystem, MemoryLabel::File)("archive:/");
    return *g_AssetBundleFileSystem;
}

AssetBundleFileSystem::AssetBundleFileSystem(const char* root) : m_Root(root ? root : ""), m_Mounted(false)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem() = default;

// Brings the spellings of a path to one key: "archive:/a/b", "/a/b" and "a/b" all give "a/b". Null
// gives the empty key.
std::string AssetBundleFileSystem::KeyOf(const char* path) const
{
    if (!path)
        path = "";
    if (IsAbsolutePath(path))
        path += m_Root.size();
    while (*path == '/')
        ++path;
    return path;
}

// The first redirect mounts the handler. A second one for the same key replaces the target, and a
// null target is stored as an empty string.
void AssetBundleFileSystem::SetRedirect(const char* path, const char* target)
{
    if (!m_Mounted)
    {
        GetFileSystem().Mount(this);
        m_Mounted = true;
    }
    m_Redirects[KeyOf(path)] = target ? target : "";
}

void AssetBundleFileSystem::RemoveRedirect(const char* path)
{
    m_Redirects.erase(KeyOf(path));
    // The handler stays mounted only while it has redirects; a later SetRedirect mounts it again.
    if (m_Mounted && m_Redirects.empty())
    {
        GetFileSystem().Unmount(this);
        m_Mounted = false;
    }
}

bool AssetBundleFileSystem::CanHandle(const char* path) const
{
    return IsAbsolutePath(path);
}

std::string AssetBundleFileSystem::ToAbsolutePath(const char* path) const
{
    if (IsAbsolutePath(path))
        return path;
    return JoinPath(m_Root, path ? path : "");
}

bool AssetBundleFileSystem::IsAbsolutePath(const char* path) const
{
    // A plain prefix test that respects case, so "Archive:/a" does not match.
    return path && strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

bool AssetBundleFileSystem::InitEntry(FileSystemEntry& entry)
{
    FileSystem& fileSystem = GetFileSystem();
    auto it = m_Redirects.find(KeyOf(entry.Path()));
    // Without a redirect the entry keeps its path and goes to the local handler.
    if (it == m_Redirects.end())
        return static_cast<FileSystemHandler*>(fileSystem.GetLocalHandler())->InitEntry(entry);
    // A target longer than an entry can hold is cut, as every stored path is.
    std::string target = it->second.substr(0, kMaxFilePathLength);
    // The path is replaced before the lookup, because FindHandler goes by the entry's path and has
    // to see the target.
    entry.SetPath(target.c_str());
    FileSystemHandler* handler = fileSystem.FindHandler(entry.Path());
    // A target under "archive:/" would bind back here without end.
    if (handler == this)
        handler = static_cast<FileSystemHandler*>(fileSystem.GetLocalHandler());
    return handler->InitEntry(entry);
}

// Nothing to give back: InitEntry passes each entry on to another handler and keeps no state for
// it.
void AssetBundleFileSystem::ReleaseEntry(FileSystemEntry&)
{
}

const char* AssetBundleFileSystem::Name() const
{
    return "ArchiveRedirect";
}
