// The vertex-lit loop: its passes lit by the vertex lights on the headless OpenGL ES device, the
// passes an entry may use, when two draws share their state, and the order of its passes.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Forward/PassOrderTestSupport.h"
#include "Runtime/Camera/Forward/VertexLitRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// A "Vertex" pass lit by the first vertex light: colour = _Color × light colour × max(0, n·l), with
// the material's world normal _Normal.
std::string LambertStage(bool es3)
{
    // The IN and OUT macros let one vertex stage serve both shader versions.
    std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n#define OUT out\n"
                        : "!!GLES\n#define IN attribute\n#define OUT varying\n";
    // The normal is multiplied with w = 0, so the view matrix rotates it without translating it.
    // The light vector is used unchanged in the dot product, which therefore takes place in view
    // space.
    t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
         "uniform highp mat4 velto_MatrixV;\nuniform highp vec4 velto_LightPosition0;\n"
         "uniform lowp vec4 velto_LightColor0;\nuniform highp vec4 _Normal;\nuniform lowp vec4 _Color;\n"
         "OUT lowp vec4 lit;\n"
         "void main() { gl_Position = glstate_matrix_mvp * _glesVertex;\n"
         "  highp vec3 n = normalize((velto_MatrixV * vec4(_Normal.xyz, 0.0)).xyz);\n"
         "  lit = vec4(_Color.rgb * velto_LightColor0.rgb * max(0.0, dot(n, velto_LightPosition0.xyz)), 1.0); }\n"
         "#endif\n#ifdef FRAGMENT\nprecision mediump float;\n";
    // The fragment stage is written twice because version 300 es needs a declared output where the
    // older one writes gl_FragColor.
    t += es3 ? "in lowp vec4 lit;\nout mediump vec4 fragColor;\nvoid main() { fragColor = lit; }\n"
             : "varying lowp vec4 lit;\nvoid main() { gl_FragColor = lit; }\n";
    return t + "#endif\n";
}

std::string LambertVertexShader()
{
    // The "vp" text holds both stages behind VERTEX and FRAGMENT, so the "fp" sub-programs consist
    // of the header alone.
    return "Shader \"Test/VertexLambert\" {\nProperties {\n_Color (\"Color\", Color) = (1,1,1,1)\n"
           "_Normal (\"Normal\", Vector) = (0,0,-1,0)\n}\nSubShader {\nTags { \"Queue\"=\"Geometry\" }\n"
           "Pass {\nTags { \"LightMode\"=\"Vertex\" }\n" + std::string(kOpaqueState) +
           "Program \"vp\" { SubProgram \"gles3 \" { \"" + LambertStage(true) + "\" } SubProgram \"gles \" { \"" +
           LambertStage(false) +
           "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n"
           "}\n}\nFallback Off\n}\n";
}
} // namespace

TEST_F(RenderLoopTest, VertexLitPathLightsTheFaceTurnedToTheLightAndSkipsLightmappedVertexOnlyObjects)
{
    // Path 0 selects the vertex-lit loop.
    m_Camera->SetRenderingPath(0);
    Shader& shader = MakeShader(LambertVertexShader());
    Velto::Material& toLight = MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
    Velto::Material& away = MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
    // The light shines along +z, so the vector towards it is -z. This normal gives n·l = 1, and
    // the opposite one below gives -1, which the shader clamps to 0.
    toLight.SetColor(FastPropertyName("_Normal"), ColorRGBA(0, 0, -1, 0));
    away.SetColor(FastPropertyName("_Normal"), ColorRGBA(0, 0, 1, 0));
    Add(1, Vector3f(-0.5f, 0.5f, 0), {toLight.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0.5f, 0), {away.GetInstanceID()});
    // A lightmapped object whose shader has only a "Vertex" pass has nothing to draw.
    Texture2D* lightmapTexture = Object::Produce<Texture2D>();
    m_Assets.push_back(lightmapTexture);
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    // One entry with a texture makes index 0 a real lightmap, so the loop looks for a lightmapped
    // sub-shader and finds none.
    settings->m_Lightmaps.resize(1);
    settings->m_Lightmaps[0].m_Lightmap = PPtr<Texture2DRef>(lightmapTexture->GetInstanceID());
    settings->UpdateLightmapTextures();
    SetManagerPtrByIndex(kLightmapSettingsSlot, settings);
    Add(3, Vector3f(0, -0.5f, 0), {toLight.GetInstanceID()}).m_LightmapIndex = 0;
    // Shines along +z, from the camera's side onto the objects.
    GameObject& light = MakeLight(Light::kDirectional, Vector3f(0, 0, -5), 10.0f, 1);

    RenderCamera();
    // World x and y map to pixel 16 + 16 × value, so (-0.5, 0.5) is read at (8, 24). The top byte
    // of a pixel is red.
    const int lit = Channel(Pixel(8, 24), 24), unlit = Channel(Pixel(24, 24), 24);
    EXPECT_GT(lit, 200);
    EXPECT_LT(unlit, 8);
    EXPECT_EQ(Pixel(16, 8), 0x000000FFu) << "the lightmapped object is not drawn";
    // The log check tells an object that was not drawn from one that was drawn black.
    EXPECT_EQ(std::count(DrawLog().begin(), DrawLog().end(), 3), 0);

    // Its index past the lightmap list selects the empty entry: unlit, so drawn.
    m_Renderers.back()->m_LightmapIndex = 5;
    // The loop keeps a sub-shader it has already stored, so the entries return to -1 to be chosen
    // afresh.
    for (RenderQueueEntry& e : GetCurrentRenderLoop().opaque)
        e.SetSubShaderIndex(-1);
    // Without this the counts would include draws of the first frame.
    DrawLog().clear();
    RenderCamera();
    EXPECT_EQ(std::count(DrawLog().begin(), DrawLog().end(), 3), 1);
    EXPECT_GT(Channel(Pixel(16, 8), 24), 200);

    DestroyGameObjectHierarchy(light);
    // The slot is emptied before the settings are deleted, so it never points to a destroyed
    // object.
    SetManagerPtrByIndex(kLightmapSettingsSlot, nullptr);
    DeleteObject(settings);
}

TEST_F(RenderLoopTest, VertexLitPathDrawsBothListsWithTheVertexSubShaderAndBatchesByVertexLights)
{
    // Sub-shader 0 is forward (green), sub-shader 1 vertex-lit (red); path 0 takes the second for
    // the opaque and the transparent list, path 1 the first.
    const std::string text =
        "Shader \"Test/TwoPaths\" {\nProperties {\n_Color (\"Color\", Color) = (1,1,1,1)\n}\n"
        "SubShader {\nTags { \"Queue\"=\"Geometry\" }\n" + Pass("ForwardBase", kOpaqueState, "ColorMask G") +
        "}\nSubShader {\nTags { \"Queue\"=\"Geometry\" }\n" + Pass("Vertex", kOpaqueState, "ColorMask R") +
        "}\nFallback Off\n}\n";
    Shader& shader = MakeShader(text);
    Velto::Material& opaque = MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
    // Queue 3000 places this material in the transparent list.
    Velto::Material& transparent = MakeMaterial(shader, ColorRGBA(1, 1, 1, 1), 3000);
    Add(1, Vector3f(-0.5f, 0.5f, 0), {opaque.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0.5f, 0), {opaque.GetInstanceID()});
    Add(3, Vector3f(0, -0.5f, 0), {transparent.GetInstanceID()});
    GfxDevice& device = m_GLES->Device();
    for (int path : {0, 1})
    {
        m_Camera->SetRenderingPath(path);
        DrawLog().clear();
        // The counter is read before and after the frame, since only the difference belongs to
        // this frame.
        const int setPassBefore = device.GetFrameStats().setPassCalls;
        RenderCamera();
        // The colour masks reveal which sub-shader drew: red for the vertex-lit one, green for the
        // forward one.
        const uint32_t expected = path == 0 ? 0xFF0000FFu : 0x00FF00FFu;
        EXPECT_EQ(Pixel(8, 24), expected) << "path " << path;
        EXPECT_EQ(Pixel(16, 8), expected) << "transparent list, path " << path;
        EXPECT_EQ(DrawLog().size(), 3u);
        if (path == 0)
        {
            // One set-up for the opaque pair, which has the same material and equal light lists,
            // and one for the transparent object.
            EXPECT_EQ(device.GetFrameStats().setPassCalls - setPassBefore, 2) << "the two opaque objects share one set-up";
        }
    }

    // A point light reaching only the first object gives the two different vertex light lists.
    m_Camera->SetRenderingPath(0);
    // The light is 0.2 from the centre of the first object but about 1.02 from the second and 1.14
    // from the third, well beyond its range of 0.4.
    GameObject& point = MakeLight(Light::kPoint, Vector3f(-0.5f, 0.5f, -0.2f), 0.4f, 1);
    const int setPassBefore = device.GetFrameStats().setPassCalls;
    RenderCamera();
    // The opaque objects now need a set-up each, and the transparent one adds the third.
    EXPECT_EQ(device.GetFrameStats().setPassCalls - setPassBefore, 3) << "a new set-up for the other light list";
    DestroyGameObjectHierarchy(point);
}

TEST(VertexLitPassTest, UsableLightModesAndDrawStateByVertexLights)
{
    struct Case
    {
        int mode;
        bool lightmapped, rgbm, usable;
    };
    // Mode 0 is usable with or without a lightmap, mode 1 only without. Modes 2 and 3 serve
    // lightmapped objects, split by the rgbm flag; modes 4 and 5 are refused.
    const Case cases[] = {
        {0, false, false, true}, {0, true, false, true},  {1, false, false, true}, {1, true, false, false},
        {2, true, false, true},  {2, false, false, false}, {2, true, true, false}, {3, true, true, true},
        {3, true, false, false}, {4, false, false, false}, {5, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsVertexLitPassUsable(false, false, c.mode, c.lightmapped, c.rgbm), c.usable)
            << "mode " << c.mode << " lightmapped " << c.lightmapped << " rgbm " << c.rgbm;
    // Mode 0 would be usable otherwise, so only the soft vegetation requirement can cause the
    // refusal.
    EXPECT_FALSE(IsVertexLitPassUsable(false, true, 0, false, false)) << "needs soft vegetation";

    ActiveLight l1, l2;
    // Places the pointers directly behind the header, where GetLights looks for them.
    struct Block
    {
        VertexLightsBlock block{};
        const ActiveLight* lights[2] = {};
    } a, b;
    a.block.count = b.block.count = 2;
    a.lights[0] = b.lights[0] = &l1;
    a.lights[1] = b.lights[1] = &l2;
    VertexLitDrawStateKey ka, kb;
    ka.vertexLights = &a.block;
    kb.vertexLights = &b.block;
    // The block addresses differ, so the match has to come from comparing the contents.
    EXPECT_TRUE(VertexLitDrawStateMatches(ka, kb)) << "the same lights in two blocks";
    kb.state.lodFade = 0.06f;
    // 0.06 × 16 = 0.96, which is still in step 0 together with a fade of 0.
    EXPECT_TRUE(VertexLitDrawStateMatches(ka, kb)) << "LOD fade in the same sixteenth";
    // Each change is undone before the next one, so every failed match below has a single cause.
    kb.state.lodFade = 0.0f;
    b.lights[1] = &l1;
    EXPECT_FALSE(VertexLitDrawStateMatches(ka, kb)) << "another light";
    b.lights[1] = &l2;
    b.block.count = 1;
    EXPECT_FALSE(VertexLitDrawStateMatches(ka, kb)) << "another count";
    b.block.count = 2;
    kb.state.passIndex = 1;
    EXPECT_FALSE(VertexLitDrawStateMatches(ka, kb)) << "another pass";
    kb.state.passIndex = 0;
    kb.vertexLights = nullptr;
    EXPECT_FALSE(VertexLitDrawStateMatches(ka, kb)) << "no block";
}

TEST(VertexLitPassTest, EachOrderFieldDecidesBeforeAllLaterOnes)
{
    Velto::Material* materials[2] = {Object::Produce<Velto::Material>(), Object::Produce<Velto::Material>()};
    Shader* shaders[2] = {Object::Produce<Shader>(), Object::Produce<Shader>()};
    // Index 0 must hold the lower instance ID, because the material field favours a pass by giving
    // it materials[0]. Creation order does not guarantee that.
    if (materials[1]->GetInstanceID() < materials[0]->GetInstanceID())
        std::swap(materials[0], materials[1]);
    if (shaders[1]->GetInstanceID() < shaders[0]->GetInstanceID())
        std::swap(shaders[0], shaders[1]);
// Builds a lambda without captures, which converts to the OrderField function pointer; the void
// casts silence warnings about parameters a body leaves unused.
#define FIELD(body) [](RenderQueueEntry& e, PassSide& p, bool first, Shader* const sh[2], Velto::Material* const m[2]) { \
        (void)e; (void)p; (void)sh; (void)m; body; }
    // These values catch a signed comparison, which would read 0x80000000 as negative and put it
    // first.
    const OrderField layer = FIELD(e.sortingLayerKey = first ? 0x7FFFFFFFu : 0x80000000u);
    // The reverse check: compared as unsigned 16-bit values, -5 would become 65531 and sort last.
    const OrderField queue = FIELD(e.queue = int16_t(first ? -5 : 3000));
    const OrderField firstPass = FIELD(p.first = first);
    // Only the baked half counts: the realtime half says the opposite.
    const OrderField lightmaps = FIELD(e.lightmapIndices = first ? 0xFFFF0001u : 0x00000002u);
    const OrderField staticBatch = FIELD(e.staticBatchKey = first ? -7 : 7);
    const OrderField material = FIELD(e.material = m[first ? 0 : 1]);
    const OrderField passIndex = FIELD(p.passIndex = first ? 1 : 2);
    const OrderField slot = FIELD(e.materialSlot = uint16_t(first ? 0 : 1));
    // While an earlier field decides, this one gives a index 1 and b index 0, and PairDecidedBy
    // then swaps the entries to match.
    const OrderField entryIndex = FIELD(p.entryIndex = first ? 0 : 1);
    // The top bytes differ, 0x3F against 0x40, so the coarse bucket decides.
    const OrderField bucket = FIELD(e.sortDistance = first ? 1.0f : 4.0f);
    // Both values have the top byte 0xBF, so the bucket ties and only the exact distance can
    // decide.
    const OrderField nearer = FIELD(e.sortDistance = first ? -1.0f : -1.5f);
    // Opaque passes take the higher value first; lowerValue below covers the opposite rule of the
    // transparent order.
    const OrderField higherValue = FIELD(e.rendererSortingValue = uint16_t(first ? 9 : 2));
    const OrderField farther = FIELD(e.sortDistance = first ? -40.0f : 3.0f);
    const OrderField lowerValue = FIELD(e.rendererSortingValue = uint16_t(first ? 2 : 9));
    // The shader is no field: a shader favouring b changes nothing.
    const OrderField shader = FIELD(e.shader = sh[first ? 1 : 0]);
#undef FIELD
    // These two lists repeat the field order of the comparators and have to change along with
    // them.
    const std::vector<OrderField> opaque = {layer,    queue,     firstPass, bucket,      lightmaps, staticBatch,
                                            material, passIndex, nearer,    higherValue, shader,    entryIndex};
    const std::vector<OrderField> transparent = {layer,     queue,       farther,  lowerValue, slot,   firstPass,
                                                 lightmaps, staticBatch, material, passIndex,  shader, entryIndex};
    for (int order = 0; order < 2; ++order)
    {
        const std::vector<OrderField>& fields = order == 0 ? opaque : transparent;
        for (size_t f = 0; f < fields.size(); ++f)
        {
            // The shader cannot decide, so it is not tested as a decider. It still favours b
            // whenever an earlier field is tested, which would expose a comparator that read it
            // too early.
            if (fields[f] == shader)
                continue;
            const DecidedPair pair = PairDecidedBy(fields, f, shaders, materials);
            const std::vector<RenderQueueEntry>& entries = pair.entries;
            const PassSide &pa = pair.a, &pb = pair.b;
            const VertexLitPass a = VertexLitPass::Make(pa.entryIndex, pa.passIndex, pa.first, true);
            const VertexLitPass b = VertexLitPass::Make(pb.entryIndex, pb.passIndex, pb.first, true);
            // Front-to-back is on, as the bucket field is ignored without it.
            const bool aFirst = order == 0 ? VertexLitOpaqueLess{entries, true}(a, b) : VertexLitTransparentLess{entries}(a, b);
            const bool bFirst = order == 0 ? VertexLitOpaqueLess{entries, true}(b, a) : VertexLitTransparentLess{entries}(b, a);
            // Asking in both directions also catches a comparator that claims each pass goes
            // before the other, which std::sort does not allow.
            EXPECT_TRUE(aFirst && !bFirst) << (order == 0 ? "opaque" : "transparent") << " field " << f;
        }
    }
    for (Object* o : {static_cast<Object*>(shaders[0]), static_cast<Object*>(shaders[1]),
                      static_cast<Object*>(materials[0]), static_cast<Object*>(materials[1])})
        DeleteObject(o);
}
