// Utilities: printf-style formatting through a fixed stack buffer.
#include "Runtime/Foundation/Utilities/FormatString.h"

#include <cstdio>
#include <cstring>

// Formats into the buffer and answers the length kept, which is at most size - 1.
static size_t FormatIntoStackBuffer(char* buffer, size_t size, const char* format, va_list arguments)
{
    // vsnprintf answers the length the whole text needs, not the length it stored, so a cut shows
    // only in this value.
    int written = std::vsnprintf(buffer, size, format, arguments);
    // A negative answer is a formatting failure; the buffer's content can't be relied on then, so
    // the text becomes empty.
    if (written < 0)
    {
        buffer[0] = '\0';
        return 0;
    }
    // With a size of 10240, a text of 10239 characters is kept whole and one of 10240 keeps 10239,
    // the last byte holding the terminator.
    return (size_t)written < size ? (size_t)written : size - 1;
}

std::string FormatString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string result = VFormatString(format, arguments);
    va_end(arguments);
    return result;
}

std::string VFormatString(const char* format, va_list arguments)
{
    char buffer[kFormatBufferSize];
    size_t length = FormatIntoStackBuffer(buffer, sizeof(buffer), format, arguments);
    // Passing the length keeps a zero character that %c wrote inside the text.
    return std::string(buffer, length);
}

ScratchString FormatScratchString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ScratchString result = VFormatScratchString(format, arguments);
    va_end(arguments);
    return result;
}

ScratchString VFormatScratchString(const char* format, va_list arguments)
{
    char buffer[kFormatBufferSize];
    size_t length = FormatIntoStackBuffer(buffer, sizeof(buffer), format, arguments);
    return ScratchString(buffer, length);
}

// Hands back vsnprintf's own answer: a value of size or more means the text was cut, a negative
// one that formatting failed.
int FormatToBuffer(char* buffer, size_t size, const char* format, va_list arguments)
{
    return std::vsnprintf(buffer, size, format, arguments);
}
