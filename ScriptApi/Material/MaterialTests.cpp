// Tests of the material and shader script API: property identifiers, colours in linear space,
// copies, pass selection and its refusal, compute-buffer binding.
#include "ScriptApi/Material/Material.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/ScriptRenderState.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Lighting/QualitySettings.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderTestSupport.h"
#include "ScriptApi/Sprite/Sprite.h"

using namespace ScriptApiTesting;

namespace
{
using VeltoEngine::CastObject;
using VeltoEngine::Color;
using VeltoEngine::ComputeBuffer;
using VeltoEngine::Object;
using VeltoEngine::Texture2D;
using VeltoEngine::Vector2;
// The colour space provider is a plain function pointer and can't capture the fixture, so the
// value sits at namespace scope. A test may change it; SetUp puts gamma back before the next one.
int s_ColorSpace = kGammaColorSpace;
int ColorSpaceForTest() { return s_ColorSpace; }

// Leaves the braces of Shader, SubShader and Pass open; SetUp appends the programs and then the
// three closing braces.
const char kTintShader[] =
    "Shader \"Script/Tint\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) _Glow (\"Glow\", Float) = 2 "
    "_MainTex (\"Tex\", 2D) = \"white\" { } } SubShader { Pass { ";

// Each test gets a native shader, the script object that wraps it and a script material built from
// that wrapper. The material depends on the shader, so destruction runs the other way round from
// creation.
class MaterialScriptTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        SetShaderTestCaps();
        SetGfxDevice(&ShaderTestDevice());
        SetRealGfxDevice(&ShaderTestDevice());
        SetGLESGpuProgramFactory(&CreateRecordingGpuProgram);
        SetManagerPtrByIndex(kScriptMapperSlot, &ShaderTestScriptMapper());
        GetGlobalShaderState().keywordWordCount = 2;
        s_ColorSpace = kGammaColorSpace;
        SetActiveColorSpaceProvider(&ColorSpaceForTest);
        m_NativeShader = ::Shader::CreateFromText((std::string(kTintShader) + GlesPrograms() + " } } }").c_str());
        // A failed ASSERT returns from SetUp at once, so no material is built from a missing or
        // unsupported shader.
        ASSERT_TRUE(m_NativeShader && m_NativeShader->IsSupported());
        m_Shader = CastObject<VeltoEngine::Shader>(Ref<ManagedObject>(GetScriptingObject(m_NativeShader)));
        m_Material = ManagedNew<VeltoEngine::Material>(m_Shader);
    }
    void TearDown() override
    {
        // Stops the engine from asking ColorSpaceForTest, so that a linear setting left by a test
        // doesn't reach tests outside this fixture.
        SetActiveColorSpaceProvider(nullptr);
        // The materials, those in m_Made included, go before the native shader they were built
        // from.
        Object::DestroyImmediate(m_Material);
        for (Ref<Object>& made : m_Made)
            Object::DestroyImmediate(made);
        DeleteObject(m_NativeShader);
        ::Shader::ApplyScheduledChanges();
        SetManagerPtrByIndex(kScriptMapperSlot, nullptr);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        ScriptApiTest::TearDown();
    }
    // Gives the engine's material behind the script object, for looking at stored values that the
    // script API converts. The cast is unchecked and holds while m_Material has not been
    // destroyed.
    Velto::Material& Native() { return *static_cast<Velto::Material*>(m_Material->m_CachedPtr); }

    ::Shader* m_NativeShader = nullptr;
    Ref<VeltoEngine::Shader> m_Shader;
    Ref<VeltoEngine::Material> m_Material;
    // Objects a test creates and leaves for TearDown to destroy. One that a test destroys itself,
    // such as the grass material below, isn't added.
    std::vector<Ref<Object>> m_Made;
};

TEST_F(MaterialScriptTest, RegistersTheCallsOfEachClass)
{
    ExpectInternalCallsOfClass("Shader", {"get_isSupported", "PropertyToID"});
    // These are the names of the engine calls, not of the public methods: both SetFloat overloads
    // share one entry, while set_color, SetVector and SetInt have none of their own.
    ExpectInternalCallsOfClass("Material", {"Internal_CreateWithShader", "Internal_CreateWithMaterial", "get_shader",
                                            "INTERNAL_CALL_SetColor", "GetColor", "SetTexture", "GetTexture",
                                            "Internal_GetTextureScale", "INTERNAL_CALL_SetTextureScale", "INTERNAL_CALL_SetMatrix",
                                            "SetFloat", "SetBuffer", "HasProperty", "get_passCount", "SetPass"});
}

TEST_F(MaterialScriptTest, PropertyIdentifiersAreStablePerName)
{
    const int32_t id = VeltoEngine::Shader::PropertyToID(ManagedStringNew("_Color"));
    // ManagedStringNew is called again for the same text, so the match rests on the characters and
    // not on the string object.
    EXPECT_EQ(VeltoEngine::Shader::PropertyToID(ManagedStringNew("_Color")), id);
    EXPECT_NE(VeltoEngine::Shader::PropertyToID(ManagedStringNew("_Glow")), id);
    EXPECT_EQ(VeltoEngine::Shader::PropertyToID(nullptr), -1);
    EXPECT_TRUE(m_Material->HasProperty(id));
    // Asking about an unknown name answers false; it doesn't add the property to the material.
    EXPECT_FALSE(m_Material->HasProperty(ManagedStringNew("_Missing")));
}

TEST_F(MaterialScriptTest, ColoursGoLinearIntoTheSheetAndReadBackAsSet)
{
    // Has to be set before the colour is, since the conversion takes place on the write. The read
    // below converts back under the same setting.
    s_ColorSpace = kLinearColorSpace;
    m_Material->set_color(Color(0.5f, 0.5f, 0.5f, 0.5f));
    const FastPropertyName name("_Color");
    const Vector4f stored = Native().GetPropertySheet()->GetVectors().find(name)->second;
    // By the sRGB curve, ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.2140411. Alpha is coverage and not
    // light, so it stays at 0.5 and compares exactly.
    EXPECT_NEAR(stored.x, 0.2140411f, 1e-6f);
    EXPECT_EQ(stored.w, 0.5f);
    const Color back = m_Material->get_color();
    // The channel went through the curve and back, which costs some rounding; alpha did not.
    EXPECT_NEAR(back.r, 0.5f, 1e-5f);
    EXPECT_EQ(back.a, 0.5f);
    EXPECT_EQ(m_Material->GetColor(ManagedStringNew("_NotThere")), Color(0, 0, 0, 0));
}

TEST_F(MaterialScriptTest, CopiesKeepTheTintAndTheName)
{
    m_Material->set_name(ManagedStringNew("Tinted"));
    m_Material->SetColor(ManagedStringNew("_Color"), Color(1, 0, 0, 1));
    m_Material->SetFloat(ManagedStringNew("_Glow"), 5);
    Ref<VeltoEngine::Material> copy = ManagedNew<VeltoEngine::Material>(m_Material);
    m_Made.push_back(copy.Get());
    EXPECT_EQ(ManagedStringToCpp(copy->get_name().Get()), "Tinted");
    // SetUp left the colour space at gamma, so the channels aren't converted and the colours can
    // be compared exactly.
    EXPECT_EQ(copy->get_color(), Color(1, 0, 0, 1));
    EXPECT_EQ(copy->get_shader().Get(), m_Shader.Get());
    // The empty references are typed in order to choose the constructor; a bare nullptr would fit
    // both. Each overload has to raise by itself.
    EXPECT_EQ(ScriptExceptionClassOf([] { ManagedNew<VeltoEngine::Material>(Ref<VeltoEngine::Material>()); }),
              "System.NullReferenceException");
    EXPECT_EQ(ScriptExceptionClassOf([] { ManagedNew<VeltoEngine::Material>(Ref<VeltoEngine::Shader>()); }),
              "System.NullReferenceException");
}

TEST_F(MaterialScriptTest, TexturesAndScalesGoThroughTheMainTextureName)
{
    Ref<Texture2D> texture = ManagedNew<Texture2D>(4, 4);
    m_Made.push_back(texture.Get());
    m_Material->set_mainTexture(texture);
    EXPECT_EQ(m_Material->get_mainTexture().Get(), texture.Get());
    m_Material->set_mainTextureScale(Vector2(2, 3));
    // Written through the main texture's setter and read by name, which shows that both reach the
    // property _MainTex.
    EXPECT_EQ(m_Material->GetTextureScale(ManagedStringNew("_MainTex")), Vector2(2, 3));
    // The same the other way round: clearing the texture by name empties what get_mainTexture
    // returns.
    m_Material->SetTexture(ManagedStringNew("_MainTex"), nullptr);
    EXPECT_FALSE(m_Material->get_mainTexture());
}

TEST_F(MaterialScriptTest, SetPassOutsideThePassesLogsAndAnswersFalse)
{
    m_Material->set_name(ManagedStringNew("M"));
    EXPECT_EQ(m_Material->get_passCount(), 1);
    TestConsoleCapture log;
    // With one pass the valid range is 0 to 0, so 1 is the first number outside it. The message
    // quotes the material's name, which is why the test sets one.
    EXPECT_FALSE(m_Material->SetPass(1));
    EXPECT_TRUE(log.Contains("Trying to access pass 1, but material 'M' subshader (0) has only 1 valid passes.")) << log.Text();
    EXPECT_FALSE(m_Material->SetPass(-1));
    EXPECT_TRUE(m_Material->SetPass(0));
    EXPECT_TRUE(HasScriptCurrentPass());
}

TEST_F(MaterialScriptTest, APassThatNeedsSoftVegetationIsRefusedWhereTheQualityLevelLacksIt)
{
    ::Shader* native = ::Shader::CreateFromText(
        ("Shader \"Script/Grass\" { SubShader { Pass { Tags { \"RequireOptions\"=\"SoftVegetation\" } " + GlesPrograms() +
         " } } }")
            .c_str());
    ASSERT_TRUE(native && native->IsSupported());
    Ref<VeltoEngine::Material> grass =
        ManagedNew<VeltoEngine::Material>(CastObject<VeltoEngine::Shader>(Ref<ManagedObject>(GetScriptingObject(native))));
    QualitySettings* quality = ::Object::Produce<QualitySettings>();
    quality->Reset();
    SetManagerPtrByIndex(kQualitySettingsSlot, quality);
    // The same material is asked under both settings, so the requirement must be checked at the
    // time of SetPass and not once when the material is made.
    for (bool soft : {false, true})
    {
        SCOPED_TRACE(soft);
        // Each level gets the same value, so the outcome doesn't depend on which level is current.
        for (QualitySetting& level : quality->GetLevels())
            level.softVegetation = soft;
        // Without this, the pass that m_Material sets at the end of the first round would still be
        // current in the second and could hide a grass pass that was not set.
        SetScriptCurrentPass(0, nullptr, nullptr);
        EXPECT_EQ(soft, grass->SetPass(0));
        EXPECT_EQ(soft, HasScriptCurrentPass()) << "a refused pass leaves the device as it was";
        EXPECT_TRUE(m_Material->SetPass(0)) << "passes without the requirement are not affected";
    }
    SetScriptCurrentPass(0, nullptr, nullptr);
    // The slot is emptied before the settings are deleted, so that the manager table isn't left
    // pointing at a destroyed object.
    SetManagerPtrByIndex(kQualitySettingsSlot, nullptr);
    DeleteObject(quality);
    // Again the material first, then the shader it uses.
    Object::DestroyImmediate(grass);
    DeleteObject(native);
}

TEST_F(MaterialScriptTest, BuffersBindTheirDeviceHandle)
{
    Ref<ComputeBuffer> buffer = ManagedNew<ComputeBuffer>(4, 16);
    m_Material->SetBuffer(ManagedStringNew("_Data"), buffer);
    const ::ComputeBuffer* native = static_cast<::ComputeBuffer*>(buffer->m_Ptr);
    ASSERT_NE(native, nullptr);
    EXPECT_NE(native->GetBufferHandle(), 0);
    // The script object lives on after Release, so a script can still hand it over. Binding it, or
    // binding null, has to return without raising.
    buffer->Release();
    m_Material->SetBuffer(ManagedStringNew("_Data"), buffer);
    m_Material->SetBuffer(ManagedStringNew("_Data"), nullptr);
}
}
