// The forward loop: the order of its passes, which passes an entry may use, when two draws share
// their state, and on the headless OpenGL ES device the lights, cookies and probes its passes see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Forward/ForwardRenderLoop.h"
#include "Runtime/Camera/Forward/PassOrderTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

// With no sub-shader for the forward path, the loop has to fall back to vertex-lit drawing. Each
// pass masks a different colour channel, so a pixel shows which pass drew it, and the length of
// the draw log shows that no object was drawn by both.
TEST_F(RenderLoopTest, VertexLitOnlyShaderDrawsThePassOfItsLightmapState)
{
    // White material: the "Vertex" pass writes red only, the "VertexLM" pass green only.
    Shader& shader = MakeShader(ShaderText("Test/VertexLit", "\"Queue\"=\"Geometry\"",
                                           Pass("Vertex", kOpaqueState, "ColorMask R") +
                                               Pass("VertexLM", kOpaqueState, "ColorMask G")));
    Prismor::ShaderData* data = shader.GetShaderData();
    ASSERT_NE(data, nullptr);
    // A precondition: if the shader offered a forward sub-shader, the fallback would not be
    // reached and the pixel checks would prove nothing.
    ASSERT_EQ(data->pathSubShader[kRenderPathForward], -1);
    Velto::Material& white = MakeMaterial(shader, ColorRGBA(1, 1, 1, 1));
    Add(1, Vector3f(-0.5f, 0, 0), {white.GetInstanceID()});
    QuadRenderer& lightmapped = Add(2, Vector3f(0.5f, 0, 0), {white.GetInstanceID()});
    // An index of 0 already counts as lightmapped, so the test for it cannot be "greater than
    // zero".
    lightmapped.m_LightmapIndex = 0;
    RenderCamera();
    // One pass each: the unlit object its "Vertex" pass, the lightmapped one its "VertexLM" pass.
    EXPECT_EQ(DrawLog().size(), 2u);
    // Pixels read as red, green, blue, alpha from the top byte down. The colour masks leave alpha
    // unwritten, so the FF in the low byte comes from the clear, as do the zero channels.
    EXPECT_EQ(Pixel(8, 16), 0xFF0000FFu);
    EXPECT_EQ(Pixel(24, 16), 0x00FF00FFu);
    RenderLoop& loop = GetCurrentRenderLoop();
    ASSERT_EQ(loop.opaque.size(), 2u);
    for (const RenderQueueEntry& e : loop.opaque)
        EXPECT_GE(e.GetSubShaderIndex(), 0) << "the chosen sub-shader is kept in the entry";
}

// The additive pass ignores the light's colour and distance and just adds the material colour, so
// brightness counts passes: one quarter of red per pass that reached the pixel.
TEST_F(RenderLoopTest, AdditivePassesDrawOncePerLightOnlyForLitObjects)
{
    // Base and additive passes each add a quarter red.
    const char* const add = "ZWrite Off ZTest LEqual Cull Off Blend One One\n";
    // The additive state leaves depth writes off and tests with LEqual, because the second pass
    // lands on the same depth the base pass has just written.
    Shader& lit = MakeShader(ShaderText("Test/Lit", "\"Queue\"=\"Geometry\"",
                                        Pass("ForwardBase", kOpaqueState) + Pass("ForwardAdd", add)));
    Velto::Material& quarter = MakeMaterial(lit, ColorRGBA(0.25f, 0, 0, 1));
    Add(1, Vector3f(-0.5f, 0, 0), {quarter.GetInstanceID()});
    Add(2, Vector3f(0.5f, 0, 0), {quarter.GetInstanceID()});
    // A small important point light in front of the left quad only.
    GameObject& light = MakeLight(2, Vector3f(-0.75f, 0, -0.2f), 0.4f, 1);

    RenderCamera();
    std::vector<int> log = DrawLog();
    // Sorting the log drops the draw order, which is not checked here; what remains is how often
    // each renderer was drawn.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<int>{1, 1, 2})) << "base for both, one additive pass for the lit one";
    // Left quad: 0.25 + 0.25 = 0.5, or about 128 of 255. Right quad: 0.25 alone, about 64. The
    // light is at least 0.75 units away from the right quad, beyond its reach of 0.4.
    EXPECT_NEAR(Channel(Pixel(8, 16), 24), 128, 3);
    EXPECT_NEAR(Channel(Pixel(24, 16), 24), 64, 3);
    DestroyGameObjectHierarchy(light);
}

TEST(ForwardPassOrderTest, FirstPassesBeforeLaterOnesAndTransparentFarFirst)
{
    // Entries 0 and 1 differ at first in distance alone, and entry 2 in queue. Entry 0 has two
    // passes, which shows that its additive pass waits until the base passes of the whole queue
    // are through.
    std::vector<RenderQueueEntry> entries(3);
    entries[0].sortDistance = -100.0f;  // far
    entries[1].sortDistance = -1.0f;    // near
    entries[2].sortDistance = -1.0f;
    entries[2].queue = 1000;
    std::vector<ForwardPass> passes = {ForwardPass::Make(0, 0, 4, true, true), ForwardPass::Make(0, 1, 5, false, true),
                                       ForwardPass::Make(1, 0, 4, true, false), ForwardPass::Make(2, 0, 4, true, false)};
    std::sort(passes.begin(), passes.end(), ForwardOpaqueLess{entries, true});
    std::vector<std::pair<int, int>> order;
    for (ForwardPass p : passes)
        order.push_back({p.EntryIndex(), p.PassIndex()});
    // Queue first, then every first pass (near before far), then the additive pass.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{2, 0}, {1, 0}, {0, 0}, {0, 1}}));

    // Without the distance buckets (sort mode 2, PowerVR) the equal-state passes fall to distance.
    entries[0].lightmapIndices = 0;
    // Entry 0 now has the lower lightmap indices but is still the farther one. With the buckets
    // off, its base pass moves up to second place, right behind entry 2 with its lower queue; with
    // them on, distance would have kept it behind entry 1.
    std::sort(passes.begin(), passes.end(), ForwardOpaqueLess{entries, false});
    EXPECT_EQ(passes[1].EntryIndex(), 0) << "lightmap indices decide before distance";

    // The near pass is put in first, so the sort has to swap the two for the check to hold.
    std::vector<ForwardPass> transparent = {ForwardPass::Make(1, 0, 4, true, false),
                                            ForwardPass::Make(0, 0, 4, true, false)};
    entries[2].queue = 2000;
    std::sort(transparent.begin(), transparent.end(), ForwardTransparentLess{entries});
    EXPECT_EQ(transparent[0].EntryIndex(), 0) << "farther first";
}

// Proves the whole order one field at a time. For each position in the list a pair is built where
// that field favours a and all later ones favour b. A field compared too late, or in the wrong
// direction, lets b win and names itself in the failure message.
TEST(ForwardPassOrderTest, EachFieldDecidesBeforeAllLaterOnesInItsDirection)
{
    // Two objects of each kind, the one with the lower instance ID first.
    Shader* shaders[2] = {Object::Produce<Shader>(), Object::Produce<Shader>()};
    Velto::Material* materials[2] = {Object::Produce<Velto::Material>(), Object::Produce<Velto::Material>()};
    // Shaders and materials are ordered by instance ID, and the test does not rely on the order in
    // which IDs are handed out, so index 0 is made the lower one here.
    if (shaders[1]->GetInstanceID() < shaders[0]->GetInstanceID())
        std::swap(shaders[0], shaders[1]);
    if (materials[1]->GetInstanceID() < materials[0]->GetInstanceID())
        std::swap(materials[0], materials[1]);
    // Fields as (entry, pass, goes first, ...): the values that put a pass first, or after.
#define FIELD(body) [](RenderQueueEntry& e, PassSide& p, bool first, Shader* const sh[2], Velto::Material* const m[2]) { \
        (void)e; (void)p; (void)sh; (void)m; body; }
    // The two values sit on either side of the sign bit: the key must compare as unsigned, since
    // as a signed number 0x80000000 would be negative and go first.
    const OrderField layer = FIELD(e.sortingLayerKey = first ? 0x7FFFFFFFu : 0x80000000u);
    // Queues are signed. Packed into an unsigned sort word as it stands, -5 would become 65531 and
    // sort behind 3000, so the key has to shift the range first.
    const OrderField queue = FIELD(e.queue = int16_t(first ? -5 : 3000));
    const OrderField firstPass = FIELD(p.first = first);
    // Both halves count as one 32-bit number. Comparing the low half first would reverse this
    // pair, as 0xFFFF is above 0x0000.
    const OrderField lightmaps = FIELD(e.lightmapIndices = first ? 0x0000FFFFu : 0x00010000u);
    // 7 goes before -7, so an ascending signed comparison of this key would fail here.
    const OrderField staticBatch = FIELD(e.staticBatchKey = first ? 7 : -7);
    const OrderField shader = FIELD(e.shader = sh[first ? 0 : 1]);
    const OrderField material = FIELD(e.material = m[first ? 0 : 1]);
    const OrderField passIndex = FIELD(p.passIndex = first ? 1 : 2);
    const OrderField slot = FIELD(e.materialSlot = uint16_t(first ? 0 : 1));
    // The entry index is the last field in both orders. It settles ties between entries that are
    // otherwise equal, which keeps the result the same from run to run although std::sort is not
    // stable.
    const OrderField entryIndex = FIELD(p.entryIndex = first ? 0 : 1);
    // Opaque: the coarse bucket ascends, then nearer (larger) first within it; a higher sorting value first.
    const OrderField bucket = FIELD(e.sortDistance = first ? 1.0f : 4.0f);
    // This writes the same member as the bucket field, with values close enough to share a bucket.
    // The bucket pair, 1.0 before 4.0, runs against the nearer-first rule, so the two rules can be
    // told apart.
    const OrderField nearer = FIELD(e.sortDistance = first ? -1.0f : -1.5f);
    const OrderField higherValue = FIELD(e.rendererSortingValue = uint16_t(first ? 9 : 2));
    // Transparent: farther (smaller) first, a lower sorting value first.
    const OrderField farther = FIELD(e.sortDistance = first ? -40.0f : 3.0f);
    const OrderField lowerValue = FIELD(e.rendererSortingValue = uint16_t(first ? 2 : 9));
#undef FIELD
    // The position in these lists is the priority under test. A change to the field order in
    // ForwardSortKey needs the same change here.
    const std::vector<OrderField> opaque = {layer,       queue,  firstPass, bucket,    lightmaps,   staticBatch,
                                            shader,      material, passIndex, nearer,  higherValue, entryIndex};
    // Distance comes ahead of all state fields here, because blending needs back to front order
    // even when that costs more state changes. The material slot follows the sorting value, and
    // there is no bucket.
    const std::vector<OrderField> transparent = {layer,     queue,       farther, lowerValue, slot,      firstPass,
                                                 lightmaps, staticBatch, shader,  material,   passIndex, entryIndex};
    for (int order = 0; order < 2; ++order)
    {
        const std::vector<OrderField>& fields = order == 0 ? opaque : transparent;
        for (size_t f = 0; f < fields.size(); ++f)
        {
            // Every later field favours b, this one a: a still goes first.
            const DecidedPair pair = PairDecidedBy(fields, f, shaders, materials);
            const std::vector<RenderQueueEntry>& entries = pair.entries;
            const PassSide &pa = pair.a, &pb = pair.b;
            // The light mode and the several-passes flag are the same on both sides, so they
            // cannot decide the pair.
            const ForwardPass a = ForwardPass::Make(pa.entryIndex, pa.passIndex, 4, pa.first, true);
            const ForwardPass b = ForwardPass::Make(pb.entryIndex, pb.passIndex, 4, pb.first, true);
            const bool aFirst = order == 0 ? ForwardOpaqueLess{entries, true}(a, b) : ForwardTransparentLess{entries}(a, b);
            // The reverse comparison is needed too: a comparator that answered true both ways
            // would pass the first check but break the strict order std::sort requires.
            const bool bFirst = order == 0 ? ForwardOpaqueLess{entries, true}(b, a) : ForwardTransparentLess{entries}(b, a);
            EXPECT_TRUE(aFirst && !bFirst) << (order == 0 ? "opaque" : "transparent") << " field " << f;
        }
    }
    // A plain TEST has no fixture to clean up, so the objects made with Produce are deleted here.
    for (Object* o : {static_cast<Object*>(shaders[0]), static_cast<Object*>(shaders[1]),
                      static_cast<Object*>(materials[0]), static_cast<Object*>(materials[1])})
        DeleteObject(o);
}

TEST(ForwardPassOrderTest, BothZerosAreOneDistanceAndNaNsKeepTheOrderStrict)
{
    // 0.0f and -0.0f are equal as floats but differ in their sign bit. A key built from the raw
    // bits would put -0.0f first, as the farther one, and b would win; treated as equal, they
    // leave the choice to the entry index.
    std::vector<RenderQueueEntry> entries(2);
    entries[0].sortDistance = 0.0f;
    entries[1].sortDistance = -0.0f;
    const ForwardPass a = ForwardPass::Make(0, 0, 4, true, false), b = ForwardPass::Make(1, 0, 4, true, false);
    EXPECT_TRUE(ForwardTransparentLess{entries}(a, b)) << "equal distances fall to the entry index";
    EXPECT_FALSE(ForwardTransparentLess{entries}(b, a));

    // Distances that are not numbers still sort: every pass once, in an order the comparison holds.
    std::vector<RenderQueueEntry> many(40);
    // With a plain float comparison a NaN is neither less nor greater than any number, so it would
    // seem equal to values that differ from each other. That breaks the ordering rules of
    // std::sort, whose behaviour is then undefined.
    std::vector<ForwardPass> passes;
    for (int i = 0; i < 40; ++i)
    {
        // Every third distance is NaN and the rest repeat whole numbers from -3 to 3, for example
        // -2 at i = 8, so NaNs, ties and both signs are mixed in one sort.
        many[size_t(i)].sortDistance = i % 3 == 0 ? std::nanf("") : float(i % 7) - 3.0f;
        passes.push_back(ForwardPass::Make(i, 0, 4, true, false));
    }
    std::sort(passes.begin(), passes.end(), ForwardTransparentLess{many});
    EXPECT_TRUE(std::is_sorted(passes.begin(), passes.end(), ForwardTransparentLess{many}));
    // A sorted result could still have lost or doubled a pass. The indices, put back in order,
    // must be exactly 0 to 39.
    std::vector<int> seen;
    for (ForwardPass p : passes)
        seen.push_back(p.EntryIndex());
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(seen[size_t(i)], i);
}

TEST(ForwardPassUsableTest, LightModesByFallbackAndLightmapState)
{
    struct Case
    {
        int mode;
        bool lightmapped, rgbm, fallback, additive, usable;
    };
    // Read by mode: 0 is usable in both kinds of sub-shader; 4 needs the forward one, and 5
    // additive lights as well. Modes 1, 2 and 3 belong to the fallback: 1 without a lightmap, 2
    // with a lightmap that is not RGBM, 3 with an RGBM one. Mode 8 is not drawn by this loop.
    const Case cases[] = {
        {0, false, false, false, false, true},  {4, false, false, false, false, true},
        {5, false, false, false, false, false}, {5, false, false, false, true, true},
        {1, false, false, false, false, false}, {0, true, false, true, false, true},
        {1, false, false, true, false, true},   {1, true, false, true, false, false},
        {2, true, false, true, false, true},    {2, true, true, true, false, false},
        {3, true, true, true, false, true},     {4, false, false, true, false, false},
        {8, false, false, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsForwardPassUsable(false, false, c.mode, c.lightmapped, c.rgbm, c.fallback, c.additive), c.usable)
            << "mode " << c.mode << " lightmapped " << c.lightmapped << " fallback " << c.fallback;
    // Mode 0 passes every other rule, so the soft vegetation requirement alone decides these two
    // checks.
    EXPECT_FALSE(IsForwardPassUsable(false, true, 0, false, false, false, false)) << "needs soft vegetation";
    EXPECT_TRUE(IsForwardPassUsable(true, true, 0, false, false, false, false));
}

TEST(ForwardDrawStateTest, KeysMatchByStateAndLodFadeSixteenths)
{
    // Blocks with their light pointers right behind them.
    struct Block
    {
        // ForwardLightsBlock is followed in memory by its light pointers, so the array has to be
        // the next member. The braces zero the counts, which makes both blocks empty at the start.
        ForwardLightsBlock block{};
        const ActiveLight* lights[1] = {};
    } lightsA, lightsB;
    ForwardDrawStateKey a;
    a.lights = &lightsA.block;
    ForwardDrawStateKey b = a;
    // The keys hold different block addresses with equal contents, so a match means the blocks are
    // compared by what they hold and not by pointer.
    b.lights = &lightsB.block;
    EXPECT_TRUE(ForwardDrawStateMatches(a, b)) << "equal empty light blocks";
    // Against a fade of 0: 0.05 * 16 = 0.8 stays in sixteenth 0, while 0.07 * 16 = 1.12 falls into
    // sixteenth 1 and splits the batch.
    b.lodFade = 0.05f;
    EXPECT_TRUE(ForwardDrawStateMatches(a, b)) << "same sixteenth";
    b.lodFade = 0.07f;
    EXPECT_FALSE(ForwardDrawStateMatches(a, b));
    b.lodFade = -0.5f;
    EXPECT_FALSE(ForwardDrawStateMatches(a, b)) << "sign differs";
    b = a;
    b.passIndex = 1;
    EXPECT_FALSE(ForwardDrawStateMatches(a, b));
    b = a;
    ActiveLight light;
    // Key a still points at lightsA.block, so changing the block changes what the key compares.
    // From a count of 1 on, the pointer behind each block is compared as well.
    lightsA.block.addLightCount = lightsB.block.addLightCount = 1;
    lightsA.lights[0] = &light;
    lightsB.lights[0] = &light;
    b.lights = &lightsB.block;
    EXPECT_TRUE(ForwardDrawStateMatches(a, b)) << "the same additive light";
    ActiveLight other;
    lightsB.lights[0] = &other;
    EXPECT_FALSE(ForwardDrawStateMatches(a, b)) << "different lights";
    // One key with a block and one without must differ, and the comparison has to find that out
    // before it reads through either pointer.
    b.lights = nullptr;
    EXPECT_FALSE(ForwardDrawStateMatches(a, b)) << "no block";
}

namespace
{
// An additive pass that shows the light texture's alpha where the spot light projects it.
std::string CookieStage(bool es3)
{
    // One string holds both stages, chosen by the VERTEX and FRAGMENT defines. GLSL ES wants the
    // version directive ahead of other code, so it directly follows the header line, before the
    // defines.
    std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n#define OUT out\n"
                        : "!!GLES\n#define IN attribute\n#define OUT varying\n";
    t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
         "uniform highp mat4 _Object2World;\nuniform highp mat4 _LightMatrix0;\nOUT highp vec4 v_Light;\n"
         "void main() { gl_Position = glstate_matrix_mvp * _glesVertex;\n"
         "  v_Light = _LightMatrix0 * (_Object2World * _glesVertex); }\n#endif\n"
         "#ifdef FRAGMENT\nprecision mediump float;\nuniform sampler2D _LightTexture0;\n";
    // Dividing by w projects the point along the light's cone, and adding 0.5 moves the light's
    // axis to the middle of the texture. The alpha goes into red, where the test reads it.
    t += es3 ? "in highp vec4 v_Light;\nout mediump vec4 fragColor;\n"
               "void main() { fragColor = vec4(texture(_LightTexture0, v_Light.xy / v_Light.w + 0.5).a, 0.0, 0.0, 1.0); }\n"
             : "varying highp vec4 v_Light;\n"
               "void main() { gl_FragColor = vec4(texture2D(_LightTexture0, v_Light.xy / v_Light.w + 0.5).a, 0.0, 0.0, 1.0); }\n";
    return t + "#endif\n";
}

Texture2D* g_SoftCookie;
// The lookup is passed on as a plain function pointer with no room for context, which is why the
// texture sits in a global. Other names and classes get null.
Object* LookupSoftCookie(int classID, const char* name)
{
    return classID == Texture2D::kClassID && std::string(name) == "Soft.psd" ? g_SoftCookie : nullptr;
}
} // namespace

TEST_F(RenderLoopTest, ASpotLightWithoutACookieProjectsTheBuiltinSoftFalloff)
{
    g_SoftCookie = CreateSoftCookieTexture(64);
    g_SoftCookie->UpdateImageDataDontTouchMipmap();
    m_Assets.push_back(g_SoftCookie);
    // The lookup is installed before the settings object exists, so the cookie can be found
    // whenever the settings ask for it. The assertion below confirms that they did.
    SetRenderSettingsResourceLookup(&LookupSoftCookie);
    RenderSettings* settings = Object::Produce<RenderSettings>();
    settings->Reset();
    SetManagerPtrByIndex(kRenderSettingsSlot, settings);
    settings->Awake(kDidLoadFromDisk);
    ASSERT_EQ(g_SoftCookie, settings->GetSpotCookie());

    // The "vp" strings carry both stages, so the "fp" entries hold just a header. Both GLES
    // variants are given, so the shader works on either kind of context.
    const std::string cookiePrograms = "Program \"vp\" { SubProgram \"gles3 \" { \"" + CookieStage(true) +
                                       "\" } SubProgram \"gles \" { \"" + CookieStage(false) +
                                       "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } "
                                       "SubProgram \"gles \" { \"!!GLES\" } }\n";
    const std::string add = "Pass {\nTags { \"LightMode\"=\"ForwardAdd\" }\nZWrite Off ZTest LEqual Cull Off Blend One One\n" +
                            cookiePrograms + "}\n";
    Shader& lit = MakeShader(ShaderText("Test/SpotCookie", "\"Queue\"=\"Geometry\"", Pass("ForwardBase", kOpaqueState) + add));
    // Black makes the base pass add nothing, so the red channel holds the cookie's alpha from the
    // additive pass alone.
    Velto::Material& black = MakeMaterial(lit, ColorRGBA(0, 0, 0, 1));
    // The plane spans 16 pixels; the light 2 units in front has a cone of radius 0.4 on it.
    Add(1, Vector3f(0, 0, 0), {black.GetInstanceID()});
    GameObject& spot = CreateGameObjectWithComponents("Spot", "Transform", "Light", nullptr);
    spot.GetTransform().SetPosition(Vector3f(0, 0, -2));
    Light& light = *spot.QueryComponent<Light>();
    light.m_Type = Light::kSpot;
    light.m_Range = 10.0f;
    light.m_RenderMode = 1;
    // The angle is the full cone in degrees. Half of it has a tangent of 0.2, which over the
    // distance of 2 units gives the radius of 0.4; the full angle is about 22.6 degrees.
    light.m_SpotAngle = 2.0f * std::atan(0.2f) * 180.0f / 3.14159265f;
    // The fields are written directly, so Precalc has to come after them and before the light is
    // used.
    light.Precalc();
    ASSERT_EQ(g_SoftCookie->GetInstanceID(), light.GetLightTexture());

    RenderCamera();
    // 16 pixels to a unit: the centre, half-way to the rim (0.2 units) and outside it (0.45).
    const int centre = Channel(Pixel(16, 16), 24), halfway = Channel(Pixel(19, 16), 24),
              outside = Channel(Pixel(23, 16), 24);
    EXPECT_GT(centre, 200);
    EXPECT_GT(centre, halfway);
    EXPECT_GT(halfway, outside);
    EXPECT_GT(halfway, 40);
    EXPECT_LT(outside, 8);
    DestroyGameObjectHierarchy(spot);
    // The slot is emptied before the settings are deleted, so the manager table does not keep a
    // dangling pointer, and the lookup is reset so that later tests do not get this texture.
    SetManagerPtrByIndex(kRenderSettingsSlot, nullptr);
    DeleteObject(settings);
    SetRenderSettingsResourceLookup(nullptr);
}

TEST_F(RenderLoopTest, AProbeLitObjectTakesTheColourOfTheNearerProbes)
{
    // The base pass shows the constant term of the object's SH.
    std::string stage[2];
    for (bool es3 : {true, false})
    {
        std::string t = es3 ? "!!GLES3\n#version 300 es\n#define IN in\n" : "!!GLES\n#define IN attribute\n";
        t += "#ifdef VERTEX\nIN highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
             "#ifdef FRAGMENT\nprecision mediump float;\nuniform highp vec4 velto_SHAr;\nuniform highp vec4 velto_SHAg;\n"
             "uniform highp vec4 velto_SHAb;\n";
        t += es3 ? "out mediump vec4 fragColor;\n#define FRAG fragColor\n" : "#define FRAG gl_FragColor\n";
        // The w components hold the constant term. The material colour is not used, so the pixel
        // is the interpolated probe colour itself.
        t += "void main() { FRAG = vec4(velto_SHAr.w, velto_SHAg.w, velto_SHAb.w, 1.0); }\n#endif\n";
        stage[es3 ? 0 : 1] = t;
    }
    const std::string pass = "Pass {\nTags { \"LightMode\"=\"ForwardBase\" }\n" + std::string(kOpaqueState) +
                             "Program \"vp\" { SubProgram \"gles3 \" { \"" + stage[0] + "\" } SubProgram \"gles \" { \"" + stage[1] +
                             "\" } }\nProgram \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n}\n";
    Shader& shader = MakeShader(ShaderText("Test/ProbeLit", "\"Queue\"=\"Geometry\"", pass));
    // The expected values are plain weighted sums of the probe colours, which needs linear colour
    // space. The provider is global and is taken out again at the end.
    SetActiveColorSpaceProvider([] { return int(kLinearColorSpace); });

    // Probes: red at the origin, green, blue and grey around it.
    const std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    LightProbeTetrahedron cell;
    Vector3f corners[4];
    for (int k = 0; k < 4; ++k)
    {
        cell.indices[k] = k;
        corners[k] = positions[size_t(k)];
    }
    // The matrix turns a position into its weights for the four corners. With corners at the
    // origin and one unit along each axis, the weights are 1 - x - y - z, x, y and z.
    LightProbes::ComputeTetrahedronMatrix(corners, cell.matrix);
    std::vector<SphericalHarmonicsL2> sh(4);
    const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        // Clearing first leaves every coefficient but the constant one at zero, so the colour does
        // not depend on the surface normal.
        sh[size_t(i)].Clear();
        for (int c = 0; c < 3; ++c)
            sh[size_t(i)].SetCoefficient(c, 0, colours[i][c]);
    }
    LightProbes* probes = Object::Produce<LightProbes>();
    ASSERT_TRUE(probes->SetData({cell}, {}, positions, sh));
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    // The settings refer to the probes by instance ID and not by ownership, so both are deleted
    // separately below.
    settings->m_LightProbes = PPtr<LightProbesReference>(probes->GetInstanceID());
    SetManagerPtrByIndex(kLightmapSettingsSlot, settings);

    QuadRenderer& quad = Add(1, Vector3f(0.1f, 0.1f, 0.1f), {MakeMaterial(shader, ColorRGBA(1, 1, 1, 1)).GetInstanceID()});
    quad.m_LightProbeUsage = 1;
    RenderCamera();
    // Weights 0.7 red, 0.1 green, 0.1 blue, 0.1 grey.
    EXPECT_NEAR(Channel(Pixel(16, 16), 24), int(255 * 0.75f + 0.5f), 3);
    // Green is 0.1 from the green probe plus half of 0.1 from the grey one: 0.15, or about 38. Red
    // is likewise 0.7 + 0.05 = 0.75, about 191.
    EXPECT_NEAR(Channel(Pixel(16, 16), 16), int(255 * 0.15f + 0.5f), 3);
    EXPECT_GE(quad.m_LightProbeIndex, 0) << "the walk's cell is kept for the next frame";

    // Without probe use the object takes the ambient SH (zero here).
    quad.m_LightProbeUsage = 0;
    // The probes are still installed for this second frame, so a dark pixel shows that the usage
    // setting is obeyed, and that the cell index kept from the first frame is not used regardless.
    RenderCamera();
    EXPECT_LT(Channel(Pixel(16, 16), 24), 8);

    SetManagerPtrByIndex(kLightmapSettingsSlot, nullptr);
    DeleteObject(settings);
    DeleteObject(probes);
    SetActiveColorSpaceProvider(nullptr);
}
