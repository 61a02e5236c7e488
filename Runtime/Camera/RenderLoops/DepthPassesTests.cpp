// The depth and replacement passes on the headless OpenGL ES device: the caster passes they draw,
// the sub-shaders a replacement tag picks, and their sort keys.
#include <gtest/gtest.h>

#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/RenderLoops/DepthPasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

// Four objects fill one quadrant each of a 32 by 32 target, so each object's fate shows at one
// pixel. A centre of -0.5 lands at pixel (-0.5 + 1) * 16 = 8 and one of 0.5 at 24, with y counted
// upwards. The pass is run first over the culling results and then over a render queue list, and
// both runs must draw renderer 1 only.
TEST_F(RenderLoopTest, DepthPassDrawsOpaqueCastersWithTheirCasterPassOnly)
{
    Shader& caster = MakeShader(CasterShaderText("Test/Caster", true));
    Shader& plain = MakeShader(CasterShaderText("Test/NoCaster", false));
    Velto::Material& opaque = MakeMaterial(caster, ColorRGBA(1, 1, 1, 1));
    Velto::Material& noCaster = MakeMaterial(plain, ColorRGBA(1, 1, 1, 1));
    // Shares the caster shader with the opaque material, so the queue number alone, one past 2500,
    // decides that it is left out.
    Velto::Material& transparent = MakeMaterial(caster, ColorRGBA(1, 1, 1, 1), 2501);
    Add(1, Vector3f(-0.5f, 0.5f, 0), {opaque.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0.5f, 0), {noCaster.GetInstanceID()});
    Add(3, Vector3f(-0.5f, -0.5f, 0), {transparent.GetInstanceID()});
    Add(4, Vector3f(0.5f, -0.5f, 0), {opaque.GetInstanceID()}).m_CastShadows = 3;  // shadows only

    GfxDevice& device = m_GLES->Device();
    // Run before each of the two draws. Without the emptied log and the clear, the second run's
    // checks would pass on what the first one left behind.
    const auto prepare = [&] {
        DrawLog().clear();
        device.SetViewport(RectInt{0, 0, 32, 32});
        device.SetProjectionMatrix(m_Camera->GetProjectionMatrix());
        m_Camera->Clear(false);
    };
    CameraCullingResults results;
    m_Camera->Cull(results);
    prepare();
    RenderDepthPass(*m_Camera, results, nullptr, -1, false, GetGlobalShaderState());
    // Renderer 4 uses the same material as renderer 1, so its absence from the log comes from the
    // shadows-only setting and not from its shader or queue.
    EXPECT_EQ(DrawLog(), (std::vector<int>{1}));
    EXPECT_EQ(Pixel(8, 24), 0xFF0000FFu) << "drawn with the caster pass";
    EXPECT_EQ(Pixel(24, 24), 0x000000FFu) << "no caster pass";
    EXPECT_EQ(Pixel(8, 8), 0x000000FFu) << "queue above 2500";

    // A list given with the transparent entry in it still leaves it out; the list's shadows-only
    // renderer made no entry.
    // The entries point into the culling results: they stay alive while the list is drawn.
    CameraCullingResults queued;
    m_Camera->Cull(queued);
    RenderLoop& loop = GetCurrentRenderLoop();
    // The loop is prepared for this camera before the queues are built into it; the entries read
    // below come from that build.
    PrepareRenderLoop(loop, *m_Camera, false, nullptr, -1);
    BuildRenderQueues(loop, queued);
    std::vector<RenderQueueEntry> all = loop.opaque;
    all.insert(all.end(), loop.transparent.begin(), loop.transparent.end());
    // Two opaque entries and one transparent one. Renderer 2 is among them although its shader has
    // no caster pass, so that rejection is left to the depth pass itself.
    ASSERT_EQ(all.size(), 3u);
    prepare();
    // Flushes per object this time, where the first run did not; the log and the pixel must come
    // out the same.
    RenderDepthPassForQueue(*m_Camera, all, nullptr, -1, true, GetGlobalShaderState());
    EXPECT_EQ(DrawLog(), (std::vector<int>{1}));
    EXPECT_EQ(Pixel(8, 24), 0xFF0000FFu);
}

// The quadrant layout matches the depth pass test: renderer 1 top left, 2 top right, 3 bottom
// left, 4 bottom right. The two replacement sub-shaders differ only in their colour mask, so the
// colour of a white quad tells which one drew it: red for "Opaque", blue for "Other", and the
// untouched background for none.
TEST_F(RenderLoopTest, ReplacementPassDrawsTheSubShaderOfTheTagAndHigherSortingValuesFirst)
{
    const int32_t renderType = Prismor::GetTagID("RenderType");
    Shader& opaqueShader = MakeShader(CasterShaderText("Test/TypedOpaque", false, "\"RenderType\"=\"Opaque\""));
    Shader& otherShader = MakeShader(CasterShaderText("Test/TypedOther", false, "\"RenderType\"=\"Other\""));
    // Sub-shader 0 for "Other" writes blue, sub-shader 1 for "Opaque" writes red.
    Shader& replacement = MakeShader(
        "Shader \"Test/Replacement\" {\nProperties {\n_Color (\"Color\", Color) = (1,1,1,1)\n}\n"
        "SubShader {\nTags { \"RenderType\"=\"Other\" }\n" + Pass(nullptr, kOpaqueState, "ColorMask B") +
        "}\nSubShader {\nTags { \"RenderType\"=\"Opaque\" }\n" + Pass(nullptr, kOpaqueState, "ColorMask R") +
        "}\nFallback Off\n}\n");
    // Has a Queue tag but no RenderType, so the tag lookup finds no value and the object must be
    // skipped instead of falling back to sub-shader 0.
    Shader& untagged = MakeShader(ShaderText("Test/Untagged", "\"Queue\"=\"Geometry\"", Pass(nullptr, kOpaqueState)));
    Velto::Material& opaque = MakeMaterial(opaqueShader, ColorRGBA(1, 1, 1, 1));
    Velto::Material& other = MakeMaterial(otherShader, ColorRGBA(1, 1, 1, 1));
    Velto::Material& none = MakeMaterial(untagged, ColorRGBA(1, 1, 1, 1));
    Add(1, Vector3f(-0.5f, 0.5f, 0), {opaque.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0.5f, 0), {other.GetInstanceID()});
    Add(3, Vector3f(-0.5f, -0.5f, 0), {none.GetInstanceID()});
    Add(4, Vector3f(0.5f, -0.5f, 0), {opaque.GetInstanceID()}).m_CastShadows = 3;  // shadows only still draws

    GfxDevice& device = m_GLES->Device();
    device.SetViewport(RectInt{0, 0, 32, 32});
    device.SetProjectionMatrix(m_Camera->GetProjectionMatrix());
    m_Camera->Clear(false);
    CameraCullingResults results;
    m_Camera->Cull(results);
    RenderReplacementPass(*m_Camera, results, replacement, "RenderType", GetGlobalShaderState());
    EXPECT_EQ(Pixel(8, 24), 0xFF0000FFu);
    EXPECT_EQ(Pixel(24, 24), 0x0000FFFFu);
    EXPECT_EQ(Pixel(8, 8), 0x000000FFu) << "no tag value, no sub-shader";
    EXPECT_EQ(Pixel(24, 8), 0xFF0000FFu);

    // Equal keys: the higher renderer sorting value first.
    std::vector<RenderQueueEntry> list(2);
    // Both entries share material, renderer and transform, which makes their sort keys equal and
    // leaves the sorting value as the only difference.
    for (size_t i = 0; i < 2; ++i)
    {
        list[i].material = &opaque;
        list[i].renderer = m_Renderers[0].get();
        list[i].transform = &m_Renderers[0]->GetTransformInfo();
    }
    // The lower value goes in first, so a sort that merely kept the input order would fail the
    // check for 9.
    list[0].rendererSortingValue = 3;
    list[1].rendererSortingValue = 9;
    std::vector<ShaderPassItem> items = CollectReplacementPassItems(list, replacement, renderType);
    ASSERT_EQ(items.size(), 2u);
    SortReplacementPassItems(items);
    EXPECT_EQ(items[0].rendererSortingValue, 9);
    // "Opaque" is matched by the second sub-shader of the replacement, hence index 1.
    EXPECT_EQ(items[0].subShaderIndex, 1);
    EXPECT_TRUE(CollectReplacementPassItems(list, replacement, -1)[0].subShaderIndex == 0) << "no tag: sub-shader 0";
}

// Runs the built-in depth-normals shader as a replacement over four objects of three render types.
// The check reads the top byte of each pixel, the red channel, which holds the first part of the
// encoded normal where something was drawn and the cleared value where nothing was.
TEST_F(RenderLoopTest, TheDepthNormalsShaderDrawsOpaqueAndCutoutTypesAndDropsPixelsUnderTheCutoff)
{
    Shader& depthNormals = MakeShader(FindBuiltinShaderText("Camera-DepthNormalTexture.shader"));
    Shader& opaqueShader = MakeShader(CasterShaderText("Test/TypedOpaque", false, "\"RenderType\"=\"Opaque\""));
    Shader& cutoutShader = MakeShader(CasterShaderText("Test/TypedCutout", false, "\"RenderType\"=\"TransparentCutout\""));
    Shader& transparentShader = MakeShader(CasterShaderText("Test/TypedTransparent", false, "\"RenderType\"=\"Transparent\""));
    // The quads have no normals: the encoded view normal is (0, 0, 1), 0.5 in the first two channels.
    // The opaque sub-shader culls back faces: its quad is turned to face the camera.
    QuadRenderer& front = Add(1, Vector3f(-0.5f, 0.5f, 0), {MakeMaterial(opaqueShader, ColorRGBA(1, 1, 1, 1)).GetInstanceID()});
    // Half a turn about the y axis. Position and scale stay as they were, so the quad still covers
    // the top left quadrant.
    front.m_TransformInfo.worldMatrix.SetTRS(Vector3f(-0.5f, 0.5f, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f),
                                             Vector3f(1, 1, 1));
    // Cut-out materials carry their cut-off; the texture is unset (alpha 1 where it is sampled).
    for (float alpha : {1.0f, 0.0f})
    {
        // The colour's alpha stands against the cut-off of 0.5: alpha 1 is kept, alpha 0 is
        // dropped.
        Velto::Material& cutout = MakeMaterial(cutoutShader, ColorRGBA(1, 1, 1, alpha));
        cutout.SetFloat(FastPropertyName("_Cutoff"), 0.5f);
        // Alpha 1 becomes renderer 2 at the top right, read at (24, 24); alpha 0 becomes renderer
        // 3 at the bottom left, read at (8, 8).
        Add(alpha > 0 ? 2 : 3, Vector3f(alpha > 0 ? 0.5f : -0.5f, alpha > 0 ? 0.5f : -0.5f, 0), {cutout.GetInstanceID()});
    }
    Add(4, Vector3f(0.5f, -0.5f, 0), {MakeMaterial(transparentShader, ColorRGBA(1, 1, 1, 1)).GetInstanceID()});

    GfxDevice& device = m_GLES->Device();
    device.SetViewport(RectInt{0, 0, 32, 32});
    device.SetProjectionMatrix(m_Camera->GetProjectionMatrix());
    m_Camera->Clear(false);
    // Must be read after the clear and before the pass; it is the reference for the two quadrants
    // that should stay empty.
    const int background = Channel(Pixel(8, 8), 24);
    CameraCullingResults results;
    m_Camera->Cull(results);
    RenderReplacementPass(*m_Camera, results, depthNormals, "RenderType", GetGlobalShaderState());
    // An encoded 0.5 is 127.5 of 255, so 128 with a tolerance of 2 allows for rounding and shader
    // precision.
    EXPECT_NEAR(Channel(Pixel(8, 24), 24), 128, 2) << "opaque";
    EXPECT_NEAR(Channel(Pixel(24, 24), 24), 128, 2) << "cutout above the cut-off";
    EXPECT_EQ(Channel(Pixel(8, 8), 24), background) << "cutout under the cut-off: dropped";
    EXPECT_EQ(Channel(Pixel(24, 8), 24), background) << "transparent: no sub-shader";
}

TEST(DepthPassTest, LodFadeStatesAndSortKeys)
{
    struct Case
    {
        float a, b;
        bool same;
    };
    // Sixteenths: 0.50 * 16 = 8 and 0.52 * 16 = 8.32 share step 8, while 0.57 * 16 = 9.12 is in
    // step 9; 0.06 * 16 = 0.96 is still step 0. The negative pairs differ by about 5e-7, inside
    // 1e-6, and by 0.01, outside it. Zero against -0.0001 mixes the two kinds and never matches.
    const Case cases[] = {{0.50f, 0.52f, true}, {0.50f, 0.57f, false}, {-0.5f, -0.5000005f, true},
                          {-0.5f, -0.51f, false}, {0.0f, -0.0001f, false}, {0.0f, 0.06f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(SameLODFadeState(c.a, c.b), c.same) << c.a << " " << c.b;

    // Nearer (view z closer to 0) sorts first within a sub-shader; the sub-shader decides first.
    EXPECT_LT(ShaderPassItem::MakeKey(0, 0, -1.0f, 2), ShaderPassItem::MakeKey(0, 0, -50.0f, 2));
    // The first key has large values in the batch, distance and material fields, the second has
    // zeros in two of them. One step of the sub-shader, 1 << 27, still outweighs them all.
    EXPECT_LT(ShaderPassItem::MakeKey(0, 0xFF, -50.0f, 62), ShaderPassItem::MakeKey(1, 0, -1.0f, 0));
    EXPECT_EQ(ShaderPassItem::MakeKey(31, 0x1FF, 0.0f, 0x3F) & 0xFu, 0u) << "low four bits stay zero";
    // The batch key 0x1AB loses its ninth bit and leaves 0xAB; ID 0x22 shifted right by one gives
    // 0x11; distance 0 has an all-zero pattern and adds nothing.
    EXPECT_EQ(ShaderPassItem::MakeKey(3, 0x1AB, 0.0f, 0x22), (3u << 27) | (0xABu << 19) | (0x11u << 4));
}
