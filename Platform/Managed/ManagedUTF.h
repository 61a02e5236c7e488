// Managed runtime: the replacing UTF-8 decoder and its encoder. Only the class library's own
// texts use them (type names, exception messages and traces, ManagedStringNewReplacing); script
// strings and the GUI's texts convert with Utf8ToUtf16 and Utf16ToUtf8
// (Runtime/Foundation/Utilities/UTFConversion.h), which refuse ill-formed text as a whole.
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
