// Files: the shell's folders (bundle, documents, caches) and the backup-exclusion attribute.
// The bundle is the executable's folder unless "-bundlePath <folder>" is given (made absolute
// against the working folder, so the data folder never depends on the current one); documents
// and caches follow the XDG base directories.
#pragma once

#include <cstdint>
#include <string>

// Computed once and kept; empty when no folder can be found.
const char* ShellGetBundlePath();
// "$XDG_DATA_HOME/velto3d", by default "$HOME/.local/share/velto3d".
const char* ShellGetDocumentsPath();
// "$XDG_CACHE_HOME/velto3d", by default "$HOME/.cache/velto3d".
const char* ShellGetCachesPath();

// The folders as the environment gives them now, ignoring what was kept or set.
std::string ShellDefaultBundlePath();
std::string ShellDefaultDocumentsPath();
std::string ShellDefaultCachesPath();

// Replace the folders (tests, embedding programs); null returns to the computed folder.
void ShellSetBundlePath(const char* path);
void ShellSetDocumentsPath(const char* path);
void ShellSetCachesPath(const char* path);

// The extended attribute that marks a path as excluded from backup.
extern const char* const kNoBackupAttributeName;

// Sets the attribute to the single byte 1 or removes it; 1 on success, 0 on failure.
// Removing from a file system without user attributes, or an attribute that is not there,
// succeeds.
int ShellSetNoBackupFlag(const char* path, bool set);
// When the mask holds bit 1 or 8, sets (flags holding 1 or 8) or removes the attribute and
// answers whether that succeeded; otherwise true without doing anything.
bool ShellSetFileFlags(const char* path, uint32_t mask, uint32_t flags);
