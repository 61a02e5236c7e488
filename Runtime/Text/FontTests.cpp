// The font asset: character indices in the case modes, the table and map lookups of static fonts,
// the stored form in every read with its older layouts and refused values, and wake-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Text/DynamicFontFace.h"
#include "Runtime/Text/FontTestSupport.h"

using namespace FontTest;
using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::KerningValue;

namespace
{
// The quad width (8 unless given) is kept apart from the advance, so a test can tell which of the
// two an answer came from. The version-1 test relies on this: it expects 8 where the stored
// advance is 7.
CharacterInfo Character(uint32_t index, float width, float vertWidth = 8.0f)
{
    CharacterInfo info;
    info.index = index;
    info.uv = Rectf(0.25f, 0.5f, 0.125f, 0.0625f);
    info.vert = Rectf(1.0f, -2.0f, vertWidth, -9.0f);
    info.width = width;
    return info;
}

// These are globals because the callbacks set in SetUp are lambdas without captures, which can
// reach only static state.
int g_TextMeshRebuilds;
std::vector<Font*> g_Rebuilt;

// Counts text mesh rebuilds and records which fonts report a rebuilt texture. A test reads both as
// totals since its own start, so one with several wake-ups has to add up the earlier ones.
struct FontTest : testing::Test
{
    // The counters are cleared before the callbacks are installed, so neither a count nor a font
    // pointer from an earlier test, possibly deleted by now, is left.
    void SetUp() override
    {
        g_TextMeshRebuilds = 0;
        g_Rebuilt.clear();
        SetTextMeshRebuildObserver([] { ++g_TextMeshRebuilds; });
        SetFontTextureRebuiltListener([](Font& font) { g_Rebuilt.push_back(&font); });
    }
    // The callbacks are global to the process, so they are taken out again; otherwise fonts woken
    // by other tests would still be recorded here.
    void TearDown() override
    {
        SetTextMeshRebuildObserver(nullptr);
        SetFontTextureRebuiltListener(nullptr);
    }
};

// The offset is subtracted after the case change: 'a' in mode 1 with offset 32 gives 65 - 32 = 33.
// Modes 1 and 2 keep only the low byte and read it as signed, so 0x0141 becomes 0x41 'A', 0x00E9
// becomes 233 - 256 = -23 and 0x0180 becomes -128. Modes 0 and -2 keep the whole unit.
TEST_F(FontTest, CharactersBecomeIndicesByCaseMode)
{
    const struct
    {
        int convertCase, offset;
        uint16_t unit;
        int32_t index;
    } cases[] = {
        {1, 0, 'a', 'A'},    {1, 0, 'A', 'A'},      {1, 0, 0x0141, 'A'},  {1, 0, 0x00E9, -23},
        {2, 0, 'A', 'a'},    {2, 0, 'z', 'z'},      {2, 0, 0x0180, -128}, {0, 32, 'A', 33},
        {0, 0, 0x0141, 0x141}, {1, 32, 'a', 'A' - 32}, {-2, 0, 0x00E9, 0xE9},
        {0, INT32_MIN, 'A', INT32_MIN + 'A'}, // a stored offset of any value wraps
    };
    Font* font = MakeStaticFont();
    for (const auto& c : cases)
    {
        font->SetConvertCase(c.convertCase);
        font->SetAsciiStartOffset(c.offset);
        EXPECT_EQ(c.index, font->CharacterToIndex(c.unit)) << c.convertCase << " " << c.unit;
    }
    // A negative index is looked up in the map.
    font->SetConvertCase(1);
    // The loop leaves the offset of its last case behind, which would move the index away from
    // -23.
    font->SetAsciiStartOffset(0);
    // The index field is unsigned, so -23 is stored as 4294967273. The lookup of 0x00E9 must
    // arrive at the same 32-bit value to find this entry.
    font->GetCharacterRects().push_back(Character(uint32_t(-23), 6.0f));
    font->RebuildCharacterLookup();
    EXPECT_EQ(1u, font->GetCharacterMap().size());
    // The advance comes out as the plain width of 6, so the kerning factor of a font that was only
    // reset is 1.
    EXPECT_EQ(6.0f, font->GetCharacterAdvance(0x00E9, 0, 0));
    DeleteObject(font);
}

// For a static font the advance is the stored width times the kerning factor, here 2, so each
// expected number below is twice a width pushed above. Low indices and large ones such as 300 are
// kept in different places, with opposite rules for duplicates.
TEST_F(FontTest, StaticFontsAnswerFromTheTableAndTheMap)
{
    Font* font = MakeStaticFont();
    font->SetKerning(2.0f);
    font->SetFontSize(16);
    dynamic_array<CharacterInfo>& rects = font->GetCharacterRects();
    rects.push_back(Character('A', 10.0f));
    rects.push_back(Character(TextRenderingPrivate::kUnsetCharacterIndex, 5.0f)); // takes index 1
    rects.push_back(Character('B', 1.0f));
    rects.push_back(Character('B', 2.0f)); // the later one wins in the table
    rects.push_back(Character(300, 3.0f));
    rects.push_back(Character(300, 4.0f)); // the earlier one stays in the map
    rects[0].flipped = true;
    // The lookups do not follow changes to the rectangles by themselves, so this has to run after
    // the last push and before the first query.
    font->RebuildCharacterLookup();

    // The rebuild writes the index it assigns, the position in the array, back into the entry;
    // rects is a reference and sees it.
    EXPECT_EQ(1u, rects[1].index);
    EXPECT_EQ(20.0f, font->GetCharacterAdvance('A', 0, 0));
    EXPECT_EQ(10.0f, font->GetCharacterAdvance(1, 0, 0));
    // Of the widths 1 and 2 given for 'B' the second counts: 2 * 2 = 4. For 300 the first counts:
    // 3 * 2 = 6.
    EXPECT_EQ(4.0f, font->GetCharacterAdvance('B', 0, 0));
    EXPECT_EQ(6.0f, font->GetCharacterAdvance(300, 0, 0));
    // A missing character has advance 0, whether its index is a low one ('C') or a large one
    // (301).
    EXPECT_EQ(0.0f, font->GetCharacterAdvance('C', 0, 0));
    EXPECT_EQ(0.0f, font->GetCharacterAdvance(301, 0, 0));
    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo('A', 0, 0, vert, uv, flipped);
    EXPECT_EQ(8.0f, vert.width);
    EXPECT_EQ(0.125f, uv.width);
    EXPECT_TRUE(flipped);
    // The three outputs still hold the values of 'A', so this also shows that a missing character
    // overwrites them with zeros and false instead of leaving them alone.
    font->GetCharacterRenderInfo(301, 0, 0, vert, uv, flipped);
    EXPECT_EQ(0.0f, vert.width);
    EXPECT_EQ(0.0f, uv.x);
    EXPECT_FALSE(flipped);
    EXPECT_TRUE(font->HasCharacter('A'));
    EXPECT_TRUE(font->HasCharacter(300));
    EXPECT_FALSE(font->HasCharacter('C'));

    // Sizes and styles are for dynamic fonts; the font's own size is no override.
    TestConsoleCapture capture;
    EXPECT_EQ(20.0f, font->GetCharacterAdvance('A', 16, 0));
    EXPECT_TRUE(capture.Empty());
    // An unsupported size is reported but otherwise ignored: the advance stays 10 * 2 = 20 and is
    // not scaled by 20 / 16. The style passed on the next line gives the second of the two
    // messages counted below.
    EXPECT_EQ(20.0f, font->GetCharacterAdvance('A', 20, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('A', 0, TextRenderingPrivate::kStyleBold));
    EXPECT_EQ(2, capture.CountContaining("Font size and style overrides are only supported for dynamic fonts."));
    DeleteObject(font);
}

// The font has no file, names or texture here, so the answer depends on the unit alone: anything
// below 32 is refused, and even 0xFFFF is accepted without a look at any glyph.
TEST_F(FontTest, DynamicFontsHaveEveryCharacterFromTheSpaceOn)
{
    Font* font = MakeStaticFont();
    font->SetConvertCase(TextRenderingPrivate::kDynamicFont);
    for (int unit : {0, 9, 10, 31})
        EXPECT_FALSE(font->HasCharacter(unit)) << unit;
    for (int unit : {32, int('A'), 0x4E00, 0xFFFF})
        EXPECT_TRUE(font->HasCharacter(unit)) << unit;
    DeleteObject(font);
}

// A static font with every stored field set.
Font* MakeStoredFont()
{
    // Several tests depend on these exact values. The mode set here is not the dynamic one, so the
    // character table is written, and the six-letter name fixes the byte offset that
    // ADynamicFontStoresNoCharacterTable patches.
    Font* font = MakeStaticFont();
    font->SetName("Stored");
    font->SetAsciiStartOffset(32);
    font->SetKerning(1.5f);
    font->SetLineSpacing(20.0f);
    font->SetCharacterSpacing(2);
    font->SetCharacterPadding(1);
    font->SetConvertCase(1);
    // The references here are bare instance IDs with no object made for them; the tests compare
    // the IDs and do not load what they point to.
    font->SetMaterial(PPtr<Velto::Material>(1234));
    font->GetCharacterRects().push_back(Character(33, 7.0f));
    font->GetCharacterRects().push_back(Character(34, 9.0f));
    font->GetCharacterRects()[1].flipped = true;
    font->SetTexture(PPtr<Texture>(5678));
    font->GetKerningValues().push_back(KerningValue{{'A', 'V'}, -1.5f});
    font->GetKerningValues().push_back(KerningValue{{'T', 'o'}, -2.0f});
    font->SetPixelScale(0.5f);
    // The data begins with a zero byte, so its length has to be passed; taken as a C string it
    // would be empty.
    font->SetFontData("\x00\x01\x02\x03\x04", 5);
    font->SetFontSize(24);
    font->SetAscent(19.5f);
    font->SetDefaultStyle(2);
    font->GetFontNames() = {"Family One", "Family Two Bold"};
    font->GetFallbackFonts() = {PPtr<Font>(2468), PPtr<Font>(1357)};
    font->SetFontRenderingMode(2);
    return font;
}

// Compares field by field through the getters; the trace adds the name of the read to a failure. A
// failed ASSERT on a size leaves only this function, which keeps the loops from indexing past the
// shorter array while the calling test goes on with its next read.
void ExpectSameStoredFields(Font& a, Font& b, const char* read)
{
    SCOPED_TRACE(read);
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetAsciiStartOffset(), b.GetAsciiStartOffset());
    EXPECT_EQ(a.GetKerning(), b.GetKerning());
    EXPECT_EQ(a.GetLineSpacing(), b.GetLineSpacing());
    EXPECT_EQ(a.GetCharacterSpacing(), b.GetCharacterSpacing());
    EXPECT_EQ(a.GetCharacterPadding(), b.GetCharacterPadding());
    EXPECT_EQ(a.GetConvertCase(), b.GetConvertCase());
    EXPECT_EQ(a.GetMaterialReference().GetInstanceID(), b.GetMaterialReference().GetInstanceID());
    ASSERT_EQ(a.GetCharacterRects().size(), b.GetCharacterRects().size());
    for (size_t i = 0; i < a.GetCharacterRects().size(); ++i)
    {
        const CharacterInfo &x = a.GetCharacterRects()[i], &y = b.GetCharacterRects()[i];
        EXPECT_EQ(x.index, y.index);
        // Rectangles are compared as raw bytes, so a read has to restore each float bit for bit.
        EXPECT_EQ(0, memcmp(&x.uv, &y.uv, sizeof(Rectf)));
        EXPECT_EQ(0, memcmp(&x.vert, &y.vert, sizeof(Rectf)));
        EXPECT_EQ(x.width, y.width);
        EXPECT_EQ(x.flipped, y.flipped);
    }
    EXPECT_EQ(a.GetTextureReference().GetInstanceID(), b.GetTextureReference().GetInstanceID());
    ASSERT_EQ(a.GetKerningValues().size(), b.GetKerningValues().size());
    for (size_t i = 0; i < a.GetKerningValues().size(); ++i)
    {
        EXPECT_EQ(a.GetKerningValues()[i].first.first, b.GetKerningValues()[i].first.first);
        EXPECT_EQ(a.GetKerningValues()[i].first.second, b.GetKerningValues()[i].first.second);
        EXPECT_EQ(a.GetKerningValues()[i].second, b.GetKerningValues()[i].second);
    }
    EXPECT_EQ(a.GetPixelScale(), b.GetPixelScale());
    ASSERT_EQ(a.GetFontData().size(), b.GetFontData().size());
    EXPECT_EQ(0, memcmp(a.GetFontData().data(), b.GetFontData().data(), a.GetFontData().size()));
    EXPECT_EQ(a.GetFontSize(), b.GetFontSize());
    EXPECT_EQ(a.GetAscent(), b.GetAscent());
    EXPECT_EQ(a.GetDefaultStyle(), b.GetDefaultStyle());
    EXPECT_EQ(a.GetFontNames(), b.GetFontNames());
    ASSERT_EQ(a.GetFallbackFonts().size(), b.GetFallbackFonts().size());
    for (size_t i = 0; i < a.GetFallbackFonts().size(); ++i)
        EXPECT_EQ(a.GetFallbackFonts()[i].GetInstanceID(), b.GetFallbackFonts()[i].GetInstanceID());
    EXPECT_EQ(a.GetFontRenderingMode(), b.GetFontRenderingMode());
}

// One set of bytes is read by three routes: straight, with the byte order reversed, and through
// the converting read. Each goes into a fresh font, so nothing carries over from one read to the
// next.
TEST_F(FontTest, TheStoredFormReadsBackInEveryRead)
{
    Font* stored = MakeStoredFont();
    const std::vector<uint8_t> bytes = FuzzWriteObject(*stored);
    TypeTree tree;
    GenerateTypeTreeOfObject(*stored, tree, 0);

    Font* native = MakeStaticFont();
    FuzzStreamInto<StreamRead>(*native, bytes.data(), bytes.size());
    ExpectSameStoredFields(*stored, *native, "native");

    Bytes swapped(MemoryLabel::TempAlloc);
    swapped.assign(bytes.data(), bytes.data() + bytes.size());
    // Swapping needs the type tree, since only the tree tells where each value starts and how wide
    // it is; the raw bytes do not.
    swapped = SwappedCopy(tree, swapped);
    Font* reversed = MakeStaticFont();
    FuzzStreamInto<StreamReadSwapped>(*reversed, swapped.data(), swapped.size());
    ExpectSameStoredFields(*stored, *reversed, "byte-swapped");

    Font* converted = MakeStaticFont();
    FuzzConvertInto(*converted, bytes.data(), bytes.size());
    ExpectSameStoredFields(*stored, *converted, "converting");

    // The layout: names and types in order, version 4.
    const char* const expected[][2] = {
        {"m_Name", "string"},         {"m_AsciiStartOffset", "int"},     {"m_Kerning", "float"},
        {"m_LineSpacing", "float"},   {"m_CharacterSpacing", "int"},     {"m_CharacterPadding", "int"},
        {"m_ConvertCase", "int"},     {"m_DefaultMaterial", "PPtr<Material>"}, {"m_CharacterRects", "vector"},
        {"m_Texture", "PPtr<Texture>"}, {"m_KerningValues", "map"},      {"m_PixelScale", "float"},
        {"m_FontData", "vector"},     {"m_FontSize", "float"},           {"m_Ascent", "float"},
        {"m_DefaultStyle", "unsigned int"}, {"m_FontNames", "vector"},   {"m_FallbackFonts", "vector"},
        {"m_FontRenderingMode", "int"},
    };
    // A field that is added, renamed, retyped or moved makes this part fail. Such a change alters
    // the stored layout, so the version and the reads of older layouts have to be considered with
    // it.
    EXPECT_EQ(4, tree.Root().GetNode().m_Version);
    size_t i = 0;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next(), ++i)
    {
        // Stops at a surplus field before expected is read past its end; the comparison after the
        // loop catches the opposite case, a missing field.
        ASSERT_LT(i, sizeof(expected) / sizeof(expected[0]));
        EXPECT_STREQ(expected[i][0], child.Name());
        EXPECT_STREQ(expected[i][1], child.Type());
    }
    EXPECT_EQ(sizeof(expected) / sizeof(expected[0]), i);
    for (Font* font : {stored, native, reversed, converted})
        DeleteObject(font);
}

// The table of a dynamic font is left out on writing and also dropped on reading. The second half
// needs patched bytes, because the writer itself never puts a table beside the dynamic mode.
TEST_F(FontTest, ADynamicFontStoresNoCharacterTable)
{
    Font* font = MakeStoredFont();
    font->SetConvertCase(TextRenderingPrivate::kDynamicFont);
    const std::vector<uint8_t> withCache = FuzzWriteObject(*font);
    font->GetCharacterRects().clear();
    // The two outputs match with two characters in the font and with none, so the table has no
    // influence on what is stored.
    EXPECT_EQ(withCache, FuzzWriteObject(*font));
    // What a reader of a dynamic font finds there is dropped: the stored m_ConvertCase (after the
    // 12 bytes of the name and five 4-byte fields) made -2.
    font->SetConvertCase(1);
    font->GetCharacterRects().push_back(Character(33, 7.0f));
    std::vector<uint8_t> bytes = FuzzWriteObject(*font);
    const int32_t dynamicCase = TextRenderingPrivate::kDynamicFont;
    // The offset is 12 + 5 * 4 = 32. The name takes 12 bytes as a 4-byte length, 6 letters and 2
    // bytes of padding, so another name in MakeStoredFont or a new field before m_ConvertCase
    // moves it.
    memcpy(bytes.data() + 32, &dynamicCase, 4);
    Font* read = MakeStaticFont();
    FuzzStreamInto<StreamRead>(*read, bytes.data(), bytes.size());
    EXPECT_TRUE(read->IsDynamic());
    EXPECT_EQ(0u, read->GetCharacterRects().size());
    // The font size lies behind the table in the stream, so a correct value shows that the table's
    // bytes were still consumed although its entries were dropped.
    EXPECT_EQ(24, read->GetFontSize());
    DeleteObject(read);
    DeleteObject(font);
}

// Reads the bytes as the given tree describes them, not as the current layout does, which is how
// the tests below stand in for older data.
void ConvertFrom(const TypeTree& tree, const std::vector<uint8_t>& bytes, Font& target)
{
    FuzzConvertInto(target, tree, bytes.data(), bytes.size());
}

// Only version numbers in the tree are changed; the bytes stay those of a current font. Any
// difference in the result therefore comes from the upgrade steps that the converting read takes
// for version 1.
TEST_F(FontTest, AVersion1FontGainsALineAndOlderCharactersTakeTheQuadWidthAsAdvance)
{
    Font* stored = MakeStoredFont();
    const std::vector<uint8_t> bytes = FuzzWriteObject(*stored);
    TypeTree tree;
    GenerateTypeTreeOfObject(*stored, tree, 0);
    EditableNode(tree.Root()).m_Version = 1;
    TypeTreeIterator array = FindChildNode(tree.Root(), "m_CharacterRects").Children();
    // The array node holds its size first and the element type second, hence the step to the next
    // child. The assertion after it makes sure the version is set on the right node.
    TypeTreeIterator element = array.Children().Next();
    ASSERT_STREQ("CharacterInfo", element.Type());
    EditableNode(element).m_Version = 1;

    Font* read = MakeStaticFont();
    ConvertFrom(tree, bytes, *read);
    // The stored line spacing is 20, and the version-1 font gets one more.
    EXPECT_EQ(21.0f, read->GetLineSpacing());
    ASSERT_EQ(2u, read->GetCharacterRects().size());
    // The stored advance of 7 is passed over for the width of the quad, 8.
    EXPECT_EQ(8.0f, read->GetCharacterRects()[0].width);
    EXPECT_EQ(24, read->GetFontSize());
    DeleteObject(read);
    DeleteObject(stored);
}

// The layout of a version-3 grid font, as far as the grid needs it.
struct GridFontV3
{
    std::string m_Name = "Grid";
    int32_t m_AsciiStartOffset = 0;
    float m_LineSpacing = 32.0f;
    int32_t m_ConvertCase = 0;
    PPtr<Texture> m_Texture;
    float m_PixelScale = 1.0f;
    bool m_GridFont = true;
    int32_t m_FontCountX = 16, m_FontCountY = 8;
    typedef TextRenderingPrivate::StoredPair<int32_t, float> Width;
    std::vector<Width> m_PerCharacterKerning;

    // The root of the generated tree takes this name, so the old layout presents itself as a Font.
    static const char* GetTypeString() { return "Font"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_ConvertCase, "m_ConvertCase");
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_PixelScale, "m_PixelScale");
        transfer.Transfer(m_GridFont, "m_GridFont");
        // The bool takes one byte; this pads the stream so that the 4-byte counts after it start
        // on a boundary.
        transfer.Align();
        transfer.Transfer(m_FontCountX, "m_FontCountX");
        transfer.Transfer(m_FontCountY, "m_FontCountY");
        transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning");
    }
};

// The 256 by 128 texture is divided into 16 columns and 8 rows, which makes 128 cells of 16 by 16
// pixels. The conversion makes the characters with their uv rectangles; the checks of pixel sizes
// and advances come after Awake.
TEST_F(FontTest, AVersion3GridFontBecomesOneCharacterPerCellInPixels)
{
    // The device has to exist before the texture is created and outlast its deletion at the end of
    // the test.
    FontDeviceScope scope;
    Texture2D* texture = CreateTexture2D(kDefaultAwake);
    ASSERT_TRUE(texture->InitTexture(256, 128, kTexFormatAlpha8));
    GridFontV3 grid;
    grid.m_Texture = PPtr<Texture>(texture->GetInstanceID());
    // Widths are fractions of a cell, keyed by character. Key 65 appears twice on purpose, to show
    // which entry counts.
    grid.m_PerCharacterKerning = {{65, 0.5f}, {66, 0.25f}, {65, 0.75f}};
    TypeTree tree;
    GenerateTree(grid, tree);
    const Bytes written = WriteToBytes(grid);
    const std::vector<uint8_t> bytes(written.begin(), written.end());

    Font* font = MakeStaticFont();
    ConvertFrom(tree, bytes, *font);
    ASSERT_EQ(128u, font->GetCharacterRects().size());
    // The scale is negative only between the read and Awake, which turns -16 into 1 / 16 = 0.0625.
    EXPECT_EQ(-16.0f, font->GetPixelScale());
    // 17 = 1 * 16 + 1. Row 0 is the top of the image while uv.y counts from the bottom, so row 1
    // starts at 1 - 2 / 8 = 0.75.
    const CharacterInfo& cell17 = font->GetCharacterRects()[17]; // column 1, row 1
    EXPECT_FLOAT_EQ(0.0625f, cell17.uv.x);
    EXPECT_FLOAT_EQ(0.75f, cell17.uv.y);
    EXPECT_FLOAT_EQ(0.0625f, cell17.uv.width);
    EXPECT_FLOAT_EQ(0.125f, cell17.uv.height);

    font->Awake(kDidLoadFromDisk);
    EXPECT_FLOAT_EQ(0.0625f, font->GetPixelScale());
    // The stored spacing of 32 is multiplied by 16.
    EXPECT_FLOAT_EQ(512.0f, font->GetLineSpacing());
    const CharacterInfo& cell0 = font->GetCharacterRects()[0];
    EXPECT_EQ(0.0f, cell0.vert.x);
    EXPECT_FLOAT_EQ(16.0f, cell0.vert.width);
    EXPECT_FLOAT_EQ(-16.0f, cell0.vert.height);
    // Cell 0 has no entry in the width list and advances by the whole cell of 16 pixels. 65 gives
    // 0.75 * 16 = 12 and 66 gives 0.25 * 16 = 4.
    EXPECT_FLOAT_EQ(16.0f, font->GetCharacterAdvance(0, 0, 0));
    EXPECT_FLOAT_EQ(12.0f, font->GetCharacterAdvance(65, 0, 0)); // the last width given for the cell
    EXPECT_FLOAT_EQ(4.0f, font->GetCharacterAdvance(66, 0, 0));
    EXPECT_EQ(0, g_TextMeshRebuilds); // loaded, so no text mesh is regenerated

    // A grid too large or empty makes no characters.
    for (auto size : {std::pair<int, int>{0, 8}, {-1, 4}, {1 << 16, 2}})
    {
        grid.m_FontCountX = size.first;
        grid.m_FontCountY = size.second;
        // Only the values change, not the layout, so the tree made above still describes these
        // bytes.
        const Bytes again = WriteToBytes(grid);
        Font* refused = MakeStaticFont();
        TestConsoleCapture capture;
        ConvertFrom(tree, std::vector<uint8_t>(again.begin(), again.end()), *refused);
        EXPECT_EQ(0u, refused->GetCharacterRects().size());
        EXPECT_TRUE(capture.Contains("Font grid size out of range")) << size.first;
        DeleteObject(refused);
    }
    DeleteObject(font);
    DeleteObject(texture);
}

// The target is given values of its own first, so a refused field can be recognised: it keeps what
// the font had before the read. Bad list entries are dropped one by one and the good ones stay.
TEST_F(FontTest, StoredValuesOutOfRangeAreRefusedAndTheRestIsRead)
{
    Font* read = MakeStaticFont();
    read->SetCharacterPadding(2);
    read->SetCharacterSpacing(3);
    read->SetFontSize(12);

    Font* stored = MakeStoredFont();
    // Padding and spacing are judged together. The spacing of 2 is valid by itself, yet the target
    // keeps its 3 because the padding of -5 comes with it.
    stored->SetCharacterPadding(-5);
    stored->SetFontSize(100000);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    stored->GetCharacterRects().push_back(Character(40, nan));
    stored->GetCharacterRects().push_back(Character(41, 1.0f));
    // This entry and the NaN one before it are both dropped, but the read reports them in a single
    // message.
    stored->GetCharacterRects().back().uv.y = std::numeric_limits<float>::infinity();
    stored->GetKerningValues().push_back(KerningValue{{'L', 'T'}, nan});
    // The ID is that of the font that will do the reading, since a reference counts as the font's
    // own only there; to the stored font it is an ordinary fallback.
    stored->GetFallbackFonts().push_back(PPtr<Font>(read->GetInstanceID()));
    const std::vector<uint8_t> bytes = FuzzWriteObject(*stored);

    TestConsoleCapture capture;
    FuzzStreamInto<StreamRead>(*read, bytes.data(), bytes.size());
    EXPECT_EQ(1, capture.CountContaining("Font size out of range"));
    EXPECT_EQ(1, capture.CountContaining("Font character padding or spacing out of range"));
    EXPECT_EQ(1, capture.CountContaining("Font character rectangles out of range are dropped"));
    EXPECT_EQ(1, capture.CountContaining("Font kerning pairs out of range are dropped"));
    EXPECT_EQ(1, capture.CountContaining("A font cannot be its own fallback font"));
    EXPECT_EQ(12, read->GetFontSize());
    EXPECT_EQ(2, read->GetCharacterPadding());
    EXPECT_EQ(3, read->GetCharacterSpacing());
    EXPECT_EQ(2u, read->GetCharacterRects().size());
    EXPECT_EQ(2u, read->GetKerningValues().size());
    EXPECT_EQ(2u, read->GetFallbackFonts().size());
    // Ascent and names come after refused fields in the stream, so a refusal neither ends the read
    // nor shifts it.
    EXPECT_EQ(19.5f, read->GetAscent());
    EXPECT_EQ(stored->GetFontNames(), read->GetFontNames());
    DeleteObject(read);
    DeleteObject(stored);
}

// Two notifications are told apart: text meshes are rebuilt on a wake-up that is not a load, and
// the texture listener is called when a dynamic font is loaded. The counts run on through the
// test, so each expectation includes the earlier wake-ups.
TEST_F(FontTest, WakingRebuildsTextMeshesUnlessLoadedAndLoadedDynamicFontsNotifyScripts)
{
    Font* font = MakeStaticFont();
    font->Awake(kDefaultAwake);
    EXPECT_EQ(1, g_TextMeshRebuilds);
    font->Awake(kDidLoadFromDisk);
    EXPECT_EQ(1, g_TextMeshRebuilds);
    // A static font does not reach the texture listener by either kind of wake-up.
    EXPECT_TRUE(g_Rebuilt.empty());
    DeleteObject(font);

    FontDeviceScope scope;
    // The empty name list is what triggers the message. Awake then takes the family name from the
    // file and puts "Arial" after it.
    Font* dynamic = MakeDynamicFont(16, kDejaVuSans, {});
    TestConsoleCapture capture;
    dynamic->Awake(kDidLoadFromDisk);
    EXPECT_EQ(1, capture.CountContaining("Font does not contain font names!"));
    EXPECT_EQ((std::vector<std::string>{"DejaVu Sans", "Arial"}), dynamic->GetFontNames());
    EXPECT_EQ(1, g_TextMeshRebuilds);
    ASSERT_EQ(1u, g_Rebuilt.size());
    EXPECT_EQ(dynamic, g_Rebuilt[0]);
    // Ascent and line spacing from the face at the font's size: 1901 and 2384 of 2048 units.
    EXPECT_FLOAT_EQ(1901.0f * 16 / 2048, dynamic->GetAscent());
    // 1901 * 16 / 2048 is about 14.85 for the ascent, and 2384 * 16 / 2048 = 18.625 for the line.
    EXPECT_FLOAT_EQ(2384.0f * 16 / 2048, dynamic->GetLineSpacing());
    dynamic->Awake(kDefaultAwake);
    EXPECT_EQ(2, g_TextMeshRebuilds);
    EXPECT_EQ(1u, g_Rebuilt.size());
    // MakeDynamicFont created a texture along with the font, so DeleteFont is needed here;
    // DeleteObject on the font is enough for the static ones.
    DeleteFont(dynamic);
}
} // namespace
