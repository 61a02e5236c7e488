// The built-in shader texts: the engine's list, family after family (their texts are in Builtin/,
// one file per family), and the lookup by resource file name.
#include "Runtime/Shaders/BuiltinShaders.h"

#include <utility>

#include "Runtime/Shaders/Builtin/BuiltinShaderPrograms.h"

const char* const kErrorShaderResource = "Internal-ErrorShader.shader";
const char* const kClearShaderResource = "Internal-Clear.shader";

namespace
{
std::vector<BuiltinShaderText> MakeTexts()
{
    using namespace BuiltinShaderPrograms;
    std::vector<BuiltinShaderText> texts;
    for (auto family : {&InternalShaders, &GUIShaders, &FlareAndHaloShaders, &SpriteAndUIShaders, &LitShaders,
                        &DeferredShaders, &ScreenSpaceShadowShaders, &ReflectionProbeShaders, &SplashShadowShaders,
                        &GIDebugShaders, &DepthNormalsShaders})
        for (BuiltinShaderText& text : family())
            texts.push_back(std::move(text));
    return texts;
}
} // namespace

const std::vector<BuiltinShaderText>& GetBuiltinShaderTexts()
{
    static const std::vector<BuiltinShaderText>* s_Texts = new std::vector<BuiltinShaderText>(MakeTexts());
    return *s_Texts;
}

const char* FindBuiltinShaderText(const char* resourceName)
{
    if (!resourceName)
        return nullptr;
    for (const BuiltinShaderText& t : GetBuiltinShaderTexts())
        if (t.resourceName == resourceName)
            return t.text.c_str();
    return nullptr;
}
