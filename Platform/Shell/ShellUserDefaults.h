// ShellUserDefaults: the typed key-value store behind player preferences, kept in one file under
// the user configuration folder ("$XDG_CONFIG_HOME/velto3d/<bundle identifier>.prefs", by default
// below "$HOME/.config"). It is read when first used and written by Synchronize only, and only
// when a value changed, merged with what other players wrote meanwhile. docs/Preferences.md
// describes the file.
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
    // Adds to the integer under the key (0 when there is none, or the value is not an integer)
    // and answers the sum. The change is kept as an addition: a save adds it to what the file
    // holds by then, so a counter that several players raise at once counts every raise.
    int64_t AddInteger(const std::string& key, int64_t delta);
    // Writes the file when a value changed since it was read or last written. Under an exclusive
    // lock (flock) of the file's folder it reads the file again, applies the keys this run
    // changed (a set or a removal as it is, an addition to the value the file holds) and keeps
    // every other key as the file has it, so two players sharing the file lose none of each
    // other's changes; then it writes a temporary file of its own in the same folder and renames
    // it over the old one. False, with the path and the reason logged, when it cannot be written;
    // the values stay changed for the next try.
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
    // What this run did to one key since the file was last read or written.
    struct Change
    {
        bool hadBase = false;
        ShellDefaultsValue base; // the value as read, when there was one
        bool added = false;      // only additions so far, of delta in all
        int64_t delta = 0;
    };

    void EnsureLoaded();
    void Store(const std::string& key, const ShellDefaultsValue& value);
    // Notes the key's value as read before this run's first change to it.
    Change& Touch(const std::string& key);
    // Steps of Synchronize.
    void MergeChanges(std::map<std::string, ShellDefaultsValue>& merged) const;
    void AdoptWritten(std::map<std::string, ShellDefaultsValue>& merged, std::vector<std::string>& kept);
    bool m_Loaded = false;
    bool m_PathSet = false;
    bool m_Changed = false;
    // The file exists but could not be read: writing over it would lose it.
    std::string m_ReadError;
    std::string m_Path;
    std::map<std::string, ShellDefaultsValue> m_Values;
    std::vector<std::string> m_Kept;
    std::map<std::string, Change> m_Changes;
};

// "$XDG_CONFIG_HOME/velto3d", by default "$HOME/.config/velto3d"; empty when neither is set.
std::string ShellGetConfigurationPath();
