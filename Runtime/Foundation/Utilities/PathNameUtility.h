// Utilities: path text helpers; '/' is the only separator and backslashes are ordinary
// characters, except where a path arriving in Windows form is normalised.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// a and b with exactly one '/' between them where either holds one there; x// and /y give x//y.
std::string JoinPath(std::string_view a, std::string_view b);
std::string AppendExtension(std::string_view path, std::string_view extension);
// The text after the last '.' of the last component, or empty.
std::string GetExtension(std::string_view path);
std::string RemoveExtension(std::string_view path);
std::string GetParentPath(std::string_view path);
std::string GetFileName(std::string_view path);
// The non-empty runs between separators, in order.
std::vector<std::string> SplitPathComponents(const char* characters, size_t length, char separator = '/');
std::string DropLeadingSlash(std::string_view path);
void BackslashesToSlashes(char* path);

// Skips count '/' found from position on; answers the position of the last one skipped, or
// npos when there was none.
size_t SkipPathSeparators(std::string_view path, size_t position, int count);
// Drops the Windows forms "//?/", "//?/UNC/", "//./", "//server/share" and drive letters.
std::string StripWindowsPathPrefix(std::string_view path);
// Drops "." and resolves "..". A relative result has no leading '/' and loses ".." that would
// climb above its start; otherwise the leading '/' and a leading ".." stay.
std::string NormalizePath(std::string_view path, bool relative);

// Skips the prefix (at the start when anchored, else at its first occurrence), then every '/'.
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool anchored);
