// Files: the shell's folders on Linux (the executable's folder or "-bundlePath", XDG data and
// cache folders) and the backup-exclusion attribute in the "user." namespace.
#include "Runtime/Files/ShellFolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

const char* const kNoBackupAttributeName = "user.com.apple.MobileBackup";

namespace
{
// The computed folder, kept once found, and an override that replaces it while set.
struct ShellFolder
{
    Mutex mutex;
    bool computed = false;
    std::string value;
    bool overridden = false;
    std::string overrideValue;
};

ShellFolder& BundleFolder()
{
    static ShellFolder folder;
    return folder;
}
ShellFolder& DocumentsFolder()
{
    static ShellFolder folder;
    return folder;
}
ShellFolder& CachesFolder()
{
    static ShellFolder folder;
    return folder;
}

const char* GetFolder(ShellFolder& folder, std::string (*compute)())
{
    Mutex::AutoLock lock(folder.mutex);
    if (folder.overridden)
        return folder.overrideValue.c_str();
    if (!folder.computed)
    {
        folder.value = compute();
        folder.computed = true;
    }
    return folder.value.c_str();
}

void SetFolder(ShellFolder& folder, const char* path)
{
    Mutex::AutoLock lock(folder.mutex);
    folder.overridden = path != nullptr;
    folder.overrideValue = path ? path : "";
}

// Made absolute once: the data folder becomes the file layer's current folder, and a bundle
// path relative to the folder the process started in would then be taken relative to itself.
std::string AbsoluteFolder(const std::string& folder)
{
    if (char* resolved = realpath(folder.c_str(), nullptr))
    {
        std::string absolute = resolved;
        free(resolved);
        return absolute;
    }
    if (folder[0] == '/')
        return folder;
    char working[PATH_MAX];
    if (!getcwd(working, sizeof(working)))
        return folder;
    return std::string(working) + "/" + folder;
}

std::string ComputeBundlePath()
{
    std::string given = GetFirstCommandLineValue("bundlePath");
    if (!given.empty())
        return AbsoluteFolder(given);
    char executable[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length <= 0)
        return std::string();
    std::string path(executable, (size_t)length);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// An XDG base folder when it is set to an absolute path, else the default below "HOME".
std::string XdgFolder(const char* variable, const char* homeRelativeDefault)
{
    const char* base = getenv(variable);
    if (base && base[0] == '/')
        return std::string(base) + "/velto3d";
    const char* home = getenv("HOME");
    if (!home || !*home)
        return std::string();
    return std::string(home) + "/" + homeRelativeDefault + "/velto3d";
}

std::string ComputeDocumentsPath() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string ComputeCachesPath() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }

bool HoldsBackupBit(uint32_t value) { return (value & (1u | 8u)) != 0; }
} // namespace

std::string ShellDefaultBundlePath() { return ComputeBundlePath(); }
std::string ShellDefaultDocumentsPath() { return ComputeDocumentsPath(); }
std::string ShellDefaultCachesPath() { return ComputeCachesPath(); }

const char* ShellGetBundlePath() { return GetFolder(BundleFolder(), ComputeBundlePath); }
const char* ShellGetDocumentsPath() { return GetFolder(DocumentsFolder(), ComputeDocumentsPath); }
const char* ShellGetCachesPath() { return GetFolder(CachesFolder(), ComputeCachesPath); }

void ShellSetBundlePath(const char* path) { SetFolder(BundleFolder(), path); }
void ShellSetDocumentsPath(const char* path) { SetFolder(DocumentsFolder(), path); }
void ShellSetCachesPath(const char* path) { SetFolder(CachesFolder(), path); }

int ShellSetNoBackupFlag(const char* path, bool set)
{
    if (!path || !*path)
        return 0;
    if (set)
    {
        const unsigned char value = 1;
        if (setxattr(path, kNoBackupAttributeName, &value, 1, 0) == 0)
            return 1;
        if (errno == ENOTSUP)
            LogMessageOnce("The file system does not store user extended attributes; the backup flag is not kept",
                           kLogModeWarning, 0);
        return 0;
    }
    if (removexattr(path, kNoBackupAttributeName) == 0)
        return 1;
    // Nothing to remove is what was asked for.
    return (errno == ENODATA || errno == ENOTSUP) ? 1 : 0;
}

bool ShellSetFileFlags(const char* path, uint32_t mask, uint32_t flags)
{
    if (!HoldsBackupBit(mask))
        return true;
    return ShellSetNoBackupFlag(path, HoldsBackupBit(flags)) > 0;
}
