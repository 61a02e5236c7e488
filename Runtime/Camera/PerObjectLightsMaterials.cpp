// Kept apart from the light code: the material and light headers cannot meet in one unit.
#include "Runtime/Camera/PerObjectLights.h"

#include "Runtime/Filters/Scene/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
bool ShaderHasPass(Shader* shader, int lightMode)
{
    Prismor::ShaderData* data = shader ? shader->GetShaderData() : nullptr;
    if (!data || data->subShaders.empty())
        return false;
    for (const Prismor::Pass* pass : data->GetActiveSubShader().passes)
        if (pass && pass->state.lightMode == lightMode)
            return true;
    return false;
}

} // namespace

// Deferred paths light opaque objects with a deferred pass themselves; the rest is lit per object.
bool RendererNeedsPerObjectLights(const BaseRenderer& renderer, int renderingPath)
{
    if (renderingPath < 2)
        return true;
    const int deferredMode = renderingPath == 2 ? Prismor::kLightModePrePassBase : Prismor::kLightModeDeferred;
    for (int m = 0; m < renderer.GetMaterialCount(); ++m)
    {
        Object* object = PPtr<Object>(renderer.GetMaterialID(m)).Get();
        Velto::Material* material = object && object->IsDerivedFrom(Velto::Material::kClassID)
                                        ? static_cast<Velto::Material*>(object)
                                        : Velto::Material::GetDefault();
        if (!material)
            return true;
        if (material->GetActualRenderQueue() > 2500 || !ShaderHasPass(material->GetShader(), deferredMode))
            return true;
    }
    return false;
}

