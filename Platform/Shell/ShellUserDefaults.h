// ShellUserDefaults: the typed key-value store behind player preferences, kept in one file under
// the user configuration folder ("$XDG_CONFIG_HOME/velto3d/<bundle identifier>.prefs", by default
// below "$HOME/.config"). It is read when first used and written by Synchronize only.
//
// File format, one entry per line: a type letter ('q' 64-bit integer, 'f' float, 'd' double,
// 's' string), a tab, the key, a tab, the value. Keys and strings escape '\\', tab and newline
// as "\\\\", "\\t" and "\\n"; floating values are written in hexadecimal so they read back exactly.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct ShellDefaultsValue
{
    // 'q', 'f', 'd' or 's', as the platform's number type letters.
    char type = 's';
    int64_t integer = 0;
    double number = 0.0;
    std::string text;
};

class ShellUserDefaults
{
public:
    static ShellUserDefaults& Standard();

    // Null when the key is missing.
    const ShellDefaultsValue* ValueForKey(const std::string& key);
    void SetInteger(const std::string& key, int64_t value);
    void SetFloat(const std::string& key, float value);
    void SetDouble(const std::string& key, double value);
    void SetString(const std::string& key, const std::string& value);
    void RemoveObject(const std::string& key);
    // Writes the file (through a temporary file and a rename); false when it cannot be written.
    bool Synchronize();

    // The file in use; setting it forgets what was read and reads the new file on next use.
    std::string GetPath();
    void SetPath(const std::string& path);

    // The file format on its own (the fuzz target reads through it). Malformed lines are skipped;
    // answers how many were.
    static int ParseText(const char* text, size_t length, std::map<std::string, ShellDefaultsValue>& out);
    static std::string WriteText(const std::map<std::string, ShellDefaultsValue>& values);

private:
    void EnsureLoaded();
    bool m_Loaded = false;
    bool m_PathSet = false;
    std::string m_Path;
    std::map<std::string, ShellDefaultsValue> m_Values;
};

// "$XDG_CONFIG_HOME/velto3d", by default "$HOME/.config/velto3d"; empty when neither is set.
std::string ShellGetConfigurationPath();
