// Fuzz target of the path helpers: the input is a path as it may arrive from outside (Windows
// forms, "..", doubled separators, embedded NULs); the checks are the promises of the header.
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"

namespace
{
void CheckNormalized(std::string_view input, bool relative)
{
    const std::string result = NormalizePath(input, relative);
    VELTO_FUZZ_CHECK(result.find('\\') == std::string::npos, "a backslash survives normalisation");
    VELTO_FUZZ_CHECK(result.find("//") == std::string::npos, "a doubled separator survives normalisation");
    VELTO_FUZZ_CHECK(!relative || result.empty() || result[0] != '/', "a relative result has a leading '/'");
    const std::vector<std::string> components = SplitPathComponents(result.data(), result.size());
    for (size_t i = 0; i < components.size(); ++i)
    {
        VELTO_FUZZ_CHECK(components[i] != ".", "a '.' survives normalisation");
        // Only a leading ".." of an absolute result has nothing to climb over.
        VELTO_FUZZ_CHECK(components[i] != ".." || (!relative && i == 0), "a '..' survives normalisation");
    }
    // Once the Windows forms are gone, normalising again changes nothing.
    if (result.find(':') == std::string::npos)
        VELTO_FUZZ_CHECK(NormalizePath(result, relative) == result, "normalisation is not idempotent");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    CheckNormalized(path, true);
    CheckNormalized(path, false);

    const std::string stripped = StripWindowsPathPrefix(path);
    VELTO_FUZZ_CHECK(stripped.size() <= path.size(), "stripping a prefix made the path longer");
    VELTO_FUZZ_CHECK(stripped.find('\\') == std::string::npos, "a backslash survives stripping");

    const std::string name = GetFileName(path);
    const std::string parent = GetParentPath(path);
    VELTO_FUZZ_CHECK(name.find('/') == std::string::npos, "a file name holds a '/'");
    if (path.find('/') == std::string_view::npos)
        VELTO_FUZZ_CHECK(parent.empty() && name == path, "a path without '/' is not its own file name");
    else
        VELTO_FUZZ_CHECK(parent + "/" + name == path, "parent and file name do not make up the path");
    const std::string base = RemoveExtension(path);
    const std::string extension = GetExtension(path);
    if (base.size() == path.size())
        VELTO_FUZZ_CHECK(extension.empty(), "an extension of a path without one");
    else
        VELTO_FUZZ_CHECK(base + "." + extension == path, "base and extension do not make up the path");
    VELTO_FUZZ_CHECK(GetFileName(base).find('/') == std::string::npos, "the extension took a separator");
    std::string joined = JoinPath(parent, name);
    (void)joined;
    (void)DropLeadingSlash(path);
    for (int count = 0; count < 4; ++count)
    {
        const size_t at = SkipPathSeparators(path, 0, count);
        VELTO_FUZZ_CHECK(at == std::string_view::npos || (at < path.size() && path[at] == '/'),
                         "skipping separators answered no separator");
    }

    // The C-string helpers see the text up to its first NUL.
    std::string text(path.substr(0, path.find('\0')));
    std::string turned = text;
    BackslashesToSlashes(turned.data());
    VELTO_FUZZ_CHECK(turned.size() == text.size() && turned.find('\\') == std::string::npos, "backslashes left");
    for (const char* prefix : {"mem:/", "archive:/", "/", ""})
    {
        const size_t length = std::char_traits<char>::length(prefix);
        for (bool anchored : {true, false})
        {
            const char* rest = SkipPathPrefix(text.c_str(), prefix, length, anchored);
            VELTO_FUZZ_CHECK(rest >= text.c_str() && rest <= text.c_str() + text.size(), "prefix skip left the path");
            VELTO_FUZZ_CHECK(*rest != '/', "prefix skip stopped on a '/'");
        }
    }
    // A prefix shorter than its count must not carry the skip past the terminator.
    const char* rest = SkipPathPrefix(text.c_str(), text.c_str(), text.size() + 1, true);
    VELTO_FUZZ_CHECK(rest >= text.c_str() && rest <= text.c_str() + text.size(), "anchored skip ran past the end");
    return 0;
}
