/*
 * Exercises materials through their public calls and checks that the authored values in the saved
 * properties and the GPU values in the property sheet stay in step. Each fixture test starts from
 * one shader whose blend factors come from float properties, then sets values, wakes the material
 * or sets a pass, and reads back both sides. Colour space, texture resolver, global keywords and
 * device counters are process-wide, so tests put back what they set and compare counters as
 * differences. Materials go through Keep into the fixture's object list, which outlives the test
 * body.
 */
#include "Runtime/Shaders/Material.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderTestSupport.h"
#include "Runtime/Shaders/ShaderTexture.h"

using Velto::Material;

namespace
{
// The provider is a plain function pointer without context, so the value it returns lives here. A
// test can switch space midway by assigning it, with no need to install the provider again.
int s_ColorSpace = kGammaColorSpace;
int ColorSpaceForTest() { return s_ColorSpace; }

// Builds the string from the iterator range, so zero bytes in the serialized data do not cut the
// search short. Returns npos when the text is absent.
size_t Find(const std::vector<uint8_t>& bytes, const char* text)
{
    const std::string all(bytes.begin(), bytes.end());
    return all.find(text);
}

// Deliberately stops inside the Pass block: SetUp appends the programs and the three braces that
// close Pass, SubShader and Shader. _SrcBlend and _DstBlend feed the Blend state while _Glow is
// used nowhere in this text, which lets a test tell state properties from ordinary ones.
const char* const kBlendShader =
    "Shader \"Material/Blend\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) "
    "_SrcBlend (\"Src\", Float) = 1 _DstBlend (\"Dst\", Float) = 0 _Cutoff (\"Cut\", Range(0,1)) = 0.5 "
    "_Glow (\"Glow\", Float) = 2 _MainTex (\"Tex\", 2D) = \"white\" { } } SubShader { Pass { Blend [_SrcBlend] "
    "[_DstBlend] ";

class MaterialTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        // The static outlives each test, so a test that stopped while in linear space would
        // otherwise affect the next one.
        s_ColorSpace = kGammaColorSpace;
        SetActiveColorSpaceProvider(&ColorSpaceForTest);
        m_Shader = MakeShader(std::string(kBlendShader) + GlesPrograms() + " } } }");
        ASSERT_TRUE(m_Shader->IsSupported());
    }
    void TearDown() override
    {
        SetActiveColorSpaceProvider(nullptr);
        ShaderTest::TearDown();
    }
    Material* Make() { return Keep(Material::CreateMaterial(m_Shader, 0)); }

    Shader* m_Shader = nullptr;
};
} // namespace

TEST(MaterialColorSpace, Conversions)
{
    // The three inputs pick different branches. 0.04045 is the end of the sRGB curve's straight
    // segment, giving about 0.00313; 2.0 lies above 1 and takes a plain 2.2 power, about 4.59; a
    // negative value clamps to zero.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.04045f), 0.04045f / 12.92f);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(2.0f), std::pow(2.0f, 2.2f));
    EXPECT_EQ(LinearToGammaSpace(-1.0f), 0.0f);
}

TEST_F(MaterialTest, NewMaterialSavesTheShaderDefaults)
{
    Material* m = Make();
    EXPECT_STREQ(m->GetName(), "Material/Blend");
    const VeltoPropertySheet& saved = m->GetSavedProperties();
    // Asserted before the lookup below, because at() throws on a missing key.
    ASSERT_EQ(saved.m_Colors.count(FastPropertyName("_Color")), 1u);
    EXPECT_EQ(saved.m_Colors.at(FastPropertyName("_Color")).r, 1.0f);
    EXPECT_EQ(saved.m_Floats.at(FastPropertyName("_Cutoff")), 0.5f);
    // The texture's companion values are not saved as colours; its entry has the default placement.
    EXPECT_EQ(saved.m_Colors.count(FastPropertyName("_MainTex_ST")), 0u);
    ASSERT_EQ(saved.m_TexEnvs.count(FastPropertyName("_MainTex")), 1u);
    EXPECT_EQ(saved.m_TexEnvs.at(FastPropertyName("_MainTex")).m_Scale.x, 1.0f);
    EXPECT_EQ(m->GetActualRenderQueue(), 2000);
    // Zero is a real queue, not "unset": the member starts at -1, and with that the material
    // reported 2000.
    m->SetCustomRenderQueue(0);
    EXPECT_EQ(m->GetActualRenderQueue(), 0);
    EXPECT_EQ(m->GetPassCount(), 1);
}

TEST_F(MaterialTest, ColoursAreSavedAsAuthoredAndUsedInLinearSpace)
{
    Material* m = Make();
    const FastPropertyName color("_Color");
    ColorRGBA half;
    half.r = half.g = half.b = half.a = 0.5f;

    s_ColorSpace = kLinearColorSpace;
    m->SetColor(color, half);
    EXPECT_EQ(m->GetSavedProperties().m_Colors.at(color).r, 0.5f);
    // The sheet holds the converted colour: ((0.5 + 0.055) / 1.055)^2.4 is about 0.214. Alpha is
    // not a colour intensity and stays exactly 0.5.
    const Vector4f& used = m->GetPropertySheet()->GetVectors().at(color);
    EXPECT_NEAR(used.x, 0.214f, 0.001f);
    EXPECT_EQ(used.w, 0.5f);
    // GetColor converts the sheet's value back to gamma, so red needs a tolerance for the round
    // trip while alpha, never converted, compares exactly.
    EXPECT_NEAR(m->GetColor(color).r, 0.5f, 1e-4f);
    EXPECT_EQ(m->GetColor(color).a, 0.5f);

    s_ColorSpace = kGammaColorSpace;
    m->SetColor(color, half);
    EXPECT_EQ(m->GetPropertySheet()->GetVectors().at(color).x, 0.5f);
}

TEST_F(MaterialTest, UnsavedValuesLastUntilTheNextBuild)
{
    Material* m = Make();
    const FastPropertyName name("_MaterialNeverDeclared");
    // The shader does not declare this name, so the value reaches the sheet but not the saved
    // properties. Awake rebuilds the sheet from the saved side, and the 3 becomes 0, whereas the
    // declared _Glow below survives the same call.
    m->SetFloat(name, 3.0f);
    EXPECT_EQ(m->GetFloat(name), 3.0f);
    m->Awake(0);
    EXPECT_EQ(m->GetFloat(name), 0.0f);
    // A texture name nobody set reports scale 1, not 0, which would collapse the texture
    // coordinates.
    EXPECT_EQ(m->GetTextureScale(FastPropertyName("_MaterialNoTexture")).x, 1.0f);
    m->SetFloat(FastPropertyName("_Glow"), 7.0f);
    m->Awake(0);
    EXPECT_EQ(m->GetFloat(FastPropertyName("_Glow")), 7.0f);
}

TEST_F(MaterialTest, InstancesArePerRenderer)
{
    // Must exist before the first instantiation to catch messages from all of them.
    TestConsoleCapture console;
    Material* m = Make();
    Material* copy = Keep(Material::GetInstantiatedMaterial(m, 1234, true));
    EXPECT_NE(copy, m);
    EXPECT_STREQ(copy->GetName(), "Material/Blend (Instance)");
    // The copy remembers renderer 1234 as its owner, so asking again for that renderer returns it
    // unchanged. Renderer 99 is not the owner and gets a copy of the copy, hence the doubled
    // suffix.
    EXPECT_EQ(Material::GetInstantiatedMaterial(copy, 1234, true), copy);
    Material* again = Keep(Material::GetInstantiatedMaterial(copy, 99, true));
    EXPECT_STREQ(again->GetName(), "Material/Blend (Instance) (Instance)");
    // In play mode the copy is made without the edit-mode message.
    Keep(Material::GetInstantiatedMaterial(m, 555, false));
    EXPECT_TRUE(console.Empty());
}

TEST_F(MaterialTest, NoShaderMeansTheErrorShader)
{
    Material* m = Keep(Material::CreateMaterial(nullptr, 0));
    EXPECT_STREQ(m->GetName(), "");
    EXPECT_EQ(m->GetShader(), Shader::GetErrorShader());
    // Even without a shader of its own the material has a sheet, so pass setup below works and
    // counts as one call.
    ASSERT_NE(m->GetPropertySheet(), nullptr);
    const int before = ShaderTestDevice().GetFrameStats().setPassCalls;
    m->SetPass(0, GetGlobalShaderState());
    EXPECT_EQ(ShaderTestDevice().GetFrameStats().setPassCalls, before + 1);
    EXPECT_EQ(m->GetStateKeyHash(), 0u);
}

TEST_F(MaterialTest, StoredFormRoundTripsWithAnEqualCRC)
{
    Material* m = Make();
    m->SetFloat(FastPropertyName("_DstBlend"), 10.0f);
    m->SetFloat(FastPropertyName("_Cutoff"), 0.25f);
    m->SetShaderKeywords("MAT_KEY_A MAT_KEY_B");
    m->SetTag(Prismor::GetTagID("RenderType"), Prismor::GetTagID("Opaque"));
    m->SetLightmapFlags(2);
    const std::vector<uint8_t> bytes = FuzzWriteObject(*m);
    // Saved entries are written in name order whatever the registration order.
    ASSERT_NE(Find(bytes, "_Cutoff"), std::string::npos);
    // The shader declares _DstBlend before _Cutoff, and the test sets them in that order too, so
    // only sorting by name can put _Cutoff first.
    EXPECT_LT(Find(bytes, "_Cutoff"), Find(bytes, "_DstBlend"));

    Material* read = Keep(Material::CreateFromCode(4));
    FuzzStreamInto<StreamRead>(*read, bytes.data(), bytes.size());
    // Streaming fills in the stored members; Awake then builds the sheet from them, which the
    // GetFloat check below depends on.
    read->Awake(0);
    EXPECT_EQ(read->ComputeCRC(), m->ComputeCRC());
    EXPECT_EQ(read->GetShaderKeywords(), "MAT_KEY_A MAT_KEY_B");
    EXPECT_EQ(read->GetTag(Prismor::GetTagID("RenderType")), Prismor::GetTagID("Opaque"));
    EXPECT_EQ(read->GetLightmapFlags(), 2u);
    EXPECT_EQ(read->GetFloat(FastPropertyName("_Cutoff")), 0.25f);
    // Shows that the CRC really covers saved floats, so the equality above is not met by a
    // constant.
    read->SetFloat(FastPropertyName("_Cutoff"), 0.75f);
    EXPECT_NE(read->ComputeCRC(), m->ComputeCRC());

    // The converting read over the material's own type tree reads the same.
    Material* converted = Keep(Material::CreateFromCode(4));
    FuzzConvertInto(*converted, bytes.data(), bytes.size());
    converted->Awake(0);
    EXPECT_EQ(converted->ComputeCRC(), m->ComputeCRC());
    EXPECT_EQ(converted->GetTag(Prismor::GetTagID("RenderType")), Prismor::GetTagID("Opaque"));
}

TEST_F(MaterialTest, PassSetupRestoresKeywordsAndFollowsStateProperties)
{
    Material* m = Make();
    m->SetShaderKeywords("MAT_PASS_KEY");
    GlobalShaderState& global = GetGlobalShaderState();
    const ShaderKeywordSet before = global.globalKeywords;
    const int statsBefore = ShaderTestDevice().GetFrameStats().setPassCalls;
    EXPECT_NE(m->SetPass(0, global), nullptr);
    // The material's keywords join the global set only while the pass is being set up; leaking
    // them would change the variants chosen for later draws.
    EXPECT_TRUE(global.globalKeywords == before);
    EXPECT_EQ(ShaderTestDevice().GetFrameStats().setPassCalls, statsBefore + 1);

    // Taken after the first pass, when the hash belongs to _SrcBlend = 1. Changing _Glow leaves it
    // valid, changing _SrcBlend marks it dirty, and the next SetPass computes the new one.
    const uint32_t key = m->GetStateKeyHash();
    m->SetFloat(FastPropertyName("_Glow"), 5.0f);
    EXPECT_FALSE(m->IsStateKeyDirty());
    m->SetFloat(FastPropertyName("_SrcBlend"), 5.0f);
    EXPECT_TRUE(m->IsStateKeyDirty());
    m->SetPass(0, global);
    EXPECT_FALSE(m->IsStateKeyDirty());
    EXPECT_NE(m->GetStateKeyHash(), key);
    // The pass keeps device states keyed by the material's hash, stored as signed, hence the cast.
    // The whole list is searched because the state for the earlier blend value may still be in it.
    Prismor::Pass* pass = m_Shader->GetShaderData()->subShaders[0]->passes[0];
    bool found = false;
    for (const Prismor::DeviceStateSet& s : pass->state.deviceStates)
        found |= s.key == int32_t(m->GetStateKeyHash()) && s.blend->sourceState.srcBlend == 5;
    EXPECT_TRUE(found);

    Material* other = Make();
    // Differs from the first material in _Glow (9 against 5) and in keywords but agrees on both
    // blend factors, so the hashes must match and the two can share a device state.
    other->SetFloat(FastPropertyName("_Glow"), 9.0f);
    other->SetFloat(FastPropertyName("_SrcBlend"), 5.0f);
    other->UpdateKeywordState();
    EXPECT_EQ(other->GetStateKeyHash(), m->GetStateKeyHash());

    // A foreign shader's pass counts no set-pass call; its shadow-caster form counts one.
    const int statsForeign = ShaderTestDevice().GetFrameStats().setPassCalls;
    m->SetPassWithShader(0, Shader::GetErrorShader(), global);
    EXPECT_EQ(ShaderTestDevice().GetFrameStats().setPassCalls, statsForeign);
    m->SetShadowCasterPassWithShader(Shader::GetErrorShader(), global);
    EXPECT_EQ(ShaderTestDevice().GetFrameStats().setPassCalls, statsForeign + 1);
}

TEST_F(MaterialTest, MaterialKeywordsPastTheUsedWordsAreNotMerged)
{
    GlobalShaderState& global = GetGlobalShaderState();
    ShaderKeywordSet seen;
    // With one word in use, keyword 3 is inside the merged range and keyword 70 is past it.
    global.keywordWordCount = 1;
    {
        ShaderKeywordSet material;
        material.Enable(70);
        material.Enable(3);
        ScopedGlobalKeywordUnion scope(material);
        // Copied inside the block because the scope's destructor takes the material's keywords out
        // again, as the last check confirms.
        seen = global.globalKeywords;
    }
    EXPECT_FALSE(seen.IsEnabled(70));
    EXPECT_TRUE(seen.IsEnabled(3));
    EXPECT_FALSE(global.globalKeywords.IsEnabled(3));
    global.keywordWordCount = 2;
}

namespace
{
// The width is a mutable member so a test can resize the texture while it stays bound; texel size
// follows it, 1/4 giving 0.25 and 1/8 giving 0.125.
class FakeTexture : public ShaderTexture
{
public:
    TextureID GetTextureID() const override { return 77; }
    int GetDimension() const override { return kTexDim2D; }
    int GetGLWidth() const override { return width; }
    int GetGLHeight() const override { return 4; }
    float GetTexelSizeX() const override { return 1.0f / float(width); }
    float GetTexelSizeY() const override { return 0.25f; }
    int width = 4;
};
FakeTexture* s_FakeTexture = nullptr;
// Any other identifier, including 0 for no texture, resolves to null.
ShaderTexture* ResolveFake(int32_t id) { return id == 4242 ? s_FakeTexture : nullptr; }
// The fake texture as instance 4242 for the test's length.
struct ResolvedFake
{
    FakeTexture texture;
    ResolvedFake()
    {
        s_FakeTexture = &texture;
        SetMaterialTextureResolver(&ResolveFake);
    }
    // Materials bound to the texture must be deleted before this runs, since the texture goes with
    // this object and their sheets are registered with it.
    ~ResolvedFake()
    {
        SetMaterialTextureResolver(nullptr);
        s_FakeTexture = nullptr;
    }
};
} // namespace

TEST_F(MaterialTest, TexturesAndCopies)
{
    ResolvedFake fake;
    FakeTexture& texture = fake.texture;
    const FastPropertyName mainTex("_MainTex");
    {
        Material* m = Make();
        m->SetTexture(mainTex, 4242);
        EXPECT_EQ(m->GetTexture(mainTex), 4242);
        // The sheet holds the resolved texture itself, while the saved side keeps only the
        // identifier.
        EXPECT_EQ(m->GetPropertySheet()->GetTexEnvs().at(mainTex).texEnv->texture, &texture);
        m->SetTextureScale(mainTex, Vector2f(2, 3));
        EXPECT_EQ(m->GetTextureScale(mainTex).y, 3.0f);
        EXPECT_EQ(m->GetSavedProperties().m_TexEnvs.at(mainTex).m_Scale.x, 2.0f);

        // A copy takes the saved values and builds its own sheet; keywords stay behind.
        m->SetShaderKeywords("MAT_COPY_KEY");
        Material* copy = Keep(Material::CreateMaterialCopy(*m, 0));
        EXPECT_EQ(copy->GetTexture(mainTex), 4242);
        EXPECT_EQ(copy->GetTextureScale(mainTex).x, 2.0f);
        EXPECT_TRUE(copy->GetShaderKeywords().empty());
        EXPECT_NE(copy->GetPropertySheet(), m->GetPropertySheet());
        // Sheets unregister from the texture when their materials go.
        for (Object*& o : m_Objects)
            DeleteObject(o);
        // Emptied so that fixture teardown does not meet the deleted objects again.
        m_Objects.clear();
    }
    EXPECT_TRUE(texture.GetTexEnvUsers().empty());
}

TEST_F(MaterialTest, BindingTheSameTextureAgainRefreshesWhatChanged)
{
    ResolvedFake fake;
    FakeTexture& texture = fake.texture;
    const FastPropertyName mainTex("_MainTex");
    Material* m = Make();
    // Returns a copy looked up afresh on each call, so every check sees the sheet as it is at that
    // moment.
    auto entry = [&] { return m->GetPropertySheet()->GetTexEnvs().at(mainTex); };
    m->SetTextureWithScaleOffset(mainTex, 4242, Vector2f(2, 3), Vector2f(0.5f, 0));
    // Repeating identical arguments must leave the entry intact. The scale and offset pack into
    // one vector as scale x, scale y, offset x, offset y.
    m->SetTextureWithScaleOffset(mainTex, 4242, Vector2f(2, 3), Vector2f(0.5f, 0));
    EXPECT_EQ(Vector4f(entry().scaleOffset), Vector4f(2, 3, 0.5f, 0));
    EXPECT_EQ(entry().texelSize[2], 4.0f);

    texture.width = 8; // the texture changed under the same binding
    // Same identifier, scale and offset as before, yet the texel data must be read again: element
    // 0 is 1/width and element 2 is the width.
    m->SetTextureWithScaleOffset(mainTex, 4242, Vector2f(2, 3), Vector2f(0.5f, 0));
    EXPECT_EQ(entry().texelSize[0], 0.125f);
    EXPECT_EQ(entry().texelSize[2], 8.0f);
    m->SetTextureWithScaleOffset(mainTex, 4242, Vector2f(2, 3), Vector2f(0, 0.25f));
    EXPECT_EQ(Vector4f(entry().scaleOffset), Vector4f(2, 3, 0, 0.25f));
    EXPECT_EQ(m->GetSavedProperties().m_TexEnvs.at(mainTex).m_Offset.y, 0.25f);
    // Identifier 0 unbinds on both sides: the sheet entry remains but its texture ID becomes 0.
    m->SetTextureWithScaleOffset(mainTex, 0, Vector2f(2, 3), Vector2f(0, 0.25f));
    EXPECT_EQ(entry().texEnv->textureID, 0) << "no texture";
    EXPECT_EQ(m->GetTexture(mainTex), 0);
    // The fake texture is local and dies at the end of this body, before TearDown, so the material
    // using it has to go first.
    for (Object*& o : m_Objects)
        DeleteObject(o);
    m_Objects.clear();
}
