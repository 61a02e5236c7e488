// What the OpenGL ES device's own files share: the fixed-function built-in vector indices and the
// state interning.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"

// Indices of the fixed-function built-in vectors the per-draw step writes.
struct FFVectorIndices
{
    int ffColor, emission, ambient, diffuse, specular, shininess, alphaRef, fogColor, fogParams;
    int lightColor0, textureEnvColor0, textureST0;
    FFVectorIndices()
    {
        // The name table has to be set up before the first lookup, since each index below is found
        // by name.
        InitBuiltinShaderParamNames();
        auto find = [](const char* name) {
            int index = -1;
            FindBuiltinVectorParam(name, &index);
            return index;
        };
        ffColor = find("_glesFFColor");
        emission = find("_glesFrontMaterial.emission");
        ambient = find("_glesFrontMaterial.ambient");
        diffuse = find("_glesFrontMaterial.diffuse");
        specular = find("_glesFrontMaterial.specular");
        shininess = find("_glesFrontMaterial.shininess");
        alphaRef = find("_glesAlphaTestReference");
        fogColor = find("_glesFogColor");
        fogParams = find("_glesFogParams");
        // This index and the two after it are bases: the per-draw step adds a light or stage
        // number to them.
        lightColor0 = find("_glesLightColor0");
        textureEnvColor0 = find("_glesTextureEnvColor0");
        textureST0 = find("_glesTextureST0");
    }
};
inline const FFVectorIndices& FFVectors()
{
    static FFVectorIndices s_Indices;
    return s_Indices;
}

// Gives equal descriptors the same State pointer. The match is bytewise, so padding in Desc has to
// be filled consistently or equal settings become separate entries.
template <class State, class Desc>
State* GfxDeviceGLES::Intern(std::vector<std::unique_ptr<State>>& set, const Desc& desc)
{
    for (auto& s : set)
        if (memcmp(&s->sourceState, &desc, sizeof(Desc)) == 0)
            return s.get();
    // Each State has its own allocation, owned by the set, so pointers handed out earlier stay
    // valid when the vector grows.
    set.emplace_back(new State());
    set.back()->sourceState = desc;
    return set.back().get();
}
