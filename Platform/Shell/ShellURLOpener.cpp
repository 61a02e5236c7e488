#include "Platform/Shell/ShellURLOpener.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Platform/Shell/ShellURL.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"

namespace
{
URLOpener g_Opener = nullptr;
bool g_NoOpenerSaid = false;
bool g_OpenerFailedSaid = false;
constexpr size_t kLongestURL = 2048;

bool StartsWithScheme(const std::string& url, const char* scheme)
{
    const size_t n = std::strlen(scheme);
    return url.size() > n && ToLower(url.substr(0, n)) == scheme;
}

// The address as a log line may show it: no credentials, no control bytes, not too long.
std::string Shown(const std::string& url)
{
    const std::string bare = SplitCredentialsFromURL(url).url;
    std::string shown;
    for (unsigned char c : bare.substr(0, 200))
    {
        if (c >= 0x20 && c < 0x7F)
            shown += char(c);
        else
        {
            static const char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
    }
    return bare.size() > 200 ? shown + "..." : shown;
}

// The first executable file of that name in PATH's folders; empty when none.
std::string FindOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return std::string();
    const std::string folders(path);
    for (size_t start = 0; start <= folders.size();)
    {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        // An empty entry would be the working folder: not searched.
        if (!folder.empty() && folder[0] == '/')
        {
            const std::string file = folder + "/" + name;
            if (access(file.c_str(), X_OK) == 0)
                return file;
        }
        start = end + 1;
    }
    return std::string();
}
} // namespace

bool IsOpenableURL(const std::string& url)
{
    if (url.empty() || url.size() > kLongestURL)
        return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    if (StartsWithScheme(url, "mailto:"))
        return true;
    for (const char* scheme : {"http://", "https://"})
        if (StartsWithScheme(url, scheme))
        {
            const char host = url[std::strlen(scheme)];
            return host != '/' && host != '?' && host != '#';
        }
    return false;
}

URLOpener SetURLOpener(URLOpener opener)
{
    const URLOpener before = g_Opener;
    g_Opener = opener;
    return before;
}

URLOpener GetURLOpener() { return g_Opener; }

bool OpenURLOnDesktop(const std::string& url)
{
    const std::string opener = FindOnPath("xdg-open");
    if (opener.empty())
        return false;
    // Made before the fork: between fork and exec only calls that are safe there.
    char* const argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(url.c_str()), nullptr};
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        // The opener runs in a grandchild, which the system takes over: the player waits only for
        // this short-lived child, and no finished opener is left unreaped.
        const pid_t grandchild = fork();
        if (grandchild == 0)
        {
            close_range(3, ~0U, 0);
            execve(argv[0], argv, environ);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void OpenURLWithOpener(const std::string& url)
{
    if (!IsOpenableURL(url))
    {
        WarningString("The address '" + Shown(url) + "' is not opened: only http, https and mailto addresses are");
        return;
    }
    if (!g_Opener)
    {
        if (!g_NoOpenerSaid)
            LogString("The address " + Shown(url) + " is not opened: a run without a window opens no addresses");
        g_NoOpenerSaid = true;
        return;
    }
    if (!g_Opener(url))
    {
        if (!g_OpenerFailedSaid)
            WarningString("The address " + Shown(url) + " cannot be opened: no desktop opener (xdg-open) could be started");
        g_OpenerFailedSaid = true;
    }
}

void ResetURLOpenerNotesForTests()
{
    g_NoOpenerSaid = false;
    g_OpenerFailedSaid = false;
}
