// Files: the persistent-data and cache folders, created with their parents on request.
#include "Runtime/Files/LocalFolders.h"

#include <atomic>
#include <set>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/ShellFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
std::atomic<bool> g_PersistentDataLost{false};

// Every save asks for its folder again: a folder that cannot be made is named once, with the
// reason, and later attempts stay quiet.
void ReportOnce(const std::string& message)
{
    static Mutex mutex;
    static std::set<std::string> reported;
    Mutex::AutoLock lock(mutex);
    if (reported.insert(message).second)
        ErrorString(message);
}

std::string CreatedFolder(const char* folder, const char* what)
{
    if (!folder || !*folder)
    {
        ReportOnce(FormatString("There is no %s folder: neither its XDG variable nor HOME names one", what));
        return std::string();
    }
    std::string failure;
    if (!CreateDirectoryRecursive(folder, &failure))
    {
        // The folder itself needs no second naming; a parent on the way does.
        const std::string own = std::string("'") + folder + "': ";
        if (failure.compare(0, own.size(), own) == 0)
            failure.erase(0, own.size());
        ReportOnce(FormatString("The %s folder '%s' cannot be made (%s): nothing can be kept there", what, folder,
                                failure.c_str()));
        return std::string();
    }
    return folder;
}
} // namespace

std::string GetPersistentDataFolder()
{
    std::string folder = CreatedFolder(ShellGetDocumentsPath(), "persistent data");
    if (folder.empty())
        g_PersistentDataLost = true;
    return folder;
}

std::string GetTemporaryCacheFolder() { return CreatedFolder(ShellGetCachesPath(), "temporary cache"); }

void ReportPersistentDataNotKept(const std::string& message)
{
    ReportOnce(message);
    g_PersistentDataLost = true;
}

bool WasPersistentDataLost() { return g_PersistentDataLost; }
