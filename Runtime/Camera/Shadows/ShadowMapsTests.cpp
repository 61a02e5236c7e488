// Shadow map sizes, the memory fit, the atlas of cascades, the receiver values and the refusals
// that need no device.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Camera/Cameras/CameraRegistry.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Lighting/ActiveLights.h"

// Checks the shadow map helpers against worked numbers, with no graphics device. The size tests
// feed hand-filled caps into the size calculation, then check the atlas layout and the memory fit
// on their own. The last test builds a real camera for the fade values and passes that camera to a
// map request which has to be refused.
TEST(ShadowMapSizeTest, PixelMeasureByLightTypeShiftMinimumAndMaximum)
{
    GfxCaps caps;
    caps.maxRenderTextureSize = 8192;
    caps.maxCubeMapSize = 8192;
    struct Case
    {
        const char* what;
        // Light type as the rows use it: 0 spot, 1 directional, 2 point; 3 stands for any other
        // type and expects 128.
        int type;
        float w, h;
        Rectf screen;
        int shift;
        float videoMB;
        int size;
    };
    // Rows are positional, so they must follow the field order of Case. The first two differ only
    // in video memory, which alone moves the result from 2048 to 4096.
    const Case cases[] = {
        // p = 4316, 8192, shifted 4096, clamped to 2048 (under 480 MB).
        {"directional 1136x640", 1, 1136, 640, Rectf(0, 0, 1, 1), 1, 256, 2048},
        {"directional, more memory", 1, 1136, 640, Rectf(0, 0, 1, 1), 1, 512, 4096},
        {"directional minimum", 1, 4, 4, Rectf(0, 0, 1, 1), 3, 256, 32},
        {"spot minimum", 0, 4, 4, Rectf(0, 0, 0.1f, 0.1f), 3, 256, 16},
        {"point minimum", 2, 4, 4, Rectf(0, 0, 0.1f, 0.1f), 3, 256, 16},
        // 2 × max(0.5 × 1000, 0.25 × 800) = 1000 → 1024, shift 0, max 1024.
        {"spot", 0, 1000, 800, Rectf(0, 0, 0.5f, 0.25f), 0, 256, 1024},
        {"point", 2, 1000, 800, Rectf(0, 0, 0.5f, 0.25f), 0, 256, 512},
        {"other", 3, 1000, 800, Rectf(0, 0, 1, 1), 0, 256, 128},
    };
    for (const Case& c : cases)
    {
        caps.videoMemoryMB = c.videoMB;
        EXPECT_EQ(CalculateShadowMapSize(c.type, c.w, c.h, c.screen, c.shift, caps), c.size) << c.what;
    }
    // The same directional input gave 4096 at 512 MB, so the lower texture limit alone must bring
    // it to 1024.
    caps.maxRenderTextureSize = 1024;
    caps.videoMemoryMB = 512;
    EXPECT_EQ(CalculateShadowMapSize(1, 1136, 640, Rectf(0, 0, 1, 1), 1, caps), 1024) << "never above the device's";

    int width, height, columns, rows;
    // Two cascades and four both get 1024 tiles; two need only one row, hence the half height.
    GetShadowAtlasLayout(2048, 2, width, height, columns, rows);
    EXPECT_EQ(width, 2048);
    EXPECT_EQ(height, 1024);
    EXPECT_EQ(width / columns, 1024);
    EXPECT_EQ(height / rows, 1024);
    GetShadowAtlasLayout(2048, 4, width, height, columns, rows);
    EXPECT_EQ(width / columns, 1024);
    EXPECT_EQ(height / rows, 1024);
    GetShadowAtlasLayout(2048, 1, width, height, columns, rows);
    EXPECT_EQ(height, 2048);
    EXPECT_EQ(columns * rows, 1);
}

TEST(ShadowMapSizeTest, TheMemoryFitHalvesUntilUnderThirtyPercentOfTheFreeMemory)
{
    // Both sides are in-out, so the second call starts from the 2048 the first one left.
    int w = 2048, h = 2048;
    FitShadowMapToMemory(w, h, kRTFormatDepth, false, 256, 0);
    EXPECT_EQ(w, 2048) << "plenty of memory";
    // 16 MB: the budget is 4915 KB; a 2048 map takes 16 MB, a 1024 one 4 MB.
    FitShadowMapToMemory(w, h, kRTFormatDepth, false, 16, 0);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 1024);
    // Nothing free: it stops once the side before a halving is under 10.
    w = h = 64;
    FitShadowMapToMemory(w, h, kRTFormatDepth, false, 0, 0);
    // 64 halves through 32 and 16 to 8 or below; the bounds accept a small side but never zero.
    EXPECT_LT(w, 10);
    EXPECT_GE(w, 2);
}

TEST(ShadowReceiverValuesTest, LightShadowDataAndRefusedMaps)
{
    // The registry has to outlive the camera, so it is created first and destroyed last.
    CameraRegistry::Create();
    GameObject& go = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
    Camera& camera = *go.QueryComponent<Camera>();
    camera.SetFar(200.0f);
    const Vector4f off = CalculateLightShadowData(camera, 0.7f, 50.0f, 0.0f);
    EXPECT_NEAR(off.x, 0.3f, 1e-6f);
    // With z 0 and w 1 the fade term is 1 at every distance.
    EXPECT_TRUE(std::isinf(off.y) && off.y > 0);
    EXPECT_EQ(off.z, 0.0f);
    EXPECT_EQ(off.w, 1.0f);
    // From 0 at E - 0.2 D to 1 at E.
    const Vector4f fade = CalculateLightShadowData(camera, 1.0f, 50.0f, 50.0f);
    EXPECT_NEAR(fade.y, 200.0f / 50.0f, 1e-5f);
    // D and E are both 50, so the ramp starts at 50 - 10 = 40: z is 0.1 and w is -4.
    EXPECT_NEAR(fade.z * 40.0f + fade.w, 0.0f, 1e-5f);
    EXPECT_NEAR(fade.z * 50.0f + fade.w, 1.0f, 1e-5f);

    // Empty receiver bounds: no map, before anything is asked of the light.
    ShadowCascadeParams params;
    params.cullData.camera = &camera;
    ActiveLight light;
    Matrix4x4f matrices[4];
    const float inf = INFINITY;
    // The light is left default-constructed, so the refusal must come from the bounds. One
    // infinite corner is enough: here the minimum, next the maximum.
    EXPECT_EQ(RenderShadowMap(params, light, Vector3f(inf, inf, inf), Vector3f(1, 1, 1), matrices), nullptr);
    EXPECT_EQ(RenderShadowMap(params, light, Vector3f(0, 0, 0), Vector3f(-inf, -inf, -inf), matrices), nullptr);
    DestroyGameObjectHierarchy(go);
    CameraRegistry::Destroy();
}
