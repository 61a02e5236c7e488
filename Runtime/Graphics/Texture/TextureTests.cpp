// Tests of textures against the recording device: creation, device sizes, uploads with their
// mip skipping and padded copies, copy on write, sampling settings and the stored form.
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/Texture3D.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// Runs Texture2D, Cubemap and Texture3D against a recording device and checks what reaches it:
// sizes, flags, bytes and the order of uploads. ObjectHolder owns a texture for one test, and the
// fixture's TextureDeviceScope outlives the holders because locals of a test body die before the
// fixture. For the stored form, FuzzWriteObject turns a texture into bytes, tests alter those
// bytes, and ReadObject loads them into a fresh texture. Limits and modes set through static
// Texture functions are shared by all textures, so tests set them back.
template<class T>
struct ObjectHolder
{
    ObjectHolder() : object(Object::Produce<T>(MemoryLabel::Texture)) { object->Reset(); }
    // Runs also when an ASSERT leaves the test early, so the texture is still deleted while the
    // device is installed.
    ~ObjectHolder() { DeleteObject(object); }
    T* operator->() { return object; }
    T& operator*() { return *object; }
    T* object;
};

class TextureTest : public ::testing::Test
{
protected:
    TextureDeviceScope scope;
    TextureRecordingDevice& device() { return *scope.device; }
};

template<class Kind>
void ReadObject(Object& object, std::vector<uint8_t>& bytes)
{
    // The whole vector is served as a single cache block, hence the address of one block pointer.
    // The block size falls back to 1 for an empty vector, so it is never zero.
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks cacher(&block, bytes.size(), bytes.size() ? bytes.size() : 1);
    Kind transfer(0);
    // The end given here bounds the reader, which is how a shortened vector acts as a truncated
    // stream.
    transfer.GetCachedReader().InitRead(cacher, 0, bytes.size());
    object.Transfer(transfer);
    transfer.GetCachedReader().End();
}

TEST_F(TextureTest, InitTextureChecksRangeAndFormat)
{
    ObjectHolder<Texture2D> texture;
    TextureLogCapture log;
    // One past the largest side. This limit is not the device's maximumTextureSize setting:
    // another test creates a 4096-wide texture while that is 2048.
    EXPECT_FALSE(texture->InitTexture(16385, 4, kTexFormatRGBA32));
    EXPECT_TRUE(log.Contains("Texture has out of range width / height"));
    EXPECT_FALSE(texture->InitTexture(-1, 4, kTexFormatRGBA32));
    EXPECT_FALSE(texture->InitTexture(4, -1, kTexFormatRGBA32));
    EXPECT_FALSE(texture->InitTexture(4, 4, 23));
    EXPECT_TRUE(log.Contains("TextureFormat is invalid!"));
    // None of the refused calls may leave pixels behind. An empty 0 x 0 texture, in contrast, is
    // accepted.
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    EXPECT_TRUE(texture->InitTexture(0, 0, kTexFormatRGBA32));
    EXPECT_TRUE(texture->InitTexture(16384, 1, kTexFormatAlpha8));
    EXPECT_EQ(texture->GetDataWidth(), 16384);
}

TEST_F(TextureTest, DeviceSizeFollowsNonPowerOfTwoSupport)
{
    ObjectHolder<Texture2D> texture;
    // At level 1 a size that is no power of two is kept if there are no mips, and the wrap mode is
    // forced to clamp.
    GetTextureCaps().npotSupport = 1;
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32));
    EXPECT_EQ(texture->GetGLWidth(), 100);
    EXPECT_EQ(texture->GetGLHeight(), 60);
    EXPECT_FALSE(texture->IsPowerOfTwoSize());
    EXPECT_EQ(texture->GetSettings().m_WrapMode, 1);
    // Set back to repeat so that the next creation shows whether it is touched. With mips the
    // device size is rounded up instead, 100 to 128 and 60 to 64, and the wrap mode stays.
    texture->GetSettings().m_WrapMode = 0;
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, kTextureCreateMipmap));
    EXPECT_EQ(texture->GetGLWidth(), 128);
    EXPECT_EQ(texture->GetGLHeight(), 64);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, 0);
    // At level 0 the rounding happens without mips too.
    GetTextureCaps().npotSupport = 0;
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32));
    EXPECT_EQ(texture->GetGLWidth(), 128);
    GetTextureCaps().npotSupport = 1;
    // Compressed formats have a rule of their own: 30 becomes 32 although the general support is
    // back at 1.
    GetTextureCaps().compressedNeedsPowerOfTwo = true;
    ASSERT_TRUE(texture->InitTexture(30, 30, kTexFormatDXT5));
    EXPECT_EQ(texture->GetGLWidth(), 32);
}

TEST_F(TextureTest, DirectUploadHandsOverThePixelsWithoutCopying)
{
    ObjectHolder<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32));
    texture->Apply(false, false);
    ASSERT_EQ(device().uploads.size(), 1u);
    // Equal addresses show that the device was given the texture's own pixels. The first upload
    // also carries the create flag, and the second must not, since the device texture exists by
    // then.
    EXPECT_EQ(device().uploads[0].pointer, texture->GetTextureData()->GetData());
    EXPECT_EQ(device().uploads[0].flags, uint32_t(kUploadKeepsPointer | kUploadCreate));
    EXPECT_EQ(device().uploads[0].size, 64);
    texture->Apply(false, false);
    EXPECT_EQ(device().uploads[1].flags, uint32_t(kUploadKeepsPointer));
    EXPECT_EQ(TextureIDMap::Find(texture->GetTextureID()), texture.object);
    // The recording device gives its reference back at once, so the texture is the sole owner
    // again.
    EXPECT_EQ(texture->GetTextureData()->GetRefCount(), 1);
}

TEST_F(TextureTest, MasterLimitAndMaximumSizeSkipTopLevels)
{
    struct Case { int w, h; bool mips; int limit, maximum; int upW, upH, upMips; };
    // A 256-wide chain has 9 levels. Limit 2 skips two, leaving 64 x 64 and 7 levels; limit 6
    // stops after five, at 8 x 8 and 4 levels. Without mips there is nothing to skip to, so the
    // limit is ignored. A 4096-wide chain drops one of its 13 levels to fit 2048, and without mips
    // a single 1 x 1 texel is sent in place of the image.
    const Case cases[] = {
        {256, 256, true, 2, 16384, 64, 64, 7},
        {256, 256, true, 6, 16384, 8, 8, 4},
        {256, 256, false, 3, 16384, 256, 256, 1},
        {4096, 1024, true, 0, 2048, 2048, 512, 12},
        {4096, 1024, false, 0, 2048, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        device().uploads.clear();
        GetGfxCaps().maxTextureSize = c.maximum;
        ObjectHolder<Texture2D> texture;
        ASSERT_TRUE(texture->InitTexture(c.w, c.h, kTexFormatAlpha8, c.mips ? kTextureCreateMipmap : 0));
        Texture::SetMasterTextureLimit(c.limit, false);
        texture->UploadTexture(false);
        // Reset right after the upload, before an ASSERT can leave the test, because the limit is
        // shared by all textures.
        Texture::SetMasterTextureLimit(0, false);
        ASSERT_EQ(device().uploads.size(), 1u);
        const RecordedUpload& u = device().uploads[0];
        EXPECT_EQ(u.width, c.upW) << c.w << " limit " << c.limit;
        EXPECT_EQ(u.height, c.upH) << c.w << " limit " << c.limit;
        EXPECT_EQ(u.mipCount, c.upMips) << c.w << " limit " << c.limit;
        if (c.upW == 1 && c.w > 1)
        {
            EXPECT_EQ(u.format, kTexFormatARGB32);
            EXPECT_EQ(u.bytes, (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));
        }
    }
}

TEST_F(TextureTest, PaddedCopiesWhenTheDeviceNeedsPowersOfTwo)
{
    GetTextureCaps().npotSupport = 0;
    ObjectHolder<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32));
    ImageReference view;
    ASSERT_TRUE(texture->GetWriteImageReference(&view, 0, 0));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            // Red holds the column and green the row, so any texel in the uploads tells which
            // source texel it came from.
            uint8_t* p = view.GetRowPtr(y) + x * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 0;
            p[3] = 255;
        }
    texture->UploadTexture(false);
    // One upload is the image stretched to 128 x 64, the other the unstretched image in a padded
    // 128 x 64 texture under its own id.
    ASSERT_EQ(device().uploads.size(), 2u);
    const RecordedUpload& main = device().uploads[0];
    const RecordedUpload& unscaled = device().uploads[1];
    EXPECT_EQ(main.width, 128);
    EXPECT_EQ(main.height, 64);
    EXPECT_EQ(unscaled.width, 128);
    EXPECT_NE(unscaled.id, main.id);
    EXPECT_EQ(texture->GetUnscaledTextureID(), unscaled.id);
    // The unscaled copy holds the image at its origin with the last column and row repeated.
    auto at = [&](int x, int y) { return &unscaled.bytes[(size_t(y) * 128 + x) * 4]; };
    // Column 99 is the image's last, so columns 100 to 127 repeat it; in the same way row 63
    // repeats row 59.
    EXPECT_EQ(at(99, 10)[0], 99);
    EXPECT_EQ(at(127, 10)[0], 99);
    EXPECT_EQ(at(5, 63)[1], 59);
    // The main copy is stretched: its last column samples near the image's last column.
    EXPECT_GE(main.bytes[(size_t(10) * 128 + 127) * 4], 97);
    EXPECT_EQ(device().CountCalls("SetTextureParams"), 0); // recorded separately
    // One set of sampler settings for each of the two device textures.
    EXPECT_EQ(device().params.size(), 2u);
}

TEST_F(TextureTest, WritesAfterAnUploadGoToACopy)
{
    // The device keeps its reference after the upload, so the pixels are shared when SetPixel runs
    // and must not be changed in place.
    device().holdReleases = true;
    ObjectHolder<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32));
    memset(texture->GetTextureData()->GetData(), 0, 16);
    texture->Apply(false, false);
    ASSERT_EQ(device().held.size(), 1u);
    const SharedTextureData* uploaded = static_cast<SharedTextureData*>(device().held[0]);
    EXPECT_EQ(uploaded, texture->GetTextureData());
    texture->SetPixel(0, 1, 1, ColorRGBA(1, 1, 1, 1));
    EXPECT_NE(texture->GetTextureData(), uploaded);
    // Texel (1, 1) starts at byte (1 * 2 + 1) * 4 = 12. The device's pixels keep the old 0 and the
    // texture's copy has the new 255.
    EXPECT_EQ(uploaded->GetData()[12], 0);
    EXPECT_EQ(texture->GetTextureData()->GetData()[12], 255);
    // The texture let go of the shared pixels when it copied them, so the device's reference is
    // the one left. DropHeld ends it, so uploaded must not be read after that.
    EXPECT_EQ(uploaded->GetRefCount(), 1);
    device().DropHeld();
}

TEST_F(TextureTest, NonReadableTexturesDropTheirPixelsAfterUpload)
{
    ObjectHolder<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32));
    // The second argument gives up the CPU pixels once they are uploaded. The flag tells the
    // device so, and later reads are refused with a message.
    texture->Apply(false, true);
    ASSERT_EQ(device().uploads.size(), 1u);
    EXPECT_TRUE(device().uploads[0].flags & kUploadNoCPUCopy);
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    TextureLogCapture log;
    EXPECT_FALSE(texture->CheckReadable());
    EXPECT_TRUE(log.Contains("is not readable"));
    // Released: an unforced unload keeps the device texture.
    texture->UnloadFromGfxDevice(false);
    EXPECT_TRUE(device().deleted.empty());
}

TEST_F(TextureTest, SettersApplyOnlyOnChangeAndAnisotropyFollowsTheLimits)
{
    ObjectHolder<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32));
    // A reset texture already has filter mode 1, so nothing is sent; mode 2 is a change and sends
    // the settings once.
    texture->SetFilterMode(1);
    EXPECT_TRUE(device().params.empty());
    texture->SetFilterMode(2);
    EXPECT_EQ(device().params.size(), 1u);
    struct Case { int mode, aniso, filter, sent; };
    // In mode 1 the level is held between 1 and 16, so 0 gives 1 and 20 gives 16, but filter mode
    // 0 gives 1 whatever the level. Mode 2 raises 3 to 9, and mode 0 gives 1.
    const Case cases[] = {{1, 0, 1, 1}, {1, 5, 0, 1}, {1, 20, 1, 16}, {2, 3, 1, 9}, {0, 8, 1, 1}};
    for (const Case& c : cases)
    {
        Texture::SetAnisotropicMode(c.mode, true);
        TextureSettings s;
        s.m_Aniso = c.aniso;
        s.m_FilterMode = c.filter;
        EXPECT_EQ(s.ComputeAnisoLevel(), c.sent) << c.mode << " " << c.aniso;
    }
    Texture::SetAnisotropicMode(1, true);
    TextureLogCapture log;
    // Values outside the range are reported but still stored, as the read-back of 0 and 17 shows.
    // They are put back to 1 and 16 below for the tests that follow.
    Texture::SetAnisoLimits(0, 17);
    EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
    EXPECT_TRUE(log.Contains("gUserMaxAniso > 16"));
    int minimum, maximum;
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 17);
    Texture::SetAnisoLimits(1, 16);
    // Writing the settings directly skips the setters, so CheckConsistency has to bring 7 down to
    // 2 and 2 down to 1.
    texture->GetSettings().m_FilterMode = 7;
    texture->GetSettings().m_WrapMode = 2;
    texture->CheckConsistency();
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 2);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, 1);
}

TEST_F(TextureTest, StoredFormRoundTripsAndMeasures)
{
    ObjectHolder<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32));
    for (int i = 0; i < 64; ++i)
        texture->GetTextureData()->GetData()[i] = uint8_t(i);
    std::vector<uint8_t> bytes = FuzzWriteObject(*texture);
    // The record is 56 bytes without pixels, as the empty texture below shows, plus 4 * 4 * 4 = 64
    // bytes of pixels.
    EXPECT_EQ(bytes.size(), 4u + 120u); // the empty name, then the record
    ObjectHolder<Texture2D> copy;
    ReadObject<StreamRead>(*copy, bytes);
    ASSERT_NE(copy->GetTextureData(), nullptr);
    EXPECT_EQ(copy->GetDataWidth(), 4);
    EXPECT_EQ(memcmp(copy->GetTextureData()->GetData(), texture->GetTextureData()->GetData(), 64), 0);

    ObjectHolder<Texture2D> empty;
    std::vector<uint8_t> none = FuzzWriteObject(*empty);
    EXPECT_EQ(none.size(), 4u + 56u);
}

TEST_F(TextureTest, ConvertingReadOverTheTypeTreeReadsTheSameTexture)
{
    ObjectHolder<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(4, 2, kTexFormatRGB24, kTextureCreateMipmap));
    const SharedTextureData* d = texture->GetTextureData();
    for (uint64_t i = 0; i < d->GetDataSize(); ++i)
        texture->GetTextureData()->GetData()[i] = uint8_t(i + 3);
    // Differs from the filter mode a reset texture has, so a field lost in the conversion would
    // show.
    texture->GetSettings().m_FilterMode = 2;
    texture->SetStoredColorSpaceNoApply(1);
    std::vector<uint8_t> bytes = FuzzWriteObject(*texture);
    ObjectHolder<Texture2D> copy;
    FuzzConvertInto(*copy, bytes.data(), bytes.size());
    ASSERT_NE(copy->GetTextureData(), nullptr);
    EXPECT_TRUE(copy->HasMipMap());
    EXPECT_EQ(copy->GetSettings().m_FilterMode, 2);
    EXPECT_EQ(copy->GetStoredColorSpace(), 1);
    EXPECT_EQ(copy->GetTextureData()->GetDataSize(), d->GetDataSize());
    EXPECT_EQ(memcmp(copy->GetTextureData()->GetData(), d->GetData(), size_t(d->GetDataSize())), 0);
}

TEST_F(TextureTest, StoredCountsThatDisagreeLeaveNoPixels)
{
    ObjectHolder<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32));
    std::vector<uint8_t> bytes = FuzzWriteObject(*texture);
    // m_Width sits right after the empty name; claim a much larger picture for the same bytes.
    std::vector<uint8_t> wider = bytes;
    // 4096 x 4 in RGBA32 needs 65536 bytes while the record still states 64, so the reader must
    // refuse instead of trusting the width.
    const int32_t big = 4096;
    memcpy(wider.data() + 4, &big, 4);
    ObjectHolder<Texture2D> copy;
    TextureLogCapture log;
    ReadObject<StreamRead>(*copy, wider);
    EXPECT_EQ(copy->GetTextureData(), nullptr);
    EXPECT_TRUE(log.Contains("does not match"));
    // A truncated stream: the byte count is checked against the bytes present.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + int(bytes.size()) - 40);
    ObjectHolder<Texture2D> truncated;
    ReadObject<StreamRead>(*truncated, cut);
    EXPECT_EQ(truncated->GetTextureData(), nullptr);
}

// The stored form of a texture claiming the given shape and byte count, followed by that many bytes
// when they are few (the reader decides on large claims before it reads any).
std::vector<uint8_t> StoredShape(int32_t width, int32_t height, int32_t imageSize, int32_t format, bool mips,
                                 int32_t imageCount, uint32_t byteCount)
{
    ObjectHolder<Texture2D> empty;
    std::vector<uint8_t> bytes = FuzzWriteObject(*empty);
    // After the empty name: width, height, image size, format, the mip flag, then (aligned) the image count;
    // the byte count ends the record.
    memcpy(bytes.data() + 4, &width, 4);
    memcpy(bytes.data() + 8, &height, 4);
    memcpy(bytes.data() + 12, &imageSize, 4);
    memcpy(bytes.data() + 16, &format, 4);
    // The first of three bools that share one 4-byte word with their pad, which is why the image
    // count starts at 24.
    bytes[20] = mips ? 1 : 0;
    memcpy(bytes.data() + 24, &imageCount, 4);
    // An empty texture has no pixels after its byte count, so the count is the last word.
    memcpy(bytes.data() + bytes.size() - 4, &byteCount, 4);
    // Bytes are added in whole 4-byte steps; a count of 5 adds 8. A larger claim gets none, which
    // avoids allocating gigabytes.
    if (byteCount <= 1024)
        bytes.resize(bytes.size() + (byteCount + 3) / 4 * 4, 0x5A);
    return bytes;
}

TEST_F(TextureTest, StoredShapesWhoseSizeDoesNotFitKeepNoPixels)
{
    // The top level alone is 16384 * 16384 * 16 = 2^32 bytes, so the cast to 32 bits in the table
    // loses it and keeps just the sum of the smaller levels.
    const int64_t floatChain = CalculateImageMipMapSize(16384, 16384, kTexFormatRGBAFloat);
    // 11586 * 11586 * 4 = 536941584 bytes. One face fits int32 easily, but six make 3221649504,
    // which fits uint32 and not int32.
    const int32_t face = int32_t(CalculateImageSize(11586, 11586, kTexFormatRGBA32));
    struct Case
    {
        const char* what;
        int32_t width, height, imageSize, format;
        bool mips;
        int32_t imageCount;
        uint32_t byteCount;
        bool kept;
    };
    // The two kept rows show that a valid shape passes, even with no images at all. In the refused
    // rows the stated counts may agree with each other, so the reader has to work out the sizes in
    // 64 bits.
    const Case cases[] = {
        {"a small image with its bytes", 4, 4, 64, kTexFormatRGBA32, false, 1, 64, true},
        {"the largest image whose size fits, without images", 16384, 16384, 1 << 30, kTexFormatRGBA32, false, 0, 0,
         true},
        // 2^32 bytes, which 32 bits read as 0: no bytes would agree with the wrapped size.
        {"16384x16384 RGBAFloat with no bytes", 16384, 16384, 0, kTexFormatRGBAFloat, false, 1, 0, false},
        {"16384x16384 RGBAFloat chain at its wrapped size", 16384, 16384, int32_t(uint32_t(floatChain)),
         kTexFormatRGBAFloat, true, 0, 0, false},
        {"images whose total passes int32", 8192, 8192, 1 << 30, kTexFormatRGBAFloat, false, 2, 1u << 31, false},
        {"six faces whose total passes int32", 11586, 11586, face, kTexFormatRGBA32, false, 6, uint32_t(face) * 6u,
         false},
        {"a side past 16384", 13363, 204816, 0, kTexFormatRGBAFloat, false, 1, 0, false},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes =
            StoredShape(c.width, c.height, c.imageSize, c.format, c.mips, c.imageCount, c.byteCount);
        ObjectHolder<Texture2D> texture;
        TextureLogCapture log;
        ReadObject<StreamRead>(*texture, bytes);
        EXPECT_EQ(texture->GetTextureData() != nullptr, c.kept) << c.what;
        EXPECT_EQ(log.Contains("Texture data does not match its stored size and format; the texture has no pixels"),
                  !c.kept)
            << c.what;
        if (!c.kept)
        {
            // The shape is cleared along with the pixels, so no width is left that promises bytes
            // the texture lacks.
            EXPECT_EQ(texture->GetDataWidth(), 0) << c.what;
        }
    }
}

TEST_F(TextureTest, SwappedReadsSwap16BitPixelsOnly)
{
    ObjectHolder<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatRGB565));
    const uint16_t pixels[2] = {0x1234, 0xF800};
    memcpy(texture->GetTextureData()->GetData(), pixels, 4);
    // The stream writer only writes this platform's order: turn its output big-endian by hand.
    // Every field is a 4-byte word except the three bools and their pad at offset 20.
    std::vector<uint8_t> bytes = FuzzWriteObject(*texture);
    // Two RGB565 texels take 4 bytes and end the record.
    const size_t pixelsAt = bytes.size() - 4;
    for (size_t at = 0; at < pixelsAt; at += 4)
        if (at != 20)
            std::reverse(bytes.begin() + at, bytes.begin() + at + 4);
    // Pixels are swapped two bytes at a time. Reversing the 4-byte word instead would also
    // exchange the two texels.
    for (size_t at = pixelsAt; at < bytes.size(); at += 2)
        std::swap(bytes[at], bytes[at + 1]);
    ObjectHolder<Texture2D> copy;
    ReadObject<StreamReadSwapped>(*copy, bytes);
    ASSERT_NE(copy->GetTextureData(), nullptr);
    EXPECT_EQ(memcmp(copy->GetTextureData()->GetData(), pixels, 4), 0);
}

TEST_F(TextureTest, CubemapChecksItsFacesAndClampsAfterUpload)
{
    ObjectHolder<Cubemap> cube;
    TextureLogCapture log;
    // Faces must be square and a power of two: 64 x 32 fails the first rule, 48 x 48 the second.
    EXPECT_FALSE(cube->InitTexture(64, 32, kTexFormatRGBA32));
    EXPECT_TRUE(log.Contains("Cubemap faces must be square"));
    EXPECT_FALSE(cube->InitTexture(48, 48, kTexFormatRGBA32));
    EXPECT_TRUE(log.Contains("Texture has non-power of two size"));
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(cube->GetImageCount(), 6);
    cube->UploadTexture(false);
    ASSERT_EQ(device().uploads.size(), 1u);
    EXPECT_EQ(device().uploads[0].kind, 4);
    // Six faces of 4 * 4 * 4 = 64 bytes go out in one upload.
    EXPECT_EQ(device().uploads[0].size, 6 * 64);
    EXPECT_EQ(cube->GetSettings().m_WrapMode, 1);
    // A stored cube map with fewer than six faces is refused, not read past its end.
    ObjectHolder<Cubemap> partial;
    // Calling the base version goes around the cube map's own checks and makes two images instead
    // of six. The upload must then send nothing, as a cube upload reads six faces.
    ASSERT_TRUE(partial->Texture2D::InitTexture(4, 4, kTexFormatRGBA32, 0, 2));
    device().uploads.clear();
    partial->UploadTexture(false);
    EXPECT_TRUE(device().uploads.empty());
    std::vector<uint8_t> bytes = FuzzWriteObject(*cube);
    ObjectHolder<Cubemap> copy;
    ReadObject<StreamRead>(*copy, bytes);
    EXPECT_EQ(copy->GetImageCount(), 6);
    EXPECT_EQ(copy->m_SourceTextures.size(), 6u);
}

TEST_F(TextureTest, VolumeCreationPixelsAndUpload)
{
    ObjectHolder<Texture3D> volume;
    TextureLogCapture log;
    // A side of 4096 is too large for a volume, though a 2D texture may have it.
    EXPECT_FALSE(volume->InitTexture(4096, 1, 1, kTexFormatRGBA32, false));
    EXPECT_TRUE(log.Contains("out of range"));
    EXPECT_FALSE(volume->InitTexture(3, 4, 4, kTexFormatRGBA32, false));
    EXPECT_TRUE(log.Contains("non-power of two"));
    EXPECT_FALSE(volume->InitTexture(4, 4, 4, kTexFormatDXT1, false));
    EXPECT_TRUE(log.Contains("Invalid texture format for Texture3D"));
    ASSERT_TRUE(volume->InitTexture(32, 32, 32, kTexFormatRGBA32, false));
    // 32 * 32 * 32 texels of 4 bytes.
    EXPECT_EQ(volume->GetDataSize(), 131072u);
    // The devices take an int32 size: a 2 GiB volume is refused and the old one kept.
    EXPECT_FALSE(volume->InitTexture(1024, 1024, 512, kTexFormatRGBA32, false));
    EXPECT_EQ(volume->GetDataSize(), 131072u);
    // One slice short of 32. The call must fail before it writes, so the first byte still has its
    // 0xCD fill.
    std::vector<ColorRGBA> colors(32 * 32 * 31, ColorRGBA(1, 0, 0, 1));
    EXPECT_FALSE(volume->SetPixels(int(colors.size()), colors.data(), 0));
    EXPECT_TRUE(log.Contains("Array size must be at least width*height"));
    EXPECT_EQ(volume->GetImageDataPointer()[0], 0xCD);
    colors.resize(32 * 32 * 32, ColorRGBA(1, 0, 0, 1));
    EXPECT_TRUE(volume->SetPixels(int(colors.size()), colors.data(), 0));
    volume->Apply(false);
    ASSERT_EQ(device().uploads.size(), 1u);
    EXPECT_EQ(device().uploads[0].depth, 32);
    // Without volume support Apply sends nothing, and the count stays at the one earlier upload.
    GetGfxCaps().texture3DSupported = false;
    volume->Apply(false);
    EXPECT_EQ(device().uploads.size(), 1u);
}

TEST_F(TextureTest, LoadingThreadQueueAndMasterLimitReload)
{
    ObjectHolder<Texture2D> a, b;
    ASSERT_TRUE(a->InitTexture(64, 64, kTexFormatAlpha8, kTextureCreateMipmap));
    ASSERT_TRUE(b->InitTexture(4, 4, kTexFormatAlpha8));
    // Only queues the texture; the device sees it when UploadPendingTextures runs. The queue is
    // shared, so the count of 2 also needs it to be empty at the start.
    a->AwakeOnLoadingThread();
    b->AwakeOnLoadingThread();
    EXPECT_EQ(Texture2D::GetPendingUploadCountForTests(), 2u);
    Texture2D::UploadPendingTextures();
    EXPECT_EQ(Texture2D::GetPendingUploadCountForTests(), 0u);
    EXPECT_TRUE(a->IsUploaded());
    EXPECT_TRUE(b->IsUploaded());
    // A new limit reloads every texture: deleted, then uploaded from the skipped level.
    device().uploads.clear();
    Texture::SetMasterTextureLimit(1, true);
    // Sets the shared limit back without a second reload, so the uploads recorded above stay those
    // of limit 1.
    Texture::SetMasterTextureLimit(0, false);
    bool sawA = false;
    // The reload covers b as well, so a is found by its id. Limit 1 skips one level, 64 to 32, and
    // the create flag is needed because the device texture was deleted first.
    for (const RecordedUpload& u : device().uploads)
        if (u.id == a->GetTextureID())
        {
            sawA = true;
            EXPECT_EQ(u.width, 32);
            EXPECT_TRUE(u.flags & kUploadCreate);
        }
    EXPECT_TRUE(sawA);
    EXPECT_NE(std::find(device().deleted.begin(), device().deleted.end(), a->GetTextureID()), device().deleted.end());
}

TEST_F(TextureTest, DestroyingForgetsTheHandleAndPendingUpload)
{
    // Made without an ObjectHolder because the test deletes it midway, and the holder would delete
    // it again.
    Texture2D* texture = Object::Produce<Texture2D>(MemoryLabel::Texture);
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32));
    texture->UploadTexture(false);
    const TextureID id = texture->GetTextureID();
    EXPECT_EQ(TextureIDMap::Find(id), texture);
    // Puts the texture in the queue so that it is deleted while an upload is pending. If the entry
    // stayed, UploadPendingTextures would work on a freed object.
    texture->AwakeOnLoadingThread();
    DeleteObject(texture);
    EXPECT_EQ(TextureIDMap::Find(id), nullptr);
    // Drops the record of the first upload, so whatever appears from here on came from the queue.
    device().uploads.clear();
    Texture2D::UploadPendingTextures();
    EXPECT_TRUE(device().uploads.empty());
    EXPECT_EQ(Texture2D::GetPendingUploadCountForTests(), 0u);
}
} // namespace
