/*
 * Turns fixed-function render state into GLSL ES programs and keeps them for reuse.
 * BuildFixedFunctionKey packs the state into a compact key, the two Generate functions write
 * vertex and fragment text from that key alone, and FixedFunctionCacheGLES compiles and links the
 * result once per distinct key. Programs and the two shader stages sit in separate maps, so
 * programs can share a stage. The cache owns the shaders, while a FixedFunctionProgramGLES owns
 * just its linked program. Apply then makes that program current and uploads built-in values to
 * it.
 */
#include "Runtime/GfxDeviceGLES/FixedFunctionGLES.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDeviceGLES/GlLayer.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderRuntime.h"

// Key ordering: each cache compares only the fields its stage reads.

bool FFProgramKeyLess::operator()(const FixedFunctionKeyGLES& a, const FixedFunctionKeyGLES& b) const
{
    // A program joins both stages, so this ordering covers the fields of the vertex and the
    // fragment ordering together. A field that changes either generated text has to be compared
    // here, or two different states would share one program.
    if (a.lightTypes != b.lightTypes) return a.lightTypes < b.lightTypes;
    if (a.cubeBits != b.cubeBits) return a.cubeBits < b.cubeBits;
    if (a.unitCount != b.unitCount) return a.unitCount < b.unitCount;
    if (a.lightCount != b.lightCount) return a.lightCount < b.lightCount;
    if (a.fogMode != b.fogMode) return a.fogMode < b.fogMode;
    if (a.alphaFunc != b.alphaFunc) return a.alphaFunc < b.alphaFunc;
    if (a.flags != b.flags) return a.flags < b.flags;
    // The unit counts are equal by this point, so a's count serves both keys. Combiner slots past
    // the count are ignored, and the limit of 4 keeps the index in range for a key with a larger
    // count.
    for (int i = 0; i < a.unitCount && i < 4; ++i)
    {
        if (a.combinerA[i] != b.combinerA[i]) return a.combinerA[i] < b.combinerA[i];
        if (a.combinerB[i] != b.combinerB[i]) return a.combinerB[i] < b.combinerB[i];
    }
    return false;
}

// Leaves out alphaFunc, which the vertex text never reads, so keys that differ only in their alpha
// test share one vertex shader.
bool FFVertexKeyLess::operator()(const FixedFunctionKeyGLES& a, const FixedFunctionKeyGLES& b) const
{
    if (a.lightTypes != b.lightTypes) return a.lightTypes < b.lightTypes;
    if (a.cubeBits != b.cubeBits) return a.cubeBits < b.cubeBits;
    if (a.unitCount != b.unitCount) return a.unitCount < b.unitCount;
    if (a.lightCount != b.lightCount) return a.lightCount < b.lightCount;
    if (a.fogMode != b.fogMode) return a.fogMode < b.fogMode;
    if (a.flags != b.flags) return a.flags < b.flags;
    for (int i = 0; i < a.unitCount && i < 4; ++i)
    {
        if (a.combinerA[i] != b.combinerA[i]) return a.combinerA[i] < b.combinerA[i];
        if (a.combinerB[i] != b.combinerB[i]) return a.combinerB[i] < b.combinerB[i];
    }
    return false;
}

// Leaves out the lights and the flags: lighting reaches the fragment stage only through v_color. A
// lit and an unlit key with the same units, fog and alpha test therefore share one fragment
// shader.
bool FFFragmentKeyLess::operator()(const FixedFunctionKeyGLES& a, const FixedFunctionKeyGLES& b) const
{
    if (a.cubeBits != b.cubeBits) return a.cubeBits < b.cubeBits;
    if (a.unitCount != b.unitCount) return a.unitCount < b.unitCount;
    if (a.fogMode != b.fogMode) return a.fogMode < b.fogMode;
    if (a.alphaFunc != b.alphaFunc) return a.alphaFunc < b.alphaFunc;
    for (int i = 0; i < a.unitCount && i < 4; ++i)
    {
        if (a.combinerA[i] != b.combinerA[i]) return a.combinerA[i] < b.combinerA[i];
        if (a.combinerB[i] != b.combinerB[i]) return a.combinerB[i] < b.combinerB[i];
    }
    return false;
}

// Normalises the state so that settings giving the same shader text tend to give equal keys:
// counts are clamped, disabled features collapse to one value and unused slots hold a fixed
// pattern.
FixedFunctionKeyGLES BuildFixedFunctionKey(const FixedFunctionStateGLES& s, int fogMode)
{
    FixedFunctionKeyGLES key;
    // Fields not written below keep the 0xFF pattern, so unused light nibbles and combiner slots
    // hold the same bits in each key. It also means flags and cubeBits start with their bits set
    // and must be assigned before anything is ORed into them.
    std::memset(&key, 0xFF, sizeof(key));
    key.cubeBits = 0;
    if (s.lighting)
    {
        // Eight is the limit because lightTypes gives each light four bits.
        key.lightCount = uint8_t(s.lightCount < 0 ? 0 : s.lightCount > 8 ? 8 : s.lightCount);
        bool allDirectional = true;
        for (int i = 0; i < key.lightCount; ++i)
        {
            // Replaces one nibble and leaves the others alone. With light 0 of type 0 and light 1
            // of type 1, lightTypes goes from 0xFFFFFFFF to 0xFFFFFFF0 and then to 0xFFFFFF10.
            key.lightTypes = (key.lightTypes & ~(0xFu << (4 * i))) | (uint32_t(s.lightTypes[i] & 0xF) << (4 * i));
            allDirectional = allDirectional && s.lightTypes[i] == 1;
        }
        // Plain assignment, not OR, because the memset left the flag bits set.
        key.flags = FixedFunctionKeyGLES::kLighting;
        // Also set when lighting is on with no lights, since the loop then never clears
        // allDirectional.
        if (allDirectional)
            key.flags |= FixedFunctionKeyGLES::kAllLightsDirectional;
        if (s.separateSpecular)
            key.flags |= FixedFunctionKeyGLES::kSpecular;
        // The two color material modes exclude each other. Any other non-zero mode is logged and
        // the key keeps the material's own colors.
        if (s.colorMaterial == 1)
            key.flags |= FixedFunctionKeyGLES::kColorMaterialEmission;
        else if (s.colorMaterial == 2)
            key.flags |= FixedFunctionKeyGLES::kColorMaterialAmbientDiffuse;
        else if (s.colorMaterial != 0)
            ErrorString("Unsupported color material mode");
    }
    else
    {
        key.lightCount = 0;
        key.flags = 0;
    }
    // Has to come after the lighting branches, as both of them assign flags and would wipe this
    // bit.
    if (!s.vertexHasColor)
        key.flags |= FixedFunctionKeyGLES::kNoVertexColor;
    key.unitCount = uint8_t(s.stageCount < 0 ? 0 : s.stageCount > 4 ? 4 : s.stageCount);
    for (int i = 0; i < key.unitCount; ++i)
    {
        // combinerA holds the color word and combinerB the alpha word. Equal words later let the
        // fragment text handle both with one statement.
        key.combinerA[i] = s.colorCombiner[i];
        key.combinerB[i] = s.alphaCombiner[i];
        if (s.textureDimension[i] == 4)
            key.cubeBits |= uint8_t(1u << i);
    }
    // Both -1 and 0 mean no fog, and the generators emit fog code only for values above 0.
    key.fogMode = int8_t(fogMode == -1 ? 0 : fogMode);
    int alpha = s.alphaTestFunc;
    // These cases need no discard in the shader, so they fold to 0 and share one fragment shader.
    // With hasQcomAlphaTest set, the compare function never reaches the key.
    if (s.hasQcomAlphaTest || alpha == 0 || alpha == 8 || alpha == 255)
        alpha = 0;
    key.alphaFunc = uint8_t(alpha);
    return key;
}

namespace
{
const char* const kLightColor = "_glesLightColor";
const char* const kLightPosition = "velto_LightPosition";
const char* const kSpotDirection = "velto_SpotDirection";
const char* const kLightAtten = "velto_LightAtten";

// Reads back the nibble packed by BuildFixedFunctionKey: for 0xFFFFFF10, light 0 gives 0 and light
// 1 gives 1.
int LightType(const FixedFunctionKeyGLES& key, int i)
{
    return int((key.lightTypes >> (4 * i)) & 0xF);
}
} // namespace

namespace
{
// What a key asks of the vertex text, read once for every step.
struct FFVertexShape
{
    const char* in;
    const char* out;
    bool lighting;
    bool needEye;
    bool constantColor;
    bool fog;
    std::string ambient;
    std::string diffuse;
    std::string emission;
    int units;
    int lights;
};

FFVertexShape ReadFFVertexShape(const FixedFunctionKeyGLES& key, int version)
{
    FFVertexShape v;
    const bool es3 = version >= 300;
    v.in = es3 ? "in " : "attribute ";
    v.out = es3 ? "out " : "varying ";
    v.lighting = (key.flags & FixedFunctionKeyGLES::kLighting) != 0;
    // Only spot and point lights use the eye-space position. The all-directional flag must agree
    // with lightTypes, because AppendFFMainLighting picks functions by type and would otherwise
    // name an eyePosition that main never declared.
    v.needEye = v.lighting && key.lightCount > 0 && !(key.flags & FixedFunctionKeyGLES::kAllLightsDirectional);
    const bool ambDifFromVertex = (key.flags & FixedFunctionKeyGLES::kColorMaterialAmbientDiffuse) != 0;
    // These strings are pasted as GLSL expressions both in main and inside computeLighting. That
    // is why main declares a local called vertexColor and the light functions take a parameter of
    // the same name.
    v.ambient = ambDifFromVertex ? "vertexColor" : "_glesFrontMaterial.ambient";
    v.diffuse = ambDifFromVertex ? "vertexColor" : "_glesFrontMaterial.diffuse";
    v.emission =
        (key.flags & FixedFunctionKeyGLES::kColorMaterialEmission) ? "vertexColor" : "_glesFrontMaterial.emission";
    v.constantColor = (key.flags & FixedFunctionKeyGLES::kNoVertexColor) != 0;
    v.fog = key.fogMode > 0;
    v.units = key.unitCount > 4 ? 4 : key.unitCount;
    v.lights = key.lightCount > 8 ? 8 : key.lightCount;
    return v;
}

// Declares the matrices either in a uniform block or as loose uniforms. The block form needs GLSL
// ES 3.00 or later; GetProgram asks for the loose form.
void AppendFFTransformUniforms(std::string& s, bool needEye, bool useUniformBuffer)
{
    if (useUniformBuffer)
    {
        s += "uniform _ffTransform {\n";
        s += "     highp mat4 glstate_matrix_mvp;\n";
        if (needEye)
            s += "     highp mat4 glstate_matrix_modelview0;\n";
        s += "};\n";
    }
    else
    {
        s += "    uniform highp mat4 glstate_matrix_mvp;\n";
        if (needEye)
            s += "    uniform highp mat4 glstate_matrix_modelview0;\n";
    }
}

// The attributes, the colour, the fog terms and each unit's coordinates.
void AppendFFVertexInputs(std::string& s, const FixedFunctionKeyGLES& key, const FFVertexShape& v)
{
    const std::string IN = v.in, OUT = v.out;
    s += IN + "highp vec4 _glesVertex;\n";
    s += IN + "mediump vec3 _glesNormal;\n";
    // Without a color stream one uniform supplies the color for the whole draw. main copies
    // whichever source exists into vertexColor, so the later text doesn't depend on the choice.
    if (v.constantColor)
        s += "uniform lowp vec4 _glesFFColor;\n";
    else
        s += IN + "lowp vec4 _glesColor;\n";
    s += OUT + "lowp vec4 v_color;\n";
    if (v.fog)
    {
        s += "uniform highp vec4 _glesFogParams;\n";
        s += "uniform lowp vec4 _glesFogColor;\n";
        s += OUT + "lowp vec4 _glesFogColorPreMul;\n";
        s += OUT + "lowp vec4 _glesFogVar;\n";
    }
    for (int i = 0; i < v.units; ++i)
    {
        const std::string n = std::to_string(i);
        s += IN + "mediump vec4 _glesMultiTexCoord" + n + ";\n";
        s += "uniform highp vec4 _glesTextureST" + n + ";\n";
        // A cube lookup needs a three-component direction, a 2D lookup two coordinates.
        // AppendFFFragmentInputs repeats this choice from the same bit, and the types must match
        // or the program will not link.
        if (key.cubeBits & (1u << i))
            s += OUT + "highp vec3 v_texCoord" + n + ";\n";
        else
            s += OUT + "mediump vec2 v_texCoord" + n + ";\n";
    }
}

// The per-light functions main calls: the shared term, then directional, point and spot.
void AppendFFLightFunctions(std::string& s, const FixedFunctionKeyGLES& key, const FFVertexShape& v)
{
    // Subtracts homogeneous points without dividing by w. From (1,0,0,1) to (3,0,0,1) it gives
    // (2,0,0); when to.w is 0 the result is just to.xyz scaled by from.w, a pure direction.
    s += "\nvec3 direction(vec4 from, vec4 to)\n{\n    return (to.xyz * from.w - from.xyz * to.w);\n}\n";
    s += "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n"
         "{\n    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n";
    s += "    vec3 color = NdotL * " + v.diffuse + ".rgb * light.diffuse.rgb;\n";
    // The half vector uses a fixed view direction of (0,0,1) in eye space, so specular needs no
    // eye position and works for directional lights too. The NdotL test keeps highlights off
    // surfaces that face away from the light.
    if (key.flags & FixedFunctionKeyGLES::kSpecular)
        s += "    if (NdotL > 0.0)\n    {\n        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
             "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
             "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * "
             "light.diffuse.rgb;\n    }\n";
    s += "    return color;\n}\n";
    s += "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n{\n"
         "    vec3 dirToLight = light.position.xyz;\n"
         "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
    // Shared opening of the point and spot functions. The squared distance is taken before the
    // vector is normalised, since the attenuation needs it: with atten.z 0.25 and a distance of 2,
    // att is 1 / (1 + 0.25 * 4) = 0.5.
    const char* pointHead = "    vec3 dirToLight = direction(eyePosition, light.position);\n"
                            "    float distSqr = dot(dirToLight, dirToLight);\n"
                            "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
                            "    dirToLight *= inversesqrt(distSqr);\n";
    s += "\nvec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n{\n";
    s += pointHead;
    s += "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
    s += "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n{\n";
    s += pointHead;
    // atten.x is the cosine where the cone fades to nothing and atten.y the slope inside it. With
    // x 0.5 and y 4, a rho of 0.5 gives 0, 0.625 gives 0.5 and 0.75 gives 1. As dirToLight runs
    // from vertex to light, spotDirection must point back towards the light as well.
    s += "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
         "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
         "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
         "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
}

// The material and light records; all eight lights' uniforms are declared whatever the count.
void AppendFFLightingDeclarations(std::string& s, const FixedFunctionKeyGLES& key, const FFVertexShape& v)
{
    s += "struct LightModelParameters {\n    vec4 ambient;\n};\n";
    s += "struct MaterialParameters {\n    vec4 emission;\n    vec4 ambient;\n    vec4 diffuse;\n"
         "    vec4 specular;\n    float shininess;\n};\n";
    s += "uniform LightModelParameters _glesLightModel;\n";
    s += "uniform MaterialParameters _glesFrontMaterial;\n";
    // With no lights, main uses just the light model and the material, so the light records, the
    // normal matrix and the functions are left out. AppendFFMainLighting tests the same count
    // before it uses them.
    if (key.lightCount == 0)
        return;
    s += "struct LightSourceParameters {\n    vec4 diffuse;\n    vec4 position;\n    vec3 spotDirection;\n"
         "    vec4 atten;\n};\n";
    s += "uniform vec4 glstate_lightmodel_ambient;\n";
    for (int i = 0; i < 8; ++i)
    {
        const std::string n = std::to_string(i);
        s += std::string("uniform vec4 ") + kLightColor + n + ";\n";
        s += std::string("uniform vec4 ") + kLightPosition + n + ";\n";
        s += std::string("uniform vec4 ") + kSpotDirection + n + ";\n";
        s += std::string("uniform vec4 ") + kLightAtten + n + ";\n";
    }
    s += "uniform mat3 _glesNormalMatrix;\n";
    AppendFFLightFunctions(s, key, v);
}

// Two-dimensional coordinates are scaled by ST.xy and shifted by ST.zw: (0.5, 0.5) with ST (2, 2,
// 0.25, 0) becomes (1.25, 1.0). Cube directions pass through untouched.
void AppendFFMainTexCoords(std::string& s, const FixedFunctionKeyGLES& key, int units)
{
    for (int i = 0; i < units; ++i)
    {
        const std::string n = std::to_string(i);
        if (key.cubeBits & (1u << i))
            s += "    v_texCoord" + n + " = _glesMultiTexCoord" + n + ".xyz;\n";
        else
            s += "    v_texCoord" + n + " = _glesMultiTexCoord" + n + ".xy * _glesTextureST" + n + ".xy + _glesTextureST" +
                 n + ".zw;\n";
    }
}

// Fog by depth: 3 exponential squared, 2 exponential, otherwise linear.
void AppendFFMainFog(std::string& s, int fogMode)
{
    // _glesFogVar is the share of the surface color that remains. Its alpha is forced to 1 so that
    // fog leaves the fragment's alpha alone.
    const char* expLine = "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
    if (fogMode == 3)
    {
        // Fog reads gl_Position.z, so main must write gl_Position first. If _glesFogParams.x times
        // the depth is 2, squaring gives 4 and the remaining share is exp2(-4) = 0.0625; mode 2
        // would give exp2(-2) = 0.25 for the same product.
        s += "    float _patchFog = _glesFogParams.x * gl_Position.z;\n";
        s += "    _patchFog = _patchFog * _patchFog;\n";
        s += expLine;
    }
    else if (fogMode == 2)
    {
        s += "    float _patchFog = _glesFogParams.y * gl_Position.z;\n";
        s += expLine;
    }
    else
        s += "    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); "
             "_glesFogVar.a = 1.0;\n";
    // Weights the fog color per vertex, which leaves the fragment stage one multiply and one add.
    // Its alpha comes out as 0 because _glesFogVar.a is 1.
    s += "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n";
}

// The lit colour: emission and ambient, then each light by its type (0 spot, 1 directional, else point).
void AppendFFMainLighting(std::string& s, const FixedFunctionKeyGLES& key, const FFVertexShape& v)
{
    s += "    vec3 color        = " + v.emission + ".rgb + " + v.ambient + ".rgb * _glesLightModel.ambient.rgb;\n";
    if (key.lightCount > 0)
    {
        s += "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
        for (int i = 0; i < v.lights; ++i)
        {
            const std::string n = std::to_string(i);
            const std::string light = "light" + n;
            // Gathers the numbered loose uniforms of one light into a local record, so the same
            // light functions can serve each index.
            s += "    LightSourceParameters " + light + ";\n";
            s += "    " + light + ".diffuse = " + kLightColor + n + ";\n";
            s += "    " + light + ".position = " + kLightPosition + n + ";\n";
            s += "    " + light + ".spotDirection = " + kSpotDirection + n + ".xyz;\n";
            s += "    " + light + ".atten = " + kLightAtten + n + ";\n";
            const int type = LightType(key, i);
            if (type == 0)
                s += "    color += computeSpotLight(" + light + ", eyePosition, eyeNormal, vertexColor);\n";
            else if (type == 1)
                s += "    color += computeDirLight(" + light + ", eyeNormal, vertexColor);\n";
            else
                s += "    color += computePointLight(" + light + ", eyePosition, eyeNormal, vertexColor);\n";
        }
    }
    // Alpha comes from the diffuse source alone; lights change only the rgb part.
    s += "    float alpha = " + v.diffuse + ".a;\n";
    s += "    v_color = vec4(color, alpha);\n";
}
} // namespace

// Builds the text in the order GLSL needs: declarations, then the light functions, then main. The
// same key, version and buffer choice give the same text, which is what lets the cache look
// shaders up by key.
std::string GenerateFFVertexText(const FixedFunctionKeyGLES& key, int version, bool useUniformBuffer)
{
    const FFVertexShape v = ReadFFVertexShape(key, version);
    std::string s;
    s.reserve(4096);
    // A #version directive must come before any other code. Below 300 it is left out, which GLSL
    // ES treats as version 1.00, matching the attribute and varying keywords chosen earlier.
    if (version >= 300)
        s += "#version " + std::to_string(version) + " es\n";
    AppendFFTransformUniforms(s, v.needEye, useUniformBuffer);
    AppendFFVertexInputs(s, key, v);
    if (v.lighting)
        AppendFFLightingDeclarations(s, key, v);
    s += "\nvoid main()\n{\n";
    s += "    gl_Position = glstate_matrix_mvp * _glesVertex;\n";
    // Point primitives have an undefined size unless the vertex shader writes one.
    s += "    gl_PointSize = 1.0;\n";
    s += v.constantColor ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n";
    if (v.needEye)
        s += "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n";
    AppendFFMainTexCoords(s, key, v.units);
    if (v.fog)
        AppendFFMainFog(s, key.fogMode);
    if (v.lighting)
        AppendFFMainLighting(s, key, v);
    else
        s += "    v_color = vertexColor;\n";
    s += "}\n";
    return s;
}

namespace
{
// The values index the swizzle, target and type tables below, so their order must stay in step
// with those arrays.
enum CombinerMode { kModeAll, kModeRGB, kModeAlpha };

// Writes one operand as a GLSL expression. Operands 0 and 2 take the color, 1 and 3 the alpha
// spread to the width of the mode, and 2 and 3 invert it. Operand 3 with source 1 in kModeRGB
// gives "(vec4(1.0) - texture).aaa".
std::string CombinerArgument(int stage, CombinerMode mode, int operand, int source)
{
    std::string s = "(";
    if (operand == 2 || operand == 3)
        s += "vec4(1.0) - ";
    switch (source)
    {
    case 0: s += "prev"; break;
    case 1: s += "texture"; break;
    case 2: s += "_glesTextureEnvColor" + std::to_string(stage); break;
    case 3: s += "v_color"; break;
    // An unknown source is reported and replaced by white, so the expression still has a valid
    // operand.
    default:
        std::printf("Error: Unsupported combiner source %d\n", source);
        s += "vec4(1.0)";
        break;
    }
    s += ")";
    static const char* const kColorSwizzle[3] = {".rgba", ".rgb", ".a"};
    static const char* const kAlphaSwizzle[3] = {".aaaa", ".aaa", ".a"};
    if (operand == 0 || operand == 2)
        s += kColorSwizzle[mode];
    else if (operand == 1 || operand == 3)
        s += kAlphaSwizzle[mode];
    return s;
}

// Decodes a combiner word and writes one assignment to color, color.rgb or color.a. Operation 1 on
// texture and prev with plain operands and scale 2 in kModeAll gives "color = (texture).rgba *
// (prev).rgba * float(2.0);".
std::string CombinerStatement(int stage, CombinerMode mode, uint32_t word)
{
    static const char* const kTargets[3] = {"", ".rgb", ".a"};
    static const char* const kTypes[3] = {"vec4", "vec3", "float"};
    const Prismor::CombinerDecoded d = Prismor::DecodeCombinerWord(word);
    auto arg = [&](int i, CombinerMode m) { return CombinerArgument(stage, m, d.modifiers[i], d.sources[i]); };
    std::string s = std::string("        color") + kTargets[mode] + " = ";
    // Appended piece by piece: a literal before a temporary string makes g++ 12 warn falsely.
    auto append = [&s](const auto&... pieces) { (s.append(pieces), ...); };
    switch (d.operation)
    {
    case 0: append(arg(0, mode)); break;
    case 1: append(arg(0, mode), " * ", arg(1, mode)); break;
    // Sums and differences carry their own parentheses so that a scale appended afterwards
    // multiplies the whole result, not just the last term.
    case 2: append("(", arg(0, mode), " + ", arg(1, mode), ")"); break;
    case 4: append("(", arg(0, mode), " - ", arg(1, mode), ")"); break;
    // The third argument is the blend weight and is read as a single alpha value in each mode. A
    // weight of 1 gives argument 0 and a weight of 0 gives argument 1.
    case 5: append("mix(", arg(1, mode), ", ", arg(0, mode), ", ", arg(2, kModeAlpha), ")"); break;
    case 8: append("(", arg(0, mode), " * ", arg(2, mode), " + ", arg(1, mode), ")"); break;
    // An unknown operation is logged and becomes a constant 1 of the width the target needs, so
    // the statement still has a matching type.
    default:
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Error: Unknown combiner operation %d\n", d.operation);
        ErrorString(message);
        s += std::string(kTypes[mode]) + "(1.0)";
        break;
    }
    }
    if (d.scale != 1)
        append(" * float(", std::to_string(d.scale), ".0)");
    s += ";\n";
    return s;
}
} // namespace

namespace
{
void AppendFFFragmentInputs(std::string& s, const FixedFunctionKeyGLES& key, const std::string& IN, bool alphaTest,
                            bool fog, int units)
{
    s += IN + "lowp vec4 v_color;\n";
    if (alphaTest)
        s += "uniform lowp float _glesAlphaTestReference;\n";
    if (fog)
    {
        s += IN + "lowp vec4 _glesFogColorPreMul;\n";
        s += IN + "lowp vec4 _glesFogVar;\n";
    }
    for (int i = 0; i < units; ++i)
    {
        const std::string n = std::to_string(i);
        if (key.cubeBits & (1u << i))
        {
            s += IN + "highp vec3 v_texCoord" + n + ";\n";
            s += "uniform samplerCube u_sampler" + n + ";\n";
        }
        else
        {
            s += IN + "mediump vec2 v_texCoord" + n + ";\n";
            s += "uniform sampler2D u_sampler" + n + ";\n";
        }
        // Declared for each unit whether or not its combiner reads it; source 2 in
        // CombinerArgument refers to this name.
        s += "uniform lowp vec4 _glesTextureEnvColor" + n + ";\n";
    }
}

// Each unit samples its texture and combines it with the previous colour, colour and alpha apart when their
// combiners differ.
void AppendFFCombiners(std::string& s, const FixedFunctionKeyGLES& key, bool es3, int units)
{
    for (int i = 0; i < units; ++i)
    {
        const std::string n = std::to_string(i);
        // Each unit gets its own braces so that texture and prev can be declared again for the
        // next one.
        s += "    {\n        /* Combiner " + n + " */\n";
        s += "        lowp vec4 texture = ";
        // In GLSL a variable's scope starts after its initializer, so the call to texture() here
        // still finds the built-in function although the variable has the same name.
        s += es3 ? "texture" : (key.cubeBits & (1u << i)) ? "textureCube" : "texture2D";
        s += "(u_sampler" + n + ", v_texCoord" + n + ");\n";
        // prev is a copy taken before the unit writes color. When rgb and alpha are written by two
        // statements, the alpha one still reads the previous unit's result and not the rgb just
        // stored.
        s += std::string("        lowp vec4 prev = ") + (i == 0 ? "v_color" : "color") + ";\n";
        if (key.combinerA[i] == key.combinerB[i])
            s += CombinerStatement(i, kModeAll, key.combinerA[i]);
        else
        {
            s += CombinerStatement(i, kModeRGB, key.combinerA[i]);
            s += CombinerStatement(i, kModeAlpha, key.combinerB[i]);
        }
        s += "    }\n";
    }
}

// The test rejects what the compare function would not pass; 1 (never) rejects everything.
void AppendFFAlphaTest(std::string& s, int alphaFunc)
{
    // Indexed by compare function, each entry being the opposite of the test that passes. Function
    // 5 passes greater values, so it rejects on "<=" against the reference. Entries 0 and 1 are
    // blank because 0 never gets here and 1 discards without comparing.
    static const char* const kReject[8] = {"", "", ">=", "!=", ">", "<=", "==", "<"};
    if (alphaFunc == 1)
        s += "        discard;\n";
    else if (alphaFunc < 8)
    {
        s += std::string("    if (color.a ") + kReject[alphaFunc] + "_glesAlphaTestReference)\n";
        s += "        discard;\n";
    }
}
} // namespace

std::string GenerateFFFragmentText(const FixedFunctionKeyGLES& key, int version)
{
    const bool es3 = version >= 300;
    const char* OUTCOLOR = es3 ? "_glesFragColor" : "gl_FragColor";
    const bool fog = key.fogMode > 0;
    // Values 0 and 8 let each fragment through, so neither the reference uniform nor a discard is
    // written.
    const bool alphaTest = key.alphaFunc != 0 && key.alphaFunc != 8;
    const int units = key.unitCount > 4 ? 4 : key.unitCount;
    std::string s;
    s.reserve(2048);
    if (es3)
        s += "#version " + std::to_string(version) + " es\n";
    AppendFFFragmentInputs(s, key, es3 ? "in " : "varying ", alphaTest, fog, units);
    // GLSL ES 3.00 dropped gl_FragColor, so the shader must declare its own output.
    if (es3)
        s += "out lowp vec4 _glesFragColor;\n";
    s += "\nvoid main()\n{\n    lowp vec4 color = v_color;\n";
    AppendFFCombiners(s, key, es3, units);
    if (fog)
        s += std::string("    ") + OUTCOLOR + " = color * _glesFogVar + _glesFogColorPreMul;\n";
    else
        s += std::string("    ") + OUTCOLOR + " = color;\n";
    // The test reads color.a after the last combiner. Fog cannot affect the outcome, and a discard
    // still drops the fragment although its output has already been written.
    if (alphaTest)
        AppendFFAlphaTest(s, key.alphaFunc);
    s += "}\n";
    return s;
}

namespace
{
struct AttributeLocation
{
    const char* name;
    int location;
};
// Gives the generated programs one fixed attribute layout, with texture coordinate set 0 starting
// at location 3. The entry at -1 is skipped when binding.
const AttributeLocation kAttributes[] = {
    {"_glesVertex", 0},          {"_glesColor", 1},           {"_glesNormal", 2},          {"_gles_unused__", -1},
    {"_glesMultiTexCoord0", 3},  {"_glesMultiTexCoord1", 4},  {"_glesMultiTexCoord2", 5},  {"_glesMultiTexCoord3", 6},
    {"_glesMultiTexCoord4", 7},  {"_glesMultiTexCoord5", 8},  {"_glesMultiTexCoord6", 9},  {"_glesMultiTexCoord7", 10},
};

// Returns a usable shader or kGlNoObject, never 0. GetProgram relies on this, because 0 in its
// maps means not compiled yet. A shader that fails its check is deleted here.
uint32_t CompileStage(GlLayerGLES& gl, int stage, const std::string& text)
{
    uint32_t shader = gl.CreateShader(stage, text.c_str());
    if (shader == 0 || shader == kGlNoObject || !gl.CheckShader(shader))
    {
        if (shader != 0 && shader != kGlNoObject)
            gl.DeleteShader(shader);
        return kGlNoObject;
    }
    return shader;
}
} // namespace

// Links two shaders that the caller keeps owning and prepares the uniforms. A failed link still
// leaves an object behind, with m_Program 0, and Apply then does nothing.
FixedFunctionProgramGLES::FixedFunctionProgramGLES(GlLayerGLES& gl, uint32_t vertexShader, uint32_t fragmentShader,
                                                   GfxDevice* device)
    : m_GL(gl), m_VertexShader(vertexShader), m_FragmentShader(fragmentShader)
{
    uint32_t program = gl.CreateProgram(vertexShader, fragmentShader);
    if (program == 0 || program == kGlNoObject)
        return;
    // Attribute bindings take effect only at the next link, so they must come before
    // glLinkProgram. Names the vertex text doesn't declare may be bound without error.
    for (const AttributeLocation& a : kAttributes)
        if (a.location >= 0 && a.location < gl.caps.maxVertexAttributes)
            GLES_CALL(gl, glBindAttribLocation, program, GLuint(a.location), a.name);
    GLES_CALL(gl, glLinkProgram, program);
    if (!gl.CheckProgram(program))
    {
        if (program != 0 && program != kGlNoObject)
            gl.DeleteProgram(program);
        m_Program = 0;
        return;
    }
    m_Program = program;
    gl.SetObjectLabel(2, m_Program, 0, "FFP emulation");
    // glUniform1i acts on the current program, so this one must be made current before the
    // samplers are set.
    gl.UseProgram(m_Program);
    GatherProgramUniforms(gl, m_Program, m_Params, nullptr, false);
    // Ties sampler i to texture unit i. Once is enough, as uniform values stay with the program
    // until it is linked again. A location of -1 means the text has no such active sampler, for
    // instance u_sampler2 in a two-unit key.
    for (int i = 0; i < 4; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "u_sampler%d", i);
        const GLint location = GLES_CALL(gl, glGetUniformLocation, m_Program, name);
        if (location != -1)
            GLES_CALL(gl, glUniform1i, location, i);
    }
    // Constant buffers are created only when a device is passed; a null device skips the step.
    if (device)
        for (const ConstantBufferParameter& cb : m_Params.GetConstantBuffers())
            device->CreateConstantBuffer(cb.id, cb.size);
    // Must follow GatherProgramUniforms, since it works from the parameters collected there.
    m_Cache.Init(m_Params);
}

FixedFunctionProgramGLES::~FixedFunctionProgramGLES()
{
    if (m_Program != 0 && m_Program != kGlNoObject)
        m_GL.DeleteProgram(m_Program);
}

void FixedFunctionProgramGLES::Apply(const BuiltinShaderParamValues& builtins)
{
    if (m_Program == 0)
        return;
    m_GL.UseProgram(m_Program);
    // Every uniform of a generated text is a built-in value; the per-object matrices are not in
    // the value list and are uploaded by the draw step.
    for (const ValueParameter& v : m_Params.GetValueParams())
    {
        // Wraps the stored integer in a FastPropertyName so that its built-in tests and index can
        // be used.
        const FastPropertyName name = [&] {
            FastPropertyName n;
            n.index = v.name;
            return n;
        }();
        // The range checks keep the index inside the built-in arrays. Parameters that match
        // neither branch are skipped without a message.
        if (!v.isMatrix && name.IsBuiltinVector() && name.BuiltinIndex() < kBuiltinVectorCount && v.cols > 0)
            m_Cache.SetVector(m_GL, v.index, v.dataType, v.cols, builtins.GetVectorParam(name.BuiltinIndex()).GetPtr());
        else if (v.isMatrix && name.IsBuiltinMatrix() && name.BuiltinIndex() < kBuiltinMatrixCount)
            SetMatrixUniform(m_GL, v.index, v.rows, builtins.GetMatrixParam(name.BuiltinIndex()).GetPtr());
    }
}

// Tells the caller whether a per-object matrix needs uploading and records the values as sent when
// it says yes, so a caller that gets true must do the upload. An index or count outside the
// tracked range always gives true and is not recorded.
bool FixedFunctionProgramGLES::MatrixChanged(int index, const float* values, int count)
{
    if (index < 0 || index >= kBuiltinPerObjectMatrixCount || count < 1 || count > 16)
        return true;
    const size_t bytes = (size_t)count * sizeof(float);
    // m_MatrixSent guards the first call, when the stored floats were never uploaded. The
    // comparison is bytewise over count floats, so 0.0 and -0.0 count as different and merely cost
    // an extra upload.
    if (m_MatrixSent[index] && std::memcmp(m_Matrices[index], values, bytes) == 0)
        return false;
    std::memcpy(m_Matrices[index], values, bytes);
    m_MatrixSent[index] = true;
    return true;
}

// Drops the records without deleting the shaders in GL. Clear has to run earlier if they are to be
// released.
FixedFunctionCacheGLES::~FixedFunctionCacheGLES() { Forget(); }

// Returns the program for a key, building what is missing. The cache keeps ownership, so the
// pointer is good until Clear or Forget, and it is null when either stage failed. A key that
// differs from a known one only in alphaFunc reuses the vertex shader and compiles a new fragment
// shader.
FixedFunctionProgramGLES* FixedFunctionCacheGLES::GetProgram(GlLayerGLES& gl, const FixedFunctionKeyGLES& key,
                                                             GfxDevice* device)
{
    auto found = m_Programs.find(key);
    if (found != m_Programs.end())
        return found->second;
    // Indexing inserts 0 for a new key, which marks a stage not compiled yet. Holding a reference
    // lets the result go straight into the map without a second lookup.
    uint32_t& vertex = m_VertexShaders[key];
    if (vertex == 0)
        vertex = CompileStage(gl, 0, GenerateFFVertexText(key, gl.caps.glslVersion, false));
    uint32_t& fragment = m_FragmentShaders[key];
    if (fragment == 0)
        fragment = CompileStage(gl, 4, GenerateFFFragmentText(key, gl.caps.glslVersion));
    FixedFunctionProgramGLES* program = nullptr;
    // A failed shader is cached as 0xFFFFFFFF, so a key that reuses it never compiles again.
    if (vertex != kGlNoObject && fragment != kGlNoObject)
        program = new FixedFunctionProgramGLES(gl, vertex, fragment, device);
    // A null result is stored too, so the next request for a failed key ends at the first lookup.
    m_Programs[key] = program;
    return program;
}

// Deletes the GL objects as well as the records, so the context must still be alive. Pointers
// handed out by GetProgram are invalid afterwards.
void FixedFunctionCacheGLES::Clear(GlLayerGLES& gl)
{
    for (auto& entry : m_Programs)
        delete entry.second;
    m_Programs.clear();
    // Entries of 0 or kGlNoObject name no shader and are only dropped from the map.
    for (auto& entry : m_VertexShaders)
        if (entry.second != 0 && entry.second != kGlNoObject)
            gl.DeleteShader(entry.second);
    m_VertexShaders.clear();
    for (auto& entry : m_FragmentShaders)
        if (entry.second != 0 && entry.second != kGlNoObject)
            gl.DeleteShader(entry.second);
    m_FragmentShaders.clear();
}

// Empties the cache without deleting the shaders in GL, for use when the names no longer mean
// anything to the context.
void FixedFunctionCacheGLES::Forget()
{
    for (auto& entry : m_Programs)
        if (entry.second)
        {
            // The program's destructor deletes whatever m_Program still names, so its own Forget
            // has to run before the delete.
            entry.second->Forget();
            delete entry.second;
        }
    m_Programs.clear();
    m_VertexShaders.clear();
    m_FragmentShaders.clear();
}

// Counts map entries, which include null programs and stages that failed to compile.
void FixedFunctionCacheGLES::GetSizes(size_t& programs, size_t& vertexShaders, size_t& fragmentShaders) const
{
    programs = m_Programs.size();
    vertexShaders = m_VertexShaders.size();
    fragmentShaders = m_FragmentShaders.size();
}
