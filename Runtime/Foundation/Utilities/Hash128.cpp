// Utilities: hexadecimal forms of 16-byte hashes.
#include "Runtime/Foundation/Utilities/Hash128.h"

#include "Runtime/Foundation/Utilities/SpookyHash.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"

// Spells 16-byte hashes as 32 lower-case hexadecimal digits, byte by byte or word by word, and
// computes such hashes. A Hash128 is printed through its four words, so on a little-endian machine
// its text differs from the byte form of the same memory.
static const char kHashHexDigits[] = "0123456789abcdef";

std::string Hash16ToHexString(const uint8_t bytes[16])
{
    return HexStringFromBytes(bytes, 16);
}

std::string Hash128ToString(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3)
{
    const uint32_t words[4] = { word0, word1, word2, word3 };
    std::string result(32, '0');
    // Word w fills characters 8w to 8w + 7. For 0x00abcdef, nibble 2 shifts by 20 and gives 'a'.
    for (int w = 0; w < 4; ++w)
        for (int nibble = 0; nibble < 8; ++nibble)
            result[8 * w + nibble] = kHashHexDigits[(words[w] >> (28 - 4 * nibble)) & 15];
    return result;
}

std::string Hash128ToString(const Hash128& hash)
{
    uint32_t words[4];
    hash.GetWords(words);
    return Hash128ToString(words[0], words[1], words[2], words[3]);
}

Hash128 ComputeHash128(const void* data, size_t length)
{
    Hash128 hash;
    SpookyHash128(data, length, &hash.u64[0], &hash.u64[1]);
    return hash;
}
