// Files: the local handler the engine creates: the file operations plus the application's
// folders as the shell gives them.
#pragma once

#include "Runtime/Files/LocalFileSystemPosix.h"

class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    std::string GetApplicationFolder() const override;
    std::string GetApplicationContentsFolder() const override;
    std::string GetManagedFolder() const override;
    std::string GetDataFolder() const override;
    std::string GetCachesFolder() const override;
    std::string GetUserConfigFolder() const override;
    std::string GetUserConfigFolderCreated() const override;
};
