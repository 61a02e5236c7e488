// UTF-8 and UTF-16 conversion: the lenient reference conversions (trailing-byte and offset
// tables) and their two wrappers. Pure functions, callable from any thread.
//
// Callers: the immediate-mode GUI's Utf16Text and the script strings of the managed runtime
// (ManagedStringNewUTF8, ManagedStringToUTF8) use the wrappers. The managed runtime's own
// replacing decoder (Platform/Managed/ManagedUTF.h) stays only for the texts its class library
// makes itself (type names, exception messages and traces).
//
// Their rules, which the callers inherit: ill-formed UTF-8 (a bad lead byte or continuation, an
// overlong form, an encoded surrogate such as ED A0 80, anything above U+10FFFF) refuses the
// whole text; input that ends inside a sequence keeps what came before it; lone surrogates in
// UTF-16 are written as they stand, so they do not survive a trip UTF-16 -> UTF-8 -> UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>

enum class UTFConversionResult
{
    Ok,
    SourceExhausted, // the input ends inside a sequence
    TargetExhausted, // the next character does not fit
    SourceIllegal,   // an ill-formed sequence
};

// The reference conversions in lenient mode. Both advance *source and *target past what they
// converted; on TargetExhausted and SourceExhausted *source points at the character that stopped
// them.
UTFConversionResult ConvertUTF8toUTF16(const uint8_t** source, const uint8_t* sourceEnd, uint16_t** target,
                                       uint16_t* targetEnd);
UTFConversionResult ConvertUTF16toUTF8(const uint16_t** source, const uint16_t* sourceEnd, uint8_t** target,
                                       uint8_t* targetEnd);

// The destination holds at least `length` units (one per source byte is always enough). False
// with count 0 when the text is ill-formed; otherwise true with the units written, even when the
// input ended inside a sequence.
bool Utf8ToUtf16(const char* source, size_t length, uint16_t* destination, size_t& count);
// The destination holds at least 4 bytes per source unit. False with count 0 only for ill-formed
// input, which the lenient encoder never finds; otherwise true with the bytes written.
bool Utf16ToUtf8(const uint16_t* source, size_t length, char* destination, size_t& count);
