/*
 * Checks how property sheets keep a texture's companion vectors in step, which source a lookup
 * reports, and what a copied sheet shares with its original. Setting a texture registers the
 * sheet's slot with that texture, so the tests read results back from both the sheet's vector map
 * and the texture's user list. A fake texture supplies fixed sizes and an adjustable UV scale. The
 * global sheet and built-in values are shared state that outlives a single test, so values written
 * there remain visible to later ones.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include <gtest/gtest.h>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTexture.h"

using namespace Prismor;

namespace
{
// The default 64 by 32 size has unequal sides, so swapped axes would show, and powers of two, so
// the reciprocals are exact floats.
class FakeTexture : public ShaderTexture
{
public:
    FakeTexture(TextureID id, int dim, int w = 64, int h = 32) : m_ID(id), m_Dim(dim), m_W(w), m_H(h) {}
    TextureID GetTextureID() const override { return m_ID; }
    int GetDimension() const override { return m_Dim; }
    int GetGLWidth() const override { return m_W; }
    int GetGLHeight() const override { return m_H; }
    float GetTexelSizeX() const override { return 1.0f / m_W; }
    float GetTexelSizeY() const override { return 1.0f / m_H; }
    float GetUVScaleX() const override { return uvScale; }
    float GetMipBias() const override { return mipBias; }

    float uvScale = 1;
    float mipBias = 0;

private:
    TextureID m_ID;
    int m_Dim, m_W, m_H;
};

// Uses at(), so a missing companion vector throws and fails the test instead of being created by
// the check. The reference points into the sheet's map and must not outlive the sheet.
const Vector4f& Vec(const PropertySheet& sheet, const char* name)
{
    return sheet.GetVectors().at(FastPropertyName(name));
}

class PropertySheetTest : public testing::Test
{
protected:
    void SetUp() override { InitShaderRuntime(); }
};
} // namespace

TEST_F(PropertySheetTest, TextureCompanionsAndDimensionMismatch)
{
    PropertySheet sheet;
    FastPropertyName mainTex("_MainTex");
    // Creating the slot is enough to create its companion vectors; no texture has been set yet.
    sheet.GetOrCreateTexEnv(mainTex).texEnv->requiredDimension = 2;
    EXPECT_EQ(Vec(sheet, "_MainTex_ST"), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(Vec(sheet, "_MainTex_TexelSize"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(Vec(sheet, "_MainTex_HDR"), Vector4f(1, 0.01f, 0, 0));

    FakeTexture cube(7, 4);
    {
        TestConsoleCapture console;
        TexEnv* t = sheet.SetTexture(mainTex, &cube);
        // The mismatch is reported twice, once without and once with the property name. Neither
        // text contains the other, so each count is exactly 1.
        EXPECT_EQ(console.CountContaining("Error assigning cubemap texture to 2D texture property: Dimensions must match"), 1);
        EXPECT_EQ(console.CountContaining(
                      "Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match"),
                  1);
        EXPECT_EQ(t->effectiveTextureID, 7); // bound anyway
        EXPECT_EQ(cube.GetTexEnvUsers().size(), 1u);
    }
    EXPECT_EQ(Vec(sheet, "_MainTex_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 64, 32));

    sheet.SetTextureScale(mainTex, 2, 3);
    sheet.SetTextureOffset(mainTex, 0.5f, 0.25f);
    // Removing the texture resets the texel size to ones but keeps the tiling and offset chosen
    // for the property.
    sheet.SetTexture(mainTex, nullptr);
    EXPECT_EQ(Vec(sheet, "_MainTex_TexelSize"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(Vec(sheet, "_MainTex_ST"), Vector4f(2, 3, 0.5f, 0.25f));
}

TEST_F(PropertySheetTest, ScaleAndOffsetSnap)
{
    TexEnv t;
    // Both inputs differ from 1 as floats, so the exact comparisons pass only if SetScale snaps
    // values this close to 1.
    t.SetScale(1.0000005f, 0.9999995f);
    EXPECT_EQ(t.tiling[0], 1.0f);
    EXPECT_EQ(t.tiling[1], 1.0f);
    t.SetOffset(1e-7f, -1e-7f);
    EXPECT_EQ(t.offset[0], 0.0f);
    EXPECT_EQ(t.offset[1], 0.0f);
}

TEST_F(PropertySheetTest, LookupsReportTheirSource)
{
    GlobalShaderState& global = GetGlobalShaderState();
    PropertySheet sheet;
    LookupSource source;
    EXPECT_EQ(*LookupFloat(&sheet, global, FastPropertyName("_NowhereFloat"), &source), 0);
    EXPECT_EQ(source, kLookupNotFound);
    // An unset name also yields a readable zero, so only the source tells it apart from a name
    // that was not found.
    EXPECT_EQ(*LookupFloat(&sheet, global, FastPropertyName(), &source), 0);
    EXPECT_EQ(source, kLookupUnsetName);

    FastPropertyName mine("_MineFloat"), shared("_SharedFloat");
    sheet.SetFloat(mine, 2);
    global.globalProperties->SetFloat(shared, 3);
    EXPECT_EQ(*LookupFloat(&sheet, global, mine, &source), 2);
    EXPECT_EQ(source, kLookupThisSheet);
    EXPECT_EQ(*LookupFloat(&sheet, global, shared, &source), 3);
    EXPECT_EQ(source, kLookupGlobalSheet);

    FastPropertyName light("velto_LightColor0");
    const Vector4f nines(9, 9, 9, 9);
    // The sheet holds nines under a built-in name, yet the lookup must return the device's 1, 2,
    // 3, 4: built-in names bypass the sheet.
    sheet.SetVector(light, &nines.x);
    GetBuiltinValues().SetVectorParam(light.BuiltinIndex(), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(*LookupVector(&sheet, global, light, &source), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(source, kLookupBuiltin);
    EXPECT_EQ(LookupMatrix(&sheet, global, FastPropertyName("_NoMatrix"), &source), &Matrix4x4f::identity);

    FastPropertyName buffer("_Buffer");
    sheet.SetComputeBuffer(buffer, 0);
    LookupComputeBuffer(&sheet, global, buffer, &source);
    EXPECT_EQ(source, kLookupNotFound); // a zero handle counts as absent
}

TEST_F(PropertySheetTest, TexEnvLookupFallsBackToDefaults)
{
    GlobalShaderState& global = GetGlobalShaderState();
    FastPropertyName white(GetBuiltinTexEnvParamName(0));
    TexEnv& builtin = GetBuiltinTexEnv(white.BuiltinIndex());
    FakeTexture whiteTexture(11, 2);
    builtin.SetBuiltinTexture(&whiteTexture, nullptr, -1, nullptr, -1);

    PropertySheet sheet;
    FastPropertyName prop("_Unset2D");
    // The slot has no texture of its own, so the lookup follows defaultName. The white texture has
    // dimension 2, which satisfies the request for 2; the request for 4 ends at the default slot
    // and counts as not found.
    sheet.GetOrCreateTexEnv(prop).texEnv->defaultName = white;
    LookupSource source;
    EXPECT_EQ(LookupTexEnv(&sheet, global, prop, 2, &source), &builtin);
    EXPECT_EQ(source, kLookupBuiltin);
    EXPECT_EQ(LookupTexEnv(&sheet, global, prop, 4, &source), &GetDefaultTexEnv(4));
    EXPECT_EQ(source, kLookupNotFound);
    builtin.SetBuiltinTexture(nullptr, nullptr, -1, nullptr, -1);
    EXPECT_EQ(whiteTexture.GetTexEnvUsers().size(), 1u); // unbinding keeps the registration
}

TEST_F(PropertySheetTest, CopiesAreIndependentAndTexturesTellTheirUsers)
{
    // Declared before the sheets so that it is destroyed after them, since a slot unregisters from
    // its texture on destruction.
    FakeTexture texture(5, 2);
    PropertySheet source;
    FastPropertyName name("_CopyTex");
    source.SetTexture(name, &texture);
    source.SetTextureScale(name, 2, 2);
    PropertySheet copy(source);
    EXPECT_EQ(texture.GetTexEnvUsers().size(), 2u);
    copy.SetTextureScale(name, 4, 4);
    EXPECT_EQ(Vec(source, "_CopyTex_ST").x, 2);
    EXPECT_EQ(Vec(copy, "_CopyTex_ST").x, 4);
    EXPECT_EQ(copy.GetTexEnvs().at(name).texEnv->owner, &copy);

    texture.uvScale = 0.5f;
    texture.NotifyUVScaleChanged();
    // The visible scale is tiling times UV scale: 2 * 0.5 = 1.
    EXPECT_EQ(Vec(source, "_CopyTex_ST").x, 1);
    // A copied slot knows its "_ST" value only after its texture is set again.
    EXPECT_EQ(Vec(copy, "_CopyTex_ST").x, 4);
    EXPECT_EQ(copy.GetTexEnvs().at(name).texEnv->textureScale[0], 0.5f);
    copy.ClearTextureUsers();
    EXPECT_EQ(texture.GetTexEnvUsers().size(), 1u);
    // After the copy's slot leaves, the remaining user's index must still match its position in
    // the list.
    EXPECT_EQ(texture.GetTexEnvUsers()[0]->userIndex, 0);
    EXPECT_EQ(source.GetMemoryUsage(), 168 + 20 * 3 + 36);
}
