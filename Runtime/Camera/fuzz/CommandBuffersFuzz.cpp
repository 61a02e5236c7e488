// Fuzz target of rendering command buffers: the input is a command stream, run as a buffer on
// the recording device with the current camera set. Every id and length comes from the input, so
// a stream the executor accepts must never be read past its end.
#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/CommandBufferExecution.h"
#include "Runtime/Camera/fuzz/CommandBufferFuzzSetup.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Graphics/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartCommandBufferFuzzWorld();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("Fuzz");
    buffer->GetStream().assign(data, data + size);
    // Exact-size storage: a read past the stream's end leaves the heap block.
    buffer->GetStream().shrink_to_fit();
    ExecuteCommandBuffer(*buffer, nullptr);
    buffer->Release();
    // Published temporaries are forgotten with the sheet before the pool destroys them.
    GlobalShaderState& state = GetGlobalShaderState();
    delete state.globalProperties;
    state.globalProperties = new Prismor::PropertySheet();
    RenderTexture::SetActive(nullptr);
    GetRenderBufferManager().GarbageCollect(-1);
    ClearLogMessageOnceSet();
    return 0;
}
