// Shell: opening an address a script asks for (Application.OpenURL) with the desktop's opener.
// Only plain web and mail addresses are handed on, and never through a shell: the desktop's opener
// ("xdg-open", found on PATH) is started with the address as its one argument. A run has an opener
// only when it has a window; headless runs and tests open nothing unless a test sets one.
#pragma once

#include <string>

// http, https or mailto (any case), then for http and https "//" and a host; printable ASCII
// without blanks, at most 2048 bytes.
bool IsOpenableURL(const std::string& url);

// What opens an address; answers whether it was handed on.
using URLOpener = bool (*)(const std::string& url);
// The opener in use (null: none, the default); answers the one before.
URLOpener SetURLOpener(URLOpener opener);
URLOpener GetURLOpener();

// The desktop's opener: "xdg-open" of PATH, in a process of its own that the player does not
// wait for, with none of the player's files open; false when there is none or it cannot start.
bool OpenURLOnDesktop(const std::string& url);

// An address a script asks for: an openable one goes to the opener. A refused address is named
// each time (its credentials left out); that addresses cannot be opened (no opener, no desktop
// opener) is said once a run.
void OpenURLWithOpener(const std::string& url);
void ResetURLOpenerNotesForTests();
