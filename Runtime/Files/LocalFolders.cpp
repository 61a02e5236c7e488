// Files: the persistent-data and cache folders, created with their parents on request.
#include "Runtime/Files/LocalFolders.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <vector>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/ShellFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
std::atomic<bool> g_PersistentDataLost{false};

Mutex& ReportMutex()
{
    static Mutex mutex;
    return mutex;
}

// Every save asks for its folder again: a folder that no variable names is said once, and later
// attempts stay quiet.
void ReportOnce(const std::string& message)
{
    static std::set<std::string> reported;
    Mutex::AutoLock lock(ReportMutex());
    if (reported.insert(message).second)
        ErrorString(message);
}

// The folders that refused what was to be kept in them. A folder that cannot be used fails the
// saves below it and the files beside them alike, each with a reason of its own (a file in its
// place, no permission, a full disk): one line names it, so the note is kept by folder alone.
bool Within(const std::filesystem::path& inner, const std::filesystem::path& outer)
{
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

// True when a refusal of this folder, one inside it or one it lies in was noted before; notes it.
bool NoteRefusal(const std::string& folder)
{
    std::filesystem::path path = std::filesystem::path(folder.empty() ? "." : folder).lexically_normal();
    if (path.has_relative_path() && path.filename().empty())
        path = path.parent_path();
    static std::vector<std::filesystem::path> refusals;
    Mutex::AutoLock lock(ReportMutex());
    for (const std::filesystem::path& noted : refusals)
        if (Within(path, noted) || Within(noted, path))
            return true;
    refusals.push_back(path);
    return false;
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
        ReportFolderRefusal(FormatString("The %s folder '%s' cannot be made (%s): nothing can be kept there", what,
                                         folder, failure.c_str()),
                            folder);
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

void ReportPersistentDataNotKept(const std::string& message, const std::string& folder)
{
    ReportFolderRefusal(message, folder);
    g_PersistentDataLost = true;
}

bool ReportFolderRefusal(const std::string& message, const std::string& folder)
{
    if (NoteRefusal(folder))
        return false;
    ErrorString(message);
    return true;
}

bool WasPersistentDataLost() { return g_PersistentDataLost; }
