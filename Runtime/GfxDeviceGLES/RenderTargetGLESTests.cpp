/*
 * Runs the OpenGL ES device on a headless context and judges render targets, clears, blits,
 * resolves and readbacks by the pixels they leave. Most tests create surfaces, make one current
 * with SetRenderTargets, clear or copy into it and read it back; reads come from the current
 * target, so a copy's destination must be bound before it is checked. Where the question is which
 * GL calls happen, a test points callLog at a local vector and counts names, and must detach it
 * before the vector dies. ReadPixel packs red into the top byte and alpha into the lowest.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/SurfaceBlitterGLES.h"
#include "Runtime/GfxDevice/GfxCaps.h"
#include "Runtime/GfxDevice/ImageView.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
// gtest builds a new fixture for each test, so each starts with its own 32x32 device and no state
// from the one before.
class RenderTargetGLESTest : public testing::Test
{
protected:
    RenderTargetGLESTest() : gles(32, 32) {}
    void SetUp() override
    {
        // Checked here and not in the constructor, because gtest's macros that end a test early
        // cannot be used in a constructor.
        VELTO_REQUIRE_GL(gles, "no headless EGL context");
    }
    // Describes a single-colour target with the remaining fields at their defaults. Either surface
    // may be null, and colorCount stays 1 even then.
    RenderTargetDesc Target(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        RenderTargetDesc desc;
        desc.color[0] = color;
        desc.depth = depth;
        desc.colorCount = 1;
        return desc;
    }
    // The log holds C string pointers, so names are compared by content and not by address.
    static int Count(const std::vector<const char*>& calls, const char* name)
    {
        int n = 0;
        for (const char* c : calls)
            n += strcmp(c, name) == 0;
        return n;
    }
    GLESTestDevice gles;
};
// Read back through ReadPixel, green is 0x00FF00FF and red is 0xFF0000FF.
const float kGreen[4] = {0, 1, 0, 1};
const float kRed[4] = {1, 0, 0, 1};
} // namespace

TEST_F(RenderTargetGLESTest, SameTargetTwiceChangesNothing)
{
    RenderSurfaceBase* color = gles->CreateRenderColorSurface(gles->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 0, 0);
    gles->SetRenderTargets(Target(color, nullptr));
    // Both counters are taken after the first bind, so the change and framebuffer that bind needed
    // are not blamed on the second.
    const int changes = gles->GetFrameStats().renderTargetChanges;
    const size_t framebuffers = gles->GetFramebufferLayer().FramebufferCount();
    gles->SetRenderTargets(Target(color, nullptr));
    EXPECT_EQ(gles->GetFrameStats().renderTargetChanges, changes);
    EXPECT_EQ(gles->GetFramebufferLayer().FramebufferCount(), framebuffers);
    gles->DestroyRenderSurface(color);
}

TEST_F(RenderTargetGLESTest, SizeOnlySurfaceHasNoGLObject)
{
    std::vector<const char*> calls;
    gles.GL().callLog = &calls;
    RenderSurfaceBase* s = gles->CreateRenderColorSurface(gles->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 0, 0x40);
    gles.GL().callLog = nullptr;
    // An empty log proves that creation made no GL call at all, not merely that it made no
    // texture.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(gles->GetNativeTextureID(s->textureID), 0);
    gles->DestroyRenderSurface(s);
}

TEST_F(RenderTargetGLESTest, ViewportWaitsForTheFirstDraw)
{
    RenderSurfaceBase* color = gles->CreateRenderColorSurface(gles->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 0, 0);
    gles->SetRenderTargets(Target(color, nullptr));
    std::vector<const char*> calls;
    gles.GL().callLog = &calls;
    gles->SetViewport({0, 0, 4, 4});
    // SetViewport only records the rectangle; BeforeDrawCall sends it, so several changes between
    // two draws need not each reach the driver.
    EXPECT_EQ(Count(calls, "glViewport"), 0);
    gles->BeforeDrawCall();
    EXPECT_EQ(Count(calls, "glViewport"), 1);
    gles.GL().callLog = nullptr;
    gles->DestroyRenderSurface(color);
}

TEST_F(RenderTargetGLESTest, ResolveChecksItsSurfaces)
{
    RenderSurfaceBase* texture = gles->CreateRenderColorSurface(gles->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceBase* other = gles->CreateRenderColorSurface(gles->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = gles->CreateRenderDepthSurface(0, 8, 8, 1, kTexDim2D, 2, 0);
    TestConsoleCapture console;
    // The single-sampled texture and the depth surface are refused with different messages, so
    // each check shows which test in the resolve was reached.
    gles->ResolveColorSurface(texture, other);
    EXPECT_TRUE(console.Contains("RenderTexture: Resolving NULL buffers."));
    gles->ResolveColorSurface(depth, other);
    EXPECT_TRUE(console.Contains("RenderTexture: Resolving non-color surfaces."));

    // A multisampled renderbuffer resolves into the texture.
    RenderSurfaceBase* msaa = gles->CreateRenderColorSurface(0, 8, 8, 4, 0, kTexDim2D, 0, 0);
    gles->SetRenderTargets(Target(msaa, nullptr));
    gles->Clear(kGfxClearColor, kGreen, 1.0f, 0);
    gles->ResolveColorSurface(msaa, texture);
    // The resolve destination is bound before reading, so the green pixel comes from the texture
    // and not from the multisampled buffer that was cleared.
    gles->SetRenderTargets(Target(texture, nullptr));
    EXPECT_EQ(gles.ReadPixel(2, 2), 0x00FF00FFu);
    for (RenderSurfaceBase* s : {texture, other, depth, msaa})
        gles->DestroyRenderSurface(s);
}

TEST_F(RenderTargetGLESTest, GrabAndClearsThatKeepOtherMasks)
{
    gles->BeginFrame();
    // The back buffer is red before the grab, so red in the grabbed texture can only have come
    // from there.
    gles->Clear(kGfxClearAll, kRed, 1.0f, 0);
    RenderSurfaceBase* grab = gles->CreateRenderColorSurface(gles->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 0, 0);
    gles->GrabIntoRenderTexture(gles->GetBackBufferColorSurface(), nullptr, 0, 0, 8, 8); // back buffer: nothing
    gles->GrabIntoRenderTexture(grab, nullptr, 0, 0, 8, 8);
    gles->SetRenderTargets(Target(grab, nullptr));
    EXPECT_EQ(gles.ReadPixel(3, 3), 0xFF0000FFu);

    // A depth-only clear leaves colour writes closed.
    BlendStateDesc noColor;
    noColor.colorWriteMask = 0;
    gles->SetBlendState(gles->CreateBlendState(noColor), 0.0f);
    // Green is passed although only depth is cleared: if the colour clear leaked through, the red
    // pixel checked below would turn green.
    gles->Clear(kGfxClearDepth, kGreen, 1.0f, 0);
    // Starts at all ones, so a query that writes nothing fails the sum below. The sum is 0 only
    // when all four channels are closed.
    GLint mask[4] = {1, 1, 1, 1};
    GLES_CALL(gles.GL(), glGetIntegerv, GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0] + mask[1] + mask[2] + mask[3], 0);
    EXPECT_EQ(gles.ReadPixel(3, 3), 0xFF0000FFu);
    gles->DestroyRenderSurface(grab);
    gles->EndFrame();
}

TEST_F(RenderTargetGLESTest, BlitBetweenFramebuffersRestoresBindings)
{
    RenderSurfaceBase* a = gles->CreateRenderColorSurface(gles->CreateTextureID(), 16, 16, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceBase* b = gles->CreateRenderColorSurface(gles->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 0, 0);
    gles->SetRenderTargets(Target(a, nullptr));
    gles->Clear(kGfxClearColor, kGreen, 1.0f, 0);
    GlLayerGLES& gl = gles.GL();
    // Index 0 is the draw binding and 1 the read binding. Both are saved before the blit, which
    // has to bind fa and fb to do its work.
    const uint32_t draw = gl.GetFramebufferBinding(0), read = gl.GetFramebufferBinding(1);
    const uint32_t fa = gles->GetFramebufferLayer().GetFramebufferForColor(a);
    const uint32_t fb = gles->GetFramebufferLayer().GetFramebufferForColor(b);
    // The 16x16 source shrinks to 8x8; one uniform colour makes the result independent of the
    // filter.
    gl.BlitFramebuffer(fa, fb, 0, 0, 0, 16, 16, 0, 0, 8, 8, 0);
    EXPECT_EQ(gl.GetFramebufferBinding(0), draw);
    EXPECT_EQ(gl.GetFramebufferBinding(1), read);
    gles->SetRenderTargets(Target(b, nullptr));
    EXPECT_EQ(gles.ReadPixel(4, 4), 0x00FF00FFu);
    gles->DestroyRenderSurface(a);
    gles->DestroyRenderSurface(b);
}

TEST_F(RenderTargetGLESTest, SurfaceBlitterCopiesATextureWithOpaqueAlpha)
{
    const TextureID texture = gles->CreateTextureID();
    // Alpha 0 in the source and 0xFF in the expected pixel show that the blitter forces alpha
    // instead of copying it.
    const uint8_t texel[4] = {0, 0, 255, 0}; // blue, alpha 0
    gles->UploadTexture2D(texture, kTexDim2D, texel, 4, 1, 1, 4, 1, 0, 0, 0);
    SurfaceBlitterGLES blitter;
    ASSERT_TRUE(blitter.Init(gles.Device()));
    gles->BeginFrame();
    // Flushes state the device is still holding back, such as the viewport, before the blitter
    // draws.
    gles->BeforeDrawCall();
    blitter.Blit(gles.Device(), texture);
    // The single texel covers the whole target, so the centre of the 32x32 back buffer is as good
    // as any point.
    EXPECT_EQ(gles.ReadPixel(16, 16), 0x0000FFFFu);
    blitter.Release(gles.Device());
    gles->DeleteTexture(texture);
    gles->EndFrame();
}

TEST_F(RenderTargetGLESTest, RenderTextureFormatsAreTestedOnTheDriver)
{
    const bool* rt = gles.GL().caps.supportsRenderTextureFormat;
    EXPECT_TRUE(rt[0]);
    EXPECT_TRUE(rt[4]) << "RGB565 renders on every ES 3 driver";
    EXPECT_TRUE(rt[16]);
    // The shared caps must repeat what the GL layer found, since code outside the device reads
    // those.
    EXPECT_EQ(GetGfxCaps().supportsRenderTextureFormat[4], rt[4]);
    // A 565 render texture is the default format while it is the current target.
    RenderSurfaceBase* s = gles->CreateRenderColorSurface(gles->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 4, 0);
    gles->SetRenderTargets(Target(s, nullptr));
    EXPECT_EQ(gles->GetDefaultRTFormat(), 4);
    gles->DestroyRenderSurface(s);
}

TEST_F(RenderTargetGLESTest, ReadbackIntoImageViewsOfSeveralFormats)
{
    gles->BeginFrame();
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    gles->Clear(kGfxClearAll, color, 1.0f, 0);
    struct Case
    {
        // The expected values are the pixel's first two bytes in memory order: red and green for
        // RGBA32 and RGB24, alpha and red for ARGB32.
        int format, bytes;
        uint8_t first, second;
    } cases[] = {{kTexFormatRGBA32, 4, 255, 128}, {kTexFormatARGB32, 4, 255, 255}, {kTexFormatRGB24, 3, 255, 128}};
    for (const Case& c : cases)
    {
        // A 6x4 view; the 2x2 read lands at (1, 1); everything else stays untouched.
        std::vector<uint8_t> bytes(6 * 4 * c.bytes, 7);
        const ImageView view{6, 4, 6 * c.bytes, c.format, bytes.data()};
        ASSERT_TRUE(gles->ReadbackImage(view, 0, 0, 2, 2, 1, 1));
        // Row 1, column 1 of a view six pixels wide: byte 28 at four bytes a pixel, byte 21 at
        // three.
        const uint8_t* at = &bytes[(1 * 6 + 1) * c.bytes];
        EXPECT_EQ(at[0], c.first) << c.format;
        // 0.5 falls between 127 and 128 in eight bits, so either rounding is accepted.
        EXPECT_NEAR(at[1], c.second, 1) << c.format;
        EXPECT_EQ(bytes[0], 7);
        EXPECT_EQ(bytes.back(), 7);
    }
    std::vector<uint8_t> luminance(16, 0);
    const ImageView unsupported{4, 4, 8, kTexFormatLuminanceAlpha16, luminance.data()};
    // A format the readback cannot produce is answered with false.
    EXPECT_FALSE(gles->ReadbackImage(unsupported, 0, 0, 2, 2, 0, 0));
    gles->EndFrame();
}

// Columns of different colours read as RGB24 give the RGBA read's bytes without alpha, for a width
// that is not a multiple of four, and leave the bytes beside the read untouched.
TEST_F(RenderTargetGLESTest, RGB24ReadbackKeepsEveryPixelsBytesInOrder)
{
    gles->BeginFrame();
    // Seven RGB24 pixels take 21 bytes, so four-byte row alignment or a wrong pixel step would
    // show.
    const int w = 7;
    for (int x = 0; x < w; ++x)
    {
        // Red rises, green falls and blue cycles through 0, 0.5 and 1, so neighbouring columns and
        // swapped channels stay distinguishable. Column 4 is 4/7, 3/7 and 0.5.
        const float color[4] = {x / 7.0f, 1.0f - x / 7.0f, (x % 3) / 2.0f, 1.0f};
        // The scissor limits each clear to one pixel, which paints the row without any draw call.
        gles->SetScissorRect(RectInt{x, 0, 1, 1});
        gles->Clear(kGfxClearColor, color, 1.0f, 0);
    }
    gles->DisableScissor();
    std::vector<uint8_t> rgba(size_t(w) * 4, 0);
    // The RGBA read serves as the reference, so the driver's rounding of the fractions does not
    // matter.
    ASSERT_TRUE(gles->ReadbackImage(ImageView{w, 1, w * 4, kTexFormatRGBA32, rgba.data()}, 0, 0, w, 1, 0, 0));
    // The view is two pixels wider than the read, which starts at x = 1. Its 27 bytes hold a guard
    // pixel at 0 to 2, the data at 3 to 23 and another guard at 24 to 26.
    std::vector<uint8_t> rgb(size_t(w + 2) * 3, 7);
    ASSERT_TRUE(gles->ReadbackImage(ImageView{w + 2, 1, (w + 2) * 3, kTexFormatRGB24, rgb.data()}, 0, 0, w, 1, 1, 0));
    for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rgb[size_t(x + 1) * 3 + c], rgba[size_t(x) * 4 + c]) << "x " << x << " channel " << c;
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(rgb[size_t(c)], 7);
        EXPECT_EQ(rgb[size_t(w + 1) * 3 + c], 7);
    }
    gles->EndFrame();
}

// A read taller than the device's read band: rows on both sides of every band edge land in place.
TEST_F(RenderTargetGLESTest, ATallReadbackKeepsEveryRowInPlace)
{
    const int w = 1024, h = 300;  // 64 rows a band at this width
    RenderSurfaceBase* color = gles->CreateRenderColorSurface(gles->CreateTextureID(), w, h, 1, 0, kTexDim2D, 0, 0);
    gles->SetRenderTargets(Target(color, nullptr));
    gles->Clear(kGfxClearAll, kGreen, 1.0f, 0);
    gles->SetScissorRect(RectInt{0, 63, w, 66});  // rows 63 to 128: across two band edges
    gles->Clear(kGfxClearColor, kRed, 1.0f, 0);
    gles->DisableScissor();
    std::vector<uint8_t> bytes(size_t(w) * h * 3, 7);
    const ImageView view{w, h, w * 3, kTexFormatRGB24, bytes.data()};
    ASSERT_TRUE(gles->ReadbackImage(view, 0, 0, w, h, 0, 0));
    // Rows 62/63 and 128/129 straddle the colour edges, 63/64, 127/128 and 191/192 the band edges,
    // and 299 ends the shorter last band (300 is 4 x 64 + 44).
    for (const int row : {0, 62, 63, 64, 127, 128, 129, 191, 192, 299})
    {
        const bool red = row >= 63 && row <= 128;
        // The first and last columns together catch a row that is shifted sideways or cut short.
        for (const int x : {0, w - 1})
        {
            const uint8_t* at = &bytes[(size_t(row) * w + x) * 3];
            EXPECT_EQ(at[0], red ? 255 : 0) << "row " << row << " x " << x;
            EXPECT_EQ(at[1], red ? 0 : 255) << "row " << row << " x " << x;
        }
    }
    // The surface is unbound first so that it is not destroyed while it is the current target.
    gles->SetRenderTargets(Target(nullptr, nullptr));
    gles->DestroyRenderSurface(color);
}

// A texture read back at an odd size holds its bytes exactly, row for row, whichever way the read
// goes: through the pixel-pack buffer, without one, or when mapping it fails. The buffer is kept for
// the next read, grown only for a larger one, and never left bound for reads into memory.
TEST_F(RenderTargetGLESTest, TextureReadbackKeepsItsBytesThroughEveryPath)
{
    GlLayerGLES& gl = gles.GL();
    if (!gl.caps.hasPixelPackBuffer)
        GTEST_SKIP() << "the context has no pixel-pack buffer";
    auto make = [this](int w, int h, std::vector<uint8_t>& bytes) {
        bytes.resize(size_t(w) * h * 4);
        // The first term alone would repeat every 256 bytes; the second shifts each such block by
        // 11. Byte 0 is 5 and byte 256 is 16, so misplaced blocks do not compare equal.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 37 + (i >> 8) * 11 + 5);
        const TextureID texture = gles->CreateTextureID();
        gles->UploadTexture2D(texture, kTexDim2D, bytes.data(), int(bytes.size()), w, h, kTexFormatRGBA32, 1, 0, 0, 0);
        return texture;
    };
    const int w = 37, h = 19;
    std::vector<uint8_t> rgba;
    const TextureID texture = make(w, h, rgba);
    // The driver's entry point is kept so it can be put back after the failing replacement.
    const PFNGLMAPBUFFERRANGEPROC map = gl.functions.glMapBufferRange;
    struct Case
    {
        // The failed-map case keeps buffer true: the mapping is still attempted and logged, and
        // the read must then succeed another way.
        const char* path;
        bool buffer, mapFails;
    } cases[] = {{"pixel-pack buffer", true, false}, {"memory", false, false}, {"failed map", true, true}};
    for (const Case& c : cases)
        for (const int format : {kTexFormatRGBA32, kTexFormatRGB24})
        {
            const int bpp = format == kTexFormatRGB24 ? 3 : 4;
            // The row is 114 bytes for RGB24 (37 x 3 + 3) and 151 for RGBA32.
            const int rowBytes = w * bpp + 3; // a padded row: each row starts where the view says
            std::vector<uint8_t> out(size_t(rowBytes) * h, 7);
            gl.caps.hasPixelPackBuffer = c.buffer;
            if (c.mapFails)
                gl.functions.glMapBufferRange = [](GLenum, GLintptr, GLsizeiptr, GLbitfield) -> void* { return nullptr; };
            std::vector<const char*> calls;
            gl.callLog = &calls;
            ASSERT_TRUE(gles->ReadbackTexture(texture, ImageView{w, h, rowBytes, format, out.data()})) << c.path;
            gl.callLog = nullptr;
            // Both overrides are undone right after the read, so the next case starts from the
            // real driver.
            gl.functions.glMapBufferRange = map;
            gl.caps.hasPixelPackBuffer = true;
            EXPECT_EQ(Count(calls, "glMapBufferRange") > 0, c.buffer) << c.path;
            // Mismatches are counted and checked once, so a broken path gives one failure and not
            // thousands.
            int differ = 0, padding = 0;
            for (int y = 0; y < h; ++y)
            {
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < bpp; ++k)
                        differ += out[size_t(y) * rowBytes + x * bpp + k] != rgba[(size_t(y) * w + x) * 4 + k];
                for (int k = w * bpp; k < rowBytes; ++k)
                    padding += out[size_t(y) * rowBytes + k] != 7;
            }
            EXPECT_EQ(differ, 0) << c.path << " format " << format;
            EXPECT_EQ(padding, 0) << c.path << " format " << format;
            // Starts at -1 so that a query that writes nothing is not taken for an unbound buffer.
            GLint bound = -1;
            GLES_CALL(gl, glGetIntegerv, GL_PIXEL_PACK_BUFFER_BINDING, &bound);
            EXPECT_EQ(bound, 0) << c.path;
            EXPECT_EQ(GLES_CALL(gl, glGetError), (GLenum)GL_NO_ERROR) << c.path << " format " << format;
        }

    // The buffer of the first read serves the rest; storage is made again only for a larger read.
    std::vector<uint8_t> large;
    // This read needs 10240 bytes (64 x 40 x 4), against 2812 for the 37x19 texture, so the buffer
    // must grow once.
    const TextureID larger = make(64, 40, large);
    std::vector<uint8_t> largeOut(large.size()), smallOut(rgba.size());
    std::vector<const char*> growing, reusing;
    gl.callLog = &growing;
    ASSERT_TRUE(gles->ReadbackTexture(larger, ImageView{64, 40, 64 * 4, kTexFormatRGBA32, largeOut.data()}));
    gl.callLog = &reusing;
    // The smaller read comes second to show that the grown storage is reused and not shrunk.
    ASSERT_TRUE(gles->ReadbackTexture(texture, ImageView{w, h, w * 4, kTexFormatRGBA32, smallOut.data()}));
    gl.callLog = nullptr;
    EXPECT_EQ(largeOut, large);
    EXPECT_EQ(smallOut, rgba);
    // No buffer is generated by either read because the cases above already made it; growing only
    // gives it new storage.
    EXPECT_EQ(Count(growing, "glGenBuffers") + Count(reusing, "glGenBuffers"), 0);
    EXPECT_EQ(Count(growing, "glBufferData"), 1);
    EXPECT_EQ(Count(reusing, "glBufferData"), 0);
    gles->DeleteTexture(texture);
    gles->DeleteTexture(larger);
}

TEST_F(RenderTargetGLESTest, GrabFromAMultisampledTargetResolvesFirst)
{
    RenderSurfaceBase* msaa = gles->CreateRenderColorSurface(0, 16, 16, 4, 0, kTexDim2D, 0, 0);
    // A driver that gave a single sample would let the test pass without any resolve.
    ASSERT_GT(msaa->samples, 1);
    RenderSurfaceBase* whole = gles->CreateRenderColorSurface(gles->CreateTextureID(), 16, 16, 1, 0, kTexDim2D, 0, 0);
    // One grab covers the whole source and the other a 4x4 piece from (2, 2), so the resolve has
    // to work with an offset as well as at full size.
    RenderSurfaceBase* part = gles->CreateRenderColorSurface(gles->CreateTextureID(), 4, 4, 1, 0, kTexDim2D, 0, 0);
    gles->SetRenderTargets(Target(msaa, nullptr));
    gles->Clear(kGfxClearColor, kGreen, 1.0f, 0);
    gles->GrabIntoRenderTexture(whole, nullptr, 0, 0, 16, 16);
    gles->GrabIntoRenderTexture(part, nullptr, 2, 2, 4, 4);
    // OpenGL ES refuses to copy from a multisampled framebuffer straight into a texture, so
    // skipping the resolve would leave an error here.
    EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), (GLenum)GL_NO_ERROR);
    gles->SetRenderTargets(Target(whole, nullptr));
    EXPECT_EQ(gles.ReadPixel(8, 8), 0x00FF00FFu);
    gles->SetRenderTargets(Target(part, nullptr));
    EXPECT_EQ(gles.ReadPixel(1, 1), 0x00FF00FFu);
    for (RenderSurfaceBase* s : {msaa, whole, part})
        gles->DestroyRenderSurface(s);
}

TEST_F(RenderTargetGLESTest, AutoMipmappedTargetRegeneratesItsMipsWhenLeft)
{
    RenderSurfaceBase* mipped = gles->CreateRenderColorSurface(gles->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, 0, 0x82);
    gles->SetRenderTargets(Target(mipped, nullptr));
    // Only level 0 is cleared. Nothing draws into level 1, so green found there must come from mip
    // generation.
    gles->Clear(kGfxClearColor, kGreen, 1.0f, 0);
    gles->SetRenderTargets(Target(gles->GetBackBufferColorSurface(), gles->GetBackBufferDepthSurface()));
    gles->BeforeDrawCall(); // leaving the target regenerates its mip chain
    RenderTargetDesc level1 = Target(mipped, nullptr);
    // Level 1 of the 8x8 surface is 4x4, so the pixel read at (1, 1) lies inside it.
    level1.mipLevel = 1;
    gles->SetRenderTargets(level1);
    EXPECT_EQ(gles.ReadPixel(1, 1), 0x00FF00FFu);
    EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), (GLenum)GL_NO_ERROR);
    gles->DestroyRenderSurface(mipped);
}

// A floating-point target reads back as bytes the way a draw into an 8-bit target would store its
// values (clamped, rounded), through both readbacks, with no GL error.
TEST_F(RenderTargetGLESTest, FloatTargetsReadBackAsClampedBytes)
{
    // As bytes, 0.25 becomes 64 (63.75 rounded), 0.5 becomes 128, 2.0 is clamped to 255 and -1.0
    // to 0, hence 0x4080FF00 below.
    const float values[4] = {0.25f, 0.5f, 2.0f, -1.0f};
    for (const int format : {2, 11})
    {
        // Formats the driver cannot render to are passed over, so on some drivers the loop may
        // check nothing.
        if (!gles.GL().caps.supportsRenderTextureFormat[format])
            continue;
        RenderSurfaceBase* color = gles->CreateRenderColorSurface(gles->CreateTextureID(), 8, 8, 1, 0, kTexDim2D, format, 0);
        gles->SetRenderTargets(Target(color, nullptr));
        gles->Clear(kGfxClearColor, values, 1.0f, 0);
        EXPECT_EQ(gles.ReadPixel(3, 3), 0x4080FF00u) << "format " << format;
        std::vector<uint8_t> bytes(8 * 8 * 4, 7);
        ASSERT_TRUE(gles->ReadbackImage(ImageView{8, 8, 32, kTexFormatARGB32, bytes.data()}, 0, 0, 8, 8, 0, 0));
        // Byte 36 is pixel (1, 1): one 32-byte row plus one 4-byte pixel. In ARGB order the
        // clamped alpha comes first, then red, green and blue.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 36, bytes.begin() + 40), (std::vector<uint8_t>{0, 64, 128, 255}))
            << "format " << format;
        EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), (GLenum)GL_NO_ERROR) << "format " << format;
        gles->SetRenderTargets(Target(nullptr, nullptr));
        gles->DestroyRenderSurface(color);
    }
}
