#include "Platform/Shell/ShellBundle.h"

#include <sys/stat.h>

#include "Runtime/Files/ShellFolders.h"

ShellBundle& ShellBundle::Main()
{
    static ShellBundle bundle;
    return bundle;
}

void ShellBundle::EnsureLoaded()
{
    // The web threads read the dictionary too (reachability): the first reader loads it, a reader
    // on another thread waits for that load instead of seeing it half made.
    if (m_Loaded.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(m_LoadMutex);
    if (m_Loaded.load(std::memory_order_relaxed))
        return;
    const char* path = ShellGetBundlePath();
    m_Path = path ? path : "";
    m_Info.Clear();
    if (!m_Path.empty())
        m_Info.LoadFile(m_Path + "/" + kShellInfoFileName);
    m_Loaded.store(true, std::memory_order_release);
}

void ShellBundle::Reload()
{
    {
        std::lock_guard<std::mutex> lock(m_LoadMutex);
        m_Loaded.store(false, std::memory_order_relaxed);
    }
    EnsureLoaded();
}

void ShellBundle::SetInfoForTests(const ShellSettings& info)
{
    EnsureLoaded();
    std::lock_guard<std::mutex> lock(m_LoadMutex);
    m_Info = info;
}

const std::string& ShellBundle::GetPath()
{
    EnsureLoaded();
    return m_Path;
}

const ShellSettings& ShellBundle::GetInfo()
{
    EnsureLoaded();
    return m_Info;
}

std::string ShellBundle::GetBundleIdentifier()
{
    return GetInfo().GetString("CFBundleIdentifier");
}

std::string ShellBundle::GetVersion()
{
    const ShellSettings& info = GetInfo();
    if (info.Has("CFBundleVersion"))
        return info.GetString("CFBundleVersion");
    return info.GetString("CFBundleShortVersionString");
}

std::string ShellBundle::PathForResource(const std::string& name, const std::string& type)
{
    if (GetPath().empty())
        return std::string();
    const std::string path = m_Path + "/" + name + (type.empty() ? "" : "." + type);
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : std::string();
}
