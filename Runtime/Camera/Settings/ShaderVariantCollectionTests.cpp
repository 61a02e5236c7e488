// Shader variant warm-up on the recording device: which passes draw the degenerate triangle, with
// which keywords, and what the warm-up leaves behind; the graphics settings' start-up call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Settings/GraphicsSettings.h"
#include "Runtime/Camera/Settings/ShaderVariantCollection.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderRuntime.h"

namespace
{
// Remembers the global keywords each drawn chunk was drawn with.
class KeywordRecordingVBO : public RecordingDynamicVBO
{
public:
    // The keywords are copied at the moment of the draw, because WarmUp has put the old ones back
    // by the time a test can look.
    void DrawChunk(const ShaderChannelBindings& bindings, VertexDeclaration* declaration) override
    {
        drawnWith.push_back(GetGlobalShaderState().globalKeywords);
        RecordingDynamicVBO::DrawChunk(bindings, declaration);
    }
    std::vector<ShaderKeywordSet> drawnWith;
};

class WarmUpDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    // Every dynamic buffer this device makes is the recording kind, which is what makes the static
    // cast in VBO() valid.
    DynamicVBO* CreateDynamicVBO() override { return new KeywordRecordingVBO(); }
    KeywordRecordingVBO& VBO() { return *static_cast<KeywordRecordingVBO*>(GetDynamicVBO(*this)); }
};

std::string PassWithLightMode(const char* lightMode)
{
    return std::string("Pass { Tags { \"LightMode\"=\"") + lightMode + "\" } Color (1,1,1,1) }\n";
}

// Fixture that makes a recording device current and owns the objects its helpers create.
// Everything pushed to m_Objects is deleted in TearDown, so tests must not delete those objects
// themselves.
class ShaderVariantWarmUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitShaderRuntime();
        SetGfxDevice(&m_Device);
        m_SavedLOD = GlobalMaximumLOD();
    }
    void TearDown() override
    {
        GlobalMaximumLOD() = m_SavedLOD;
        // The objects are deleted while a device is still set; only then is the device taken away.
        for (Object* o : m_Objects)
            DeleteObject(o);
        SetGfxDevice(nullptr);
    }
    Shader& MakeShader(const std::string& subShaders)
    {
        // Fallback Off keeps passes of another shader out, so the passes found are just those the
        // test wrote.
        Shader* shader = Shader::CreateFromText(("Shader \"Test/WarmUp\" { " + subShaders + " Fallback Off }").c_str());
        EXPECT_NE(nullptr, shader);
        m_Objects.push_back(shader);
        return *shader;
    }
    ShaderVariantCollection& MakeCollection()
    {
        ShaderVariantCollection* c = ShaderVariantCollection::Create();
        m_Objects.push_back(c);
        return *c;
    }
    static ShaderVariant Variant(int passType, const char* keyword = nullptr)
    {
        ShaderVariant v;
        v.passType = passType;
        // Without a keyword the set stays empty, and the variant is then drawn with no global
        // keywords at all.
        if (keyword)
            v.keywords.Enable(ShaderKeyword::Create(keyword));
        return v;
    }

    WarmUpDevice m_Device;
    std::vector<Object*> m_Objects;
    int32_t m_SavedLOD = 0;
};

// All four variants belong to one shader, so they are visited in the order they were added. Two of
// them have a pass to draw with, and the other two are skipped.
TEST_F(ShaderVariantWarmUpTest, DrawsEachVariantOnceWithItsKeywordsAndRestoresTheGlobalOnes)
{
    Shader& shader = MakeShader("SubShader { " + PassWithLightMode("Always") + PassWithLightMode("ForwardBase") + " }");
    ShaderVariantCollection& collection = MakeCollection();
    collection.Add(&shader, Variant(Prismor::kLightModeForwardBase, "WARMUP_A"));
    collection.Add(&shader, Variant(Prismor::kLightModeAlways, "WARMUP_B"));
    collection.Add(&shader, Variant(12, "WARMUP_C"));                              // beyond the light modes
    collection.Add(&shader, Variant(Prismor::kLightModeShadowCaster, "WARMUP_D")); // no such pass

    // This keyword is used by none of the variants, so any keyword set left over from the warm-up
    // would differ from it.
    ShaderKeywordSet before;
    before.Enable(ShaderKeyword::Create("WARMUP_GLOBAL"));
    GetGlobalShaderState().globalKeywords = before;
    const Matrix4x4f projection = m_Device.GetProjectionMatrix();

    collection.WarmUp();
    KeywordRecordingVBO& vbo = m_Device.VBO();
    ASSERT_EQ(2u, vbo.drawnWith.size());
    // Only the keywords of the helper's result are compared, so the pass type 0 passed here plays
    // no part.
    EXPECT_TRUE(vbo.drawnWith[0] == Variant(0, "WARMUP_A").keywords);
    EXPECT_TRUE(vbo.drawnWith[1] == Variant(0, "WARMUP_B").keywords);
    // One chunk serves both draws. It holds 3 vertices of 60 bytes, which gives the 180 zero bytes
    // checked next.
    EXPECT_EQ(1, vbo.chunksTaken);
    EXPECT_EQ(std::vector<uint8_t>(180, 0), vbo.vertices);
    EXPECT_EQ(kPrimitiveTriangleStrip, vbo.chunkTopology);
    EXPECT_TRUE(GetGlobalShaderState().globalKeywords == before);
    // 64 bytes are the 16 floats of the matrix.
    EXPECT_EQ(0, std::memcmp(projection.GetPtr(), m_Device.GetProjectionMatrix().GetPtr(), 64));
    EXPECT_TRUE(collection.IsWarmedUp());
    // The frame begun for the warm-up is ended again.
    EXPECT_FALSE(m_Device.IsInsideFrame());

    // The second call returns at the warmed-up flag, so neither the draws nor the chunks increase.
    collection.WarmUp();
    EXPECT_EQ(2u, vbo.drawnWith.size());
    EXPECT_EQ(1, vbo.chunksTaken);
}

TEST_F(ShaderVariantWarmUpTest, SubShadersAboveTheLODLimitAndGrabPassesDrawNothing)
{
    Shader& tooDetailed = MakeShader("SubShader { LOD 300 " + PassWithLightMode("Always") + " }");
    // The grab pass stays in the shader only on a device that can grab.
    GfxCaps& caps = GetGfxCaps();
    const GfxCaps savedCaps = caps;
    // The capabilities are changed only while this shader is built and are put back right after.
    caps.hasRenderToTexture = caps.grabPassSupported = true;
    caps.imageEffectLevel = 1;
    Shader& grab = MakeShader("SubShader { GrabPass { } " + PassWithLightMode("Always") + " }");
    caps = savedCaps;
    ASSERT_EQ(Prismor::kPassTypeGrab, grab.GetShaderData()->subShaders[0]->passes[0]->type);
    // With the limit lowered to 200, the LOD 300 sub-shader is passed over and the LOD 100 one
    // supplies the single draw. In the grab shader the pass at index 0 is found first, and since
    // it is not a normal pass the variant is dropped without trying the next pass.
    Shader& lodFallback = MakeShader("SubShader { LOD 300 " + PassWithLightMode("Vertex") + " } SubShader { LOD 100 " +
                                     PassWithLightMode("Vertex") + " }");
    ShaderVariantCollection& collection = MakeCollection();
    collection.Add(&tooDetailed, Variant(Prismor::kLightModeAlways));
    collection.Add(&grab, Variant(Prismor::kLightModeAlways));
    collection.Add(&lodFallback, Variant(Prismor::kLightModeVertex));
    // Lowered after the shaders are built, which would otherwise drop the detailed sub-shaders.
    GlobalMaximumLOD() = 200;
    collection.WarmUp();
    // Only the sub-shader within the limit draws.
    EXPECT_EQ(1u, m_Device.VBO().drawnWith.size());
}

TEST_F(ShaderVariantWarmUpTest, NullDeviceDrawsNoChunkButMarksTheCollection)
{
    WarmUpDevice nullDevice(kGfxRendererNull);
    SetGfxDevice(&nullDevice);
    Shader& shader = MakeShader("SubShader { " + PassWithLightMode("Always") + " }");
    ShaderVariantCollection& collection = MakeCollection();
    collection.Add(&shader, Variant(Prismor::kLightModeAlways));
    collection.WarmUp();
    EXPECT_TRUE(collection.IsWarmedUp());
    // This accessor does not create a buffer, so null shows that the warm-up never asked for one
    // on the null renderer.
    EXPECT_EQ(nullptr, nullDevice.GetDynamicVBOIfCreated());
    // The null device is local to this test, so the fixture's device has to be current again
    // before it goes out of scope.
    SetGfxDevice(&m_Device);
}

TEST_F(ShaderVariantWarmUpTest, PreloadedCollectionsWarmUpWhenTheyResolve)
{
    Shader& shader = MakeShader("SubShader { " + PassWithLightMode("Always") + " }");
    ShaderVariantCollection& collection = MakeCollection();
    collection.Add(&shader, Variant(Prismor::kLightModeAlways));
    GraphicsSettings* settings = Object::Produce<GraphicsSettings>();
    m_Objects.push_back(settings);
    // A null reference and one to an object that no longer exists are skipped.
    ShaderVariantCollection* gone = ShaderVariantCollection::Create();
    // The reference is taken while the object is alive and outlives it, which gives a non-null
    // reference that no longer resolves.
    const PPtr<ShaderVariantCollection> goneReference(gone);
    DeleteObject(gone);
    settings->m_PreloadedShaders = {PPtr<ShaderVariantCollection>(), goneReference, PPtr<ShaderVariantCollection>(&collection)};
    settings->WarmupPreloadedShaders();
    EXPECT_TRUE(collection.IsWarmedUp());
    // One draw in total: the two unusable references came first in the list and did not stop the
    // valid one from being reached.
    EXPECT_EQ(1u, m_Device.VBO().drawnWith.size());
}
} // namespace
