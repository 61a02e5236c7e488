/*
 * Reads "key = value" text into a string map and answers typed questions about it. LoadFile
 * gathers all bytes of a file and hands them to Parse, which merges the entries into the map. The
 * getters convert the stored text on each call, so a value of the wrong form shows up only there.
 */
#include "Platform/Shell/ShellSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Platform/Shell/TextLines.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"

const char* const kShellInfoFileName = "Info.settings";

namespace
{
std::string Trim(const char* begin, const char* end)
{
    return TrimCharacters(std::string_view(begin, size_t(end - begin)), " \t\r");
}
} // namespace

int ShellSettings::Parse(const char* text, size_t length)
{
    int skipped = 0;
    ForEachTextLine(std::string_view(text, length), [&](std::string_view line) {
        // Trimming comes before the '#' test, so an indented comment is skipped too; a '#' further
        // along stays in the value.
        std::string whole = Trim(line.data(), line.data() + line.size());
        if (whole.empty() || whole[0] == '#')
            return;
        // The first '=' splits: "a = b=c" gives key "a" and value "b=c".
        const size_t equals = whole.find('=');
        std::string key = equals == std::string::npos ? std::string() : Trim(whole.data(), whole.data() + equals);
        if (key.empty())
            ++skipped;
        else
            m_Values[key] = Trim(whole.data() + equals + 1, whole.data() + whole.size());
    });
    return skipped;
}

bool ShellSettings::LoadFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string bytes;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.append(buffer, got);
    // Nothing is parsed until the whole file was read, so a read error halfway adds no entries.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    Parse(bytes.data(), bytes.size());
    return true;
}

std::string ShellSettings::GetString(const std::string& key, const std::string& fallback) const
{
    auto found = m_Values.find(key);
    return found == m_Values.end() ? fallback : found->second;
}

int ShellSettings::GetInt(const std::string& key, int fallback) const
{
    auto found = m_Values.find(key);
    if (found == m_Values.end() || found->second.empty())
        return fallback;
    // strtol sets errno on overflow but never clears it.
    errno = 0;
    char* stop = nullptr;
    const long value = std::strtol(found->second.c_str(), &stop, 10);
    // "12px" stops at 'p' and gives the fallback. The range test matters where long has 64 bits:
    // 3000000000 converts there but does not fit an int.
    if (errno != 0 || *stop != '\0' || value < -2147483647L - 1 || value > 2147483647L)
        return fallback;
    return int(value);
}

bool ShellSettings::GetBool(const std::string& key, bool fallback) const
{
    auto found = m_Values.find(key);
    if (found == m_Values.end())
        return fallback;
    const char* value = found->second.c_str();
    for (const char* yes : {"1", "yes", "true"})
        if (strcasecmp(value, yes) == 0)
            return true;
    for (const char* no : {"0", "no", "false"})
        if (strcasecmp(value, no) == 0)
            return false;
    return fallback;
}

std::vector<std::string> ShellSettings::GetList(const std::string& key) const
{
    std::vector<std::string> items;
    auto found = m_Values.find(key);
    if (found == m_Values.end())
        return items;
    const std::string& value = found->second;
    size_t start = 0;
    // With "a,,b" start goes 0, 2, 3 and then 5, past the size of 4, which ends the loop.
    while (start <= value.size())
    {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos)
            comma = value.size();
        std::string item = Trim(value.data() + start, value.data() + comma);
        if (!item.empty())
            items.push_back(item);
        start = comma + 1;
    }
    return items;
}
