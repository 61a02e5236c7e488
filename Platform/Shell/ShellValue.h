// ShellValue: the platform's property-list objects (dictionaries, arrays, strings, data, dates and
// numbers with their one-letter type encodings) that notification payloads are made of, read
// from JSON where they come from outside (the input script, tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ShellValue
{
public:
    enum Type
    {
        kNull,
        kDictionary,
        kArray,
        kString,
        kData,
        kDate,
        kNumber,
    };

    ShellValue() = default;
    static ShellValue Dictionary();
    static ShellValue Array();
    static ShellValue String(std::string text);
    static ShellValue Data(std::string bytes);
    // Seconds since the platform's reference date, 2001-01-01 00:00:00 UTC.
    static ShellValue Date(double seconds);
    // encoding "c" boolean, "i" 32-bit, "q" 64-bit, "f" float, "d" double; other encodings are
    // kept as given (a reader decides what to do with them).
    static ShellValue Number(const std::string& encoding, double value);
    static ShellValue Integer(const std::string& encoding, int64_t value);
    static ShellValue Bool(bool value) { return Integer("c", value ? 1 : 0); }

    Type GetType() const { return m_Type; }
    bool IsDictionary() const { return m_Type == kDictionary; }
    bool IsString() const { return m_Type == kString; }
    bool IsNumber() const { return m_Type == kNumber; }

    // String text, data bytes, or a number's encoding.
    const std::string& GetText() const { return m_Text; }
    const std::string& GetEncoding() const { return m_Text; }
    double GetDouble() const { return m_Double; }
    int64_t GetInteger() const { return m_Integer; }
    bool GetBool() const { return m_Integer != 0 || m_Double != 0.0; }
    double GetDateSeconds() const { return m_Double; }

    // Dictionaries: keys may be any value (the platform allows it; readers reject what they
    // cannot use). Set replaces the value of an equal key.
    size_t GetCount() const { return m_Values.size(); }
    const ShellValue& KeyAt(size_t i) const { return m_Keys[i]; }
    const ShellValue& ValueAt(size_t i) const { return m_Values[i]; }
    const ShellValue* Find(const std::string& key) const;
    void Set(const ShellValue& key, ShellValue value);
    void Set(const std::string& key, ShellValue value) { Set(String(key), std::move(value)); }
    // Arrays: the elements are the values.
    void Append(ShellValue value) { m_Values.push_back(std::move(value)); }

    bool operator==(const ShellValue& other) const;
    bool operator!=(const ShellValue& other) const { return !(*this == other); }

private:
    Type m_Type = kNull;
    std::string m_Text;
    double m_Double = 0.0;
    int64_t m_Integer = 0;
    std::vector<ShellValue> m_Keys;
    std::vector<ShellValue> m_Values;
};

// JSON text into a value: objects become dictionaries, whole numbers "q" (or "i" when they fit
// in 32 bits), other numbers "d" (the nearest double, past its range the largest or zero with
// the number's sign), true and false "c", null the null value. Depth is limited to
// kMaxShellValueDepth; on failure false with the reason.
enum { kMaxShellValueDepth = 32 };
bool ShellValueFromJSON(const char* text, size_t size, ShellValue& value, std::string& error);
