// Utilities: the copy buffer text, empty at start.
#include "Runtime/Foundation/Utilities/CopyBuffer.h"

#include <mutex>

namespace
{
std::mutex s_CopyBufferMutex;

EngineString& CopyBufferText()
{
    static EngineString text;
    return text;
}
}

EngineString GetCopyBuffer()
{
    std::lock_guard<std::mutex> lock(s_CopyBufferMutex);
    return CopyBufferText();
}

void SetCopyBuffer(std::string_view text)
{
    std::lock_guard<std::mutex> lock(s_CopyBufferMutex);
    CopyBufferText().assign(text.data(), text.size());
}
