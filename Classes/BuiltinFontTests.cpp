// The running player finds the built-in font the data-folder writer packed, with its material and
// texture, and renders and caches glyphs from it.
#include <gtest/gtest.h>

#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/DynamicFontFace.h"
#include "Runtime/Text/Font.h"

using TextRenderingPrivate::Font;

namespace
{
// The ASSERT checks guard the pointers and the name list that later lines use; the EXPECT checks
// let the test run on.
TEST(BuiltinFontTest, TheBuiltinFontRendersAndCachesGlyphs)
{
    // The font, material and texture are all looked up under this one name, and only the requested
    // type tells them apart.
    Font* font = GetBuiltinResources().GetResource<Font>("Arial.ttf");
    ASSERT_NE(nullptr, font);
    EXPECT_TRUE(font->IsDynamic());
    ASSERT_FALSE(font->GetFontNames().empty());
    // The resource name and the face differ: the font stored as Arial.ttf lists DejaVu Sans first.
    EXPECT_EQ("DejaVu Sans", font->GetFontNames()[0]);
    EXPECT_GT(font->GetAscent(), 0.0f);

    Velto::Material* material = GetBuiltinResources().GetResource<Velto::Material>("Arial.ttf");
    Texture2D* texture = GetBuiltinResources().GetResource<Texture2D>("Arial.ttf");
    ASSERT_NE(nullptr, material);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(material, font->GetMaterial());
    EXPECT_EQ(texture, font->GetTexture());
    ASSERT_NE(nullptr, material->GetShader());
    EXPECT_STREQ("GUI/Text Shader", material->GetShader()->GetName());

    TextRenderingPrivate::RenderedGlyph glyph;
    ASSERT_TRUE(TextRenderingPrivate::DynamicFontFace::RenderGlyph(*font, 'A', 0, 0, glyph));
    EXPECT_NE(nullptr, glyph.bitmap);
    // The text is an array of 16-bit units without a terminator, so its length of 5 is passed
    // along.
    const uint16_t text[] = {'V', 'e', 'l', 't', 'o'};
    EXPECT_TRUE(font->CacheFontForText(text, 5, 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('V', 0, 0));
    EXPECT_GT(font->GetCharacterAdvance('o', 0, 0), 0.0f);
    // Compared after the caching, when the texture holds glyphs.
    EXPECT_EQ(int(font->GetTexWidth()), texture->GetDataWidth());
}
} // namespace
