// The blur effects' shaders, beside BlurEffects.cpp: the optimized blur and the cone blur.
#include "ImageEffects/ImageEffectShaderRecipes.h"

#include "ImageEffects/ImageEffectsLibrary.h"

namespace EffectShaderRecipes
{
namespace
{
// The optimized blur: 0 downsample, 1/2 vertical/horizontal Gaussian, 3/4 the alternate kernel.
// The parameter's x is the spread in texels (its y the same, negated).
ImageEffectShaderText FastBlur()
{
    const char* down = "void main() { FRAGCOLOR = Box4(_MainTex, uv, _MainTex_TexelSize.xy); }";
    const char* vertical = R"(uniform highp vec4 _Parameter;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, vec2(0.0, _MainTex_TexelSize.y * _Parameter.x * 0.5)); })";
    const char* horizontal = R"(uniform highp vec4 _Parameter;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, vec2(_MainTex_TexelSize.x * _Parameter.x * 0.5, 0.0)); })";
    const char* vertical2 = R"(uniform highp vec4 _Parameter;
void main()
{
    highp vec2 s = vec2(0.0, _MainTex_TexelSize.y * _Parameter.x * 0.5);
    FRAGCOLOR = (TEX2D(_MainTex, uv - s) + TEX2D(_MainTex, uv) + TEX2D(_MainTex, uv + s)) / 3.0;
})";
    const char* horizontal2 = R"(uniform highp vec4 _Parameter;
void main()
{
    highp vec2 s = vec2(_MainTex_TexelSize.x * _Parameter.x * 0.5, 0.0);
    FRAGCOLOR = (TEX2D(_MainTex, uv - s) + TEX2D(_MainTex, uv) + TEX2D(_MainTex, uv + s)) / 3.0;
})";
    return Make("Hidden/FastBlur", "", {Body(down), Body(vertical), Body(horizontal), Body(vertical2), Body(horizontal2)});
}

// The cone blur: the average of the four taps the multi-tap blit places.
ImageEffectShaderText ConeTap()
{
    PassRecipe p{"", R"(VARY highp vec2 uv1;
VARY highp vec2 uv2;
VARY highp vec2 uv3;
void main()
{
    FRAGCOLOR = (TEX2D(_MainTex, uv) + TEX2D(_MainTex, uv1) + TEX2D(_MainTex, uv2) + TEX2D(_MainTex, uv3)) * 0.25;
})", true};
    return Make("Hidden/BlurEffectConeTap", "", {p});
}
} // namespace

std::vector<ImageEffectShaderText> BlurEffectShaders()
{
    return {FastBlur(), ConeTap()};
}
} // namespace EffectShaderRecipes

VELTO_IMAGE_EFFECTS_UNIT(BlurEffectShaders)
