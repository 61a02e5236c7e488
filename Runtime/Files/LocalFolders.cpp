// Files: the persistent-data and cache folders, created with their parents on request.
#include "Runtime/Files/LocalFolders.h"

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/ShellFolders.h"

namespace
{
std::string CreatedFolder(const char* folder)
{
    if (!folder || !*folder)
        return std::string();
    if (!CreateDirectoryRecursive(folder))
        return std::string();
    return folder;
}
} // namespace

std::string GetPersistentDataFolder() { return CreatedFolder(ShellGetDocumentsPath()); }

std::string GetTemporaryCacheFolder() { return CreatedFolder(ShellGetCachesPath()); }
