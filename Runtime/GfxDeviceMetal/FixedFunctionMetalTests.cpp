/*
 * Checks the generated Metal shading-language text and the two cache orders without compiling a
 * program or touching a device. The tests build a state key by hand, ask a generator for its
 * source and look for exact fragments of it, tabs and line breaks included, so a change of
 * whitespace in the generator fails here as a change of logic does. The last test calls the two
 * comparators directly on pairs of keys that differ in one field.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDeviceMetal/FixedFunctionMetal.h"

namespace
{
// Combiner words: operation in bits 8-15, source 0 in bits 16-17, source 1 in bits 0-1, scale on top.
const uint32_t kModulateTextureByPrevious = 0x01010100;
// Operation byte 0 with source 0 set to 1, which comes out as the texture alone; the modulate word
// above differs only in its operation byte, 1.
const uint32_t kReplaceTexture = 0x01010000;

FixedFunctionStateMetal Key(int stages = 0)
{
    FixedFunctionStateMetal key;
    // Clears the padding and the unused stages too, so two keys built alike hold the same bytes.
    memset(&key, 0, sizeof(key));
    key.stageCount = (uint8_t)stages;
    // Equal colour and alpha words make the generator write one rgba assignment; tests that want
    // two change one of the words.
    for (int i = 0; i < stages; ++i)
        key.colorCombiners[i] = key.alphaCombiners[i] = kModulateTextureByPrevious;
    return key;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
} // namespace

TEST(MetalFixedFunctionTextTest, UnlitVertexColourAndOneModulateStage)
{
    const std::string text = GenerateFixedFunctionSource(Key(1));
    // Position 0, not merely found: the text has to begin with this header.
    EXPECT_EQ(text.find("#include <metal_stdlib>\nusing namespace metal;\n\n\n/* Vertex Program */\n\n"), 0u);
    EXPECT_TRUE(Has(text, "struct ffpMtlVProgInput\n{\n\tfloat4\tpos [[attribute(0)]];\n"
                          "\tfloat4 color [[attribute(1)]];\n\tfloat2 texcoord0 [[attribute(2)]];\n};\n"));
    EXPECT_TRUE(Has(text, "        color = (texture).rgba * (prev).rgba;\n"));
    EXPECT_TRUE(Has(text, "\t\tfloat4 texture = tex0.sample(smp0, mtl_i.texcoord0);\n"));
    EXPECT_TRUE(Has(text, "\tmtl_o.texcoord0 = mtl_i.texcoord0 * mtl_u.textureST0.xy + mtl_u.textureST0.zw;\n"));
    EXPECT_TRUE(Has(text, "    mtl_o.v_color = vertexColor;\n"));
    EXPECT_FALSE(Has(text, "computeLighting"));
    EXPECT_TRUE(Has(text, "\n\n/* Fragment Shader */\n\n"));
    EXPECT_TRUE(Has(text, "\tmtl_o.fragData0 = color;\n\treturn mtl_o;\n};\n"));
}

TEST(MetalFixedFunctionTextTest, DifferentColourAndAlphaWordsWriteTwoAssignments)
{
    FixedFunctionStateMetal key = Key(1);
    key.alphaCombiners[0] = kReplaceTexture;
    const std::string text = GenerateFixedFunctionFragmentSource(key);
    EXPECT_TRUE(Has(text, "        color.rgb = (texture).rgb * (prev).rgb;\n"));
    EXPECT_TRUE(Has(text, "        color.a = (texture).a;\n"));
    // Decodes as scale 2, operation 2, source 0 = 2 (the constant) and source 1 = 3 (the vertex
    // colour).
    key.colorCombiners[0] = key.alphaCombiners[0] = 0x02000200 | (2u << 16) | 3u; // add constant and primary, x2
    const std::string add = GenerateFixedFunctionFragmentSource(key);
    EXPECT_TRUE(Has(add, "        color = ((mtl_u.textureEnvColor0).rgba + (mtl_i.v_color).rgba) * float(2.0);\n"));
}

TEST(MetalFixedFunctionTextTest, CubeStagesAlphaTestAndFog)
{
    FixedFunctionStateMetal key = Key(1);
    key.cubeMask = 1;
    key.alphaTest = 5;
    key.fogMode = 1;
    const std::string text = GenerateFixedFunctionSource(key);
    EXPECT_TRUE(Has(text, "\tfloat3 texcoord0 [[attribute(2)]];\n"));
    EXPECT_TRUE(Has(text, "\ttexturecube<float> tex0 [[texture(0)]], sampler smp0 [[sampler(0)]],\n"));
    EXPECT_TRUE(Has(text, "\tmtl_o.texcoord0 = mtl_i.texcoord0;\n"));
    // Test 5 keeps fragments above the reference, so the text discards on the opposite comparison,
    // less or equal.
    EXPECT_TRUE(Has(text, "    if(color.a <= mtl_u.alphaTestReference.a)\n        discard_fragment();\n"));
    EXPECT_TRUE(Has(text, "\tcolor = color * mtl_i.fogVar + mtl_i.fogColorPreMul;\n"));
    EXPECT_TRUE(Has(text, "mtl_u.fogParams.z * mtl_o.screen_pos.z + mtl_u.fogParams.w"));
    key.alphaTest = 1;
    // Test 1 discards with no condition. Fog is still on in this key, so the match also shows that
    // no fog line sits between the discard and the output write.
    EXPECT_TRUE(Has(GenerateFixedFunctionFragmentSource(key), "        discard_fragment();\n\tmtl_o.fragData0"));
}

TEST(MetalFixedFunctionTextTest, LightingTypesAndDirectionalOnlyLights)
{
    FixedFunctionStateMetal key = Key(0);
    key.flags = FixedFunctionStateMetal::kLighting | FixedFunctionStateMetal::kNormals |
                FixedFunctionStateMetal::kAllLightsDirectional | FixedFunctionStateMetal::kNoVertexColor;
    key.lightCount = 2;
    // One nibble a light: 0x11 makes lights 0 and 1 both directional.
    key.lightTypes = 0x11;
    const std::string dir = GenerateFixedFunctionVertexSource(key);
    EXPECT_FALSE(Has(dir, "eyePosition  ="));
    EXPECT_TRUE(Has(dir, "\tcolor += computeDirLight(light1, eyeNormal, mat);\n"));
    EXPECT_FALSE(Has(dir, "float4 color [[attribute"));
    // With the vertex colour gone the normal moves up to attribute 1, so the indices are packed
    // and not fixed for an input.
    EXPECT_TRUE(Has(dir, "\tfloat3 normal [[attribute(1)]];\n"));
    key.flags &= (uint8_t)~FixedFunctionStateMetal::kAllLightsDirectional;
    // Read from the low nibble up: light 0 is 0, a spot, and light 1 is 2, a point. Both need the
    // eye-space position that the directional case leaves out.
    key.lightTypes = 0x20;
    key.flags |= FixedFunctionStateMetal::kSeparateSpecular;
    const std::string mixed = GenerateFixedFunctionVertexSource(key);
    EXPECT_TRUE(Has(mixed, "    float4 eyePosition  = mtl_u.mv * mtl_i.pos;\n"));
    EXPECT_TRUE(Has(mixed, "\tcolor += computeSpotLight(light0, eyePosition, eyeNormal, mat);\n"));
    EXPECT_TRUE(Has(mixed, "\tcolor += computePointLight(light1, eyePosition, eyeNormal, mat);\n"));
    EXPECT_TRUE(Has(mixed, "\tif (NdotL > 0.0)\n"));
    EXPECT_TRUE(Has(mixed, "    float alpha = mtl_u.mat_diffuse.a;\n"));
}

TEST(MetalFixedFunctionTextTest, UnknownOperationsBecomeAConstantTerm)
{
    FixedFunctionStateMetal key = Key(1);
    key.colorCombiners[0] = key.alphaCombiners[0] = 0x01000300; // operation 3
    EXPECT_TRUE(Has(GenerateFixedFunctionFragmentSource(key), "        color = float4(1.0);\n"));
    // Lerp: mix(B, A, C) with C in its alpha form.
    key.colorCombiners[0] = key.alphaCombiners[0] = 0x01018002;
    EXPECT_TRUE(Has(GenerateFixedFunctionFragmentSource(key),
                    "        color = mix((mtl_u.textureEnvColor0).rgba, (texture).rgba, (prev).a);\n"));
}

TEST(MetalFixedFunctionTextTest, TheCachesOrderOnlyByTheFieldsTheirProgramReads)
{
    FixedFunctionStateMetal a = Key(1), b = Key(1);
    b.alphaTest = 3;
    // Neither key orders before the other, which a map takes as the same key, so both would share
    // one vertex program.
    EXPECT_FALSE(FixedFunctionVertexKeyLess()(a, b) || FixedFunctionVertexKeyLess()(b, a));
    EXPECT_TRUE(FixedFunctionFragmentKeyLess()(a, b) || FixedFunctionFragmentKeyLess()(b, a));
    // Undoes the alpha test difference, leaving the light count as the only field that differs.
    b = a;
    b.lightCount = 2;
    EXPECT_FALSE(FixedFunctionFragmentKeyLess()(a, b) || FixedFunctionFragmentKeyLess()(b, a));
}
