/*
 * Pins down the light conversion, the falloff table, the gamma curve, the environment cube and the
 * face image conversion by comparing them with values worked out by hand. Most tests first fill
 * their output with a marker (99, -5 or -1), so a value that was left alone can be told from one
 * that was written. The environment tests read the ambient from the render settings manager, so
 * their fixture puts its own object into that global slot and afterwards restores what was there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/GI/GILightConversion.h"
#include "Runtime/Lighting/RenderSettings.h"

TEST(GILightConversionTest, TypesBounceAndSpotAngles)
{
    struct Case
    {
        int32_t engine, kit;
        bool converted;
    };
    for (const Case& c : { Case{ 0, 0, true }, Case{ 1, 2, true }, Case{ 2, 1, true }, Case{ 3, -1, false },
                           Case{ -1, -1, false } })
    {
        GILightFields light;
        light.type = c.engine;
        GIKit::InputLight out;
        // 99 is no kit type, so the check on the type below also proves that a rejected light has
        // its type overwritten with -1.
        out.type = 99;
        EXPECT_EQ(c.converted, ConvertLightForGI(light, out)) << c.engine;
        EXPECT_EQ(c.kit, out.type) << c.engine;
    }

    // No bounce: only the type is written.
    GILightFields dark;
    dark.bounceIntensity = 0;
    GIKit::InputLight untouched;
    // A negative range cannot come from the light, whose range is 10 by default, so finding it
    // again shows the conversion stopped after the type.
    untouched.range = -5;
    EXPECT_FALSE(ConvertLightForGI(dark, untouched));
    EXPECT_EQ(1, untouched.type);
    EXPECT_EQ(-5, untouched.range);
    EXPECT_EQ(nullptr, untouched.falloff);

    GILightFields spot;
    spot.type = 0;
    spot.spotAngle = 90;
    spot.range = 7;
    GIKit::InputLight a, b;
    ASSERT_TRUE(ConvertLightForGI(spot, a));
    EXPECT_NEAR(M_PI / 2, a.outerAngle, 1e-6);
    // Half of 90 degrees has a tangent of 1, so the expected inner angle rests on the factor
    // 0.71875 alone: about 1.2464 radians, or 71.4 degrees.
    EXPECT_NEAR(2 * std::atan(0.71875), a.innerAngle, 1e-6);
    EXPECT_NEAR(1.2464, a.innerAngle, 1e-4);
    EXPECT_EQ(7, a.range);
    // Unrotated, a spot points along +z.
    EXPECT_FLOAT_EQ(1, a.direction[2]);
    GILightFields point;
    ASSERT_TRUE(ConvertLightForGI(point, b));
    EXPECT_EQ(0, b.outerAngle);
    EXPECT_EQ(0, b.direction[2]);
    // Compares pointers, not contents: spot and point lights share the one table.
    EXPECT_EQ(a.falloff, b.falloff);
    EXPECT_EQ(GetGIFalloffTable(), a.falloff);
}

TEST(GILightConversionTest, ColourIsLinearisedAfterScalingAndTheFalloffTableFollowsTheAttenuation)
{
    GILightFields light;
    light.color[0] = 0.5f;
    light.color[3] = 0.5f;
    light.intensity = 2;
    light.bounceIntensity = 1.5f;  // 0.5 x 3 = 1.5, above 1: the plain 2.2 power
    GIKit::InputLight out;
    ASSERT_TRUE(ConvertLightForGI(light, out));
    EXPECT_NEAR(std::pow(1.5f, 2.2f), out.color[0], 1e-5);
    // Green keeps its default of 1, so 1 x 2 x 1.5 = 3 goes through the power.
    EXPECT_NEAR(std::pow(3.0f, 2.2f), out.color[1], 1e-4);
    EXPECT_FLOAT_EQ(1.5f, out.color[3]);  // alpha scaled, not linearised

    const float* table = GetGIFalloffTable();
    // The table runs from far to near: the first entries are 0 and the last is full strength.
    // Entry 8 comes to 1 / 2.5625, about 0.39.
    EXPECT_EQ(0, table[0]);
    EXPECT_EQ(0, table[1]);
    EXPECT_NEAR(1.0f / (1.0f + 25.0f * 0.25f * 0.25f), table[8], 1e-6);  // d = 0.25
    EXPECT_EQ(1.0f, table[15]);

    // 0.02 lies on the linear part of the curve, 0.5 on the sRGB power part.
    EXPECT_FLOAT_EQ(0.02f / 12.92f, GammaToLinear(0.02f));
    EXPECT_NEAR(0.214f, GammaToLinear(0.5f), 1e-3);
}

namespace
{
class GIEnvironmentCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetManagerByIndexPtr(kRenderSettingsSlot);
        m_Settings = Object::Produce<RenderSettings>();
        m_Settings->Reset();
        SetManagerPtrByIndex(kRenderSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        // The slot is put back before the object is deleted, so it never points to a destroyed
        // manager.
        SetManagerPtrByIndex(kRenderSettingsSlot, m_Saved);
        DeleteObject(m_Settings);
    }
    GameManager* m_Saved = nullptr;
    RenderSettings* m_Settings = nullptr;
    // Room for six faces of 8 x 8 texels with four floats each.
    std::vector<float> m_Cube = std::vector<float>(6 * 8 * 8 * 4, -1.0f);
};
}  // namespace

TEST_F(GIEnvironmentCaptureTest, FlatColourFillsEveryTexelUnclamped)
{
    m_Settings->m_AmbientMode = 3;
    m_Settings->m_AmbientSkyColor = ColorRGBA(0.5f, 2.0f, 0.02f, 0.8f);
    m_Settings->m_AmbientIntensity = 1.0f;
    ASSERT_TRUE(CaptureGIEnvironment(8, m_Cube.data()));
    for (size_t i = 0; i < m_Cube.size(); i += 4)
    {
        ASSERT_NEAR(GammaToLinear(0.5f), m_Cube[i], 1e-6);
        ASSERT_NEAR(std::pow(2.0f, 2.2f), m_Cube[i + 1], 1e-5);
        ASSERT_FLOAT_EQ(0.8f, m_Cube[i + 3]);
    }
    // The skybox mode without a skybox material paints the same.
    m_Settings->m_AmbientMode = 0;
    // Intensity is applied before the curve: 0.5 x 0.5 = 0.25 is then linearised, while alpha is
    // only scaled, 0.8 x 0.5 = 0.4.
    m_Settings->m_AmbientIntensity = 0.5f;
    ASSERT_TRUE(CaptureGIEnvironment(8, m_Cube.data()));
    EXPECT_NEAR(GammaToLinear(0.25f), m_Cube[0], 1e-6);
    EXPECT_FLOAT_EQ(0.4f, m_Cube[m_Cube.size() - 1]);
    EXPECT_FALSE(CaptureGIEnvironment(8, nullptr));
}

TEST_F(GIEnvironmentCaptureTest, GradientPaintsFacesClampedToBytes)
{
    m_Settings->m_AmbientMode = 1;
    m_Settings->m_AmbientSkyColor = ColorRGBA(1, 0, 0, 1);
    m_Settings->m_AmbientEquatorColor = ColorRGBA(0, 2, 0, 1);  // clamped to 1 first
    m_Settings->m_AmbientGroundColor = ColorRGBA(0, 0, 1, 1);
    ASSERT_TRUE(CaptureGIEnvironment(8, m_Cube.data()));
    // A face holds 64 texels, so face 2 starts at float 512.
    auto texel = [&](int face, int i) { return &m_Cube[(size_t(face) * 64 + size_t(i)) * 4]; };
    // The four side faces take the equator colour; +Y (2) takes the sky and -Y (3) the ground.
    for (int face : { 0, 1, 4, 5 })
        EXPECT_FLOAT_EQ(1, texel(face, 63)[1]) << face;
    EXPECT_FLOAT_EQ(1, texel(2, 0)[0]);
    EXPECT_FLOAT_EQ(0, texel(2, 0)[1]);
    EXPECT_FLOAT_EQ(1, texel(3, 5)[2]);
    EXPECT_FLOAT_EQ(1, texel(3, 5)[3]);
}

TEST(GIFaceConversionTest, BytesAreLinearisedAndScaledByTheLinearIntensity)
{
    // Two texels a row, padded rows: A, R, G, B bytes.
    const uint8_t bytes[2][12] = { { 255, 255, 0, 128, 255, 0, 0, 0 }, { 255, 255, 255, 255, 255, 10, 0, 0 } };
    std::vector<float> cube(6 * 4 * 4, -1.0f);
    // Rows are 12 bytes apart but only 8 are used, so texels of the second row come out right only
    // if the row stride is honoured.
    ConvertFaceToLinear(cube.data(), 0.5f, GIFaceImage{ bytes, 5, 2, 12 }, 1);
    const float scale = GammaToLinear(0.5f);
    const float* face = &cube[4 * 4];
    EXPECT_NEAR(scale, face[0], 1e-6);
    EXPECT_NEAR(GammaToLinear(128 / 255.0f) * scale, face[2], 1e-6);
    EXPECT_EQ(1.0f, face[3]);
    // Float 12 is the red of the fourth texel, the last one of the second row.
    EXPECT_NEAR(GammaToLinear(10 / 255.0f) * scale, face[12], 1e-6);
    EXPECT_EQ(-1.0f, cube[0]);  // other faces untouched
    // Another format leaves the cube alone.
    ConvertFaceToLinear(cube.data(), 1.0f, GIFaceImage{ bytes, 4, 2, 12 }, 0);
    EXPECT_EQ(-1.0f, cube[0]);
}
