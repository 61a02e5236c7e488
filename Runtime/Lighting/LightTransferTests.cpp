/*
 * Checks how stored lights are read back and how a light derives its colour, texture and type
 * tree. The version tests write an object with today's code, alter only the generated type tree
 * and run a converting read over the unchanged bytes, so the upgrade code works on a known layout.
 * The colour space comes from a file-level variable that the fixture exposes to the engine through
 * a provider function. The later tests use no fixture: they create their own device, managers and
 * objects and put the shared slots back before they end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/ColorSpace.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Serialize/ConvertingReadTables.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// Kept at file scope because the provider is a plain function pointer without a context argument;
// a test switches space by assigning here.
int g_ColorSpace = kGammaColorSpace;
int TestColorSpace()
{
    return g_ColorSpace;
}

// Reads today's stored form of 'source' back as if it had been stored with older class versions.
void ReadAsVersion(Light& source, Light& target, int lightVersion, int maskVersion)
{
    // The bytes keep the current field layout. Only version numbers in the tree change below, so
    // the tree still describes the bytes exactly while the reader takes its upgrade branches.
    const std::vector<uint8_t> bytes = FuzzWriteObject(source);
    TypeTree tree;
    GenerateTypeTreeOfObject(source, tree, 0);
    EditableNode(tree.Root()).m_Version = uint16_t(lightVersion);
    TypeTreeIterator mask = FindChildNode(tree.Root(), "m_CullingMask");
    // ASSERT_FALSE compiles only in a function returning void. If the node is missing, it leaves
    // this helper before the null iterator is edited.
    ASSERT_FALSE(mask.IsNull());
    EditableNode(mask).m_Version = uint16_t(maskVersion);
    FuzzConvertInto(target, tree, bytes.data(), bytes.size());
}

// Installs the test colour space around each test. TearDown also restores the gamma value, because
// the variable outlives the fixture object and the next test would otherwise inherit a linear
// setting.
struct LightTransferTest : ::testing::Test
{
    void SetUp() override { SetActiveColorSpaceProvider(&TestColorSpace); }
    void TearDown() override
    {
        g_ColorSpace = kGammaColorSpace;
        SetActiveColorSpaceProvider(nullptr);
    }
};
} // namespace

TEST_F(LightTransferTest, OlderStoredVersionsAreUpgraded)
{
    Light* stored = Object::Produce<Light>();
    stored->Reset();
    stored->m_Intensity = 0.5f;
    stored->m_SpotAngle = 40.0f;
    stored->m_CookieSize = 7.0f;
    struct Case
    {
        int version, maskVersion, colorSpace;
        uint32_t storedMask, mask;
        float intensity, cookieSize;
    };
    // Row one is the control: current-style versions return the stored values. Light version 5
    // doubles the intensity, 0.5 to 1.0, and in linear space the doubled value also passes through
    // LinearToGammaSpace. In the version 2 row the cookie size is 80, twice the stored spot angle
    // of 40, not the stored 7. There the mask 0x20 also gains its upper sixteen bits, while 0x10
    // in the last row comes back unchanged.
    const Case cases[] = {
        {6, 2, kGammaColorSpace, 0x20u, 0x20u, 0.5f, 7.0f},
        {5, 2, kGammaColorSpace, 0x20u, 0x20u, 1.0f, 7.0f},
        {5, 2, kLinearColorSpace, 0x20u, 0x20u, LinearToGammaSpace(1.0f), 7.0f},
        {2, 1, kGammaColorSpace, 0x20u, 0xFFFF0020u, 1.0f, 80.0f},
        {6, 1, kGammaColorSpace, 0x10u, 0x10u, 0.5f, 7.0f},
    };
    for (const Case& c : cases)
    {
        stored->m_CullingMask.m_Bits = c.storedMask;
        // Set before the read, since the expected intensity depends on the space active during the
        // conversion.
        g_ColorSpace = c.colorSpace;
        Light* read = Object::Produce<Light>();
        ReadAsVersion(*stored, *read, c.version, c.maskVersion);
        EXPECT_FLOAT_EQ(c.intensity, read->m_Intensity) << c.version << " " << c.colorSpace;
        EXPECT_FLOAT_EQ(c.cookieSize, read->m_CookieSize) << c.version;
        EXPECT_EQ(c.mask, read->m_CullingMask.m_Bits) << c.version << " " << c.maskVersion;
        EXPECT_FLOAT_EQ(40.0f, read->m_SpotAngle);
        DeleteObject(read);
    }
    DeleteObject(stored);
}

TEST_F(LightTransferTest, TheFormerBounceIntensityNameIsReadIntoTheNewField)
{
    Light* stored = Object::Produce<Light>();
    stored->Reset();
    stored->m_BounceIntensity = 3.0f;
    const std::vector<uint8_t> bytes = FuzzWriteObject(*stored);
    TypeTree tree;
    GenerateTypeTreeOfObject(*stored, tree, 0);
    TypeTreeIterator bounce = FindChildNode(tree.Root(), "m_BounceIntensity");
    ASSERT_FALSE(bounce.IsNull());
    // Renames the field in the tree alone, so the stored 3.0 sits under the former name and
    // reaches the new field only through the rename table.
    EditableNode(bounce).m_NameStrOffset = tree.InternString("m_IndirectIntensity");
    Light* read = Object::Produce<Light>();
    read->Reset();
    FuzzConvertInto(*read, tree, bytes.data(), bytes.size());
    EXPECT_FLOAT_EQ(3.0f, read->m_BounceIntensity);
    // The table is looked up by class and present field name and yields the former names, here
    // exactly one.
    const auto* former = FindRenamedField("Light", "m_BounceIntensity");
    ASSERT_NE(nullptr, former);
    EXPECT_EQ(1u, former->size());
    DeleteObject(read);
    DeleteObject(stored);
}

TEST_F(LightTransferTest, SetColorRefreshesTheFinalColour)
{
    Light* light = Object::Produce<Light>();
    light->Reset();
    light->m_Intensity = 2.0f;
    g_ColorSpace = kLinearColorSpace;
    light->SetColor(ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f));
    const ColorRGBA& c = light->GetFinalColor();
    // Colour is multiplied by intensity before conversion to linear. Green shows the order: 0.5 *
    // 2 = 1.0, which converts to 1.0, whereas converting 0.5 first would give about 0.43. Alpha is
    // multiplied as well but not converted, hence 2.0.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(2.0f), c.r);
    EXPECT_FLOAT_EQ(1.0f, c.g);
    EXPECT_FLOAT_EQ(0.0f, c.b);
    EXPECT_FLOAT_EQ(2.0f, c.a);
    DeleteObject(light);
}

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture2D.h"

TEST(LightTextureTest, PointLightsUseTheAttenuationRampAndSpotLightsOnlyALiveFallbackCookie)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    // Built-in textures are process-wide, so they are dropped and created again on this device;
    // the same reset runs at the end before the device is detached.
    ResetBuiltinTexturesForTests();
    InitializeBuiltinTextures();
    ASSERT_NE(nullptr, GetAttenuationTexture());

    GameObject& go = CreateGameObjectWithComponents("Light", "Transform", "Light", nullptr);
    Light& light = *go.QueryComponent<Light>();
    light.m_Type = Light::kPoint;
    light.SetupLightTexture();
    EXPECT_EQ(GetAttenuationTexture()->GetInstanceID(), light.GetLightTexture());
    EXPECT_EQ(Light::kKeywordPoint, light.GetLightKeyword());

    // The previous manager is remembered so the slot can be restored before the temporary settings
    // are deleted; otherwise the slot would point at a destroyed object.
    GameManager* previous = GetManagerByIndexPtr(kRenderSettingsSlot);
    RenderSettings* settings = Object::Produce<RenderSettings>();
    settings->Reset();
    SetManagerPtrByIndex(kRenderSettingsSlot, settings);
    Texture2D* cookie = Object::Produce<Texture2D>();
    const int32_t cookieID = cookie->GetInstanceID();
    // The settings refer to the cookie by instance ID, so the reference stays in place after the
    // cookie is deleted and merely stops resolving.
    settings->m_SpotCookie = PPtr<Texture2DRef>(cookieID);
    light.m_Type = Light::kSpot;
    light.SetupLightTexture();
    EXPECT_EQ(cookieID, light.GetLightTexture());
    DeleteObject(cookie);  // a stale fallback is no cookie
    light.SetupLightTexture();
    EXPECT_EQ(0, light.GetLightTexture());

    SetManagerPtrByIndex(kRenderSettingsSlot, previous);
    DeleteObject(settings);
    DestroyGameObjectHierarchy(go);
    ResetBuiltinTexturesForTests();
    // The device is a local of this test, so the global pointer must be cleared before it goes out
    // of scope.
    SetGfxDevice(nullptr);
}

TEST(LightingTypeTreeTest, ColourFieldsCarryTheValueTypeFlagBesideTheirOwn)
{
    Light* light = Object::Produce<Light>();
    RenderSettings* settings = Object::Produce<RenderSettings>();
    TypeTree lightTree;
    GenerateTypeTreeOfObject(*light, lightTree, 0);
    TypeTree settingsTree;
    GenerateTypeTreeOfObject(*settings, settingsTree, 0);
    const struct
    {
        TypeTree* tree;
        const char* field;
        uint32_t flags;
    } cases[] = {
        {&lightTree, "m_Color", 0x200800},
        {&settingsTree, "m_FogColor", 0x200800},
        {&settingsTree, "m_AmbientSkyColor", 0x200000},
        {&settingsTree, "m_AmbientGroundColor", 0x200000},
    };
    for (const auto& c : cases)
    {
        TypeTreeIterator node = FindChildNode(c.tree->Root(), c.field);
        ASSERT_FALSE(node.IsNull()) << c.field;
        EXPECT_STREQ("ColorRGBA", node.Type());
        EXPECT_EQ(c.flags, node.GetNode().m_MetaFlag) << c.field;
        // Each colour's "r" child carries its parent's flags plus the lowest bit, for example
        // 0x200800 on the field and 0x200801 on the channel.
        EXPECT_EQ(c.flags | 1u, FindChildNode(node, "r").GetNode().m_MetaFlag) << c.field;
    }
    DeleteObject(settings);
    DeleteObject(light);
}
