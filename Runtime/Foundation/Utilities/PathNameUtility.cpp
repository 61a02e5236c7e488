// Utilities: joining, splitting and normalising '/'-separated paths.
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

#include <cstring>

std::string JoinPath(std::string_view a, std::string_view b)
{
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);
    bool aSlash = a.back() == '/';
    bool bSlash = b.front() == '/';
    std::string result(a);
    if (aSlash && bSlash)
        result.append(b.substr(1));
    else if (aSlash || bSlash)
        result.append(b);
    else
    {
        result += '/';
        result.append(b);
    }
    return result;
}

std::string AppendExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    if (!extension.empty())
    {
        result += '.';
        result.append(extension);
    }
    return result;
}

// Position of the last '.' of the last component, or npos.
static size_t ExtensionDot(std::string_view path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    size_t slash = path.rfind('/');
    if (slash != std::string_view::npos && slash > dot)
        return std::string_view::npos;
    return dot;
}

std::string GetExtension(std::string_view path)
{
    size_t dot = ExtensionDot(path);
    if (dot == std::string_view::npos)
        return std::string();
    return std::string(path.substr(dot + 1));
}

std::string RemoveExtension(std::string_view path)
{
    size_t dot = ExtensionDot(path);
    if (dot == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string GetParentPath(std::string_view path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string();
    return std::string(path.substr(0, slash));
}

std::string GetFileName(std::string_view path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::vector<std::string> SplitPathComponents(const char* characters, size_t length, char separator)
{
    std::vector<std::string> components;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || characters[i] == separator)
        {
            if (i > start)
                components.emplace_back(characters + start, i - start);
            start = i + 1;
        }
    }
    return components;
}

std::string DropLeadingSlash(std::string_view path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return std::string(path.substr(1));
    return std::string(path);
}

void BackslashesToSlashes(char* path)
{
    for (char* p = path; *p != '\0'; ++p)
        if (*p == '\\')
            *p = '/';
}

size_t SkipPathSeparators(std::string_view path, size_t position, int count)
{
    size_t last = std::string_view::npos;
    for (int i = 0; i < count; ++i)
    {
        size_t slash = path.find('/', position);
        if (slash == std::string_view::npos)
            break;
        last = slash;
        position = slash + 1;
    }
    return last;
}

// Removes the text before the last '/' skipped; the '/' itself stays.
static void RemoveBeforeSkippedSeparators(std::string& path, size_t position, int count)
{
    size_t last = SkipPathSeparators(path, position, count);
    if (last != std::string::npos)
        path.erase(0, last);
}

std::string StripWindowsPathPrefix(std::string_view input)
{
    std::string path(input);
    for (char& c : path)
        if (c == '\\')
            c = '/';

    if (path.compare(0, 4, "//?/") == 0)
    {
        size_t start = path.compare(4, 4, "UNC/") == 0 ? 9 : 5;
        int count = path.find(':', 4) != std::string::npos ? 1 : 2;
        RemoveBeforeSkippedSeparators(path, start, count);
    }
    if (path.compare(0, 4, "//./") == 0)
        RemoveBeforeSkippedSeparators(path, 5, 1);
    if (path.compare(0, 2, "//") == 0)
        RemoveBeforeSkippedSeparators(path, 3, 2);

    size_t colon = path.find(':');
    if (colon != std::string::npos)
        path.erase(0, colon + 1);
    return path;
}

std::string NormalizePath(std::string_view input, bool relative)
{
    std::string path = StripWindowsPathPrefix(input);
    for (size_t doubled = path.find("//"); doubled != std::string::npos; doubled = path.find("//", doubled))
        path.erase(doubled, 1);
    if (path.empty())
        return path;
    bool leadingSlash = path.front() == '/';
    bool trailingSlash = path.back() == '/';

    std::vector<std::string> kept;
    for (std::string& component : SplitPathComponents(path.data(), path.size(), '/'))
    {
        if (component == ".")
            continue;
        if (component == "..")
        {
            // The first remaining ".." has nothing to climb over; any other removes its predecessor.
            if (!kept.empty())
                kept.pop_back();
            else if (!relative)
                kept.push_back(std::move(component));
            continue;
        }
        kept.push_back(std::move(component));
    }
    if (kept.empty())
        return std::string();

    std::string result = leadingSlash && !relative ? "/" : "";
    for (const std::string& component : kept)
    {
        result += component;
        result += '/';
    }
    if (!trailingSlash)
        result.pop_back();
    return result;
}

const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool anchored)
{
    if (anchored)
    {
        // A prefix shorter than its count must not carry the skip past the terminator.
        if (std::strncmp(path, prefix, prefixLength) == 0)
            path += strnlen(path, prefixLength);
    }
    else if (prefixLength != 0)
    {
        std::string_view text(path);
        size_t found = text.find(std::string_view(prefix, prefixLength));
        if (found != std::string_view::npos)
            path += found + prefixLength;
    }
    while (*path == '/')
        ++path;
    return path;
}
