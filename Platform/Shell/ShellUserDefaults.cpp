#include "Platform/Shell/ShellUserDefaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Shell/ShellBundle.h"
#include "Platform/Shell/TextLines.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

bool Unescape(const char* begin, const char* end, std::string& out)
{
    out.clear();
    for (const char* p = begin; p < end; ++p)
    {
        if (*p != '\\')
        {
            out += *p;
            continue;
        }
        if (++p == end)
            return false;
        if (*p == '\\')
            out += '\\';
        else if (*p == 't')
            out += '\t';
        else if (*p == 'n')
            out += '\n';
        else
            return false;
    }
    return true;
}

bool ParseValue(char type, const std::string& text, ShellDefaultsValue& value)
{
    value = ShellDefaultsValue();
    value.type = type;
    if (type == 's')
    {
        value.text = text;
        return true;
    }
    if (text.empty())
        return false;
    char* stop = nullptr;
    errno = 0;
    if (type == 'q')
        value.integer = std::strtoll(text.c_str(), &stop, 10);
    else if (type == 'f' || type == 'd')
        value.number = type == 'f' ? double(std::strtof(text.c_str(), &stop)) : std::strtod(text.c_str(), &stop);
    else
        return false;
    return errno == 0 && *stop == '\0';
}
} // namespace

std::string ShellGetConfigurationPath()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/velto3d";
    const char* home = getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/.config/velto3d";
    return std::string();
}

ShellUserDefaults& ShellUserDefaults::Standard()
{
    static ShellUserDefaults defaults;
    return defaults;
}

std::string ShellUserDefaults::GetPath()
{
    if (!m_PathSet)
    {
        m_PathSet = true;
        const std::string folder = ShellGetConfigurationPath();
        std::string name = ShellBundle::Main().GetBundleIdentifier();
        // The identifier names a file; anything that could leave the folder is replaced.
        for (char& c : name)
            if (c == '/' || c == '\\')
                c = '_';
        if (name.empty() || name == "." || name == "..")
            name = "player";
        m_Path = folder.empty() ? std::string() : folder + "/" + name + ".prefs";
    }
    return m_Path;
}

void ShellUserDefaults::SetPath(const std::string& path)
{
    m_Path = path;
    m_PathSet = true;
    m_Loaded = false;
    m_Values.clear();
}

void ShellUserDefaults::EnsureLoaded()
{
    if (m_Loaded)
        return;
    m_Loaded = true;
    m_Values.clear();
    const std::string path = GetPath();
    if (path.empty())
        return;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return;
    std::string bytes;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    const int skipped = ParseText(bytes.data(), bytes.size(), m_Values);
    if (skipped > 0)
        WarningString(FormatString("Preferences file '%s': %d malformed entries skipped", path.c_str(), skipped));
}

const ShellDefaultsValue* ShellUserDefaults::ValueForKey(const std::string& key)
{
    EnsureLoaded();
    auto found = m_Values.find(key);
    return found == m_Values.end() ? nullptr : &found->second;
}

void ShellUserDefaults::SetInteger(const std::string& key, int64_t value)
{
    EnsureLoaded();
    ShellDefaultsValue& entry = m_Values[key] = ShellDefaultsValue();
    entry.type = 'q';
    entry.integer = value;
}

void ShellUserDefaults::SetFloat(const std::string& key, float value)
{
    EnsureLoaded();
    ShellDefaultsValue& entry = m_Values[key] = ShellDefaultsValue();
    entry.type = 'f';
    entry.number = value;
}

void ShellUserDefaults::SetDouble(const std::string& key, double value)
{
    EnsureLoaded();
    ShellDefaultsValue& entry = m_Values[key] = ShellDefaultsValue();
    entry.type = 'd';
    entry.number = value;
}

void ShellUserDefaults::SetString(const std::string& key, const std::string& value)
{
    EnsureLoaded();
    ShellDefaultsValue& entry = m_Values[key] = ShellDefaultsValue();
    entry.type = 's';
    entry.text = value;
}

void ShellUserDefaults::RemoveObject(const std::string& key)
{
    EnsureLoaded();
    m_Values.erase(key);
}

bool ShellUserDefaults::Synchronize()
{
    EnsureLoaded();
    const std::string path = GetPath();
    if (path.empty())
        return false;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !CreateDirectoryRecursive(path.substr(0, slash).c_str()))
        return false;
    const std::string text = WriteText(m_Values);
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        ErrorString(FormatString("Preferences could not be written to '%s': %s", path.c_str(), std::strerror(errno)));
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    // The old file stays whole until the new one is complete.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ErrorString(FormatString("Preferences could not be written to '%s'", path.c_str()));
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

int ShellUserDefaults::ParseText(const char* text, size_t length, std::map<std::string, ShellDefaultsValue>& out)
{
    int skipped = 0;
    ForEachTextLine(std::string_view(text, length), [&](std::string_view whole) {
        if (whole.empty())
            return;
        const char* line = whole.data();
        const char* lineEnd = line + whole.size();
        const char* firstTab = static_cast<const char*>(memchr(line, '\t', whole.size()));
        const char* secondTab =
            firstTab ? static_cast<const char*>(memchr(firstTab + 1, '\t', size_t(lineEnd - firstTab - 1))) : nullptr;
        std::string key, value;
        ShellDefaultsValue parsed;
        if (firstTab == line + 1 && secondTab && Unescape(firstTab + 1, secondTab, key) &&
            Unescape(secondTab + 1, lineEnd, value) && ParseValue(line[0], value, parsed))
            out[key] = parsed;
        else
            ++skipped;
    });
    return skipped;
}

std::string ShellUserDefaults::WriteText(const std::map<std::string, ShellDefaultsValue>& values)
{
    std::string text;
    char number[64];
    for (const auto& entry : values)
    {
        const ShellDefaultsValue& value = entry.second;
        text += value.type;
        text += '\t';
        text += Escape(entry.first);
        text += '\t';
        if (value.type == 'q')
            std::snprintf(number, sizeof(number), "%" PRId64, value.integer);
        else if (value.type == 'f' || value.type == 'd')
            std::snprintf(number, sizeof(number), "%a", value.number);
        if (value.type == 's')
            text += Escape(value.text);
        else
            text += number;
        text += '\n';
    }
    return text;
}
