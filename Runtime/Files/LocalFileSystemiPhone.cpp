// Files: the application's folders as the local handler reports them: the bundle with its
// "Data" and "Managed" folders, the caches folder and the user configuration folder.
#include "Runtime/Files/LocalFileSystemiPhone.h"

#include <cstdlib>
#include <sys/stat.h>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/ShellFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

std::string LocalFileSystemiPhone::GetApplicationFolder() const { return ShellGetBundlePath(); }

std::string LocalFileSystemiPhone::GetApplicationContentsFolder() const { return GetApplicationFolder(); }

std::string LocalFileSystemiPhone::GetManagedFolder() const { return JoinPath(GetDataFolder(), "Managed"); }

std::string LocalFileSystemiPhone::GetDataFolder() const { return JoinPath(GetApplicationContentsFolder(), "Data"); }

std::string LocalFileSystemiPhone::GetCachesFolder() const { return ShellGetCachesPath(); }

std::string LocalFileSystemiPhone::GetUserConfigFolder() const { return GetUserConfigFolderCreated(); }

std::string LocalFileSystemiPhone::GetUserConfigFolderCreated() const
{
    const char* home = getenv("HOME");
    if (!home || !*home)
        return std::string();
    std::string folder = JoinPath(home, ".config/velto3d");
    if (!IsDirectoryCreated(folder.c_str()))
    {
        PrintConsole("Creating user config folder: %s\n", folder.c_str());
        // ".config" itself may be missing on a fresh account.
        std::string parent = JoinPath(home, ".config");
        if (!IsDirectoryCreated(parent.c_str()))
            mkdir(parent.c_str(), 0700);
        if (mkdir(folder.c_str(), 0700) != 0 && !IsDirectoryCreated(folder.c_str()))
        {
            ErrorString(FormatString("Creating user config folder '%s' failed", folder.c_str()));
            return std::string();
        }
    }
    return folder;
}
