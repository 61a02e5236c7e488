/*
 * Writes a string as a 16-bit length followed by its raw bytes, and reads it back with the length
 * checked before the output grows.
 */
#include "Platform/NetKit/StringCompressor.h"

#include <cstring>

#include "Platform/NetKit/BitStream.h"

namespace StringCompressor
{
void EncodeString(const char* text, uint32_t maxCharacters, BitStream& output)
{
    size_t length = text ? strlen(text) : 0;
    // The length field has 16 bits; without this cap a 70000-byte text could go out with length
    // 4464.
    if (maxCharacters > 0xFFFF)
        maxCharacters = 0xFFFF;
    if (length > maxCharacters)
        length = maxCharacters;
    output.WriteU16(uint16_t(length));
    if (length > 0)
        output.Write(text, uint32_t(length));
}

void EncodeString(const std::string& text, uint32_t maxCharacters, BitStream& output)
{
    EncodeString(text.c_str(), maxCharacters, output);
}

bool DecodeString(std::string& output, uint32_t maxCharacters, BitStream& input)
{
    output.clear();
    if (maxCharacters > kMaxDecodedCharacters)
        maxCharacters = kMaxDecodedCharacters;
    uint16_t length = 0;
    if (!input.ReadU16(length))
        return false;
    // A length of 10 needs 80 unread bits.
    if (length > maxCharacters || uint64_t(length) * 8 > input.GetNumberOfUnreadBits())
        return false;
    output.resize(length);
    return length == 0 || input.Read(&output[0], length);
}
} // namespace StringCompressor
