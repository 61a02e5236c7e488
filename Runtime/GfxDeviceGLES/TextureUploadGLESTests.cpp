/*
 * Runs the texture upload path of the OpenGL ES device against a real headless context and checks
 * the result by reading pixels back. The usual path is source bytes into UploadTexture2D,
 * SetTextureParams for point sampling, then a quad drawn between BeginFrame and EndFrame and
 * compared through ReadPixel. Two pieces of device state are shared with the code under test: the
 * capability table, which one test overrides and restores, and the call log pointer, which tests
 * set just around the calls they want to count. Other tests check format choice, pixel conversion,
 * short data, binding caches and filter settings without drawing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDeviceGLES/GLESTestQuad.h"
#include "Runtime/GfxDeviceGLES/GLESTestSupport.h"
#include "Runtime/GfxDeviceGLES/TextureUploadGLES.h"
#include "Runtime/GfxDevice/TextureBlockDecoding.h"
#include "Runtime/GfxDevice/TextureFormat.h"

namespace
{
class TextureGLESTest : public testing::Test
{
protected:
    // The 32 x 32 target is an exact multiple of the textures drawn on it: a texel of an 8 x 8
    // image covers 4 x 4 pixels and one of a 2 x 2 image covers 16 x 16, so a pixel can be read
    // well inside each texel.
    TextureGLESTest() : gles(32, 32) {}
    void SetUp() override
    {
        VELTO_REQUIRE_GL(gles, "no headless EGL context");
    }
    // Names are compared by their text, since the log holds bare pointers and equal string
    // literals need not share an address.
    int CountCalls(const std::vector<const char*>& calls, const char* name)
    {
        int n = 0;
        for (const char* c : calls)
            n += strcmp(c, name) == 0;
        return n;
    }
    GLESTestDevice gles;
};
} // namespace

TEST_F(TextureGLESTest, UploadFormatsAndConversions)
{
    const GlesCaps& caps = gles.GL().caps;
    struct Case
    {
        // Pairs of source format and the format it is uploaded as. The first four change and need
        // ConvertPixels; 4, 3 and 47 map to themselves and go up as they are.
        int source, upload;
    } cases[] = {{2, 13}, {5, 4}, {6, 4}, {8, 3}, {4, 4}, {3, 3}, {47, 47}};
    for (const Case& c : cases)
        EXPECT_EQ(GetUploadFormat(caps, c.source), c.upload) << c.source;

    // Two ARGB pixels in a row. The alpha byte moves from the front to the back, so 10, 20, 30, 40
    // becomes 20, 30, 40, 10.
    const uint8_t argb[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    uint8_t rgba[8];
    ASSERT_TRUE(ConvertPixels(5, 4, 2, 1, 1, argb, rgba));
    EXPECT_EQ(rgba[0], 20);
    EXPECT_EQ(rgba[3], 10);
    // The 16-bit case rotates by one nibble: alpha 1 leaves the top and ends at the bottom, so
    // 0x1234 becomes 0x2341.
    const uint16_t argb4444 = 0x1234;
    uint16_t rgba4444 = 0;
    ASSERT_TRUE(ConvertPixels(2, 13, 1, 1, 1, (const uint8_t*)&argb4444, (uint8_t*)&rgba4444));
    EXPECT_EQ(rgba4444, 0x2341);
}

TEST_F(TextureGLESTest, UnsupportedCompressedFormatWarnsOnce)
{
    TestConsoleCapture console;
    if (gles.GL().caps.supportsTextureFormat[32])
        GTEST_SKIP() << "driver has PVRTC";
    EXPECT_TRUE(NeedsDecompression(gles.GL().caps, 32));
    EXPECT_TRUE(console.Contains("WARNING: PVRTC texture format is not supported, decompressing texture\n"));
    // Format 4 is plain RGBA, so the answer must be no whatever the driver supports.
    EXPECT_FALSE(NeedsDecompression(gles.GL().caps, 4));
}

// A compressed format the device reports uploads compressed (the OpenGL ES 3 device has ETC1
// through ETC2); one it lacks is decoded to RGBA32 with its warning (EAC and ETC2 silently). Either
// way the texture draws the texels the block decoder gives.
TEST_F(TextureGLESTest, CompressedFormatsUploadCompressedWhereReportedAndDecodedWhereNot)
{
    GlesCaps& caps = gles.GL().caps;
    // caps refers to the live table of the device, so a full copy is kept to undo the override
    // made for each case.
    const GlesCaps saved = caps;
    struct Case
    {
        int format;
        bool reported;
        const char* warning;
    };
    // ETC_RGB4 and ETC2_RGBA8 each appear twice, once as reported and once as lacking, so both
    // upload paths run on the same driver. A null warning means that nothing about decompression
    // may be logged.
    const Case cases[] = {
        {kTexFormatETC_RGB4, true, nullptr},
        {kTexFormatETC2_RGBA8, true, nullptr},
        {kTexFormatETC_RGB4, false, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {kTexFormatETC2_RGBA8, false, nullptr},
        {kTexFormatPVRTC_RGB4, false, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
    };
    // Point sampling makes each pixel show a single texel. With blending between neighbours the
    // exact comparison below would fail.
    GLTextureSettings point;
    point.filterMode = 0;
    point.wrapMode = 1;
    // A fixed seed gives the same blocks on each run. It must not be zero, because the shifts and
    // XORs below would then yield zero for ever. The state carries on from case to case, so each
    // case gets other blocks.
    uint32_t state = 2463534242u;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << (c.reported ? " reported" : " lacking"));
        if (c.reported)
            ASSERT_TRUE(saved.supportsTextureFormat[c.format]) << "the OpenGL ES 3 device reports it";
        else if (saved.supportsTextureFormat[c.format] && c.format == kTexFormatPVRTC_RGB4)
            continue;  // a driver with PVRTC has nothing to decode
        // The override has to be in place before the upload, which picks between compressed and
        // decoded data by this flag.
        caps.supportsTextureFormat[c.format] = c.reported;
        // An 8 x 8 image of arbitrary blocks, and the texels the decoder makes of it.
        std::vector<uint8_t> blocks(size_t(CalculateImageSize(8, 8, c.format)));
        for (uint8_t& b : blocks)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            b = uint8_t(state >> 24);
        }
        std::vector<uint8_t> expected(8 * 8 * 4);
        // The reference texels come from the decoder itself, so this test checks that the upload
        // agrees with the decoder, not that the decoder is right.
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, 8, 8, blocks.data(), 8, 8, expected.data()));

        TexturedQuad quad(gles.Device());
        // Declared before the upload so that a warning logged during it is captured, and anew in
        // each case so that an earlier warning cannot satisfy a later check.
        TestConsoleCapture console;
        std::vector<const char*> calls;
        // The log points at a local vector, so it is set back to null right after the upload:
        // later calls must not be counted, nor written to a vector that is gone.
        gles.GL().callLog = &calls;
        gles->UploadTexture2D(quad.texture, kTexDim2D, blocks.data(), int(blocks.size()), 8, 8, c.format, 1, 0, 0, 0);
        gles.GL().callLog = nullptr;
        caps = saved;
        EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), (GLenum)GL_NO_ERROR);
        // Either entry point counts as a compressed upload. Texture storage that is allocated up
        // front can only be filled through the SubImage call, while other storage is specified
        // with glCompressedTexImage2D.
        const int compressedCalls = CountCalls(calls, "glCompressedTexImage2D") + CountCalls(calls, "glCompressedTexSubImage2D");
        EXPECT_EQ(compressedCalls > 0, c.reported);
        // Checked both ways: a case with a warning must log it, and a case without one must stay
        // silent.
        EXPECT_EQ(console.Contains("decompressing texture"), c.warning != nullptr) << console.Text();
        if (c.warning)
        {
            EXPECT_TRUE(console.Contains(c.warning)) << console.Text();
        }

        gles->SetTextureParams(quad.texture, kTexDim2D, point, 0);
        const auto expectDrawn = [&](const std::vector<uint8_t>& texels) {
            gles->BeginFrame();
            gles->SetViewport({0, 0, 32, 32});
            quad.Draw();
            int wrong = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    // The four bytes are packed with red on top to match ReadPixel, so 255, 0, 0,
                    // 255 becomes 0xFF0000FF.
                    const uint8_t* e = &texels[size_t(y * 8 + x) * 4];
                    const uint32_t want = uint32_t(e[0]) << 24 | uint32_t(e[1]) << 16 | uint32_t(e[2]) << 8 | e[3];
                    // Reads near the middle of the 4 x 4 pixel cell of the texel: texel 3,1 is
                    // read at pixel 14,6.
                    const uint32_t got = gles.ReadPixel(x * 4 + 2, y * 4 + 2);
                    // The counter rises on each mismatch, but only the first three are printed, so
                    // a wholly wrong image does not flood the output with 64 failures.
                    if (got != want && ++wrong <= 3)
                        ADD_FAILURE() << "texel " << x << "," << y << std::hex << " drew " << got << ", decoded " << want;
                }
            EXPECT_EQ(wrong, 0);
            gles->EndFrame();
        };
        expectDrawn(expected);
        if (c.reported)
            continue;
        // A region of blocks the device lacks is decoded the same way.
        for (uint8_t& b : blocks)
            b = uint8_t(~b);
        // Inverting the blocks changes every byte, so the reference has to be decoded again. A
        // region upload that did nothing would leave the old texels to be drawn.
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, 8, 8, blocks.data(), 8, 8, expected.data()));
        // The table was restored after the first upload, so the format must be marked as lacking
        // again for the region upload.
        caps.supportsTextureFormat[c.format] = false;
        gles->UploadTextureSubData2D(quad.texture, blocks.data(), int(blocks.size()), 0, 0, 0, 8, 8, c.format, 0);
        caps = saved;
        EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), (GLenum)GL_NO_ERROR);
        expectDrawn(expected);
    }
}

TEST_F(TextureGLESTest, ARGB32TextureDrawsWithItsColours)
{
    // ARGB bytes of red, green / blue, white: converted to RGBA on upload.
    const uint8_t argb[16] = {255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255};
    TexturedQuad quad(gles.Device());
    gles->UploadTexture2D(quad.texture, kTexDim2D, argb, sizeof(argb), 2, 2, 5, 1, 0, 0, 0);
    GLTextureSettings point;
    point.filterMode = 0;
    point.wrapMode = 1;
    gles->SetTextureParams(quad.texture, kTexDim2D, point, 0);
    gles->BeginFrame();
    gles->SetViewport({0, 0, 32, 32});
    quad.Draw();
    // Each texel covers a 16 x 16 quarter of the target, so 4 and 28 fall inside the first and
    // second texel along either axis. The expected values are RGBA with full alpha in the low
    // byte.
    EXPECT_EQ(gles.ReadPixel(4, 4), 0xFF0000FFu);
    EXPECT_EQ(gles.ReadPixel(28, 4), 0x00FF00FFu);
    EXPECT_EQ(gles.ReadPixel(4, 28), 0x0000FFFFu);
    gles->EndFrame();
}

TEST_F(TextureGLESTest, BGRA32TextureDrawsWithItsColoursAndTakesBGRARegions)
{
    // The format maps to itself only where the driver takes BGRA directly. Elsewhere the bytes
    // would be converted, and this test would not cover the direct path.
    if (GetUploadFormat(gles.GL().caps, kTexFormatBGRA32) != kTexFormatBGRA32)
        GTEST_SKIP() << "driver has no BGRA textures";
    // BGRA bytes of red, green / blue, white.
    const uint8_t bgra[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    TexturedQuad quad(gles.Device());
    gles->UploadTexture2D(quad.texture, kTexDim2D, bgra, sizeof(bgra), 2, 2, kTexFormatBGRA32, 1, 0, 0, 0);
    EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), (GLenum)GL_NO_ERROR);
    GLTextureSettings point;
    point.filterMode = 0;
    point.wrapMode = 1;
    gles->SetTextureParams(quad.texture, kTexDim2D, point, 0);
    gles->BeginFrame();
    gles->SetViewport({0, 0, 32, 32});
    quad.Draw();
    EXPECT_EQ(gles.ReadPixel(4, 4), 0xFF0000FFu);
    EXPECT_EQ(gles.ReadPixel(28, 4), 0x00FF00FFu);
    EXPECT_EQ(gles.ReadPixel(4, 28), 0x0000FFFFu);
    gles->EndFrame();

    // A later frame of BGRA bytes replaces the pixels in place (yellow, cyan / magenta, black).
    const uint8_t next[16] = {0, 255, 255, 255, 255, 255, 0, 255, 255, 0, 255, 255, 0, 0, 0, 255};
    // The region covers the whole 2 x 2 level. The sampling settings are not applied again, so the
    // second draw also relies on the texture keeping them.
    gles->UploadTextureSubData2D(quad.texture, next, sizeof(next), 0, 0, 0, 2, 2, kTexFormatBGRA32, 0);
    EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), (GLenum)GL_NO_ERROR);
    gles->BeginFrame();
    gles->SetViewport({0, 0, 32, 32});
    quad.Draw();
    EXPECT_EQ(gles.ReadPixel(4, 4), 0xFFFF00FFu);
    EXPECT_EQ(gles.ReadPixel(28, 4), 0x00FFFFFFu);
    EXPECT_EQ(gles.ReadPixel(4, 28), 0xFF00FFFFu);
    EXPECT_EQ(gles.ReadPixel(28, 28), 0x000000FFu);
    gles->EndFrame();
}

TEST_F(TextureGLESTest, ALevelOfOneByteValueIsFilledAndDrawsAsUploadedTexelsDo)
{
    // A new texture's filler bytes: the level is filled from its first texel instead of stored
    // texel by texel, and must draw as the same bytes uploaded beside a different texel do.
    if (!gles.GL().functions.glClearTexImageEXT || !gles.GL().caps.hasTextureStorage)
        GTEST_SKIP() << "driver cannot fill textures";
    // Covers three-byte and four-byte texels, both colour space values and ARGB32, whose texels
    // are reordered on upload, so the fill value has to go through the same conversion as stored
    // texels.
    struct Case
    {
        int format, bytesPerPixel, colorSpace;
        uint8_t value;
    } cases[] = {{kTexFormatRGB24, 3, 0, 0xCD}, {kTexFormatRGB24, 3, 1, 0xCD}, {kTexFormatRGBA32, 4, 0, 0x5A},
                 {kTexFormatRGBA32, 4, 1, 0}, {kTexFormatARGB32, 4, 0, 0x80}};
    GLTextureSettings point;
    point.filterMode = 0;
    point.wrapMode = 1;
    for (const Case& c : cases)
    {
        // Uploads into a fresh texture, draws it and returns the pixel of the first texel. The
        // number of fill calls goes out through the pointer, so the caller can tell which path the
        // upload took.
        const auto draw = [&](const std::vector<uint8_t>& pixels, int* fills) {
            TexturedQuad quad(gles.Device());
            std::vector<const char*> calls;
            gles.GL().callLog = &calls;
            gles->UploadTexture2D(quad.texture, kTexDim2D, pixels.data(), int(pixels.size()), 2, 2, c.format, 1, 0, 0,
                                  c.colorSpace);
            gles.GL().callLog = nullptr;
            *fills = CountCalls(calls, "glClearTexImageEXT");
            EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), (GLenum)GL_NO_ERROR) << c.format;
            gles->SetTextureParams(quad.texture, kTexDim2D, point, 0);
            gles->BeginFrame();
            gles->SetViewport({0, 0, 32, 32});
            quad.Draw();
            const uint32_t pixel = gles.ReadPixel(4, 4);
            gles->EndFrame();
            return pixel;
        };
        std::vector<uint8_t> uniform(size_t(4 * c.bytesPerPixel), c.value), mixed = uniform;
        // One changed byte is enough to make the level uneven: for 0xCD the last byte becomes
        // 0xCE. The pixel read at 4,4 belongs to the first texel, which is the same in both
        // images.
        mixed.back() = uint8_t(c.value + 1); // the last texel differs; the first is drawn
        int filled = 0, stored = 0;
        const uint32_t fromFill = draw(uniform, &filled), fromUpload = draw(mixed, &stored);
        // Without these two counts the colour comparison could pass with both images having taken
        // the same path.
        EXPECT_EQ(1, filled) << c.format;
        EXPECT_EQ(0, stored) << c.format;
        EXPECT_EQ(fromUpload, fromFill) << c.format << " colour space " << c.colorSpace;
    }
}

TEST_F(TextureGLESTest, TruncatedDataStopsBeforeTheMissingLevels)
{
    const TextureID texture = gles->CreateTextureID();
    // Levels of 8, 4, 2 and 1 texels a side would need 256 + 64 + 16 + 4 = 340 bytes, and only the
    // first 256 are there. The upload must stop on the size it is given and not read past the
    // buffer.
    std::vector<uint8_t> pixels(8 * 8 * 4, 200); // level 0 only, though 4 levels are claimed
    gles->UploadTexture2D(texture, kTexDim2D, pixels.data(), (int)pixels.size(), 8, 8, 4, 4, 0, 0, 0);
    EXPECT_NE(gles->GetNativeTextureID(texture), 0);
    EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), (GLenum)GL_NO_ERROR);
    // A different size later gets fresh storage instead of failing on the immutable one.
    std::vector<uint8_t> larger(16 * 16 * 4, 100);
    gles->UploadTexture2D(texture, kTexDim2D, larger.data(), (int)larger.size(), 16, 16, 4, 1, 0, 0, 0);
    EXPECT_EQ(GLES_CALL(gles.GL(), glGetError), (GLenum)GL_NO_ERROR);
    gles->DeleteTexture(texture);
}

TEST_F(TextureGLESTest, BindingsAndDeletion)
{
    const TextureID texture = gles->CreateTextureID();
    const uint8_t pixel[4] = {1, 2, 3, 4};
    gles->UploadTexture2D(texture, kTexDim2D, pixel, 4, 1, 1, 4, 1, 0, 0, 0);
    gles->SetTexture(kShaderFragment, 3, 3, texture, kTexDim2D, 0.0f);
    const uint32_t name = (uint32_t)gles->GetNativeTextureID(texture);
    // The device mirrors its bindings in State(), so the cached name must equal the GL name of the
    // texture just set.
    EXPECT_EQ(gles.GL().State().texture[3], name);

    // After deletion unit 3's cache is invalid: the next bind there reaches GL.
    gles->DeleteTexture(texture);
    // Logging starts after the deletion so that only the bind made by SetTexture is counted. GL
    // itself returns a deleted texture's binding to 0, so a cache that had simply followed it to 0
    // would skip this bind and the count would be 0.
    std::vector<const char*> calls;
    gles.GL().callLog = &calls;
    gles->SetTexture(kShaderFragment, 3, 3, 12345, kTexDim2D, 0.0f); // no record: binds 0
    gles.GL().callLog = nullptr;
    EXPECT_EQ(CountCalls(calls, "glBindTexture"), 1);
    EXPECT_EQ(gles.GL().State().texture[3], 0u);

    // A registered native texture survives unregistering.
    GLuint native = 0;
    // The test makes this name itself, so the device only borrows it. That is why the test also
    // deletes it at the end, after unregistering.
    GLES_CALL(gles.GL(), glGenTextures, 1, &native);
    const TextureID id = gles->CreateTextureID();
    gles->RegisterNativeTexture(id, native);
    EXPECT_EQ(gles->GetNativeTexturePointer(id), (void*)(uintptr_t)native);
    gles->UnregisterNativeTexture(id);
    // Unregistering drops the device's record, so the id no longer leads to a native texture.
    EXPECT_EQ(gles->GetNativeTexturePointer(id), nullptr);
    EXPECT_TRUE(GLES_CALL(gles.GL(), glIsEnabled, GL_BLEND) == GL_FALSE);
    GLES_CALL(gles.GL(), glDeleteTextures, 1, &native);
}

TEST_F(TextureGLESTest, TrilinearWithoutMipmapsIsBilinear)
{
    const TextureID texture = gles->CreateTextureID();
    const uint8_t pixel[4] = {};
    gles->UploadTexture2D(texture, kTexDim2D, pixel, 4, 1, 1, 4, 1, 0, 0, 0);
    GLTextureSettings trilinear;
    // Mode 2 asks for blending between mipmap levels, but this texture has a single level. The
    // device has to fall back to a filter that reads no mipmaps.
    trilinear.filterMode = 2;
    gles->SetTextureParams(texture, kTexDim2D, trilinear, 0);
    GLint minFilter = 0;
    // The query reads whatever texture is bound to the active unit, so it relies on
    // SetTextureParams leaving this texture bound there.
    GLES_CALL(gles.GL(), glGetTexParameteriv, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR);
    gles->DeleteTexture(texture);
}
