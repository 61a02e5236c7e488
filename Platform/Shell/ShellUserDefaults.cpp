#include "Platform/Shell/ShellUserDefaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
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
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        if (text[i] == '\\')
            out += '\\';
        else if (text[i] == 't')
            out += '\t';
        else if (text[i] == 'n')
            out += '\n';
        else if (text[i] == 'r')
            out += '\r';
        else
            return false;
    }
    return true;
}

// Decimal or hexadecimal ("0x1.8p+3", as written), "inf" and "nan"; the whole text, no blanks.
// Independent of the C locale, and subnormal values read as they are.
template <class Number>
bool ParseFloating(std::string_view text, Number& value)
{
    const bool negative = !text.empty() && text[0] == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    std::chars_format format = std::chars_format::general;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    {
        digits.remove_prefix(2);
        format = std::chars_format::hex;
        if (digits[0] == '-')
            return false;
    }
    else
        digits = text;
    Number parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, format);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return false;
    value = format == std::chars_format::hex && negative ? -parsed : parsed;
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
    if (type == 'q')
    {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value.integer);
        return !text.empty() && error == std::errc() && end == text.data() + text.size();
    }
    if (type == 'f')
    {
        float number = 0.0f;
        if (!ParseFloating(text, number))
            return false;
        value.number = number;
        return true;
    }
    if (type == 'd')
        return ParseFloating(text, value.number);
    return false;
}

std::string FormatFloating(double value)
{
    char buffer[64];
    char* at = buffer;
    if (std::isfinite(value))
    {
        if (std::signbit(value))
            *at++ = '-';
        *at++ = '0';
        *at++ = 'x';
        value = std::fabs(value);
    }
    const auto written = std::to_chars(at, buffer + sizeof(buffer), value, std::chars_format::hex);
    return std::string(buffer, written.ptr);
}

bool HoldsZeroByte(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

// Each missing folder on the way is made; one that another player made meanwhile is fine too.
bool MakeFolders(const std::string& folder)
{
    for (size_t at = 1; at <= folder.size(); ++at)
        if (at == folder.size() || folder[at] == '/')
            if (mkdir(folder.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST)
                return false;
    struct stat status;
    if (stat(folder.c_str(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode))
    {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// The whole file; false with the reason when it exists but cannot be read. A missing file reads
// as empty.
bool ReadPreferencesFile(const std::string& path, std::string& bytes, std::string& error)
{
    bytes.clear();
    error.clear();
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
    {
        if (errno != ENOENT)
            error = std::strerror(errno);
        return error.empty();
    }
    struct stat status;
    if (fstat(file, &status) == 0 && S_ISDIR(status.st_mode))
        error = "it is a folder";
    else
    {
        char buffer[4096];
        for (;;)
        {
            const ssize_t got = read(file, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                error = std::strerror(errno);
            if (got <= 0)
                break;
            bytes.append(buffer, size_t(got));
        }
    }
    close(file);
    return error.empty();
}

// An exclusive flock of the folder, held while the file is read again, merged and replaced. The
// file itself cannot carry the lock: the rename puts a new file in its place.
class FolderLock
{
public:
    explicit FolderLock(const std::string& folder)
        : m_Descriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (m_Descriptor >= 0 && flock(m_Descriptor, LOCK_EX) != 0 && errno == EINTR)
        {
        }
    }
    ~FolderLock()
    {
        // Closing the descriptor releases the lock.
        if (m_Descriptor >= 0)
            close(m_Descriptor);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_Descriptor;
};
} // namespace

bool SameDefaultsValue(const ShellDefaultsValue& a, const ShellDefaultsValue& b)
{
    if (a.type != b.type)
        return false;
    if (a.type == 'q')
        return a.integer == b.integer;
    if (a.type == 'f' || a.type == 'd')
        return std::memcmp(&a.number, &b.number, sizeof(double)) == 0;
    return a.text == b.text;
}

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
    m_Changed = false;
    m_ReadError.clear();
    m_Values.clear();
    m_Kept.clear();
    m_Changes.clear();
}

void ShellUserDefaults::EnsureLoaded()
{
    if (m_Loaded)
        return;
    m_Loaded = true;
    m_Values.clear();
    m_Kept.clear();
    m_ReadError.clear();
    m_Changes.clear();
    const std::string path = GetPath();
    if (path.empty())
        return;
    std::string bytes;
    if (ReadPreferencesFile(path, bytes, m_ReadError))
    {
        const int kept = ParseText(bytes.data(), bytes.size(), m_Values, &m_Kept);
        if (kept > 0)
            WarningString(FormatString("Preferences file '%s': %d line%s could not be read; kept in the file as %s",
                                       path.c_str(), kept, kept == 1 ? "" : "s", kept == 1 ? "it is" : "they are"));
    }
    if (!m_ReadError.empty())
    {
        // Nothing of it is known, so it is not written over either.
        WarningString(FormatString("Preferences file '%s' could not be read: %s", path.c_str(), m_ReadError.c_str()));
        m_Values.clear();
        m_Kept.clear();
    }
}

const ShellDefaultsValue* ShellUserDefaults::ValueForKey(const std::string& key)
{
    EnsureLoaded();
    auto found = m_Values.find(key);
    return found == m_Values.end() ? nullptr : &found->second;
}

ShellUserDefaults::Change& ShellUserDefaults::Touch(const std::string& key)
{
    auto noted = m_Changes.find(key);
    if (noted != m_Changes.end())
        return noted->second;
    Change& change = m_Changes[key];
    auto found = m_Values.find(key);
    change.hadBase = found != m_Values.end();
    if (change.hadBase)
        change.base = found->second;
    // Nothing done yet: the first addition makes it one.
    change.added = true;
    return change;
}

void ShellUserDefaults::Store(const std::string& key, const ShellDefaultsValue& value)
{
    EnsureLoaded();
    auto found = m_Values.find(key);
    if (found != m_Values.end() && SameDefaultsValue(found->second, value))
        return;
    Touch(key).added = false;
    m_Values[key] = value;
    m_Changed = true;
}

int64_t ShellUserDefaults::AddInteger(const std::string& key, int64_t delta)
{
    EnsureLoaded();
    ShellDefaultsValue value;
    value.type = 'q';
    auto found = m_Values.find(key);
    const int64_t from = found != m_Values.end() && found->second.type == 'q' ? found->second.integer : 0;
    // Wrapping, as the 64-bit value the file holds would.
    value.integer = int64_t(uint64_t(from) + uint64_t(delta));
    if (HoldsZeroByte(key))
        return value.integer;
    Change& change = Touch(key);
    if (change.added)
        change.delta = int64_t(uint64_t(change.delta) + uint64_t(delta));
    m_Values[key] = value;
    m_Changed = true;
    return value.integer;
}

void ShellUserDefaults::SetInteger(const std::string& key, int64_t value)
{
    ShellDefaultsValue entry;
    entry.type = 'q';
    entry.integer = value;
    if (!HoldsZeroByte(key))
        Store(key, entry);
}

void ShellUserDefaults::SetFloat(const std::string& key, float value)
{
    ShellDefaultsValue entry;
    entry.type = 'f';
    entry.number = value;
    if (!HoldsZeroByte(key))
        Store(key, entry);
}

void ShellUserDefaults::SetDouble(const std::string& key, double value)
{
    ShellDefaultsValue entry;
    entry.type = 'd';
    entry.number = value;
    if (!HoldsZeroByte(key))
        Store(key, entry);
}

bool ShellUserDefaults::SetString(const std::string& key, const std::string& value)
{
    if (HoldsZeroByte(key) || HoldsZeroByte(value))
    {
        WarningString(FormatString("Preference '%s' not set: its %s holds a zero byte", key.c_str(),
                                   HoldsZeroByte(key) ? "key" : "value"));
        return false;
    }
    ShellDefaultsValue entry;
    entry.type = 's';
    entry.text = value;
    Store(key, entry);
    return true;
}

void ShellUserDefaults::RemoveObject(const std::string& key)
{
    EnsureLoaded();
    if (m_Values.count(key) == 0)
        return;
    Touch(key).added = false;
    m_Values.erase(key);
    m_Changed = true;
}

namespace
{
// The file's folder, made when missing; false (logged) when it cannot be.
bool MakePreferencesFolder(const std::string& path, std::string& folder)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
    {
        ErrorString(FormatString("Preferences could not be written to '%s': its folder cannot be made: %s",
                                 path.c_str(), std::strerror(errno)));
        return false;
    }
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    return true;
}

// Written to a temporary file of its own name, then renamed over the old one, so the old file stays whole until
// the new one is complete and two players saving at once never write into one file. A new file is the user's alone.
bool ReplacePreferencesFile(const std::string& path, const std::string& text)
{
    FileReplacement how;
    how.mode = 0600;
    how.keepMode = true;
    how.sync = true;
    if (const FileReplaceFailure failure = ReplaceFileWithBytes(path, text.data(), text.size(), how))
    {
        ErrorString(FormatString("Preferences could not be written to '%s': %s", path.c_str(), std::strerror(failure.error)));
        return false;
    }
    return true;
}
} // namespace

// This run's changes on top of what the file holds now: additions add to the file's count, removals remove, and a
// value set is written only where it differs from what was read.
void ShellUserDefaults::MergeChanges(std::map<std::string, ShellDefaultsValue>& merged) const
{
    for (const auto& [key, change] : m_Changes)
    {
        auto ours = m_Values.find(key);
        if (change.added)
        {
            auto theirs = merged.find(key);
            ShellDefaultsValue sum;
            sum.type = 'q';
            const int64_t from = theirs != merged.end() && theirs->second.type == 'q' ? theirs->second.integer : 0;
            sum.integer = int64_t(uint64_t(from) + uint64_t(change.delta));
            merged[key] = sum;
        }
        else if (ours == m_Values.end())
        {
            if (change.hadBase)
                merged.erase(key);
        }
        else if (!change.hadBase || !SameDefaultsValue(ours->second, change.base))
            merged[key] = ours->second;
    }
}

void ShellUserDefaults::AdoptWritten(std::map<std::string, ShellDefaultsValue>& merged, std::vector<std::string>& kept)
{
    m_Values.swap(merged);
    m_Kept.swap(kept);
    m_Changes.clear();
    m_Changed = false;
}

bool ShellUserDefaults::Synchronize()
{
    EnsureLoaded();
    if (!m_Changed)
        return true;
    const std::string path = GetPath();
    if (path.empty())
    {
        ErrorString("Preferences could not be written: neither XDG_CONFIG_HOME nor HOME names a folder");
        return false;
    }
    if (!m_ReadError.empty())
    {
        ErrorString(FormatString("Preferences could not be written to '%s': the file could not be read (%s), so it "
                                 "is left as it is",
                                 path.c_str(), m_ReadError.c_str()));
        return false;
    }
    std::string folder;
    if (!MakePreferencesFolder(path, folder))
        return false;
    FolderLock lock(folder);
    std::string bytes;
    std::string readError;
    if (!ReadPreferencesFile(path, bytes, readError))
    {
        ErrorString(FormatString("Preferences could not be written to '%s': the file could not be read (%s), so it "
                                 "is left as it is",
                                 path.c_str(), readError.c_str()));
        return false;
    }
    // What the file holds now, other players' saves included, with this run's changes on top.
    std::map<std::string, ShellDefaultsValue> merged;
    std::vector<std::string> kept;
    ParseText(bytes.data(), bytes.size(), merged, &kept);
    MergeChanges(merged);
    const std::string text = WriteText(merged, kept);
    // Unless the file already holds all of it.
    if (!(text == bytes && (!text.empty() || access(path.c_str(), F_OK) == 0)) && !ReplacePreferencesFile(path, text))
        return false;
    AdoptWritten(merged, kept);
    return true;
}

int ShellUserDefaults::ParseText(const char* text, size_t length, std::map<std::string, ShellDefaultsValue>& out,
                                 std::vector<std::string>* kept)
{
    int unread = 0;
    ForEachTextLine(std::string_view(text, length), [&](std::string_view whole) {
        std::string_view line = whole;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t firstTab = line.find('\t');
        const size_t secondTab = firstTab == std::string_view::npos ? firstTab : line.find('\t', firstTab + 1);
        std::string key, value;
        ShellDefaultsValue parsed;
        if (firstTab == 1 && secondTab != std::string_view::npos && line.find('\0') == std::string_view::npos &&
            Unescape(line.substr(2, secondTab - 2), key) && Unescape(line.substr(secondTab + 1), value) &&
            ParseValue(line[0], value, parsed))
        {
            out[key] = parsed;
            return;
        }
        if (kept)
            kept->emplace_back(whole);
        if (!line.empty())
            ++unread;
    });
    return unread;
}

std::string ShellUserDefaults::WriteText(const std::map<std::string, ShellDefaultsValue>& values,
                                         const std::vector<std::string>& kept)
{
    std::string text;
    for (const auto& entry : values)
    {
        const ShellDefaultsValue& value = entry.second;
        text += value.type;
        text += '\t';
        text += Escape(entry.first);
        text += '\t';
        if (value.type == 'q')
            text += std::to_string(value.integer);
        else if (value.type == 'f' || value.type == 'd')
            text += FormatFloating(value.number);
        else
            text += Escape(value.text);
        text += '\n';
    }
    for (const std::string& line : kept)
    {
        text += line;
        text += '\n';
    }
    return text;
}
