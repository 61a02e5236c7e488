// The hidden material of a built-in shader, for the engine's own drawing (halos, flares, the
// canvas' defaults).
#pragma once

#include "Runtime/ObjectCore/PPtr.h"

class Shader;
namespace Velto
{
class Material;
}

// The script mapper's shader of that name, else the built-in resources' one: a player's script
// mapper names no built-in shader. Null while neither has it.
Shader* FindShaderOrBuiltin(const char* shaderName);
// A new hidden, unsaved material of that shader; null while the shader is missing.
Velto::Material* CreateHiddenShaderMaterial(const char* shaderName);
// The material kept in the slot, made there on the first call that finds its shader; looked for
// again while the shader is missing or the material was destroyed.
Velto::Material* KeptHiddenShaderMaterial(PPtr<Velto::Material>& slot, const char* shaderName);
