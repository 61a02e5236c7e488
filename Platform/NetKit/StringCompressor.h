// The kit's text coding: a 16-bit length in network byte order, then the bytes. Decoding refuses a
// length beyond the caller's limit or beyond the bits left, so a peer cannot choose an allocation.
#pragma once

#include <cstdint>
#include <string>

class BitStream;

namespace StringCompressor
{
// At most maxCharacters bytes of text are written (a longer text is cut there).
void EncodeString(const char* text, uint32_t maxCharacters, BitStream& output);
void EncodeString(const std::string& text, uint32_t maxCharacters, BitStream& output);
// False, with output empty, on a length above maxCharacters (capped at 4096) or too few bits.
bool DecodeString(std::string& output, uint32_t maxCharacters, BitStream& input);
constexpr uint32_t kMaxDecodedCharacters = 4096;
} // namespace StringCompressor
