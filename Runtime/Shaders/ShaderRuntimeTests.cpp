/*
 * Checks how shader text becomes passes, device states and programs, and how a program variant is
 * chosen for a set of keywords. The plain TEST cases call free functions or work on hand-built
 * programs and caches. The TEST_F cases mostly go through MakeShader, whose fixture resets the
 * capabilities, installs a recording device and program factory, and deletes the objects
 * afterwards. With that factory, program text containing FAILS does not compile, which is how the
 * selection tests provoke failures. Keyword state is global, so a test that enables a global
 * keyword saves globalKeywords first and restores it at the end.
 */
#include "Runtime/Shaders/ShaderRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Shaders/PrismorParse.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderBuild.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTestSupport.h"

using namespace Prismor;

namespace
{
// Takes bit indices, not masks. The words hold 64 bits, so 40 lands in words[0] and 70 in
// words[1].
ShaderKeywordSet Keywords(std::initializer_list<int> bits)
{
    ShaderKeywordSet s;
    for (int b : bits)
        s.Enable(b);
    return s;
}

// Makes one sub-program per keyword set, in the order given, so the index ChooseVariant returns is
// the position in the list. An empty list gives a program without variants. The caller must call
// Release on the result.
Program* ProgramWith(std::initializer_list<ShaderKeywordSet> variants)
{
    Program* p = VELTO_NEW(Program, MemoryLabel::Shader)(int(variants.size()), 1);
    for (const ShaderKeywordSet& k : variants)
    {
        SubProgram* s = new SubProgram("", nullptr);
        s->keywords = k;
        p->subPrograms.push_back(s);
        // Runs parallel to subPrograms: both need an entry at the same index for the same variant.
        p->variantKeywords.push_back(k);
    }
    p->receivedSubPrograms = true;
    return p;
}

// The sub-shader body goes before the pass, where sub-shader tags belong; the pass body goes
// before the program blocks.
std::string OnePass(const std::string& passBody, const std::string& subShaderBody = "")
{
    // Counts up for the whole run, so no two shaders made here share a name.
    static int s_Count = 0;
    return "Shader \"Runtime/" + std::to_string(++s_Count) + "\" { SubShader { " +
           subShaderBody + " Pass { " + passBody + " " + GlesPrograms() + " } } }";
}

// Adds nothing to the fixture; it gives these tests their own suite name.
class ShaderRuntimeTest : public ShaderTest
{
};
} // namespace

TEST(ShaderRuntime, RenderQueueNames)
{
    // Names match without regard to case, and a signed offset is added to the queue's base:
    // "Transparent-100" is 3000 - 100 = 2900. A sign without digits, an unknown name and empty
    // text are refused.
    const struct
    {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"Transparent+1", true, 3001}, {"geometry", true, 2000}, {"Geometry+1", true, 2001},
                 {"Transparent-100", true, 2900}, {"Overlay", true, 4000}, {"AlphaTest", true, 2450},
                 {"Background", true, 1000}, {"Geometry+", false, 0}, {"Foo", false, 0}, {"", false, 0}};
    for (const auto& c : cases)
    {
        int value = -7;
        EXPECT_EQ(ParseRenderQueue(c.text, value), c.ok) << c.text;
        // What a refused text leaves in value is not checked, so the 0 in those rows is filler.
        if (c.ok)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ShaderRuntime, BuiltinTagIDsAreFixed)
{
    // The lower-case spelling must find the ID registered at start-up. Checking the first, a
    // middle and the last built-in tag catches a name added to or dropped from the registry's list
    // but not the enum, because later IDs would shift.
    EXPECT_EQ(GetTagID("lightmode"), kTagLightMode);
    EXPECT_EQ(GetTagID("Queue"), kTagQueue);
    EXPECT_EQ(GetTagID("SHADOWSUPPORT"), kTagShadowSupport);
}

TEST(ShaderRuntime, ChooseVariantScoresMatchesAgainstExtras)
{
    // This test has no fixture to set the count, and it is global state that other tests change.
    GetGlobalShaderState().keywordWordCount = 2;
    const int A = 40, B = 41, C = 42;
    Program* p = ProgramWith({Keywords({}), Keywords({A}), Keywords({A, B})});
    // Variant 2 also matches A but carries B, which was not asked for; variant 0 matches nothing.
    EXPECT_EQ(p->ChooseVariant(Keywords({A})), 1);
    // No variant has C, so it cannot decide; variant 2 wins with two matches against one.
    EXPECT_EQ(p->ChooseVariant(Keywords({A, B, C})), 2);
    EXPECT_EQ(p->ChooseVariant(Keywords({})), 0);
    p->Release();

    // Equal scores keep the earlier variant; all-negative scores still pick the least negative.
    Program* q = ProgramWith({Keywords({A, B}), Keywords({A, C}), Keywords({B, C, 43})});
    EXPECT_EQ(q->ChooseVariant(Keywords({A})), 0);
    // With nothing requested, a variant's keywords count against it: two for the first two
    // variants, three for the last. The tie goes to index 0.
    EXPECT_EQ(q->ChooseVariant(Keywords({})), 0);
    // Takes variant 0 out of the choice without removing it from the list: {A, C} is still found
    // at index 1.
    q->AddUnsupportedVariant(Keywords({A, B}));
    EXPECT_EQ(q->ChooseVariant(Keywords({A})), 1);
    q->Release();

    // Without variants there is no index to return, so the answer is -1 and SelectVariant hands
    // back null with status 0.
    Program* empty = ProgramWith({});
    EXPECT_EQ(empty->ChooseVariant(Keywords({A})), -1);
    ShaderKeywordSet chosen;
    int status = 0;
    EXPECT_EQ(empty->SelectVariant(Keywords({A}), chosen, status), nullptr);
    EXPECT_EQ(status, 0);
    empty->Release();
}

TEST(ShaderRuntime, ChooseVariantLooksOnlyAtUsedKeywordWords)
{
    Program* p = ProgramWith({Keywords({}), Keywords({70})});
    // Bit 70 lies in the second word. With one word in use it is invisible, both variants look
    // alike and the earlier one wins; with two words it counts as a match. The same program must
    // follow a change of the count between calls.
    GetGlobalShaderState().keywordWordCount = 1;
    EXPECT_EQ(p->ChooseVariant(Keywords({70})), 0);
    GetGlobalShaderState().keywordWordCount = 2;
    EXPECT_EQ(p->ChooseVariant(Keywords({70})), 1);
    p->Release();
}

TEST(ShaderRuntime, VariantCacheGrowsAndClears)
{
    VariantCache cache;
    std::vector<SubProgram*> values;
    for (int i = 0; i < 100; ++i)
    {
        ShaderKeywordSet k;
        // Both words vary with i, and words[1] alone keeps the 100 keys distinct. For i = 0 the
        // key is the empty set, which must work like the others.
        k.words[0] = uint64_t(i) * 0x9E3779B97F4A7C15ull;
        k.words[1] = uint64_t(i);
        // The pointers are mere identities and are not dereferenced here. Adding 1 keeps the first
        // one from being null, the value found starts with.
        cache.Insert(k, reinterpret_cast<SubProgram*>(uintptr_t(i + 1)));
    }
    EXPECT_EQ(cache.Size(), 100u);
    for (int i = 0; i < 100; ++i)
    {
        ShaderKeywordSet k;
        k.words[0] = uint64_t(i) * 0x9E3779B97F4A7C15ull;
        k.words[1] = uint64_t(i);
        SubProgram* found = nullptr;
        ASSERT_TRUE(cache.Find(k, &found));
        EXPECT_EQ(found, reinterpret_cast<SubProgram*>(uintptr_t(i + 1)));
    }
    cache.Clear();
    SubProgram* found = nullptr;
    // The empty set was a key of the cache (i = 0), so missing it now shows that Clear took
    // effect.
    EXPECT_FALSE(cache.Find(ShaderKeywordSet(), &found));
}

TEST(ShaderRuntime, DecodeCombinerWords)
{
    // The word is 0x01010201; the 2 in its second-lowest byte comes out as the operation.
    const CombinerDecoded plain = DecodeCombinerWord(0x01010000u | (2u << 8) | 1u);
    EXPECT_EQ(plain.scale, 1);
    EXPECT_EQ(plain.sources[0], 1);
    EXPECT_EQ(plain.sources[1], 1);
    EXPECT_EQ(plain.operation, 2);
    // With bit 0x8000 set, the 2 in that byte no longer is the operation: it decodes to 5, and a
    // third source with a modifier appears.
    const CombinerDecoded lerp = DecodeCombinerWord(0x02000000u | 0x8000u | (2u << 8));
    EXPECT_EQ(lerp.operation, 5);
    EXPECT_EQ(lerp.sources[2], 2);
    EXPECT_EQ(lerp.modifiers[2], 1);
    // Adding bit 0x2000 to 0x8000 selects operation 8 instead of 5.
    EXPECT_EQ(DecodeCombinerWord(0x8000u | 0x2000u).operation, 8);
}

TEST_F(ShaderRuntimeTest, BoundBlendAndDepthValuesAreTruncatedAndClamped)
{
    PassState state;
    state.srcBlend.ref = FastPropertyName("_RtSrc");
    state.zWrite.ref = FastPropertyName("_RtZWrite");
    // One property drives both settings to show that they convert differently: 0.4 is not zero, so
    // depth writing is on, but as a comparison function it truncates to 0.
    state.zTest.ref = FastPropertyName("_RtZWrite");
    PropertySheet sheet;
    const GlobalShaderState& global = GetGlobalShaderState();
    sheet.SetFloat(FastPropertyName("_RtSrc"), 12.7f);
    sheet.SetFloat(FastPropertyName("_RtZWrite"), 0.4f);
    // The first argument is the key the states are stored under. The source blend 12.7 truncates
    // to 12 and is then clamped to 10, the upper limit.
    const DeviceStateSet& high = state.GetOrCreateDeviceStates(1, &sheet, global);
    EXPECT_EQ(high.blend->sourceState.srcBlend, 10);
    EXPECT_TRUE(high.depth->sourceState.depthWrite);
    EXPECT_EQ(high.depth->sourceState.depthFunc, 0);
    sheet.SetFloat(FastPropertyName("_RtSrc"), -3.0f);
    // A new key makes the pass read the sheet again; -3 is clamped to 0.
    EXPECT_EQ(state.GetOrCreateDeviceStates(2, &sheet, global).blend->sourceState.srcBlend, 0);
    // A known key answers the states made for it.
    EXPECT_EQ(state.GetOrCreateDeviceStates(1, &sheet, global).blend->sourceState.srcBlend, 10);
    // Keys 1 and 2 made one entry each; asking for key 1 again added none, although the sheet had
    // changed.
    EXPECT_EQ(state.deviceStates.size(), 2u);
}

TEST_F(ShaderRuntimeTest, StencilFacesFollowTheCullMode)
{
    PassState state;
    // With cull value 1 the settings meant for both faces reach the back face alone, and the front
    // keeps kFuncAlways.
    state.cull = Prismor::FloatVal::Const(1);
    state.stencilBoth.comp = Prismor::FloatVal::Const(3);
    state.stencilBoth.pass = Prismor::FloatVal::Const(2);
    // The sheet may be null because these values are constants and no property has to be looked
    // up.
    const StencilStateDesc s =
        state.GetOrCreateDeviceStates(0, nullptr, GetGlobalShaderState()).stencil->sourceState;
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.front.comp, kFuncAlways);
    EXPECT_EQ(s.back.comp, 3);
    EXPECT_EQ(s.back.pass, 2);

    // Stencil settings left at their defaults switch the stencil test off.
    PassState off;
    EXPECT_FALSE(off.GetOrCreateDeviceStates(0, nullptr, GetGlobalShaderState()).stencil->sourceState.enabled);
}

TEST_F(ShaderRuntimeTest, LightModesAndPaths)
{
    TestConsoleCapture console;
    // The lower-case value shows that light mode names are matched without regard to case.
    Shader* forward = MakeShader(OnePass("Tags { \"LightMode\"=\"forwardbase\" }"));
    ASSERT_TRUE(forward->IsSupported());
    EXPECT_EQ(forward->GetShaderData()->subShaders[0]->passes[0]->state.lightMode, kLightModeForwardBase);

    Shader* invalid = MakeShader(OnePass("Tags { \"LightMode\"=\"Foo\" }"));
    EXPECT_TRUE(console.Contains("Invalid lightMode: Foo"));
    // An unknown light mode is reported but does not make the shader unusable; the pass is treated
    // as Always.
    ASSERT_TRUE(invalid->IsSupported());
    const SubShader& always = *invalid->GetShaderData()->subShaders[0];
    EXPECT_EQ(always.passes[0]->state.lightMode, kLightModeAlways);
    // 5 is bits 0 and 2, so an Always pass serves two paths. The vertex-lit pass below sets bit 0
    // alone.
    EXPECT_EQ(always.pathMask, 5);

    // The pass has no LightMode tag; Lighting On by itself makes it a vertex-lit pass.
    Shader* lit = MakeShader(OnePass("Lighting On"));
    ASSERT_TRUE(lit->IsSupported());
    EXPECT_EQ(lit->GetShaderData()->subShaders[0]->passes[0]->state.lightMode, kLightModeVertex);
    EXPECT_EQ(lit->GetShaderData()->subShaders[0]->pathMask, 1);
}

TEST_F(ShaderRuntimeTest, PathsPreferEarlierSubShadersAndQueuesComeFromTheActiveOne)
{
    // Must be set before MakeShader, because unsupported passes are dropped while the shader is
    // built. The fixture resets it for the next test.
    GetGfxCaps().supportsDeferredShading = true;
    TestConsoleCapture console;
    Shader* s = MakeShader("Shader \"Runtime/Paths\" { SubShader { Tags { \"Queue\"=\"Transparent+1\" } "
                           "Pass { Tags { \"LightMode\"=\"ForwardBase\" } " + GlesPrograms() +
                           " } } SubShader { Pass { Tags { \"LightMode\"=\"Deferred\" } " + GlesPrograms() + " } } }");
    ShaderData& data = *s->GetShaderData();
    ASSERT_EQ(data.subShaders.size(), 2u);
    // Entry p is the sub-shader used for path p, or -1 for none. The first sub-shader gets path 2;
    // the deferred one is kept but gets no entry.
    const int expected[5] = {-1, -1, 0, -1, -1};
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(data.pathSubShader[p], expected[p]) << p;
    EXPECT_EQ(data.renderQueue, 3001);
    // The second sub-shader has no Queue tag, and asking for index 1 answers the active
    // sub-shader's 3000 + 1.
    EXPECT_EQ(data.GetSubShaderRenderQueue(1), 3001);

    // Without deferred shading the deferred pass is left out, and with it its sub-shader.
    GetGfxCaps().supportsDeferredShading = false;
    Shader* t = MakeShader("Shader \"Runtime/NoDeferred\" { SubShader { Pass { Tags { \"LightMode\"=\"Deferred\" } " +
                           GlesPrograms() + " } Pass { " + GlesPrograms() + " } } }");
    ASSERT_TRUE(t->IsSupported());
    // The untagged pass survives, so the sub-shader stays with one pass.
    EXPECT_EQ(t->GetShaderData()->subShaders[0]->passes.size(), 1u);

    Shader* bad = MakeShader(OnePass("", "Tags { \"Queue\"=\"Geometry+\" }"));
    EXPECT_TRUE(console.Contains("Undefined Queue: 'Geometry+'"));
    // After the message, a malformed queue falls back to 2000, the value of Geometry.
    EXPECT_EQ(bad->GetShaderData()->renderQueue, 2000);
}

TEST_F(ShaderRuntimeTest, SubShaderLODAboveTheLimitIsNeverActive)
{
    const std::string text = "Shader \"Runtime/LOD\" { SubShader { LOD 300 Pass { " + GlesPrograms() +
                             " } } SubShader { LOD 100 Pass { " + GlesPrograms() + " } } }";
    Shader* s = MakeShader(text);
    EXPECT_EQ(s->GetShaderData()->activeSubShaderIndex, 0);
    s->GetShaderData()->maximumLOD = 200;
    // Called for its side effect: the active sub-shader is chosen again under the new limit. LOD
    // 300 exceeds 200, so the second one, with LOD 100, takes over.
    s->FindShadowCasterPass();
    EXPECT_EQ(s->GetShaderData()->activeSubShaderIndex, 1);
    s->GetShaderData()->maximumLOD = 50;
    s->FindShadowCasterPass();
    // Neither 300 nor 100 fits under 50, and the index then returns to 0 rather than becoming
    // invalid.
    EXPECT_EQ(s->GetShaderData()->activeSubShaderIndex, 0);
}

TEST_F(ShaderRuntimeTest, ShadowCasterOffsetsAndRecordedProperties)
{
    Shader* s = MakeShader("Shader \"Runtime/Caster\" { Properties { _Shiny (\"S\", Float) = 1 } SubShader { "
                           "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Offset 1, 1 Material { Shininess [_Shiny] } " +
                           GlesPrograms() + " } Pass { Offset 1, 1 Material { Shininess [_Shiny] } " + GlesPrograms() +
                           " } } }");
    ASSERT_TRUE(s->IsSupported());
    const SubShader& sub = *s->GetShaderData()->subShaders[0];
    // Both passes ask for Offset 1, 1, but the shadow caster's is reset to 0 while the ordinary
    // pass keeps it.
    EXPECT_EQ(sub.passes[0]->state.offsetUnits.value, 0);
    EXPECT_EQ(sub.passes[0]->state.offsetFactor.value, 0);
    EXPECT_EQ(sub.passes[1]->state.offsetUnits.value, 1);
    EXPECT_EQ(sub.passes[1]->state.offsetFactor.value, 1);
    EXPECT_EQ(sub.shadowCasterPassIndex, 0);
    EXPECT_EQ(s->GetShadowCasterPass(), sub.passes[0]);
    const PassState& state = sub.passes[1]->state;
    // A bound setting keeps its property's name in ref; the default of 1 from the Properties block
    // is not copied into value.
    EXPECT_EQ(state.shininess.value, 0);
    EXPECT_STREQ(state.shininess.ref.GetName(), "_Shiny");
    EXPECT_EQ(sub.passes[1]->referenced.names.count(FastPropertyName("_Shiny").index), 1u);
}

TEST_F(ShaderRuntimeTest, PassPartsFromTheParse)
{
    ShaderErrors errors;
    const std::string text = "Shader \"Runtime/Parts\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" { "
                             "ConstBuffer \"cb\" 20 Float 4 [_F] \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } } "
                             "SetTexture [_A] { Combine texture * primary } SetTexture [_B] { Combine previous * texture } "
                             "} } }";
    // Parsing and building are called directly here, so BuildPass can be checked apart from a
    // Shader. The parse result must outlive pp, which refers into it.
    std::unique_ptr<ParserShader> parsed(ParseShaderText(text.data(), text.size(), kGfxRendererOpenGLES3x, errors));
    ASSERT_TRUE(parsed) << (errors.empty() ? "" : errors.GetErrors().begin()->message);
    const ParserPass& pp = static_cast<const ParserPass&>(*parsed->subShaders[0]->passes[0]);
    // The list is shared by the whole test program; clearing it makes the count below cover this
    // pass alone.
    CreatedProgramSources().clear();
    Pass* pass = BuildPass(pp, nullptr);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->CombinerCount(), 2);
    EXPECT_EQ(pass->referenced.names.count(FastPropertyName("_A").index), 1u);
    EXPECT_EQ(pass->referenced.names.count(FastPropertyName("_B").index), 1u);
    Program* vp = pass->state.programs[kProgramSlotVertex];
    ASSERT_NE(vp, nullptr);
    // The first variant is created at once; the other is for another level and is skipped.
    ASSERT_EQ(vp->subPrograms.size(), 1u);
    EXPECT_NE(vp->subPrograms[0]->gpuProgram, nullptr);
    EXPECT_EQ(CreatedProgramSources().size(), 1u);
    ASSERT_EQ(vp->subPrograms[0]->parameters.GetConstantBuffers().size(), 1u);
    // The declared 20 bytes come out as 32, the next multiple of 16.
    EXPECT_EQ(vp->subPrograms[0]->parameters.GetConstantBuffers()[0].size, 32);
    // No shader owns this pass, so the test has to release it.
    pass->Release();
}

TEST_F(ShaderRuntimeTest, AVariantThatFailsToCompileIsReplacedByTheNextBest)
{
    const int A = ShaderKeyword::Create("RT_FAILING_KEY");
    Shader* s = MakeShader("Shader \"Runtime/Failing\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" { "
                           "\"!!GLES3 plain\" } SubProgram \"gles3 \" { Keywords { \"RT_FAILING_KEY\" } \"!!GLES3 FAILS\" } "
                           "} Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } } } }");
    ASSERT_TRUE(s->IsSupported());
    Pass* pass = s->GetShaderData()->subShaders[0]->passes[0];
    Program* vp = pass->state.programs[kProgramSlotVertex];
    // Loading has not dropped the failing variant; that happens once selection tries to compile
    // it.
    ASSERT_EQ(vp->subPrograms.size(), 2u);
    GlobalShaderState& global = GetGlobalShaderState();
    const ShaderKeywordSet saved = global.globalKeywords;
    global.globalKeywords.Enable(A);
    SubProgram* selected[kProgramSlotCount];
    // With the keyword on, the failing variant scores best and is tried first. It is removed,
    // selection starts again, and the plain variant makes the call succeed.
    EXPECT_TRUE(pass->state.SelectSubPrograms(nullptr, pass, selected, global));
    ASSERT_NE(selected[kProgramSlotVertex], nullptr);
    EXPECT_FALSE(selected[kProgramSlotVertex]->keywords.IsEnabled(A));
    EXPECT_EQ(vp->subPrograms.size(), 1u);
    global.globalKeywords = saved;
}

// A fragment variant that gets no program makes the selection start again: what the other slots
// had chosen may be removed with the failed variants, so nothing chosen before the restart is
// handed out, every selected sub-program is still one of its program's, and a material's pass
// applies what was selected. The second text came from fuzzing: an unknown program tag.
TEST_F(ShaderRuntimeTest, ARestartNeverHandsOutARemovedVariant)
{
    const char* texts[] = {
        "Shader \"Runtime/FailedFragment\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" { "
        "\"!!GLES3 plain\" } } Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3 FAILS\" } } } } }",
        "Shader \"riefaut\" {\nProperties {\n\n}\nSubShader {\nTags { \"Qtlas\"=\"rue\" }\nPass {  Blend One "
        "OneMinusSrcAlpha\nProgram \"vp\" { SubProgram { \"!!GLES3\ni\" } }\nProgram \"fp\" { SubProgram \"gles3 \" "
        "{ \"!!!!GLES\" } }\n}\n}\nFallback Off\n}\n",
    };
    TestConsoleCapture console;
    GlobalShaderState& global = GetGlobalShaderState();
    for (const char* text : texts)
    {
        Shader* s = MakeShader(text);
        ASSERT_FALSE(s->GetShaderData()->subShaders.empty()) << text;
        Pass* pass = s->GetShaderData()->subShaders[0]->passes[0];
        Velto::Material* material = Keep(Velto::Material::CreateMaterial(s, 0));
        // The first round meets the failing variants; the second starts from programs that have
        // already lost them.
        for (int frame = 0; frame < 2; ++frame)
        {
            SubProgram* selected[kProgramSlotCount];
            // The result is ignored on purpose, since what matters is which pointers are handed
            // out. The array starts uninitialised, so the loop below relies on the call writing
            // each slot, null included.
            pass->state.SelectSubPrograms(nullptr, pass, selected, global);
            for (int slot = 0; slot < kProgramSlotCount; ++slot)
            {
                if (!selected[slot] || !pass->state.programs[slot])
                    continue;
                const std::vector<SubProgram*>& live = pass->state.programs[slot]->subPrograms;
                // The error shader's sub-programs are the other legitimate source, used when a
                // program has no working variant left.
                Pass* errorPass = Shader::GetErrorShader()->GetShaderData()->GetActiveSubShader().passes[0];
                const Program* errorProgram = errorPass->state.programs[slot];
                const bool fromError = errorProgram && std::find(errorProgram->subPrograms.begin(),
                                                                 errorProgram->subPrograms.end(),
                                                                 selected[slot]) != errorProgram->subPrograms.end();
                // The search compares addresses without dereferencing them, so a removed
                // sub-program would show up as a failed expectation.
                EXPECT_TRUE(fromError || std::find(live.begin(), live.end(), selected[slot]) != live.end())
                    << "slot " << slot << ", frame " << frame << "\n" << text;
            }
            material->SetPass(0, global);
        }
    }
}

TEST_F(ShaderRuntimeTest, PassesOfAnUnusableShaderAreDroppedWithWarnings)
{
    TestConsoleCapture console;
    // No programs while the device has no fixed-function passes.
    Shader* s = MakeShader("Shader \"Runtime/NoPrograms\" { SubShader { Pass { Name \"p\" } } }");
    EXPECT_FALSE(s->IsSupported());
    // The pass is declared as "p" but reported as 'P', because pass names are upper-cased.
    EXPECT_TRUE(console.Contains("Unsupported: 'Runtime/NoPrograms' - Pass 'P' has no shader programs"));
    EXPECT_TRUE(console.Contains("WARNING: Shader "));
    EXPECT_TRUE(console.Contains("Unsupported: 'Runtime/NoPrograms' - Setting to default shader."));
}

TEST_F(ShaderRuntimeTest, TenFailedRestartsFallBackToTheErrorShader)
{
    // Variant 0 compiles but scores worst; the eleven better ones fail one after the other.
    std::string variants = "SubProgram \"gles3 \" { Keywords { \"RT_WORST\" } \"!!GLES3 worst\" } "
                           "SubProgram \"gles3 \" { Keywords { \"RT_WANTED\" } \"!!GLES3 FAILS\" } ";
    // These match RT_WANTED but carry one extra keyword, so they rank below the plain RT_WANTED
    // variant and above RT_WORST, which matches nothing. The numbered keyword keeps their sets
    // distinct.
    for (int i = 1; i <= 10; ++i)
        variants += "SubProgram \"gles3 \" { Keywords { \"RT_WANTED\" \"RT_EXTRA" + std::to_string(i) +
                    "\" } \"!!GLES3 FAILS\" } ";
    Shader* s = MakeShader("Shader \"Runtime/Restarts\" { SubShader { Pass { Program \"vp\" { " + variants +
                           "} Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } } } }");
    // Supported because the first variant compiles; the failing ones have not been tried yet.
    ASSERT_TRUE(s->IsSupported());
    Pass* pass = s->GetShaderData()->subShaders[0]->passes[0];
    GlobalShaderState& global = GetGlobalShaderState();
    const ShaderKeywordSet saved = global.globalKeywords;
    global.globalKeywords.Enable(ShaderKeyword::Create("RT_WANTED"));
    SubProgram* selected[kProgramSlotCount];
    // The first try and ten restarts use up the eleven failing variants. The limit is then reached
    // before the working variant gets its turn, so the call returns false.
    EXPECT_FALSE(pass->state.SelectSubPrograms(nullptr, pass, selected, global));
    Pass* errorPass = Shader::GetErrorShader()->GetShaderData()->GetActiveSubShader().passes[0];
    EXPECT_EQ(selected[kProgramSlotVertex], errorPass->state.programs[kProgramSlotVertex]->subPrograms[0]);
    global.globalKeywords = saved;
    // The failed variants are gone from the program; the worst one is left.
    EXPECT_EQ(pass->state.programs[kProgramSlotVertex]->subPrograms.size(), 1u);
}

TEST_F(ShaderRuntimeTest, ShadowCasterHashFollowsKeywordsAndValues)
{
    Shader* s = MakeShader("Shader \"Runtime/CasterHash\" { Properties { _Bias (\"B\", Float) = 1 } SubShader { "
                           "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } " +
                           GlesPrograms("Float 0 [_Bias]") + " } } }");
    Pass* caster = s->GetShadowCasterPass();
    ASSERT_NE(caster, nullptr);
    PropertySheet* sheet = s->CreatePropertySheet();
    const GlobalShaderState& global = GetGlobalShaderState();
    const int32_t base = caster->state.ComputeParameterHash(ShaderKeywordSet(), sheet, global, nullptr);
    // Equal inputs must give an equal hash; below, the keywords and then the property value are
    // changed one at a time.
    EXPECT_EQ(caster->state.ComputeParameterHash(ShaderKeywordSet(), sheet, global, nullptr), base);
    EXPECT_NE(caster->state.ComputeParameterHash(Keywords({5}), sheet, global, nullptr), base);
    sheet->SetFloat(FastPropertyName("_Bias"), 2.0f);
    EXPECT_NE(caster->state.ComputeParameterHash(ShaderKeywordSet(), sheet, global, nullptr), base);
    sheet->Release(MemoryLabel::Shader);
}

TEST_F(ShaderRuntimeTest, SupportRecheckSwitchesAShaderWithNothingLeftToTheDefault)
{
    Shader* s = MakeShader("Shader \"Runtime/Recheck\" { SubShader { Pass { Blend SrcColor Zero " + GlesPrograms() +
                           " } } }");
    ASSERT_TRUE(s->IsSupported());
    // Blend SrcColor needs this capability. Turning it off after loading leaves the shader as it
    // is until the recheck, which is queued first and carried out by ApplyScheduledChanges.
    GetGfxCaps().blendColorFactorsSupported = false;
    Shader::ScheduleSupportRecheck(s);
    Shader::ApplyScheduledChanges();
    EXPECT_FALSE(s->IsSupported());
    // Comparing pointers shows that the shader now uses the shared default data, not a copy.
    EXPECT_EQ(s->GetShaderData(), Shader::GetDefaultShaderData());
}
