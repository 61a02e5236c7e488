// Managed runtime: UTF-8 and UTF-16 conversion of string data.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes UTF-8 into UTF-16 units; out may be null to count. Ill-formed bytes (bad lead,
// missing continuation, overlong form, beyond U+10FFFF) each become U+FFFD; encoded
// surrogates pass through as they stand. Returns the unit count.
size_t ManagedUTF8ToUTF16(const char* utf8, size_t byteCount, char16_t* out);

// Encodes UTF-16 units as UTF-8 into out (room for 4 bytes per unit). Pairs become one
// 4-byte sequence; a lone surrogate is encoded as it stands (lenient), but a high surrogate
// at the very end is a truncated sequence and fails. Returns the byte count, or -1.
int64_t ManagedUTF16ToUTF8(const char16_t* units, size_t count, char* out);
