// Files: the local handler's interface: the handler of last resort for the machine's own
// files, with the folder queries of the application.
#pragma once

#include <string>

#include "Runtime/Files/FileSystemHandler.h"

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    // The application bundle folder.
    virtual std::string GetApplicationFolder() const = 0;
    virtual std::string GetApplicationContentsFolder() const = 0;
    // GetDataFolder joined with "Managed".
    virtual std::string GetManagedFolder() const = 0;
    // GetApplicationContentsFolder joined with "Data".
    virtual std::string GetDataFolder() const = 0;
    virtual std::string GetCachesFolder() const = 0;
    virtual std::string GetUserConfigFolder() const = 0;
    // ".config/velto3d" under "HOME", created when missing; empty when "HOME" is empty or the
    // folder cannot be created.
    virtual std::string GetUserConfigFolderCreated() const = 0;
    // The reason of the last failed local operation of this thread, or empty.
    virtual std::string GetLastErrorText() const = 0;
};
