/*
 * Finds a shader by name, first among the registered ones and then among the built-in texts, and
 * makes hidden materials from it. A missing shader passes through all three functions as null.
 */
#include "Runtime/Camera/RenderLoops/HiddenShaderMaterial.h"

#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Hidden and never saved or unloaded with a scene.
constexpr int kHiddenObjectFlags = 61;
} // namespace

Shader* FindShaderOrBuiltin(const char* shaderName)
{
    if (Shader* shader = ScriptMapper::FindShaderByName(shaderName))
        return shader;
    // The built-in table can be asked only once it is ready; before that an unregistered name
    // gives null.
    if (!GetBuiltinResources().IsReady())
        return nullptr;
    for (const BuiltinShaderText& t : GetBuiltinShaderTexts())
        if (t.shaderName == shaderName)
            return GetBuiltinResources().GetResource<Shader>(t.resourceName.c_str());
    return nullptr;
}

Velto::Material* CreateHiddenShaderMaterial(const char* shaderName)
{
    Shader* shader = FindShaderOrBuiltin(shaderName);
    return shader ? Velto::Material::CreateMaterial(shader, kHiddenObjectFlags) : nullptr;
}

// Creates the material on the first call and reuses it while the slot still resolves. A failed
// creation leaves the slot null, so the next call tries again.
Velto::Material* KeptHiddenShaderMaterial(PPtr<Velto::Material>& slot, const char* shaderName)
{
    if (Velto::Material* material = slot)
        return material;
    Velto::Material* material = CreateHiddenShaderMaterial(shaderName);
    slot = material;
    return material;
}
