// Images: setter rules and stored-value repair, layout answers, the vertices of the sliced,
// filled and radial kinds, the alpha raycast filter (simple and tiled), the stencil depth under
// nested masks and the mask graphic's colour mask.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Shaders/BuiltinShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "UI/Core/Image.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Tests/UITestSupport.h"

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using VeltoEngine::Canvas;
using VeltoEngine::GameObject;
using VeltoEngine::Object;
using VeltoEngine::Sprite;
using VeltoEngine::Transform;
using VeltoEngine::UI::Image;
using VeltoEngine::UI::Mask;

// The fixture owns the native sprites and textures behind the managed references its helpers hand
// out. A test may use those references freely but must not delete what is in the two lists, since
// TearDown deletes it.
struct ImageTest : UITesting::UITest
{
    void TearDown() override
    {
        // Rebuilds that the test left pending run now, while the sprites and textures they may
        // read still exist.
        Canvas::SendWillRenderCanvases();
        for (::Sprite* sprite : m_Sprites)
            DeleteObject(sprite);
        // Textures go after the sprites, whose render data points at them.
        for (::Texture2D* texture : m_Textures)
            DeleteObject(texture);
        UITest::TearDown();
    }
    // The rect and the texture rect are equal, so a position inside the sprite is also a position
    // in its texture. At 100 pixels to the unit an image's get_pixelsPerUnit comes out as 1, and
    // sprite pixels equal layout units.
    Ref<Sprite> MakeSprite(float width, float height, const Vector4f& border)
    {
        ::Sprite* sprite = ::Object::Produce<::Sprite>();
        sprite->Reset();
        sprite->SetRect(Rectf(0, 0, width, height));
        sprite->SetBorder(border);
        sprite->SetPixelsToUnits(100);
        sprite->GetRenderData().textureRect = Rectf(0, 0, width, height);
        m_Sprites.push_back(sprite);
        return CastObject<Sprite>(Ref<ManagedObject>(GetScriptingObject(sprite)));
    }
    // A 4 x 4 texture whose columns have the alphas given, as the texture of the sprite.
    ::Texture2D* GiveColumns(Ref<Sprite> sprite, const uint8_t (&alphas)[4])
    {
        ::Texture2D* texture = CreateTexture2D(kDefaultAwake);
        texture->InitTexture(4, 4, kTexFormatRGBA32);
        std::vector<ColorRGBA32> pixels;
        // Pixels run row by row, four to a row, so i % 4 is the column: pixel 6 is row 1, column
        // 2, and takes alphas[2].
        for (int i = 0; i < 16; ++i)
            pixels.push_back(ColorRGBA32(255, 255, 255, alphas[i % 4]));
        texture->SetPixels32(0, pixels.data(), 16);
        texture->Apply(false, false);
        // The texture is put straight into the native sprite's render data, so an image already
        // showing this sprite is not told of the change.
        static_cast<::Sprite*>(sprite->m_CachedPtr)->GetRenderData().texture = texture;
        m_Textures.push_back(texture);
        return texture;
    }
    Ref<Image> MakeImage(const char* name, Ref<Transform> parent, Vector2 size)
    {
        Ref<GameObject> go = MakeUIObject(name, "CanvasRenderer");
        // The parent may be null, which leaves the image at the root.
        if (parent)
            go->get_transform()->SetParent(parent, false);
        Ref<Image> image = AddUIComponent<Image>(go);
        image->get_rectTransform()->set_sizeDelta(size);
        return image;
    }
    Ref<Transform> CanvasRoot() { return MakeUIObject("Canvas", "Canvas")->get_transform(); }
    // Calls OnFillVBO directly, so a test sees the vertices for the fields as they stand without
    // running a canvas update.
    static std::vector<UIVertex> Vertices(Ref<Image> image)
    {
        Ref<VertexList> vbo = ManagedNew<VertexList>();
        image->OnFillVBO(vbo);
        // An empty list may have no item array, in which case two null pointers make an empty
        // vector. The end comes from get_Count, not from the array's length, because a list's
        // array can have spare room.
        return std::vector<UIVertex>(vbo->_items ? vbo->_items->Elements() : nullptr,
                                     vbo->_items ? vbo->_items->Elements() + vbo->get_Count() : nullptr);
    }
    std::vector<::Sprite*> m_Sprites;
    std::vector<::Texture2D*> m_Textures;
};

TEST_F(ImageTest, SettersClampAndStoredValuesAreRepaired)
{
    Ref<Image> image = MakeImage("Image", CanvasRoot(), Vector2(100, 100));
    // Both ends of the clamp: 1.7 becomes 1 and -0.2 becomes 0.
    image->set_fillAmount(1.7f);
    EXPECT_EQ(1.0f, image->get_fillAmount());
    image->set_fillAmount(-0.2f);
    EXPECT_EQ(0.0f, image->get_fillAmount());
    image->set_fillOrigin(2);
    // Radial360 is already the method, so this set changes nothing and the origin of 2 survives.
    // The switch to Horizontal below is a real change and resets it.
    image->set_fillMethod(Image::FillMethod::Radial360);
    EXPECT_EQ(2, image->get_fillOrigin()) << "the same method keeps the origin";
    image->set_fillMethod(Image::FillMethod::Horizontal);
    EXPECT_EQ(0, image->get_fillOrigin());

    // Stored data: origins and enumerations out of range, a NaN amount.
    image->m_FillOrigin = 2;
    image->OnAfterDeserialize();
    EXPECT_EQ(0, image->m_FillOrigin);
    image->m_FillMethod = Image::FillMethod::Radial90;
    // 3 is the last valid origin of a radial method, so the repair has to leave it alone.
    image->m_FillOrigin = 3;
    image->OnAfterDeserialize();
    EXPECT_EQ(3, image->m_FillOrigin);
    // The enums have int32_t as their fixed underlying type, so holding 9 or -4 is well defined
    // and such numbers can really arrive from stored data.
    image->m_Type = Image::Type(9);
    image->m_FillMethod = Image::FillMethod(-4);
    image->m_FillAmount = std::nanf("");
    TestConsoleCapture console;
    image->OnAfterDeserialize();
    EXPECT_EQ(Image::Type::Simple, image->m_Type);
    EXPECT_EQ(Image::FillMethod::Radial360, image->m_FillMethod);
    EXPECT_EQ(1.0f, image->m_FillAmount);
    // Three fields were bad, yet the console holds one message with this phrase.
    EXPECT_EQ(1, console.CountContaining("out of range"));
}

// Stored images whose sprite is kept, null, or gone by the time they load: only the gone one reads
// as null with a warning, one, naming the field, the image and its game object; all still draw.
TEST_F(ImageTest, AStoredSpriteThatIsGoneLoadsAsNullWithOneWarning)
{
    Ref<Transform> canvas = CanvasRoot();
    ::Sprite* goneSprite = ::Object::Produce<::Sprite>();
    // This sprite is not made with MakeSprite: the test deletes it itself, and an entry in
    // m_Sprites would make TearDown delete it a second time.
    goneSprite->Reset();
    goneSprite->SetRect(Rectf(0, 0, 16, 16));
    // Each case gives the sprite reference to store and the number of warnings its loading should
    // raise. The names label the cases and the objects written, not the objects loaded.
    const struct
    {
        const char* name;
        Ref<Sprite> stored;
        int warnings;
    } cases[] = {
        {"Kept", MakeSprite(16, 16, Vector4f(2, 2, 2, 2)), 0},
        {"None", nullptr, 0},
        {"Gone", CastObject<Sprite>(Ref<ManagedObject>(GetScriptingObject(goneSprite))), 1},
    };
    std::vector<Bytes> stored;
    for (const auto& c : cases)
    {
        Ref<Image> image = MakeImage(c.name, canvas, Vector2(40, 40));
        // The fields are set directly, so the setters play no part in what gets stored.
        image->m_Sprite = c.stored;
        // Sliced is not the default type, so finding it after loading proves that the data beyond
        // the sprite was read.
        image->m_Type = Image::Type::Sliced;
        BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
        StreamWrite write(0);
        write.GetCachedWriter().InitWrite(blocks);
        TransferScriptObject(write, image.Get(), image->m_Class, nullptr);
        // Writing has to be completed before the length is asked for and the blocks are copied
        // out; until then the writer may still hold bytes back.
        write.GetCachedWriter().CompleteWriting();
        stored.emplace_back(MemoryLabel::TempAlloc);
        stored.back().resize_uninitialized(blocks.GetFileLength());
        blocks.CopyTo(stored.back().data());
    }
    // Deleted between writing and reading: the stored bytes name an object that existed when they
    // were made and is gone when they are loaded.
    DeleteObject(goneSprite);

    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        Ref<Image> image = MakeImage("Loaded", canvas, Vector2(40, 40));
        // Capture starts after the image is made, so the total below counts only what loading and
        // its repair log.
        TestConsoleCapture console;
        BlockedByteStream stream(stored[i]);
        StreamRead read(0);
        read.GetCachedReader().InitRead(stream.cacher, 0, stored[i].size());
        TransferScriptObject(read, image.Get(), image->m_Class, nullptr);
        read.GetCachedReader().End();
        // The transfer only fills the fields, so the repair step is called by hand after it.
        image->OnAfterDeserialize();
        // The kept case must come back as the very same managed object, not an equal one. The
        // other two must both read as null.
        EXPECT_EQ(image->m_Sprite.Get(), i == 0 ? cases[0].stored.Get() : nullptr);
        EXPECT_EQ(Image::Type::Sliced, image->m_Type) << "the rest of the stored image loads";
        // The total is checked beside the exact text, so an extra message of another kind also
        // fails the case.
        EXPECT_EQ(console.Total(), cases[i].warnings) << console.Text();
        EXPECT_EQ(console.CountContaining(
                      "The field 'm_Sprite' of the Image on the game object 'Loaded' names an object that does not exist"),
                  cases[i].warnings);
        // Everything is marked dirty and rebuilt, so the null sprite goes through a full canvas
        // update before the vertices are counted.
        image->SetAllDirty();
        Canvas::SendWillRenderCanvases();
        EXPECT_FALSE(Vertices(image).empty());
    }
}

TEST_F(ImageTest, SlicedVertexCountsAndLayoutAnswers)
{
    Ref<Transform> canvas = CanvasRoot();
    Ref<Image> image = MakeImage("Sliced", canvas, Vector2(200, 200));
    image->set_sprite(MakeSprite(100, 100, Vector4f(10, 10, 12, 10)));
    EXPECT_EQ(1.0f, image->get_pixelsPerUnit());
    image->set_type(Image::Type::Sliced);
    // A sliced sprite is a grid of 3 x 3 quads: 9 * 4 = 36 vertices. Without the centre 8 quads
    // remain, which is 32.
    EXPECT_EQ(36u, Vertices(image).size());
    image->set_fillCenter(false);
    EXPECT_EQ(32u, Vertices(image).size());
    // Sliced, the image asks for room for its side borders only: left 10 plus right 12. As a
    // simple image it asks for the sprite's whole width of 100.
    EXPECT_EQ(22.0f, image->get_preferredWidth());
    image->set_type(Image::Type::Simple);
    EXPECT_EQ(100.0f, image->get_preferredWidth());
    EXPECT_EQ(-1.0f, image->get_flexibleWidth());

    // A layout element's minimum (priority 1) against an image preferring 80.
    Ref<Image> small = MakeImage("Small", canvas, Vector2(10, 10));
    small->set_sprite(MakeSprite(80, 40, Vector4f(0, 0, 0, 0)));
    Ref<LayoutElement> element = AddUIComponent<LayoutElement>(small->get_gameObject());
    element->set_minWidth(120);
    // The image still prefers 80, but the preferred size is not reported below the minimum, so the
    // element's 120 wins.
    EXPECT_EQ(120.0f, LayoutUtility::GetPreferredWidth(small->get_rectTransform()));
    EXPECT_EQ(0.0f, LayoutUtility::GetFlexibleWidth(small->get_rectTransform()));
    // Axis 0 is the width; the odd axis 5 must give the same answer as the height.
    EXPECT_EQ(LayoutUtility::GetMinHeight(small->get_rectTransform()), LayoutUtility::GetMinSize(small->get_rectTransform(), 5));
    element->set_enabled(false);
    // A disabled element no longer takes part, which leaves the image's own 80.
    EXPECT_EQ(80.0f, LayoutUtility::GetPreferredWidth(small->get_rectTransform()));

    // Borders wider than the rect shrink in proportion.
    const Vector4 adjusted = Image::GetAdjustedBorders(Vector4(8, 0, 12, 0), Rect(0, 0, 10, 10));
    // The sides need 8 + 12 = 20 in a width of 10, so both are scaled by 0.5, to 4 and 6.
    EXPECT_FLOAT_EQ(4.0f, adjusted.x);
    EXPECT_FLOAT_EQ(6.0f, adjusted.z);
}

TEST_F(ImageTest, FilledAndRadialKinds)
{
    Ref<Image> image = MakeImage("Filled", CanvasRoot(), Vector2(100, 100));
    image->set_sprite(MakeSprite(100, 100, Vector4f(0, 0, 0, 0)));
    image->set_type(Image::Type::Filled);
    image->set_fillMethod(Image::FillMethod::Radial360);
    // The origin is still 0, the bottom, and the fill runs clockwise, so the first quarter sweeps
    // from the bottom up the left side.
    image->set_fillAmount(0.25f);
    std::vector<UIVertex> quarter = Vertices(image);
    ASSERT_EQ(4u, quarter.size()) << "only the lower-left quarter";
    // The rect runs from -50 to 50 around its centred pivot. A quad's corners come in the order
    // lower left, upper left, upper right, lower right, so index 0 and index 2 are opposite
    // corners.
    const float expected[4][2] = {{-50, -50}, {-50, 0}, {0, 0}, {0, -50}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(quarter[i].position.x == expected[i][0] && quarter[i].position.y == expected[i][1]) << i;
    // An amount this close to zero is treated as empty, although it is above zero.
    image->set_fillAmount(0.0005f);
    EXPECT_TRUE(Vertices(image).empty());

    image->set_fillMethod(Image::FillMethod::Radial180);
    image->set_fillAmount(0.5f);
    std::vector<UIVertex> half = Vertices(image);
    ASSERT_EQ(4u, half.size());
    // Half of a half turn from the bottom fills the left half: x runs from -50 at the first corner
    // to 0 at the opposite one.
    EXPECT_EQ(-50.0f, half[0].position.x);
    EXPECT_EQ(0.0f, half[2].position.x);

    image->set_fillMethod(Image::FillMethod::Horizontal);
    // Set after the method, because the change of method has just put the origin back to 0. 1 is
    // the right side here.
    image->set_fillOrigin(1);
    image->set_fillAmount(0.25f);
    std::vector<UIVertex> right = Vertices(image);
    ASSERT_EQ(4u, right.size());
    // A quarter of the width of 100 is 25, measured from the right edge at 50, so the quad runs
    // from 25 to 50.
    EXPECT_EQ(25.0f, right[0].position.x);
    EXPECT_EQ(50.0f, right[2].position.x);

    // A radial origin of any integer indexes no further than the four corners.
    image->set_fillMethod(Image::FillMethod::Radial90);
    image->set_fillOrigin(-7);
    image->set_fillAmount(0.5f);
    EXPECT_EQ(4u, Vertices(image).size());
    image->set_fillOrigin(1000);
    EXPECT_EQ(4u, Vertices(image).size());

    // A sprite rect of no size draws nothing rather than NaN.
    image->set_sprite(MakeSprite(0, 0, Vector4f(0, 0, 0, 0)));
    // Back to a full amount, so the missing vertices are due to the sprite's size and not to a
    // small fill.
    image->set_fillAmount(1);
    EXPECT_TRUE(Vertices(image).empty());
    image->set_type(Image::Type::Simple);
    EXPECT_TRUE(Vertices(image).empty());
}

TEST_F(ImageTest, NestedMasksSetTheStencilDepth)
{
    Ref<Transform> parent = CanvasRoot();
    std::vector<Ref<Mask>> masks;
    // Nine masks, one more than the depth can count, each on a child of the one before.
    for (int i = 0; i < 9; ++i)
    {
        Ref<Image> level = MakeImage("MaskLevel", parent, Vector2(100, 100));
        masks.push_back(AddUIComponent<Mask>(level->get_gameObject()));
        parent = level->get_transform();
        if (i == 1)
        {
            Ref<Image> inner = MakeImage("InTwo", parent, Vector2(10, 10));
            // Asked while only two masks are above the image. The levels added later hang beside
            // it and would not change its answer.
            EXPECT_EQ(2, inner->GetStencilForGraphic());
        }
    }
    Ref<Image> deepest = MakeImage("InNine", parent, Vector2(10, 10));
    EXPECT_EQ(8, deepest->GetStencilForGraphic()) << "clamped at eight";
    masks[0]->set_enabled(false);
    // Eight enabled masks remain above the image, so this 8 is a true count where the one before
    // was the limit.
    EXPECT_EQ(8, deepest->GetStencilForGraphic());
    for (int i = 1; i < 9; ++i)
        masks[i]->set_enabled(false);
    EXPECT_EQ(0, deepest->GetStencilForGraphic());
    // UpdateInternalState returns at once unless this flag is set, so the test sets it before
    // calling it directly.
    deepest->m_ShouldRecalculate = true;
    deepest->UpdateInternalState();
    // Including a graphic asks only whether a mask component exists above it, whereas the depth
    // counts enabled ones. Here the depth is 0 and the graphic is included all the same.
    EXPECT_TRUE(deepest->m_IncludeForMasking) << "disabled masks still include the graphic";
}
} // namespace

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using VeltoEngine::Sprite;
using VeltoEngine::UI::Image;
using VeltoEngine::UI::Mask;

// Screen points are world points here (no event camera); the image's lower-left corner sits at
// the world origin, so a point's x is its distance into the image.
Vector2 Into(float x, float y) { return Vector2(x, y); }

TEST_F(ImageTest, AlphaFilterReadsTheSpriteTexture)
{
    Ref<Image> image = MakeImage("Hit", CanvasRoot(), Vector2(100, 4));
    // With the pivot in the lower-left corner, placing the object at the origin puts that corner
    // at (0, 0).
    image->get_rectTransform()->set_pivot(Vector2(0, 0));
    image->get_transform()->set_position(Vector3(0, 0, 0));
    Ref<Sprite> sprite = MakeSprite(4, 4, Vector4f(0, 0, 0, 0));
    image->set_sprite(sprite);

    // No texture at all: the point counts, nothing is read.
    image->set_eventAlphaThreshold(0.5f);
    EXPECT_TRUE(image->IsRaycastLocationValid(Into(10, 2), nullptr));

    const uint8_t opaqueRight[4] = {0, 0, 255, 255};
    ::Texture2D* texture = GiveColumns(sprite, opaqueRight);
    // The image is 100 wide over a 4-pixel sprite, so x maps to x * 4 / 100. 35 lands at 1.4,
    // between clear column 1 and opaque column 2, with alpha 0.4: a miss at 0.5. 60 lands at 2.4,
    // between two opaque columns: a hit. Threshold 0 accepts even alpha 0, and threshold 1 accepts
    // without looking.
    const struct { float x, threshold; bool hit; } cases[] = {
        {10, 0.5f, false}, {35, 0.5f, false}, {60, 0.5f, true}, {70, 0.5f, true}, {10, 1.0f, true}, {10, 0.0f, true},
    };
    for (const auto& c : cases)
    {
        image->set_eventAlphaThreshold(c.threshold);
        EXPECT_EQ(c.hit, image->IsRaycastLocationValid(Into(c.x, 2), nullptr)) << c.x << " at " << c.threshold;
    }

    // A texture that cannot be read: one error per test, with the image as context, and a hit.
    texture->SetIsReadable(false);
    TestConsoleCapture console;
    image->set_eventAlphaThreshold(0.5f);
    // This point was a miss while the texture could be read, so the hit shows that an unreadable
    // texture lets points through.
    EXPECT_TRUE(image->IsRaycastLocationValid(Into(10, 2), nullptr));
    EXPECT_TRUE(image->IsRaycastLocationValid(Into(90, 2), nullptr));
    EXPECT_EQ(2, console.CountContaining("not readable"));
    image->set_eventAlphaThreshold(1.0f);
    EXPECT_TRUE(image->IsRaycastLocationValid(Into(10, 2), nullptr));
    // The count is still 2: the test at threshold 1 added no error, so it did not try the texture.
    EXPECT_EQ(2, console.CountContaining("not readable")) << "the default threshold never reads";
}

TEST_F(ImageTest, TiledAndSlicedHitsMapIntoTheSprite)
{
    // A 4-pixel sprite with one-pixel side borders; columns 0 and 2 opaque, 1 and 3 clear.
    Ref<Image> image = MakeImage("Tiled", CanvasRoot(), Vector2(10, 4));
    image->get_rectTransform()->set_pivot(Vector2(0, 0));
    image->get_transform()->set_position(Vector3(0, 0, 0));
    Ref<Sprite> sprite = MakeSprite(4, 4, Vector4f(1, 0, 1, 0));
    const uint8_t stripes[4] = {255, 0, 255, 0};
    GiveColumns(sprite, stripes);
    image->set_sprite(sprite);
    // At 0.6 the blended samples fall clearly to one side. Sliced, 4.1 maps to 1.775 and reads
    // alpha 0.775, a hit; 7.1 maps to 2.525 and reads 0.475, a miss.
    image->set_eventAlphaThreshold(0.6f);

    // Texel i is sampled whole at i / 4, so a point mapped to x reads alpha from columns
    // floor(x) and the next. Tiled: the middle (columns 1-2) repeats every 2 units from x 1 to 9;
    // sliced: it is stretched over those 8 units. The last unit is the right border.
    const struct { float x; bool tiled, sliced; } cases[] = {
        {0.1f, true, true},   // left border: column 0
        {1.1f, false, false}, // tiled 1.1, sliced 1.025
        {2.1f, true, false},  // tiled 2.1, sliced 1.275
        {4.1f, true, true},   // tiled 2.1, sliced 1.775
        {5.1f, false, true},  // tiled 1.1, sliced 2.025
        {7.1f, false, false}, // tiled 1.1, sliced 2.525
        {9.1f, false, false}, // right border: column 3
    };
    // Worked for x 5.1. Tiled: 4.1 into the middle, which repeats every 2, leaves 0.1, so it reads
    // at 1.1 with alpha 0.1. Sliced: 4.1 of 8 units over 2 pixels reads at 1 + 1.025 = 2.025 with
    // alpha 0.975.
    for (const auto& c : cases)
    {
        image->set_type(Image::Type::Tiled);
        EXPECT_EQ(c.tiled, image->IsRaycastLocationValid(Into(c.x, 2), nullptr)) << "tiled at " << c.x;
        image->set_type(Image::Type::Sliced);
        EXPECT_EQ(c.sliced, image->IsRaycastLocationValid(Into(c.x, 2), nullptr)) << "sliced at " << c.x;
    }
}

TEST_F(ImageTest, MaskGraphicColourMask)
{
    ::Shader* shader = ::Shader::CreateFromText(FindBuiltinShaderText("UI/UI-Default.shader"));
    Velto::Material* native = Velto::Material::CreateMaterial(shader, 0);
    Ref<Image> maskImage = MakeImage("Mask", CanvasRoot(), Vector2(100, 100));
    maskImage->set_material(CastObject<Material>(Ref<ManagedObject>(GetScriptingObject(native))));
    Ref<Mask> mask = AddUIComponent<Mask>(maskImage->get_gameObject());
    const FastPropertyName colorMask(kColorMaskProperty);
    // Reads the value from the native material behind the managed one, so the test sees what the
    // shader would be given.
    auto ColourMaskOf = [&](Ref<Material> material) {
        return static_cast<Velto::Material*>(material->m_CachedPtr)->GetFloat(colorMask);
    };
    Ref<Material> shown = maskImage->get_materialForRendering();
    ASSERT_TRUE(shown.Get() != maskImage->get_material().Get()) << "the mask draws with a copy";
    // Read at once, because the next request for the rendering material makes the mask destroy
    // this copy and build another.
    EXPECT_EQ(15.0f, ColourMaskOf(shown));
    mask->set_showMaskGraphic(false);
    Ref<Material> hidden = maskImage->get_materialForRendering();
    EXPECT_EQ(0.0f, ColourMaskOf(hidden));
    // The mask writes to its copy only, so other graphics using the same material keep their
    // colours.
    EXPECT_EQ(15.0f, ColourMaskOf(maskImage->get_material())) << "the base material is untouched";
    mask->set_enabled(false);
    // A disabled mask passes on the material it is given, so the two references are the same
    // object and not merely equal.
    EXPECT_EQ(maskImage->get_material().Get(), maskImage->get_materialForRendering().Get());

    // A mask graphic without a material has nothing to copy: it draws with none, no exception.
    mask->set_enabled(true);
    EXPECT_FALSE(mask->GetModifiedMaterial(nullptr));
    // The image is switched off and the update run before the native material goes, so no pending
    // rebuild is left to use it.
    maskImage->get_gameObject()->SetActive(false);
    Canvas::SendWillRenderCanvases();
    DeleteObject(native);
    DeleteObject(shader);
}
} // namespace
