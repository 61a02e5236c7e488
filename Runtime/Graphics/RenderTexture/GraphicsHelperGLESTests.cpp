// Clears of part of the target draw the clear shader's quad on the OpenGL ES device (Mesa, headless).
#include "Runtime/GfxDeviceGLES/GLESDevice.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTexture/GraphicsHelper.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

namespace
{
TEST(GraphicsHelperGLESTest, PartialViewportClearsOnlyItsRectangleWithTheFlagsPass)
{
    GLESTestDevice gles(64, 64);
    VELTO_REQUIRE_GL(gles, "no headless OpenGL ES context");
    // The test device is made directly; without the GLSL program factory the clear shader's
    // passes get no programs and the device draws nothing.
    RegisterGLESDevice();
    Shader* clear = Shader::GetClearShader();
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->IsSupported());
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1}, green[4] = {0, 1, 0, 1};
    gles->BeginFrame();
    gles->SetViewport({0, 0, 64, 64});
    GraphicsHelper::Clear(kGfxClearAll, red, 0, nullptr, 1.0f);
    gles->SetViewport({0, 0, 32, 64});
    GraphicsHelper::Clear(kGfxClearColor, blue, 0, nullptr, 1.0f);
    EXPECT_EQ(gles.ReadPixel(8, 8), 0x0000FFFFu) << "inside the viewport";
    EXPECT_EQ(gles.ReadPixel(56, 8), 0xFF0000FFu) << "outside it";
    // Depth and stencil without colour leave the colour alone.
    GraphicsHelper::Clear(kGfxClearDepth | kGfxClearStencil, green, 0, nullptr, 1.0f);
    EXPECT_EQ(gles.ReadPixel(8, 8), 0x0000FFFFu);
    gles->EndFrame();
}
} // namespace
