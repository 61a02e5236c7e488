// Tests of the texture script API: creation refusals, pixel access through the script arrays and
// its not-readable exception, image loading, and the temporary render-texture pool.
#include "ScriptApi/Texture/Texture.h"

#include <limits>

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureTestSupport.h"

using namespace ScriptApiTesting;

namespace
{
using VeltoEngine::Color;
using VeltoEngine::Object;
using VeltoEngine::Rect;
using VeltoEngine::RenderTexture;
using VeltoEngine::RenderTextureFormat;
using VeltoEngine::RenderTextureReadWrite;
using VeltoEngine::Texture2D;
using VeltoEngine::Texture3D;
using VeltoEngine::TextureFormat;
using VeltoEngine::TextureWrapMode;
using VeltoEngine::Vector2;
// Supplies a graphics device, the temporary render-texture pool and a list of objects to destroy.
// Tests create objects through Keep or MakeTexture, so cleanup also happens when an assertion ends
// the test early.
class TextureScriptTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // GetTemporary draws from this manager, so it has to exist before a test body runs.
        InitializeRenderBufferManager();
    }
    void TearDown() override
    {
        // Temporaries belong to the pool and are not put in m_Made, so they are released here,
        // including those a test never handed back.
        GetRenderBufferManager().ReleaseAll();
        // Kept objects are destroyed before the base class tears down, while the script
        // environment they were made in is still up. Empty references are skipped.
        for (Ref<Object>& made : m_Made)
            if (made)
                Object::DestroyImmediate(made);
        ScriptApiTest::TearDown();
    }
    // Hands back the reference it was given, so a creation can be wrapped in place without losing
    // its concrete type.
    template<typename T>
    Ref<T> Keep(Ref<T> object)
    {
        m_Made.push_back(object.Get());
        return object;
    }
    Ref<Texture2D> MakeTexture(int w, int h, TextureFormat format = TextureFormat::RGBA32)
    {
        // Mipmaps are off, so these textures have level 0 alone. The tests for invalid mip levels
        // depend on that.
        return Keep(ManagedNew<Texture2D>(w, h, format, false));
    }
    // Fills the array with one value; tests that need a pattern overwrite single elements
    // afterwards.
    static Ref<System::Array<Color>> Colors(int count, Color value)
    {
        Ref<System::Array<Color>> colors = System::Array<Color>::New(count);
        for (int i = 0; i < count; ++i)
            (*colors)[i] = value;
        return colors;
    }

    // Being a member, the device scope is constructed before SetUp and destroyed after TearDown,
    // so it outlives the textures destroyed there.
    TextureDeviceScope m_Device;
    std::vector<Ref<Object>> m_Made;
};

// The names are engine entry points rather than public methods, so the lists do not match the
// class declarations one to one: SetPixels has four overloads in Texture2D but appears once.
TEST_F(TextureScriptTest, RegistersTheCallsOfEachClass)
{
    ExpectInternalCallsOfClass("Texture", {"Internal_GetWidth", "Internal_GetHeight", "set_filterMode", "set_anisoLevel",
                                           "set_wrapMode", "INTERNAL_get_texelSize", "GetNativeTexturePtr", "GetNativeTextureID"});
    ExpectInternalCallsOfClass("Texture2D", {"Internal_Create", "get_whiteTexture", "INTERNAL_CALL_SetPixel", "GetPixelBilinear",
                                             "SetPixels", "GetPixels", "Apply", "INTERNAL_CALL_ReadPixels", "EncodeToPNG", "LoadImage"});
    ExpectInternalCallsOfClass("Texture3D", {"Internal_Create", "SetPixels", "Apply"});
    ExpectInternalCallsOfClass("RenderTexture",
                               {"Internal_CreateRenderTexture", "GetTemporary", "ReleaseTemporary", "Internal_GetWidth",
                                "Internal_SetWidth", "Internal_GetHeight", "Internal_SetHeight", "set_depth", "get_format",
                                "set_format", "Internal_SetSRGBReadWrite", "INTERNAL_CALL_DiscardContents",
                                "INTERNAL_CALL_MarkRestoreExpected", "GetColorBuffer", "GetDepthBuffer", "get_active", "set_active"});
}

// The engine's log gives the specific reason, while the script exception has the same general text
// for the four cases. Both are checked, since the exception alone could not tell one refusal from
// another.
TEST_F(TextureScriptTest, CreationRefusalsRaiseAfterTheLog)
{
    const char kRaised[] = "VeltoEngine.VeltoException: Failed to create texture because of invalid parameters.";
    // In the cases below, 23 matches no TextureFormat enumerator, whereas 10 is DXT1, a real
    // format that Texture3D does not accept. The width 3 fails because it is not a power of two.
    struct Case
    {
        std::function<void()> create;
        const char* logged;
    } cases[] = {
        {[] { ManagedNew<Texture2D>(16385, 4); }, "Texture has out of range width / height"},
        {[] { ManagedNew<Texture2D>(4, 4, TextureFormat(23), false); }, "TextureFormat is invalid!"},
        {[] { ManagedNew<Texture3D>(3, 4, 4, TextureFormat::RGBA32, false); }, "Texture3D has non-power of two size"},
        {[] { ManagedNew<Texture3D>(4, 4, 4, TextureFormat(10), false); }, "Invalid texture format for Texture3D"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the text logged by an earlier refusal from satisfying
        // a later check.
        TestConsoleCapture log;
        EXPECT_EQ(ScriptExceptionOf(c.create), kRaised) << c.logged;
        EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
    }
}

TEST_F(TextureScriptTest, NewTextureHasItsSizeAndTexelSize)
{
    Ref<Texture2D> texture = MakeTexture(8, 4);
    EXPECT_EQ(texture->get_width(), 8);
    EXPECT_EQ(texture->get_height(), 4);
    // Texel size is the reciprocal of the dimensions: 1/8 = 0.125 and 1/4 = 0.25, both exact in
    // binary, so equality is a fair test.
    EXPECT_EQ(texture->get_texelSize(), Vector2(0.125f, 0.25f));
    // The size of a Texture2D is fixed through this property: the setter raises instead of
    // resizing.
    EXPECT_EQ(ScriptExceptionClassOf([&] { texture->set_width(2); }), "System.Exception");
}

TEST_F(TextureScriptTest, SetPixelWrapsOrClampsOutsideCoordinates)
{
    // The wrap mode is left at its initial value for the first write, so the test also pins that a
    // new texture repeats.
    Ref<Texture2D> texture = MakeTexture(4, 4);
    texture->SetPixels(Colors(16, Color(0, 0, 0, 0)));
    // With a width of 4, repeating turns column -1 into column 3.
    texture->SetPixel(-1, 0, Color(1, 0, 0, 1));
    EXPECT_EQ(texture->GetPixels(3, 0, 1, 1)->Elements()[0], Color(1, 0, 0, 1));
    texture->set_wrapMode(TextureWrapMode::Clamp);
    // Clamping turns the same coordinate into column 0.
    texture->SetPixel(-1, 0, Color(0, 1, 0, 1));
    EXPECT_EQ(texture->GetPixels(0, 0, 1, 1)->Elements()[0], Color(0, 1, 0, 1));
    // Column 3 still holds the red of the first write, which shows that the green one did not
    // wrap.
    EXPECT_EQ(texture->GetPixels(3, 0, 1, 1)->Elements()[0], Color(1, 0, 0, 1));
}

// A NaN channel from a script stores as 0, as a negative one does.
TEST_F(TextureScriptTest, NaNChannelsStoreAsZero)
{
    Ref<Texture2D> texture = MakeTexture(2, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both signs of NaN are tried, and the ordinary green and alpha values must come through
    // unaffected beside them.
    texture->SetPixel(0, 0, Color(nan, 1, -nan, 1));
    EXPECT_EQ(texture->GetPixels(0, 0, 1, 1)->Elements()[0], Color(0, 1, 0, 1));
}

TEST_F(TextureScriptTest, RefusedPixelBlocksLogAndKeepThePixels)
{
    Ref<Texture2D> texture = MakeTexture(4, 4);
    // A uniform blue start makes even a partial write of white visible in the final loop.
    texture->SetPixels(Colors(16, Color(0, 0, 1, 1)));
    {
        TestConsoleCapture log;
        // One colour short: a 4 by 4 block needs 16.
        texture->SetPixels(0, 0, 4, 4, Colors(15, Color(1, 1, 1, 1)));
        EXPECT_TRUE(log.Contains("Array size must be at least width*height"));
        // The array is large enough this time, but the block would end at 2 + 4 = 6, past the edge
        // at 4.
        texture->SetPixels(2, 2, 4, 4, Colors(16, Color(1, 1, 1, 1)));
        EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds"));
        // The block and array fit; level 3 is refused because the texture has no mip chain.
        texture->SetPixels(0, 0, 1, 1, Colors(1, Color(1, 1, 1, 1)), 3);
        EXPECT_TRUE(log.Contains("Invalid mip level"));
    }
    Ref<System::Array<Color>> all = texture->GetPixels();
    ASSERT_EQ(all->get_Length(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(all->Elements()[i], Color(0, 0, 1, 1));
}

// Scripts get an array rather than null after a refused read. Its length follows the requested
// block, so a loop over that block stays within the array.
TEST_F(TextureScriptTest, RefusedReadsReturnZeroFilledArraysOfTheAskedSize)
{
    Ref<Texture2D> texture = MakeTexture(4, 4);
    // White pixels ensure that the zeros checked below cannot have come from the texture.
    texture->SetPixels(Colors(16, Color(1, 1, 1, 1)));
    TestConsoleCapture log;
    Ref<System::Array<Color>> wide = texture->GetPixels(0, 0, 5, 1);
    EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (0 + 5 > 4)")) << log.Text();
    ASSERT_EQ(wide->get_Length(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(wide->Elements()[i], Color(0, 0, 0, 0));
    EXPECT_EQ(texture->GetPixels(-1, 0, 2, 2)->get_Length(), 4);
    EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (-1 < 0)")) << log.Text();
    // A negative dimension has no usable element count, so the result is empty rather than null.
    EXPECT_EQ(texture->GetPixels(0, 0, -2, 2)->get_Length(), 0);
    EXPECT_TRUE(log.Contains("Width and height must be positive"));
    EXPECT_EQ(texture->GetPixels(0, 0, 1, 1, 5)->get_Length(), 1);
    EXPECT_TRUE(log.Contains("Invalid mip level"));
    // A block far larger than the texture is refused without allocating its colours.
    EXPECT_EQ(texture->GetPixels(0, 0, 100000, 100000)->get_Length(), 0);
    // 100000 * 100000 is 10,000,000,000, beyond the int32_t range, so here the length does not
    // follow the request as it did for the small blocks.
    EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (0 + 100000 > 4)")) << log.Text();
}

TEST_F(TextureScriptTest, BilinearReadBlendsNeighbours)
{
    Ref<Texture2D> texture = MakeTexture(2, 1);
    Ref<System::Array<Color>> colors = Colors(2, Color(0, 0, 0, 1));
    colors->Elements()[1] = Color(1, 1, 1, 1);
    texture->SetPixels(colors);
    EXPECT_EQ(texture->GetPixelBilinear(0, 0), Color(0, 0, 0, 1));
    // Over a width of 2, u = 0.25 lands at 0.25 * 2 = 0.5, halfway between texel 0 (black) and
    // texel 1 (white). Coordinates therefore start on texel 0 itself, without a half-texel offset.
    const Color half = texture->GetPixelBilinear(0.25f, 0);
    // The tolerance covers 8-bit storage and blending, since 0.5 * 255 = 127.5 is not a whole
    // step.
    EXPECT_NEAR(half.r, 0.5f, 0.01f);
}

TEST_F(TextureScriptTest, UnreadableTexturesRaiseOnEveryPixelCall)
{
    Ref<Texture2D> texture = MakeTexture(4, 4);
    // The name is set because the exception text quotes it.
    texture->set_name(ManagedStringNew("Sky"));
    // The second argument gives up readability. This has to come last in the setup, since Apply
    // itself raises afterwards.
    texture->Apply(true, true);
    const std::string raised =
        "VeltoEngine.VeltoException: Texture 'Sky' is not readable, the texture memory can not be accessed from scripts. "
        "You can make the texture readable in the Texture Import Settings.";
    const std::function<void()> calls[] = {
        [&] { texture->GetPixels(); },
        [&] { texture->SetPixel(0, 0, Color(1, 1, 1, 1)); },
        [&] { texture->SetPixels(Colors(16, Color())); },
        [&] { texture->GetPixelBilinear(0, 0); },
        [&] { texture->Apply(); },
        [&] { texture->EncodeToPNG(); },
        [&] { texture->ReadPixels(Rect(0, 0, 1, 1), 0, 0); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(ScriptExceptionOf(call), raised);
    // Loading needs no readable flag.
    EXPECT_FALSE(texture->LoadImage(System::Array<uint8_t>::New(3)));
}

TEST_F(TextureScriptTest, EncodedPngLoadsBackWithTheSamePixels)
{
    Ref<Texture2D> source = Keep(ManagedNew<Texture2D>(3, 2));
    Ref<System::Array<Color>> colors = Colors(6, Color(1, 0, 0, 1));
    // Index 4 in a texture 3 wide is column 1 of row 1. If encoding or decoding flipped the rows,
    // this pixel would come back at index 1, so the test covers row order too.
    colors->Elements()[4] = Color(0, 0, 1, 0.5f);
    source->SetPixels(colors);
    Ref<System::Array<uint8_t>> png = source->EncodeToPNG();
    ASSERT_TRUE(png);
    // 0x89 is the first byte of the PNG signature.
    EXPECT_EQ(png->Elements()[0], 0x89);

    // Starting at 1 by 1 shows that the 3 by 2 size comes from the image data.
    Ref<Texture2D> loaded = MakeTexture(1, 1);
    EXPECT_TRUE(loaded->LoadImage(png));
    ASSERT_EQ(loaded->get_width(), 3);
    ASSERT_EQ(loaded->get_height(), 2);
    Ref<System::Array<Color>> back = loaded->GetPixels();
    EXPECT_EQ(back->Elements()[0], Color(1, 0, 0, 1));
    EXPECT_NEAR(back->Elements()[4].a, 0.5f, 0.01f);
    EXPECT_EQ(back->Elements()[4].b, 1.0f);
}

// Bytes that are neither format leave the placeholder, but the call reports that the image was lost.
TEST_F(TextureScriptTest, UndecodableBytesLeaveThePlaceholderAndAnswerFalse)
{
    Ref<Texture2D> texture = MakeTexture(4, 4);
    Ref<System::Array<uint8_t>> junk = System::Array<uint8_t>::New(16);
    // The bytes run from 0x89 to 0x98. The first agrees with the PNG signature and the second does
    // not, so recognising the first byte alone would not be enough.
    for (int i = 0; i < 16; ++i)
        junk->Elements()[i] = uint8_t(0x89 + i);
    TestConsoleCapture quiet;
    EXPECT_FALSE(texture->LoadImage(junk));
    // The size changes from 4 by 4 to the placeholder's 8 by 8, even though the call answered
    // false.
    ASSERT_EQ(texture->get_width(), 8);
    ASSERT_EQ(texture->get_height(), 8);
    Ref<System::Array<Color>> pixels = texture->GetPixels();
    // Row 1 from the top (stored last) is red in columns 3 to 6.
    const Color* top = pixels->Elements() + 7 * 8;
    // The columns named above count from 1, so the red run covers indexes 2 to 5; the checks sit
    // on both sides of each end.
    EXPECT_EQ(top[1], Color(1, 1, 1, 1));
    EXPECT_EQ(top[2], Color(1, 0, 0, 1));
    EXPECT_EQ(top[5], Color(1, 0, 0, 1));
    EXPECT_EQ(top[6], Color(1, 1, 1, 1));
    // No bytes at all is no lost image.
    EXPECT_TRUE(texture->LoadImage(System::Array<uint8_t>::New(0)));
}

TEST_F(TextureScriptTest, TemporariesComeBackFromThePool)
{
    Ref<RenderTexture> a = RenderTexture::GetTemporary(256, 256);
    Ref<RenderTexture> b = RenderTexture::GetTemporary(256, 256);
    ASSERT_TRUE(a && b);
    // The first temporary is still in use, so an equal request must yield a different object.
    EXPECT_NE(a.Get(), b.Get());
    RenderTexture::ReleaseTemporary(a);
    // Once released, the same script object is handed out again for a matching request.
    EXPECT_EQ(RenderTexture::GetTemporary(256, 256).Get(), a.Get());
    // A refused request gives a null reference rather than an exception.
    EXPECT_FALSE(RenderTexture::GetTemporary(256, 256, 0, RenderTextureFormat::Default, RenderTextureReadWrite::Default, 3));
    RenderTexture::ReleaseTemporary(b);
    TestConsoleCapture log;
    // The first release ended the loan of this texture, so a second one is reported in the log.
    RenderTexture::ReleaseTemporary(b);
    EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    RenderTexture::ReleaseTemporary(nullptr);
    // Without a current camera there is no viewport to size from.
    EXPECT_FALSE(RenderTexture::GetTemporary(0, 0));
}

TEST_F(TextureScriptTest, RenderTextureConstructionAndSetters)
{
    Ref<RenderTexture> texture = Keep(ManagedNew<RenderTexture>(32, 16, 24));
    EXPECT_EQ(texture->get_width(), 32);
    EXPECT_EQ(texture->get_height(), 16);
    ::RenderTexture& native = *static_cast<::RenderTexture*>(texture->m_CachedPtr);
    // The requested depth of 24 is stored as format 2, and the 16 set further down as format 1.
    EXPECT_EQ(native.GetDepthFormat(), 2);
    EXPECT_TRUE(native.IsCreatedFromScript());
    {
        TestConsoleCapture log;
        // 22 lies above the highest enumerator, 16, so the setter has a value to reject.
        texture->set_format(RenderTextureFormat(22));
        EXPECT_TRUE(log.Contains("Invalid RenderTextureFormat!"));
    }
    texture->set_depth(16);
    EXPECT_EQ(native.GetDepthFormat(), 1);
}
}
