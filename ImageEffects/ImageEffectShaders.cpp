// The effect shaders' composition and their one list. Every pass draws the full-screen quad of a
// blit; the fragment bodies are written once in a GLSL subset both OpenGL ES levels accept through
// a few macros (IN, OUT, VARY, TEX2D, FRAGCOLOR), as the built-in shaders are. The texts sit beside
// their effects (BloomEffectShaders.cpp beside BloomEffects.cpp, and so on).
#include "ImageEffects/ImageEffectShaders.h"

#include <utility>

#include "ImageEffects/ImageEffectShaderRecipes.h"
#include "ImageEffects/ImageEffectsLibrary.h"

using EffectShaderRecipes::PassRecipe;

namespace
{
// level 1 OpenGL ES 2.0, 2 OpenGL ES 3.0, 3 OpenGL ES 3.1 (the compute-class programs).
std::string StageText(int level, const char* vertex, const std::string& fragment)
{
    const bool es3 = level >= 2;
    std::string t = level >= 3 ? "!!GLES31\n#version 310 es\n" : es3 ? "!!GLES3\n#version 300 es\n" : "!!GLES\n";
    t += es3 ? "#define IN in\n#define OUT out\n#define VARY in\n#define TEX2D texture\n#define VELTO_ES3 1\n"
             : "#define IN attribute\n#define OUT varying\n#define VARY varying\n#define TEX2D texture2D\n";
    t += "#ifdef VERTEX\n";
    t += vertex;
    t += "\n#endif\n#ifdef FRAGMENT\nprecision highp float;\n";
    // Gathers of velocities and texel fetches of noise keep their full precision.
    if (level >= 3)
        t += "precision highp sampler2D;\n";
    t += es3 ? "out highp vec4 velto_FragColor;\n#define FRAGCOLOR velto_FragColor\n" : "#define FRAGCOLOR gl_FragColor\n";
    t += fragment;
    t += "\n#endif\n";
    return t;
}

std::string Programs(const char* vertex, const std::string& fragment)
{
    return std::string("Program \"vp\" { SubProgram \"gles3 \" { \"") + StageText(2, vertex, fragment) +
           "\" } SubProgram \"gles \" { \"" + StageText(1, vertex, fragment) +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n";
}

// A compute-class pass has its OpenGL ES 3.1 program only: below that level the shader is
// unsupported, and the effects that use it take their fallbacks.
std::string ComputeClassPrograms(const char* vertex, const std::string& fragment)
{
    return std::string("Program \"vp\" { SubProgram \"gles3 \" { \"") + StageText(3, vertex, fragment) +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES31\" } }\n";
}

const char* const kBlitVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; })";

// The multi-tap blit hands each tap its own texture coordinate.
const char* const kTapVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
IN highp vec4 _glesMultiTexCoord1;
IN highp vec4 _glesMultiTexCoord2;
IN highp vec4 _glesMultiTexCoord3;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 uv;
OUT highp vec2 uv1;
OUT highp vec2 uv2;
OUT highp vec2 uv3;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy; uv1 = _glesMultiTexCoord1.xy; uv2 = _glesMultiTexCoord2.xy; uv3 = _glesMultiTexCoord3.xy;
})";

const char* const kOverlay = "ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n";

// Declarations and functions every fragment body may use.
const char* const kCommon = R"(uniform sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
VARY highp vec2 uv;
const highp vec3 kLum = vec3(0.2126, 0.7152, 0.0722);
highp float Luminance(highp vec3 c) { return dot(c, kLum); }
)";

// A separable Gaussian of nine taps along a texel offset.
const char* const kGauss = R"(highp vec4 Gauss9(sampler2D t, highp vec2 p, highp vec2 step)
{
    highp vec4 c = TEX2D(t, p) * 0.2270270;
    c += (TEX2D(t, p + step * 1.3846154) + TEX2D(t, p - step * 1.3846154)) * 0.3162162;
    c += (TEX2D(t, p + step * 3.2307692) + TEX2D(t, p - step * 3.2307692)) * 0.0702703;
    return c;
}
highp vec4 Box4(sampler2D t, highp vec2 p, highp vec2 texel)
{
    return (TEX2D(t, p + texel * vec2(-0.5, -0.5)) + TEX2D(t, p + texel * vec2(0.5, -0.5)) +
            TEX2D(t, p + texel * vec2(-0.5, 0.5)) + TEX2D(t, p + texel * vec2(0.5, 0.5))) * 0.25;
}
)";

std::string Compose(const char* name, const char* properties, const std::vector<PassRecipe>& passes,
                    bool computeClass = false)
{
    std::string t = std::string("Shader \"") + name + "\" {\n";
    t += std::string("Properties {\n_MainTex (\"Base\", 2D) = \"white\" { }\n") + properties + "}\n";
    t += "SubShader {\n";
    for (const PassRecipe& p : passes)
    {
        const std::string fragment = std::string(kCommon) + kGauss + p.body;
        const char* vertex = p.vertex ? p.vertex : p.taps ? kTapVS : kBlitVS;
        t += "Pass {\n" + std::string(kOverlay) + p.state +
             (computeClass ? ComputeClassPrograms(vertex, fragment) : Programs(vertex, fragment)) + "}\n";
    }
    t += "}\nFallback Off\n}\n";
    return t;
}
} // namespace

namespace EffectShaderRecipes
{
PassRecipe Copy() { return {"", "void main() { FRAGCOLOR = TEX2D(_MainTex, uv); }"}; }
PassRecipe Body(const char* body, const char* state) { return {state, body}; }
PassRecipe Body(const std::string& body, const char* state) { return {state, body}; }
PassRecipe WithVertex(const char* vertex, const char* body, const char* state) { return {state, body, false, vertex}; }

ImageEffectShaderText Make(const char* name, const char* properties, std::vector<PassRecipe> passes)
{
    return {name, int(passes.size()), Compose(name, properties, passes)};
}

ImageEffectShaderText MakeComputeClass(const char* name, const char* properties, std::vector<PassRecipe> passes)
{
    return {name, int(passes.size()), Compose(name, properties, passes, true), true};
}

// The depth-and-normals texture: the view normal in xy (stereographic), linear depth in zw.
const char* const kDepthNormals = R"(uniform highp sampler2D _CameraDepthNormalsTexture;
highp float DecodeDepth(highp vec4 e) { return dot(e.zw, vec2(1.0, 1.0 / 255.0)); }
highp vec3 DecodeNormal(highp vec4 e)
{
    highp vec2 s = e.xy * 2.0 - 1.0;
    highp float g = 2.0 / (dot(s, s) + 1.0);
    return vec3(s * g, g - 1.0);
}
)";
} // namespace EffectShaderRecipes

namespace
{
std::vector<ImageEffectShaderText> MakeAll()
{
    using namespace EffectShaderRecipes;
    std::vector<ImageEffectShaderText> all;
    for (auto family : {&BloomEffectShaders, &BlurEffectShaders, &ColorCorrectionEffectShaders, &ContrastEffectShaders,
                        &DepthOfFieldEffectShaders, &LegacyDepthOfFieldShaders, &AmbientOcclusionEffectShaders,
                        &MotionBlurEffectShaders, &NoiseEffectShaders, &FogEffectShaders, &EdgeEffectShaders,
                        &LensEffectShaders})
        for (ImageEffectShaderText& text : family())
            all.push_back(std::move(text));
    return all;
}
} // namespace

const std::vector<ImageEffectShaderText>& GetImageEffectShaderTexts()
{
    static const std::vector<ImageEffectShaderText> s_Texts = MakeAll();
    return s_Texts;
}

std::string ImageEffectShaderFromBodies(const char* name, const std::vector<std::string>& bodies)
{
    std::vector<PassRecipe> passes;
    for (const std::string& b : bodies)
        passes.push_back({"", b});
    return Compose(name, "", passes);
}

const ImageEffectShaderText* FindImageEffectShader(const char* name)
{
    for (const ImageEffectShaderText& t : GetImageEffectShaderTexts())
        if (t.name == name)
            return &t;
    return nullptr;
}

VELTO_IMAGE_EFFECTS_UNIT(ImageEffectShaders)
