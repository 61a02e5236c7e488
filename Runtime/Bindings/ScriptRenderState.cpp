// Script API bindings: the shared drawing state of script calls.
#include "Runtime/Bindings/ScriptRenderState.h"

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Starts with shader ID 0, which stands for no pass set.
ScriptCurrentPass s_CurrentPass;
}

void SetScriptCurrentPass(int32_t shaderInstanceID, const Prismor::ShaderData* data, const ShaderChannelBindings* channels)
{
    // Only pointers are stored, so the record depends on the shader keeping this data;
    // HasScriptCurrentPass checks that before the channels are handed out.
    s_CurrentPass = ScriptCurrentPass{shaderInstanceID, data, channels};
}

bool HasScriptCurrentPass()
{
    if (s_CurrentPass.shaderInstanceID == 0)
        return false;
    Shader* shader = PPtr<Shader>(s_CurrentPass.shaderInstanceID);
    // The ID lookup notices a shader that is gone, the pointer comparison one whose data was
    // replaced. Either way the stored channels pointer must not be used, so the record returns to
    // ID 0.
    if (!shader || shader->GetShaderData() != s_CurrentPass.shaderData)
    {
        s_CurrentPass = ScriptCurrentPass();
        return false;
    }
    return true;
}

const ShaderChannelBindings* GetScriptCurrentPassChannels() { return HasScriptCurrentPass() ? s_CurrentPass.channels : nullptr; }
