// Script API bindings: the drawing state that script calls share: the pass that Material.SetPass
// set up last (Graphics.DrawMeshNow and GL.Begin draw with its channel bindings), and the native
// record behind a script ComputeBuffer with the list of live buffers.
#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ComputeBuffer.h"

namespace Prismor
{
class ShaderData;
}
struct ShaderChannelBindings;

struct ScriptCurrentPass
{
    int32_t shaderInstanceID = 0;
    const Prismor::ShaderData* shaderData = nullptr;
    const ShaderChannelBindings* channels = nullptr;
};
void SetScriptCurrentPass(int32_t shaderInstanceID, const Prismor::ShaderData* data, const ShaderChannelBindings* channels);
// The bindings of the last pass, or null when none was set or its shader is gone or parsed again.
const ShaderChannelBindings* GetScriptCurrentPassChannels();
bool HasScriptCurrentPass();


