/*
 * Answers the engine's questions about its surroundings from the main bundle's settings, from the
 * shell and the system, and from state held in this process. Reachability, the storyboard name and
 * font overrides are bundle settings; the record of opened URLs and the idle timer flag are
 * statics that last for the run. The storyboard name and the library path are copied once and
 * kept, so the pointers handed out stay valid.
 */
#include "Platform/Shell/PlatformServices.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellURLOpener.h"
#include "Platform/Shell/SystemFontIndex.h"
#include "Runtime/Files/ShellFolders.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"

namespace
{
// Stored in the negative, so that the zeroed start value means the timer is enabled.
bool g_IdleTimerDisabled;
bool g_LaunchStoryboardRead;
char* g_LaunchStoryboardName;
} // namespace

int InternetReachabilityForFlags(unsigned flags)
{
    if (flags == 0 || (flags & 2) == 0)
        return 0;
    const bool cellular = (flags & 0x40000) != 0;
    // A connection that must first be set up counts as none on a local network, but still as
    // reachable over cellular: flags 6 give 0, 0x40006 gives 1.
    if ((flags & 4) != 0 && !cellular)
        return 0;
    return cellular ? 1 : 2;
}

int GetInternetReachability()
{
    const std::string flags = ShellBundle::Main().GetInfo().GetString("InternetReachabilityFlags", "2");
    // Base 0 accepts decimal, 0x and octal text. The default "2" gives 2, a local network; text
    // without a number parses as 0, not reachable.
    return InternetReachabilityForFlags(unsigned(std::strtoul(flags.c_str(), nullptr, 0)));
}

namespace
{
std::vector<std::string>& OpenedURLs()
{
    static std::vector<std::string> s_URLs;
    return s_URLs;
}
} // namespace

void OpenURL(const char* url)
{
    // A script asking every frame must not grow the record without end.
    std::vector<std::string>& urls = OpenedURLs();
    if (urls.size() == 64)
        urls.erase(urls.begin());
    urls.push_back(url ? url : "");
    OpenURLWithOpener(urls.back());
}

const std::vector<std::string>& GetOpenedURLs()
{
    return OpenedURLs();
}

void ClearOpenedURLs()
{
    OpenedURLs().clear();
}

bool IsIdleTimerEnabled()
{
    return !g_IdleTimerDisabled;
}

void SetIdleTimerEnabled(bool enabled)
{
    g_IdleTimerDisabled = !enabled;
}

const char* ReadLaunchStoryboardName()
{
    if (!g_LaunchStoryboardRead)
    {
        // Set before the lookup, so that a missing name is remembered too; a null pointer alone
        // could not tell "none" from "not read yet".
        g_LaunchStoryboardRead = true;
        const ShellSettings& info = ShellBundle::Main().GetInfo();
        if (info.Has("UILaunchStoryboardName"))
            g_LaunchStoryboardName = strdup(info.GetString("UILaunchStoryboardName").c_str());
    }
    return g_LaunchStoryboardName;
}

std::string GetSystemFontPath(const char* fontName, bool bold, bool italic)
{
    if (fontName == nullptr || fontName[0] == '\0')
        return std::string();
    const std::string key = std::string("Font.") + fontName;
    const ShellSettings& info = ShellBundle::Main().GetInfo();
    if (info.Has(key))
        return info.GetString(key);
    // The style is a bit mask: 1 bold, 2 italic, so 3 asks for both.
    return GetSystemFontIndex().Find(fontName, (bold ? 1 : 0) | (italic ? 2 : 0));
}

const char* const* ShellGetFallbackFontNames()
{
    static const char* const names[] = {"Hiragino Kaku Gothic ProN", ".Hiragino Kaku Gothic Interface", "Heiti TC",
                                        ".Sukhumvit Set UI", "AppleGothic", ".LastResort", "DejaVu Sans",
                                        nullptr};
    return names;
}

void ToLowerAsciiInPlace(std::string& text)
{
    text = ToLower(text);
}

const char* ShellGetLibraryPath()
{
    static char* kept;
    if (kept == nullptr)
    {
        const char* documents = ShellGetDocumentsPath();
        // The joined path is a temporary, so a copy is kept for the static pointer.
        if (documents && documents[0])
            kept = strdup((std::string(documents) + "/Library").c_str());
    }
    return kept;
}

std::string GetOperatingSystemDescription()
{
    const char* name = ShellGetSystemName();
    const char* version = ShellGetSystemVersion();
    return std::string(name ? name : "") + " " + (version ? version : "");
}

std::string GetProcessorTypeName()
{
    utsname name;
    if (uname(&name) != 0 || name.machine[0] == '\0')
        return "UNKNOWN";
    return name.machine;
}
