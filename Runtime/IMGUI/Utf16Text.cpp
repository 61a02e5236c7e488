/*
 * Converts, copies, compares and frees UTF-16 buffers, with the owns flag deciding whether Free
 * releases the units or only forgets them.
 */
#include "Runtime/IMGUI/Utf16Text.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/UTFConversion.h"

Utf16Text::Utf16Text(const std::string& utf8) : Utf16Text(utf8.data(), utf8.size()) {}

Utf16Text::Utf16Text(const char* utf8, size_t byteCount)
{
    if (byteCount == 0)
        return;
    // One UTF-8 byte never makes more than one unit.
    text = static_cast<uint16_t*>(
        AllocateWithLabel(byteCount * sizeof(uint16_t), alignof(uint16_t), MemoryLabel::UTF16String, 0, "", __LINE__));
    // Set before the conversion, so the buffer is released even when no unit comes out of it.
    owns = true;
    size_t count = 0;
    Utf8ToUtf16(utf8, byteCount, text, count);
    length = int32_t(count);
}

Utf16Text& Utf16Text::operator=(const Utf16Text& other)
{
    if (this != &other)
    {
        // Assigning a text to itself must not get here, since this would free the units about to
        // be copied.
        Free();
        CopyConstruct(other);
    }
    return *this;
}

void Utf16Text::CopyConstruct(const Utf16Text& other)
{
    // Overwrites the fields without freeing, so a buffer held before must already be released.
    text = nullptr;
    length = 0;
    owns = false;
    Assign(other.text, other.length);
}

void Utf16Text::Assign(const uint16_t* units, int32_t count)
{
    // Copied before Free, so units may point into this text's own buffer.
    uint16_t* copy = nullptr;
    if (count > 0 && units)
    {
        copy = static_cast<uint16_t*>(
            AllocateWithLabel(size_t(count) * sizeof(uint16_t), alignof(uint16_t), MemoryLabel::UTF16String, 0, "", __LINE__));
        memcpy(copy, units, size_t(count) * sizeof(uint16_t));
    }
    Free();
    text = copy;
    length = copy ? count : 0;
    owns = copy != nullptr;
}

bool Utf16Text::Equals(const uint16_t* units, int32_t count) const
{
    if (length != count)
        return false;
    // An empty text may have a null pointer, which memcmp must not get.
    return count == 0 || memcmp(text, units, size_t(count) * sizeof(uint16_t)) == 0;
}

void Utf16Text::Free()
{
    if (owns && text)
        FreeWithLabel(text, MemoryLabel::UTF16String);
    text = nullptr;
    length = 0;
    owns = false;
}
