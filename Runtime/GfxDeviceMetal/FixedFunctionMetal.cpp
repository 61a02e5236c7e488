/*
 * Turns a fixed-function state key into Metal shader source and keeps the compiled programs.
 * GetFixedFunctionProgramsMetal looks the key up in a vertex and a fragment cache, and on a miss
 * the Append functions build the text that is then compiled. Helpers such as StageSamplesTexture
 * and HasFog are asked by both shader halves, which keeps the vertex outputs and fragment inputs
 * in step. The parameter lists give the byte offsets of the uniform structs in that text, so the
 * order of fields there and here must change together. The caches own the programs they hand out.
 */
#include "Runtime/GfxDeviceMetal/FixedFunctionMetal.h"

#include <map>
#include <tuple>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
// The count is capped because the key holds combiners for four stages: a count of 6 is treated as
// 4.
int StageCount(const FixedFunctionStateMetal& key) { return key.stageCount > 4 ? 4 : key.stageCount; }
// Eight is the number of lights the uniform record has room for, and also the number of four-bit
// types read from lightTypes.
int LightCount(const FixedFunctionStateMetal& key) { return key.lightCount > 8 ? 8 : key.lightCount; }
// One bit per stage: a mask of 4 makes stage 2 a cube map and leaves the others 2D.
bool IsCube(const FixedFunctionStateMetal& key, int stage) { return (key.cubeMask >> stage) & 1; }
const char* CoordType(const FixedFunctionStateMetal& key, int stage) { return IsCube(key, stage) ? "float3" : "float2"; }
// Other mode values produce no fog code at all. The vertex output, the fragment input and the
// final blend all ask here, so they agree on whether the fog fields exist.
bool HasFog(const FixedFunctionStateMetal& key) { return key.fogMode >= 1 && key.fogMode <= 3; }
// True when bit 0 is set while bits 4 and 5 are clear: 0x03 qualifies, 0x11 does not. The vertex
// program then declares no vertexColor, and the colour attribute is left out of its input.
bool LightingWithoutColorMaterial(const FixedFunctionStateMetal& key) { return (key.flags & 0x31) == 0x01; }

// These are the operations EmitCombiner has a case for. A new case there must be added here too,
// or a stage using it would get no texture coordinates.
bool KnownOperation(int op) { return op == 0 || op == 1 || op == 2 || op == 4 || op == 5 || op == 8; }

// Source 1 is the texture in EmitCombinerSource. All three sources are looked at, even for
// operations that read fewer. An unknown operation is emitted as a constant and so needs no
// texture.
bool WordSamplesTexture(uint32_t word)
{
    const Prismor::CombinerDecoded d = Prismor::DecodeCombinerWord(word);
    if (!KnownOperation(d.operation))
        return false;
    return d.sources[0] == 1 || d.sources[1] == 1 || d.sources[2] == 1;
}

// The order fixes the matrix offsets 0, 64 and 128 and must match the matrix parameters added in
// FixedFunctionParameterLists.
const char* const kVertexUniformNames[] = {"mvp", "mv", "normalMatrix"};
} // namespace

// A stage counts when either its colour or its alpha combiner reads the texture. The answer
// decides whether the stage gets an attribute, an interpolant and a sample call. A stage outside 0
// to 3 gives false before the arrays are indexed.
bool StageSamplesTexture(const FixedFunctionStateMetal& key, int stage)
{
    if (stage < 0 || stage >= 4)
        return false;
    return WordSamplesTexture(key.colorCombiners[stage]) || WordSamplesTexture(key.alphaCombiners[stage]);
}

// ---- Vertex program --------------------------------------------------------------------------
namespace
{
// The stage-in record (position, colour, normal, the coordinates of each sampling stage) and the interpolants.
void AppendVertexStructs(std::string& s, const FixedFunctionStateMetal& key)
{
    const int stages = StageCount(key);
    s += "struct ffpMtlVProgInput\n{\n\tfloat4\tpos [[attribute(0)]];\n";
    // Attribute numbers are packed, with position at 0. With colour, normals and sampling in
    // stages 0 and 2, the colour is 1, the normal 2, texcoord0 3 and texcoord2 4. The vertex
    // layout bound to the program has to count in the same way.
    int attribute = 1;
    if (!(key.flags & FixedFunctionStateMetal::kNoVertexColor) && !LightingWithoutColorMaterial(key))
        s += FormatString("\tfloat4 color [[attribute(%d)]];\n", attribute++);
    if (key.flags & FixedFunctionStateMetal::kNormals)
        s += FormatString("\tfloat3 normal [[attribute(%d)]];\n", attribute++);
    for (int i = 0; i < stages; ++i)
        if (StageSamplesTexture(key, i))
            s += FormatString("\t%s texcoord%d [[attribute(%d)]];\n", CoordType(key, i), i, attribute++);
    s += "};\n";

    // Metal matches these fields to the fragment input by name, so AppendFragmentShader must list
    // the same names and types under the same conditions. The two halves may also come from
    // separate compilations.
    s += "struct ffpMtlVProgOutput\n{\n\tfloat4\tscreen_pos [[position]];\n\tfloat4\tv_color;\n";
    for (int i = 0; i < stages; ++i)
        if (StageSamplesTexture(key, i))
            s += FormatString("\t%s texcoord%d;\n", CoordType(key, i), i);
    if (HasFog(key))
        s += "    float4 fogColorPreMul;\n    float4 fogVar;\n";
    s += "\tfloat\tpoint_sz [[point_size]];\n};\n\n";

    s += "struct LightSourceParameters\n{\n\tfloat4\tdiffuse;\n\tfloat4\tposition;\n\tfloat4\tatten;\n"
         "\tfloat3\tspotDirection;\n};\n"
         "struct MaterialParameters\n{\n\tfloat4\tdiffuse;\n\tfloat4\tspecular;\n\tfloat\tshininess;\n};\n\n";
}

// The per-light functions main calls: the shared term, then directional, point and spot.
void AppendLightFunctions(std::string& s, const FixedFunctionStateMetal& key)
{
    s += "float3 direction(float4 from, float4 to);\n"
         "float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, "
         "MaterialParameters mat);\n"
         "float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat);\n"
         "float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
         "MaterialParameters mat);\n"
         "float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
         "MaterialParameters mat);\n";
    // Works on homogeneous points: with both w at 1 it is the plain difference, so from 1,2,3 to
    // 4,6,3 gives 3,4,0. If the target has w = 0, its xyz comes back as a pure direction scaled by
    // from.w. The result is not normalized.
    s += "float3 direction(float4 from, float4 to)\n{\n\treturn (to.xyz * from.w - from.xyz * to.w);\n}\n\n";
    s += "float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, "
         "MaterialParameters mat)\n{\n"
         "\tfloat NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"
         "\tfloat3 color = NdotL * mat.diffuse.rgb * light.diffuse.rgb;\n";
    // The highlight uses a constant view direction of 0,0,1 in eye space instead of the real
    // direction to the eye. The NdotL test keeps surfaces turned away from the light free of it.
    if (key.flags & FixedFunctionStateMetal::kSeparateSpecular)
        s += "\tif (NdotL > 0.0)\n\t{\n"
             "\t\tfloat3 h = normalize(dirToLight + float3(0.0, 0.0, 1.0));\n"
             "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
             "\t\tcolor += pow(HdotN, mat.shininess) * mat.specular.rgb * light.diffuse.rgb;\n"
             "    }\n";
    s += "\treturn color;\n}\n\n";
    // A directional light's position is used as the direction itself, with no normalizing and no
    // attenuation, so its length feeds straight into the brightness.
    s += "float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat)\n{\n"
         "    float3 dirToLight = light.position.xyz;\n"
         "    return clamp(computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n}\n\n";
    // Shared by point and spot lights. The squared distance is taken before the vector is
    // normalized. For an offset of 3,4,0 it is 25, so atten.z = 0.04 gives an attenuation of 1 /
    // (1 + 1) = 0.5 and the direction becomes 0.6,0.8,0.
    const char* pointBody = "    float3 dirToLight = direction(eyePosition, light.position);\n"
                            "    float distSqr = dot(dirToLight, dirToLight);\n"
                            "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
                            "    dirToLight *= rsqrt(distSqr);\n";
    s += "float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
         "MaterialParameters mat)\n{\n";
    s += pointBody;
    s += "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n}\n\n";
    s += "float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, "
         "MaterialParameters mat)\n{\n";
    s += pointBody;
    // atten.x is the cosine at which the cone fades to nothing and atten.y the slope of the fade.
    // With 0.5 and 4, a cosine of 0.625 gives 0.5, and 0.75 or more gives full light. The spot
    // direction is compared with the vector towards the light, so it has to point that way too.
    s += "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
         "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
         "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
         "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);\n}\n";
}

// The uniform record: matrices, texture transforms, fog, material and all eight lights, whatever the key.
void AppendVertexUniformStruct(std::string& s)
{
    // Because the layout does not depend on the key, one parameter list serves all vertex
    // programs. The matrices take 192 bytes, the texture transforms end at 256, the nine vectors
    // at 400 and the light arrays at 912.
    s += "struct ffpMtlVProgUniform\n{\n";
    for (const char* name : kVertexUniformNames)
        s += FormatString("\tfloat4x4\t%s;\n", name);
    for (int i = 0; i < 4; ++i)
        s += FormatString("\tfloat4\ttextureST%d;\n", i);
    // Shininess takes a whole float4 although only x is read, so each field after the matrices is
    // 16 bytes and the running offset needs no padding.
    for (const char* name : {"fogColor", "fogParams", "lightmodel_ambient", "ff_color", "mat_ambient", "mat_diffuse",
                             "mat_specular", "mat_shininess", "mat_emission"})
        s += FormatString("\tfloat4\t%s;\n", name);
    // Grouped by kind first and by light second: the eight diffuse colours start at 400 and the
    // eight positions at 528, so light2Position sits at 560.
    for (const char* kind : {"Diffuse", "Position", "SpotDirection", "Atten"})
        for (int i = 0; i < 8; ++i)
            s += FormatString("\tfloat4\tlight%d%s;\n", i, kind);
    s += "};\n";
}

// The lit colour: emission and ambient, then each light by its type (1 directional, 0 spot, else point).
void AppendVertexMainLighting(std::string& s, const FixedFunctionStateMetal& key)
{
    // With this flag the vertex colour replaces both the ambient and the diffuse material colour.
    // Emission has a flag of its own.
    const bool ad = key.flags & FixedFunctionStateMetal::kColorMaterialAmbientDiffuse;
    const char* diffuse = ad ? "vertexColor" : "mtl_u.mat_diffuse";
    const char* ambient = ad ? "vertexColor" : "mtl_u.mat_ambient";
    const char* emission =
        (key.flags & FixedFunctionStateMetal::kColorMaterialEmission) ? "vertexColor" : "mtl_u.mat_emission";
    s += FormatString("\tfloat3 color = %s.rgb + %s.rgb * mtl_u.lightmodel_ambient.rgb;\n", emission, ambient);
    const int lights = LightCount(key);
    // Without normals the struct has no normal field to read, so the lights are left out and only
    // emission and ambient remain.
    if (lights > 0 && (key.flags & FixedFunctionStateMetal::kNormals))
    {
        s += "\tMaterialParameters mat;\n";
        s += FormatString("\tmat.diffuse = %s;\n", diffuse);
        s += "\tmat.specular = mtl_u.mat_specular;\n"
             "\tmat.shininess = mtl_u.mat_shininess.x;\n"
             "\tfloat3 eyeNormal = normalize(mtl_u.normalMatrix * float4(mtl_i.normal, 0.0f)).xyz;\n";
        // Only the point and spot functions take eyePosition. The flag therefore has to be set
        // only when every light in use is of type 1, or the calls below would name an undeclared
        // variable.
        if (!(key.flags & FixedFunctionStateMetal::kAllLightsDirectional))
            s += "    float4 eyePosition  = mtl_u.mv * mtl_i.pos;\n";
        for (int i = 0; i < lights; ++i)
        {
            s += FormatString("\tLightSourceParameters light%d;\n", i);
            s += FormatString("\tlight%d.diffuse = mtl_u.light%dDiffuse;\n", i, i);
            s += FormatString("\tlight%d.position = mtl_u.light%dPosition;\n", i, i);
            s += FormatString("\tlight%d.spotDirection = mtl_u.light%dSpotDirection.xyz;\n", i, i);
            s += FormatString("\tlight%d.atten = mtl_u.light%dAtten;\n", i, i);
            // Each light has four bits, the lowest belonging to light 0. A value of 0x021 makes
            // light 0 directional, light 1 a point light and light 2 a spot light.
            const int type = (key.lightTypes >> (4 * i)) & 15;
            if (type == 1)
                s += FormatString("\tcolor += computeDirLight(light%d, eyeNormal, mat);\n", i);
            else if (type == 0)
                s += FormatString("\tcolor += computeSpotLight(light%d, eyePosition, eyeNormal, mat);\n", i);
            else
                s += FormatString("\tcolor += computePointLight(light%d, eyePosition, eyeNormal, mat);\n", i);
        }
    }
    // Alpha comes from the diffuse colour alone; the lights add to rgb only.
    s += FormatString("    float alpha = %s.a;\n", diffuse);
    s += "    mtl_o.v_color = float4(color, alpha);\n";
}

// Fog by depth: 3 exponential squared, 2 exponential, 1 linear.
void AppendVertexMainFog(std::string& s, const FixedFunctionStateMetal& key)
{
    // fogVar is the share of the surface colour that survives. Each mode reads its own part of
    // fogParams. In mode 3 with x = 0.5 at depth 2, the product is 1, its square 1, and exp2(-1)
    // keeps half. The depth comes from screen_pos, which must already be written.
    if (key.fogMode == 3)
        s += "\tfloat _patchFog = mtl_u.fogParams.x * mtl_o.screen_pos.z;\n"
             "\t_patchFog = _patchFog * _patchFog;\n"
             "\tmtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));\n";
    else if (key.fogMode == 2)
        s += "\tfloat _patchFog = mtl_u.fogParams.y * mtl_o.screen_pos.z;\n"
             "\tmtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));\n";
    else if (key.fogMode == 1)
        s += "\tmtl_o.fogVar = float4(clamp (mtl_u.fogParams.z * mtl_o.screen_pos.z + mtl_u.fogParams.w, 0.0, 1.0));\n";
    // Alpha is set to 1 before the fog colour is weighted, so the fog adds nothing to alpha and
    // the fragment's own alpha survives. Weighting here leaves the fragment shader one multiply
    // and one add: with a share of 0.25, fog 0.8 and surface 0.4 the result is 0.6 + 0.1 = 0.7.
    if (HasFog(key))
        s += "\tmtl_o.fogVar.a = 1.0;\n"
             "\tmtl_o.fogColorPreMul = mtl_u.fogColor * (float4(1.0)-mtl_o.fogVar);\n";
}

// The order of the pieces matters, since Metal needs a type declared before use: the light
// functions take structs written by AppendVertexStructs, and main takes the uniform struct.
void AppendVertexProgram(std::string& s, const FixedFunctionStateMetal& key)
{
    const bool lighting = key.flags & FixedFunctionStateMetal::kLighting;
    AppendVertexStructs(s, key);
    if (lighting)
        AppendLightFunctions(s, key);
    AppendVertexUniformStruct(s);
    // The entry point name is repeated as a string where the programs are created, so both must
    // change together.
    s += "vertex ffpMtlVProgOutput ffpMtlVProgMain(ffpMtlVProgInput mtl_i [[stage_in]], constant ffpMtlVProgUniform& "
         "mtl_u [[buffer(0)]])\n{\n"
         "\tffpMtlVProgOutput mtl_o;\n"
         "\tmtl_o.screen_pos = mtl_u.mvp * mtl_i.pos;\n"
         "\tmtl_o.point_sz = 1.0f;\n";
    for (int i = 0; i < StageCount(key); ++i)
    {
        if (!StageSamplesTexture(key, i))
            continue;
        // Cube coordinates are directions and pass through unchanged. 2D ones are scaled by xy and
        // moved by zw: 0.5,0.5 with a transform of 2,2,0.25,0 becomes 1.25,1.0.
        if (IsCube(key, i))
            s += FormatString("\tmtl_o.texcoord%d = mtl_i.texcoord%d;\n", i, i);
        else
            s += FormatString("\tmtl_o.texcoord%d = mtl_i.texcoord%d * mtl_u.textureST%d.xy + mtl_u.textureST%d.zw;\n",
                              i, i, i, i);
    }
    // Declared before the colour code because both the unlit path and the colour material path
    // read it. It is left out when neither would.
    if (!LightingWithoutColorMaterial(key))
        s += (key.flags & FixedFunctionStateMetal::kNoVertexColor) ? "\tfloat4 vertexColor = mtl_u.ff_color;\n"
                                                                   : "\tfloat4 vertexColor = mtl_i.color;\n";
    if (!lighting)
        s += "    mtl_o.v_color = vertexColor;\n";
    else
        AppendVertexMainLighting(s, key);
    AppendVertexMainFog(s, key);
    s += "\treturn mtl_o;\n};\n";
}

// ---- Fragment shader -------------------------------------------------------------------------
enum CombinerTarget { kTargetRGBA = 0, kTargetRGB = 1, kTargetAlpha = 2 };

// Writes one bracketed source with a swizzle as wide as the target. Operands 1 and 3 take alpha,
// and 2 and 3 invert the value first. Source 1 with operand 3 for an RGB target becomes
// "(float4(1.0) - texture).aaa"; the brackets make the swizzle apply to the whole difference.
void EmitCombinerSource(std::string& s, int stage, int target, int operand, int source)
{
    s += "(";
    if (operand == 2 || operand == 3)
        s += "float4(1.0) - ";
    switch (source)
    {
    case 0: s += "prev"; break;
    case 1: s += "texture"; break;
    case 2: s += FormatString("mtl_u.textureEnvColor%d", stage); break;
    case 3: s += "mtl_i.v_color"; break;
    // An unknown source is logged and replaced by white, so the text still compiles.
    default:
        PrintConsole("Error: Unsupported combiner source %d\n", source);
        s += "float4(1.0)";
        break;
    }
    s += ")";
    if (operand >= 0 && operand <= 3)
    {
        static const char* const kAlpha[3] = {".aaaa", ".aaa", ".a"};
        static const char* const kColor[3] = {".rgba", ".rgb", ".a"};
        s += (operand == 1 || operand == 3) ? kAlpha[target] : kColor[target];
    }
}

// Writes one assignment to color or to part of it. A multiply of the texture by the previous
// result with scale 2 for RGB gives "color.rgb = (texture).rgb * (prev).rgb * float(2.0);".
void EmitCombiner(std::string& s, int stage, uint32_t word, int target)
{
    static const char* const kSuffix[3] = {"", ".rgb", ".a"};
    static const char* const kType[3] = {"float4", "float3", "float"};
    const Prismor::CombinerDecoded d = Prismor::DecodeCombinerWord(word);
    s += "        color";
    s += kSuffix[target];
    s += " = ";
    auto arg = [&](int i) {
        std::string a;
        EmitCombinerSource(a, stage, target, d.modifiers[i], d.sources[i]);
        return a;
    };
    switch (d.operation)
    {
    case 0: s += arg(0); break;
    case 1: s += arg(0) + " * " + arg(1); break;
    // Sums and differences are bracketed so that the scale appended at the end multiplies the
    // whole result and not just the last term.
    case 2: s += "(" + arg(0) + " + " + arg(1) + ")"; break;
    case 4: s += "(" + arg(0) + " - " + arg(1) + ")"; break;
    case 5:
    {
        // The lerp's weight always reads the alpha target's form.
        std::string c;
        EmitCombinerSource(c, stage, kTargetAlpha, d.modifiers[2], d.sources[2]);
        // The arguments are swapped because mix returns its first one at weight 0. A weight of 1
        // therefore gives source 0: with 0.8 and 0.2 at weight 0.25 the result is 0.35.
        s += "mix(" + arg(1) + ", " + arg(0) + ", " + c + ")";
        break;
    }
    case 8: s += "(" + arg(0) + " * " + arg(2) + " + " + arg(1) + ")"; break;
    // The constant has the width of the target, so the line stays valid. KnownOperation rejects
    // the same values, so no texture is sampled for them.
    default:
        PrintConsoleError("Error: Unknown combiner operation %d\n", d.operation);
        s += kType[target];
        s += "(1.0)";
        break;
    }
    if (d.scale != 1)
        s += FormatString(" * float(%d.0)", d.scale);
    s += ";\n";
}

void AppendFragmentShader(std::string& s, const FixedFunctionStateMetal& key)
{
    const int stages = StageCount(key);
    const bool fog = HasFog(key);
    s += "struct ffpMtlFShaderInput\n{\n\tfloat4 v_color;\n";
    for (int i = 0; i < stages; ++i)
        if (StageSamplesTexture(key, i))
            s += FormatString("\t%s texcoord%d;\n", CoordType(key, i), i);
    if (fog)
        s += "    float4 fogColorPreMul;\n    float4 fogVar;\n";
    s += "};\n";
    s += "struct ffpMtlFShaderOutput\n{\n\tfloat4 fragData0 [[color(0)]];\n};\n";
    s += "struct ffpMtlFShaderUniform\n{\n";
    // A fixed layout again, independent of the stage count: four colours and the alpha reference
    // make 80 bytes, as in the fragment parameter list.
    for (int i = 0; i < 4; ++i)
        s += FormatString("\tfloat4\ttextureEnvColor%d;\n", i);
    s += "\tfloat4\talphaTestReference;\n};\n";
    s += "fragment ffpMtlFShaderOutput ffpMtlFShaderMain(\n\tffpMtlFShaderInput mtl_i [[stage_in]],\n";
    // Each active stage gets a texture and a sampler even if it does not sample, so the slot
    // number equals the stage number. The trailing comma is valid because the uniform buffer
    // parameter follows.
    for (int i = 0; i < stages; ++i)
        s += FormatString("\t%s tex%d [[texture(%d)]], sampler smp%d [[sampler(%d)]],\n",
                          IsCube(key, i) ? "texturecube<float>" : "texture2d<float>", i, i, i, i);
    s += "\tconstant ffpMtlFShaderUniform& mtl_u [[buffer(0)]]\n)\n{\n"
         "\tffpMtlFShaderOutput mtl_o;\n"
         "    float4 color = mtl_i.v_color;\n";
    for (int i = 0; i < stages; ++i)
    {
        s += FormatString("    {\n        /* Combiner %d */\n", i);
        if (StageSamplesTexture(key, i))
            s += FormatString("\t\tfloat4 texture = tex%d.sample(smp%d, mtl_i.texcoord%d);\n", i, i, i);
        // The first stage starts from the interpolated vertex colour, later ones from the result
        // so far. The braces around each stage let it declare its own prev and texture.
        s += i == 0 ? "\t\tfloat4 prev = mtl_i.v_color;\n" : "\t\tfloat4 prev = color;\n";
        s += "\t\t(void)prev;\n";
        // Equal words need only one assignment for all four channels. When they differ, alpha is
        // written second, but it reads the copy in prev, so the new rgb does not leak into it.
        if (key.colorCombiners[i] != key.alphaCombiners[i])
        {
            EmitCombiner(s, i, key.colorCombiners[i], kTargetRGB);
            EmitCombiner(s, i, key.alphaCombiners[i], kTargetAlpha);
        }
        else
            EmitCombiner(s, i, key.colorCombiners[i], kTargetRGBA);
        s += "    }\n";
    }
    // Fog comes before the alpha test without affecting it, since the vertex program leaves the
    // fog share of alpha at 1 and the added fog alpha at 0.
    if (fog)
        s += "\tcolor = color * mtl_i.fogVar + mtl_i.fogColorPreMul;\n";
    // The table holds the comparison that rejects a pixel, the reverse of the one that keeps it.
    // Entry 4 discards when alpha is above the reference, so equal or lower alpha passes.
    static const char* const kRejecting[8] = {nullptr, nullptr, " >= ", " != ", " > ", " <= ", " == ", " < "};
    // Mode 1 discards each pixel without a comparison. Mode 0 and values above 7 emit no test.
    if (key.alphaTest == 1)
        s += "        discard_fragment();\n";
    else if (key.alphaTest >= 2 && key.alphaTest <= 7)
        s += FormatString("    if(color.a%smtl_u.alphaTestReference.a)\n        discard_fragment();\n",
                          kRejecting[key.alphaTest]);
    s += "\tmtl_o.fragData0 = color;\n\treturn mtl_o;\n};\n";
}

const char* const kHeader = "#include <metal_stdlib>\nusing namespace metal;\n";
} // namespace

// Both programs fit in one library because their structs and entry points have different names.
// This is the form used when neither half is cached.
std::string GenerateFixedFunctionSource(const FixedFunctionStateMetal& key)
{
    std::string s = kHeader;
    s += "\n\n/* Vertex Program */\n\n";
    AppendVertexProgram(s, key);
    s += "\n\n/* Fragment Shader */\n\n";
    AppendFragmentShader(s, key);
    return s;
}

std::string GenerateFixedFunctionVertexSource(const FixedFunctionStateMetal& key)
{
    std::string s = kHeader;
    AppendVertexProgram(s, key);
    return s;
}

std::string GenerateFixedFunctionFragmentSource(const FixedFunctionStateMetal& key)
{
    std::string s = kHeader;
    AppendFragmentShader(s, key);
    return s;
}

// ---- Caches ----------------------------------------------------------------------------------
namespace
{
// Three-way result built from operator< alone: -1, 0 or 1, where 0 lets the caller move on to the
// next field.
template<class T>
int Compare(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// All four stages are compared, including those beyond stageCount, so keys that differ only in an
// unused stage get separate entries.
int CompareCombiners(const FixedFunctionStateMetal& a, const FixedFunctionStateMetal& b)
{
    for (int i = 0; i < 4; ++i)
    {
        if (int c = Compare(a.colorCombiners[i], b.colorCombiners[i]))
            return c;
        if (int c = Compare(a.alphaCombiners[i], b.alphaCombiners[i]))
            return c;
    }
    return 0;
}
} // namespace

// Orders keys by the fields the vertex text depends on and leaves out alphaTest, so changing the
// alpha test reuses the vertex program. A new field that alters the vertex text must be added
// here, or two different states would share one program.
bool FixedFunctionVertexKeyLess::operator()(const FixedFunctionStateMetal& a, const FixedFunctionStateMetal& b) const
{
    const auto ta = std::make_tuple(a.lightTypes, a.cubeMask, a.stageCount, a.lightCount, a.fogMode, a.flags);
    const auto tb = std::make_tuple(b.lightTypes, b.cubeMask, b.stageCount, b.lightCount, b.fogMode, b.flags);
    if (ta != tb)
        return ta < tb;
    return CompareCombiners(a, b) < 0;
}

// Lights and flags are absent because the fragment text does not read them: a change of lighting
// finds the same fragment program. The same rule holds for new fields that alter the fragment
// text.
bool FixedFunctionFragmentKeyLess::operator()(const FixedFunctionStateMetal& a, const FixedFunctionStateMetal& b) const
{
    const auto ta = std::make_tuple(a.cubeMask, a.stageCount, a.fogMode, a.alphaTest);
    const auto tb = std::make_tuple(b.cubeMask, b.stageCount, b.fogMode, b.alphaTest);
    if (ta != tb)
        return ta < tb;
    return CompareCombiners(a, b) < 0;
}

namespace
{
// Owns the programs in both maps. An entry may hold null after a failed compilation, which delete
// accepts.
struct FixedFunctionCaches
{
    std::map<FixedFunctionStateMetal, GpuProgramMetal*, FixedFunctionVertexKeyLess> vertex;
    std::map<FixedFunctionStateMetal, GpuProgramMetal*, FixedFunctionFragmentKeyLess> fragment;
    ~FixedFunctionCaches() { Clear(); }
    void Clear()
    {
        for (auto& e : vertex)
            delete e.second;
        for (auto& e : fragment)
            delete e.second;
        // The maps are emptied after the deletes so that no lookup, and no second Clear from the
        // destructor, meets a deleted pointer.
        vertex.clear();
        fragment.clear();
    }
};

FixedFunctionCaches& Caches()
{
    static FixedFunctionCaches caches;
    return caches;
}

// Describes the two uniform structs to the rest of the device. A running offset is advanced in the
// order in which the generated text declares the fields, so moving a name in one place only would
// send values to the wrong field.
struct FixedFunctionParameterLists
{
    GpuProgramParameters vertex, fragment;
    FixedFunctionParameterLists()
    {
        int offset = 0;
        // The buffer record goes in with size 0 and gets its real size once the last offset is
        // known.
        vertex.GetConstantBuffers().push_back({0, {}, 0, 0});
        for (const char* m : {"glstate_matrix_mvp", "glstate_matrix_modelview0", "_glesNormalMatrix"})
        {
            vertex.AddMatrixParam(offset, 0, m, 4, 4, 0, nullptr);
            // A 4 x 4 float matrix takes 64 bytes.
            offset += 64;
        }
        std::vector<std::string> names;
        for (int i = 0; i < 4; ++i)
            names.push_back(FormatString("_glesTextureST%d", i));
        for (const char* n : {"_glesFogColor", "_glesFogParams", "glstate_lightmodel_ambient", "_glesFFColor",
                              "_glesFrontMaterial.ambient", "_glesFrontMaterial.diffuse", "_glesFrontMaterial.specular",
                              "_glesFrontMaterial.shininess", "_glesFrontMaterial.emission"})
            names.push_back(n);
        // Same order as the light fields of the struct: colour, position, spot direction,
        // attenuation, with eight lights in each group.
        for (const char* prefix : {"_glesLightColor", "velto_LightPosition", "velto_SpotDirection", "velto_LightAtten"})
            for (int i = 0; i < 8; ++i)
                names.push_back(FormatString("%s%d", prefix, i));
        for (const std::string& n : names)
        {
            vertex.AddVectorParam(offset, 0, 4, n.c_str(), 0, nullptr);
            offset += 16;
        }
        vertex.GetConstantBuffers()[0].size = offset;
        fragment.GetConstantBuffers().push_back({0, {}, 0, 0});
        offset = 0;
        for (const char* n : {"_glesTextureEnvColor0", "_glesTextureEnvColor1", "_glesTextureEnvColor2",
                              "_glesTextureEnvColor3", "_glesAlphaTestReference"})
        {
            fragment.AddVectorParam(offset, 0, 4, n, 0, nullptr);
            offset += 16;
        }
        fragment.GetConstantBuffers()[0].size = offset;
    }
};

FixedFunctionParameterLists& ParameterLists()
{
    static FixedFunctionParameterLists lists;
    return lists;
}
} // namespace

const GpuProgramParameters& GetFixedFunctionVertexParameters() { return ParameterLists().vertex; }
const GpuProgramParameters& GetFixedFunctionFragmentParameters() { return ParameterLists().fragment; }

// The halves are cached separately, so a state change often misses in only one map and just that
// half is generated. The returned pointers stay owned by the caches and may be null.
void GetFixedFunctionProgramsMetal(const FixedFunctionStateMetal& key, GpuProgramMetal*& vertex,
                                   GpuProgramMetal*& fragment)
{
    FixedFunctionCaches& c = Caches();
    auto v = c.vertex.find(key);
    auto f = c.fragment.find(key);
    if (v == c.vertex.end() && f == c.fragment.end())
    {
        // Both missing: one compilation gives both.
        mtl::Ref<mtl::Library> library = CompileMetalLibrary(GenerateFixedFunctionSource(key));
        // If the library fails to compile, null is stored for both halves. The key is then found
        // on the next call, so the failure is not retried until the caches are cleared.
        GpuProgramMetal* vp = library ? GpuProgramMetal::CreateFromLibrary(GpuProgramMetal::kStageVertex, library,
                                                                           "ffpMtlVProgMain")
                                      : nullptr;
        GpuProgramMetal* fp = library ? GpuProgramMetal::CreateFromLibrary(GpuProgramMetal::kStageFragment, library,
                                                                           "ffpMtlFShaderMain")
                                      : nullptr;
        v = c.vertex.emplace(key, vp).first;
        f = c.fragment.emplace(key, fp).first;
    }
    else if (f == c.fragment.end())
        f = c.fragment
                .emplace(key, GpuProgramMetal::CreateFromSource(GpuProgramMetal::kStageFragment,
                                                                GenerateFixedFunctionFragmentSource(key),
                                                                "ffpMtlFShaderMain"))
                .first;
    else if (v == c.vertex.end())
        v = c.vertex
                .emplace(key, GpuProgramMetal::CreateFromSource(GpuProgramMetal::kStageVertex,
                                                                GenerateFixedFunctionVertexSource(key),
                                                                "ffpMtlVProgMain"))
                .first;
    // Whichever branch ran, both iterators now point at an entry; inserting into a std::map leaves
    // the other iterators valid.
    vertex = v->second;
    fragment = f->second;
}

// Counts keys, so entries that hold null after a failed compilation are included.
void GetFixedFunctionCacheSizesMetal(size_t& vertexPrograms, size_t& fragmentPrograms)
{
    vertexPrograms = Caches().vertex.size();
    fragmentPrograms = Caches().fragment.size();
}

// Deletes the programs themselves, so pointers handed out earlier must not be used after this
// call.
void ClearFixedFunctionCachesMetal() { Caches().Clear(); }
