// ShellSettings: the small "key = value" text that stands for a bundle's information dictionary
// (and the device facts the platform would answer). One entry per line; '#' starts a comment line;
// blanks around keys and values are dropped; a list value is written with commas between items.
#pragma once

#include <map>
#include <string>
#include <vector>

class ShellSettings
{
public:
    // Later lines replace earlier ones of the same key. Lines without '=' or with an empty key are
    // skipped; answers how many were skipped that way.
    int Parse(const char* text, size_t length);
    // False when the file cannot be read (the settings are then left empty).
    bool LoadFile(const std::string& path);

    bool Has(const std::string& key) const { return m_Values.count(key) != 0; }
    std::string GetString(const std::string& key, const std::string& fallback = std::string()) const;
    // Decimal (optionally signed); the fallback when absent or not a whole number.
    int GetInt(const std::string& key, int fallback) const;
    // "1", "yes", "true" (any case) are true; "0", "no", "false" are false; else the fallback.
    bool GetBool(const std::string& key, bool fallback) const;
    // Items split at commas, blanks dropped, empty items skipped.
    std::vector<std::string> GetList(const std::string& key) const;

    void Set(const std::string& key, const std::string& value) { m_Values[key] = value; }
    void Clear() { m_Values.clear(); }
    const std::map<std::string, std::string>& Values() const { return m_Values; }

private:
    std::map<std::string, std::string> m_Values;
};

// The name of the settings file in the bundle folder.
extern const char* const kShellInfoFileName;
