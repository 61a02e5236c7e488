// Utilities: the copy buffer text, empty at start; a static set-up object, so it is released
// at engine clean-up along with the other process-wide objects.
#include "Runtime/Foundation/Utilities/CopyBuffer.h"

#include <mutex>

#include "Runtime/Foundation/Utilities/StaticSetup.h"

namespace
{
std::mutex g_CopyBufferMutex;
StaticSetupObject<EngineString> g_CopyBuffer;
StaticSetupObjectRegistration<EngineString> g_CopyBufferRegistration(g_CopyBuffer, MemoryLabel::String, 16, "CopyBuffer", "",
                                                                     kStaticSetupCreateAtSetup, 0);
}

EngineString GetCopyBuffer()
{
    std::lock_guard<std::mutex> lock(g_CopyBufferMutex);
    EngineString* text = g_CopyBuffer.Get();
    return text ? *text : EngineString();
}

void SetCopyBuffer(std::string_view text)
{
    std::lock_guard<std::mutex> lock(g_CopyBufferMutex);
    // Made on first use when the set-up steps have not run (tools, tests).
    g_CopyBuffer.Create();
    if (EngineString* buffer = g_CopyBuffer.Get())
        buffer->assign(text.data(), text.size());
}
