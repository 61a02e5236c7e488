// Script API bindings: the shared drawing state of script calls and the live compute buffers.
#include "Runtime/Bindings/ScriptRenderState.h"

#include "Runtime/BaseClasses/Core/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
ScriptCurrentPass s_CurrentPass;
NativeComputeBuffer* s_LiveBuffers = nullptr;
}

void SetScriptCurrentPass(int32_t shaderInstanceID, const Prismor::ShaderData* data, const ShaderChannelBindings* channels)
{
    s_CurrentPass = ScriptCurrentPass{shaderInstanceID, data, channels};
}

bool HasScriptCurrentPass()
{
    if (s_CurrentPass.shaderInstanceID == 0)
        return false;
    Shader* shader = PPtr<Shader>(s_CurrentPass.shaderInstanceID);
    if (!shader || shader->GetShaderData() != s_CurrentPass.shaderData)
    {
        s_CurrentPass = ScriptCurrentPass();
        return false;
    }
    return true;
}

const ShaderChannelBindings* GetScriptCurrentPassChannels() { return HasScriptCurrentPass() ? s_CurrentPass.channels : nullptr; }

NativeComputeBuffer* CreateNativeComputeBuffer(int32_t count, int32_t stride, int32_t type)
{
    NativeComputeBuffer* buffer = new NativeComputeBuffer();
    buffer->count = count;
    buffer->stride = stride;
    buffer->type = type;
    buffer->next = s_LiveBuffers;
    if (s_LiveBuffers)
        s_LiveBuffers->previous = buffer;
    s_LiveBuffers = buffer;
    if (GfxDevice* real = GetRealGfxDevice())
        buffer->handle = real->CreateComputeBufferID();
    if (GfxDevice* device = GetGfxDevice(); device && buffer->handle)
        device->CreateComputeBuffer(buffer->handle, uint32_t(count), uint32_t(stride), uint32_t(type));
    return buffer;
}

void DestroyNativeComputeBuffer(NativeComputeBuffer* buffer)
{
    if (!buffer)
        return;
    if (buffer->handle)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->DestroyComputeBuffer(buffer->handle);
        if (GfxDevice* real = GetRealGfxDevice())
            real->FreeComputeBufferID(buffer->handle);
    }
    if (buffer->previous)
        buffer->previous->next = buffer->next;
    else
        s_LiveBuffers = buffer->next;
    if (buffer->next)
        buffer->next->previous = buffer->previous;
    delete buffer;
}

int GetLiveComputeBufferCount()
{
    int count = 0;
    for (NativeComputeBuffer* b = s_LiveBuffers; b; b = b->next)
        ++count;
    return count;
}
