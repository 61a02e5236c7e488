// The built-in table of type and field names that type trees address by offset instead of storing.
#pragma once

#include <cstdint>

namespace CommonTypeStrings
{
    // 100 zero-terminated entries; the offsets are part of the stored format.
    enum { kBufferSize = 1043, kEntryCount = 100, kEmptyNameOffset = 1042 };

    const char* GetBuffer();

    // The buffer's copy of a name equal to text, text itself when it already points into the buffer, or null.
    const char* Find(const char* text);
    // Offset of the entry equal to text, or -1.
    int32_t FindOffset(const char* text);
    // The entry at an offset, or null when the offset is outside the buffer.
    const char* AtOffset(uint32_t offset);

    // Builds the 19-bucket lookup; Find builds it on first use when start-up has not.
    void BuildLookup();
}
