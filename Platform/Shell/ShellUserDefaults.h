// ShellUserDefaults: the typed key-value store behind player preferences, kept in one file under
// the user configuration folder ("$XDG_CONFIG_HOME/velto3d/<bundle identifier>.prefs", by default
// below "$HOME/.config"). It is read when first used and written by Synchronize only, and only
// when a value changed. docs/Preferences.md describes the file.
//
// File format, one entry per line: a type letter ('q' 64-bit integer, 'f' float, 'd' double,
// 's' string), a tab, the key, a tab, the value. Keys and strings escape '\\', tab, newline and
// carriage return as "\\\\", "\\t", "\\n" and "\\r"; floating values are written in hexadecimal
// so they read back exactly. Lines may end in CRLF. A line that cannot be read is kept as it is
// and written back after the entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ShellDefaultsValue
{
    // 'q', 'f', 'd' or 's', as the platform's number type letters.
    char type = 's';
    int64_t integer = 0;
    double number = 0.0;
    std::string text;
};

// Same type and the same bits: a NaN equals itself, 0.0 differs from -0.0.
bool SameDefaultsValue(const ShellDefaultsValue& a, const ShellDefaultsValue& b);

class ShellUserDefaults
{
public:
    static ShellUserDefaults& Standard();

    // Null when the key is missing.
    const ShellDefaultsValue* ValueForKey(const std::string& key);
    void SetInteger(const std::string& key, int64_t value);
    void SetFloat(const std::string& key, float value);
    void SetDouble(const std::string& key, double value);
    // Refused with a warning (false, the stored value kept) when the key or the value holds a
    // zero byte: the file's lines could not hold it.
    bool SetString(const std::string& key, const std::string& value);
    void RemoveObject(const std::string& key);
    // Writes the file when a value changed since it was read or last written: into a temporary
    // file of its own in the same folder, then renamed over the old one. False, with the path and
    // the reason logged, when it cannot be written; the values stay changed for the next try.
    bool Synchronize();
    bool HasUnsavedChanges() const { return m_Changed; }

    // The file in use; setting it forgets what was read and reads the new file on next use.
    std::string GetPath();
    void SetPath(const std::string& path);

    // The file format on its own (the fuzz target reads through it). Lines that are not entries
    // go to kept when given, as they were (a CRLF line keeps its '\r'); answers how many there
    // were, empty lines not counted.
    static int ParseText(const char* text, size_t length, std::map<std::string, ShellDefaultsValue>& out,
                         std::vector<std::string>* kept = nullptr);
    static std::string WriteText(const std::map<std::string, ShellDefaultsValue>& values,
                                 const std::vector<std::string>& kept = {});

private:
    void EnsureLoaded();
    void Store(const std::string& key, const ShellDefaultsValue& value);
    bool m_Loaded = false;
    bool m_PathSet = false;
    bool m_Changed = false;
    // The file exists but could not be read: writing over it would lose it.
    std::string m_ReadError;
    std::string m_Path;
    std::map<std::string, ShellDefaultsValue> m_Values;
    std::vector<std::string> m_Kept;
};

// "$XDG_CONFIG_HOME/velto3d", by default "$HOME/.config/velto3d"; empty when neither is set.
std::string ShellGetConfigurationPath();
