// An owned (or borrowed) buffer of UTF-16 code units, the form every text takes for layout.
#pragma once

#include <cstdint>
#include <string>

struct Utf16Text
{
    uint16_t* text = nullptr;
    int32_t length = 0;
    bool owns = false;

    Utf16Text() = default;
    // Through Utf8ToUtf16: ill-formed UTF-8 (encoded surrogates among it) gives the empty text;
    // text that ends inside a sequence keeps what came before it.
    explicit Utf16Text(const std::string& utf8);
    Utf16Text(const char* utf8, size_t byteCount);
    // Borrows the units; the caller keeps them alive.
    Utf16Text(const uint16_t* units, int32_t count) : text(const_cast<uint16_t*>(units)), length(count) {}
    Utf16Text(const Utf16Text& other) { CopyConstruct(other); }
    Utf16Text& operator=(const Utf16Text& other);
    ~Utf16Text() { Free(); }

    // A deep copy that owns its units.
    void CopyConstruct(const Utf16Text& other);
    void Assign(const uint16_t* units, int32_t count);
    bool Equals(const uint16_t* units, int32_t count) const;
    bool operator==(const Utf16Text& other) const { return Equals(other.text, other.length); }

private:
    void Free();
};
