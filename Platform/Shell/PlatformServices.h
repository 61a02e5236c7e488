// Engine platform services (physical memory is GetPhysicalMemoryMB of the graphics device's
// capabilities): reachability, the idle timer, the launch storyboard's
// name, font files, ASCII lower-casing, the fallback fonts and the system descriptions.
#pragma once

#include <string>
#include <vector>

// 0 not reachable, 1 through a cellular carrier, 2 through a local network. Linux has no
// reachability flags: they come from the bundle setting "InternetReachabilityFlags" (bits 2
// reachable, 4 connection required, 0x40000 cellular), by default reachable.
int GetInternetReachability();
int InternetReachabilityForFlags(unsigned flags);

// Asking the system to open a URL: the text is recorded, so that a script's request can be
// checked, and a web or mail address goes to the URL opener (ShellURLOpener.h: the desktop's
// opener in a windowed run, none in a headless one; no shell ever sees the text).
void OpenURL(const char* url);
// The last 64 texts asked for (since start-up or the last clear), oldest first.
const std::vector<std::string>& GetOpenedURLs();
void ClearOpenedURLs();

bool IsIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);

// "UILaunchStoryboardName" of the bundle's dictionary, read once; null when it has none.
const char* ReadLaunchStoryboardName();

// The file of a font family: the bundle setting "Font.<name>" when there is one, else the
// installed face of that family and style (its plain face when it has no such style); empty for
// a family nothing knows.
std::string GetSystemFontPath(const char* fontName, bool bold = false, bool italic = false);
// Null-terminated list of fallback font names: the platform's own, then the installed family
// that stands in for them here.
const char* const* ShellGetFallbackFontNames();

void ToLowerAsciiInPlace(std::string& text);

// The application's library folder: "Library" in the shell's documents folder; null when there is
// none (not kept then, so the next call asks again).
const char* ShellGetLibraryPath();

// "<system name> <system version>".
std::string GetOperatingSystemDescription();
// The machine name of uname, "UNKNOWN" when there is none.
std::string GetProcessorTypeName();
