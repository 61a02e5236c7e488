// The font asset: a static font's stored character table over a prepared texture, or a dynamic
// font's font file whose glyphs are rendered on demand (DynamicFontFace.h) and packed into the
// font's own Alpha8 texture (FontGlyphCache.cpp). Every text is drawn with one.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Texture;
class Texture2D;
struct TextFormatTag;
namespace Velto
{
class Material;
}

namespace TextRenderingPrivate
{
class DynamicFontFace;
struct GlyphRenders;
struct KeptGlyph;

enum FontStyle
{
    kStyleNormal = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleBoldAndItalic = 3,
};

enum { kDynamicFont = -2 };
enum { kUnsetCharacterIndex = 0xFFFFFFFFu };

// One glyph. size and style are the cache key of dynamic fonts and are not stored.
struct CharacterInfo
{
    uint32_t index = kUnsetCharacterIndex; // code minus the ASCII start offset
    Rectf uv = Rectf(0, 0, 0, 0);          // normalised texture rectangle
    Rectf vert = Rectf(0, 0, 0, 0);        // quad from the pen at the top of the line; y up
    float width = 0.0f;                     // advance in pixels
    int32_t size = 0;                       // 0: the font's own size
    int32_t style = 0;
    int32_t lastUsedFrame = 0;
    bool flipped = false; // the glyph lies transposed in the texture

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A stored "pair" of two fields, "first" and "second".
template<class First, class Second>
struct StoredPair
{
    First first = First();
    Second second = Second();

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The offset added between a (previous, next) character pair.
typedef StoredPair<uint16_t, uint16_t> KerningCharacters;
typedef StoredPair<KerningCharacters, float> KerningValue;

// Kept in the order stored; stored as a "map".
struct KerningValues : std::vector<KerningValue, STLAllocator<KerningValue, MemoryLabel::Font>>
{
};

} // namespace TextRenderingPrivate

template<>
struct SerializeTraits<TextRenderingPrivate::KerningValues> : ContainerSerializeTraits<TextRenderingPrivate::KerningValues>
{
    static const char* GetTypeString(const void*) { return "map"; }
};

namespace TextRenderingPrivate
{
struct PackedCorner
{
    int32_t x, y;
};

// Corners by x + y, then x.
struct PackedCornerOrder
{
    bool operator()(const PackedCorner& a, const PackedCorner& b) const
    {
        const int64_t sa = int64_t(a.x) + a.y, sb = int64_t(b.x) + b.y;
        return sa != sb ? sa < sb : a.x < b.x;
    }
};

struct PackedRect
{
    int32_t x, y, width, height;
};

class Font : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Font, 128, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Font(MemoryLabel label);
    ~Font() override;

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void Reset() override;

    static void CleanupClass();

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    // m_Texture when it resolves, else the default material's "_MainTex", else null.
    Texture* GetTexture() const;
    Velto::Material* GetMaterial() const;

    int32_t CharacterToIndex(uint16_t unit) const;
    // Zero rectangles and not flipped for a character that is not there.
    void GetCharacterRenderInfo(uint16_t unit, int size, int style, Rectf& vert, Rectf& uv, bool& flipped) const;
    float GetCharacterAdvance(uint16_t unit, int size, int style) const;
    // Both of the above in one lookup, for layouts: null for a character that is not there.
    const CharacterInfo* GetCharacterInfo(uint16_t unit, int size, int style) const;
    // Stamps the found entry as used this frame.
    bool HasCharacterInTexture(uint16_t unit, int size, int style);
    bool HasCharacter(uint16_t unit);
    float ScaleByLineSpacing(float value) const { return float(m_FontSize) * value / m_LineSpacing; }

    void RebuildCharacterLookup();
    void StoreCharacterInfo(const CharacterInfo& info);
    void AddCharacterInfo(const Rectf& uv, const Rectf& vert, uint16_t unit, bool flipped, int size, int style,
                          float advance);
    // The script side's "InvokeTextureRebuilt_Internal" with this font, when it exists.
    void InvokeTextureRebuilt();

    // The dynamic glyph cache (FontGlyphCache.cpp). tags are the text's markup records.
    bool CacheFontForText(const uint16_t* text, int32_t length, int size, int style, const TextFormatTag* tags = nullptr,
                          int32_t tagCount = 0);
    // renders, when given, keeps each glyph rendered so a rebuild places it again without FreeType.
    bool AddCharacterToTexture(uint16_t unit, int size, int style, GlyphRenders* renders = nullptr);
    // The glyph from renders, rendered into them first if it is not there; doneAt, when given,
    // gets the timings' clock at the end (without it the caller times the rendering).
    KeptGlyph KeepGlyphRender(uint16_t unit, int size, int style, GlyphRenders& renders, uint64_t* doneAt);
    // Whether a pass over the text from a cleared texture of the current size, with pages of
    // pageSize, cannot place it all; passSize is the size the pass would have seen.
    bool PassMustFail(const uint16_t* text, int32_t count, const int32_t* sizes, const int32_t* styles, int size,
                      int style, uint32_t pageSize, GlyphRenders& renders, int& passSize);
    bool ResetCachedTexture();
    void GrowTexture(int largestSize);
    void ResetPacker();
    bool IsRectFree(int32_t x, int32_t y, int32_t width, int32_t height) const;
    // -1 at a character without advance; the length when the whole text fits.
    int32_t GetCharacterIndexAtWidth(const uint16_t* text, int32_t length, int size, int style, float width);

    // Stored fields.
    int32_t GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int32_t offset) { m_AsciiStartOffset = offset; }
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int32_t GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int32_t spacing) { m_CharacterSpacing = spacing; }
    int32_t GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int32_t padding) { m_CharacterPadding = padding; }
    int32_t GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int32_t convertCase) { m_ConvertCase = convertCase; }
    PPtr<Velto::Material> GetMaterialReference() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Velto::Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTextureReference() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    dynamic_array<CharacterInfo>& GetCharacterRects() { return m_CharacterRects; }
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    KerningValues& GetKerningValues() { return m_KerningValues; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float scale) { m_PixelScale = scale; }
    const dynamic_array<char>& GetFontData() const { return m_FontData; }
    // The faces read these bytes while they are open: change them only on a font without faces.
    dynamic_array<char>& GetFontData() { return m_FontData; }
    // Drops the faces opened over the previous bytes.
    void SetFontData(const void* bytes, size_t size);
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    uint32_t GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(uint32_t style) { m_DefaultStyle = style; }
    std::vector<std::string>& GetFontNames() { return m_FontNames; }
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    std::vector<PPtr<Font>>& GetFallbackFonts() { return m_FallbackFonts; }
    const std::vector<PPtr<Font>>& GetFallbackFonts() const { return m_FallbackFonts; }
    int32_t GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int32_t mode) { m_FontRenderingMode = mode; }

    // Run-time state.
    DynamicFontFace& GetFontFace() { return *m_FontFace; }
    const dynamic_array<CharacterInfo>& GetCharacterMap() const { return m_CharacterMap; }
    uint32_t GetTexWidth() const { return m_TexWidth; }
    uint32_t GetTexHeight() const { return m_TexHeight; }
    void SetTexSize(uint32_t width, uint32_t height)
    {
        m_TexWidth = width;
        m_TexHeight = height;
    }
    uint32_t GetPageSize() const { return m_PageSize; }
    uint32_t GetPageIndex() const { return m_PageIndex; }
    const dynamic_array<PackedRect>& GetPlacedRects() const { return m_PlacedRects; }
    // In PackedCornerOrder, no two alike.
    const dynamic_array<PackedCorner>& GetFreeCorners() const { return m_FreeCorners; }

    // The largest size rendered; larger requests give empty glyphs (no texture could hold them).
    static constexpr int kMaxRenderSize = 4096;
    // Stored sizes, paddings and spacings outside these are refused on reading.
    static constexpr int32_t kMaxStoredFontSize = kMaxRenderSize;
    static constexpr int32_t kMaxCharacterGap = 256;

private:
    // Size 0 for the font's own size; static fonts log and drop any other size or style.
    void NormaliseSizeAndStyle(int& size, int& style) const;
    const CharacterInfo* FindCharacter(uint32_t index, int size, int style) const;
    CharacterInfo* FindInMap(uint32_t index, int size, int style);
    // Whether the cache holds the glyph, a placed empty one included; stamps it as used.
    bool IsCharacterCached(uint16_t unit, int size, int style);
    // The text followed by every glyph used this frame, with their sizes and styles (-1 for the text's own).
    void CollectUsedCharacters(const uint16_t* text, int32_t length, dynamic_array<uint16_t>& collected,
                               dynamic_array<int32_t>& sizes, dynamic_array<int32_t>& styles) const;
    // Packs a rendered glyph (rows tight, already transposed when flipped) and records it; the
    // packing's time runs from packStart.
    bool PlaceGlyph(uint16_t unit, int size, int style, const uint8_t* bitmap, uint32_t w, uint32_t h, bool flipped,
                    const Rectf& glyphVert, float advance, uint64_t packStart);
    bool FindPlace(int32_t width, int32_t height, int32_t& x, int32_t& y);
    // The page's texels under placed rects, one bit each, made again from m_PlacedRects when the
    // page size changed since; false when a rect of no area was placed (those are tested one by one).
    bool SyncOccupancy();
    void MarkOccupied(const PackedRect& r);
    bool AnyOccupied(int32_t x, int32_t y, int32_t width, int32_t height) const;
    void InsertFreeCorner(const PackedCorner& corner);
    Texture2D* GetDynamicTexture() const;
    template<class TransferFunction>
    void TransferGridFont(TransferFunction& transfer);
    // After a read: what cannot be used is dropped with an error, what read stays.
    void RefuseStoredValuesOutOfRange(int32_t previousPadding, int32_t previousSpacing);

    int32_t m_AsciiStartOffset = 0;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    int32_t m_CharacterSpacing = 1;
    int32_t m_CharacterPadding = 0;
    int32_t m_ConvertCase = 0;
    PPtr<Velto::Material> m_DefaultMaterial;
    dynamic_array<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    float m_PixelScale = 0.1f;
    dynamic_array<char> m_FontData;
    int32_t m_FontSize = 0;
    float m_Ascent = 0.0f;
    uint32_t m_DefaultStyle = 0;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    int32_t m_FontRenderingMode = 0;

    CharacterInfo m_CharacterTable[256];
    dynamic_array<CharacterInfo> m_CharacterMap;

    uint32_t m_TexWidth = 256;
    uint32_t m_TexHeight = 256;
    uint32_t m_PageSize = 1;
    uint32_t m_PageIndex = 0;
    dynamic_array<PackedRect> m_PlacedRects;
    // Sorted and small (about one corner a glyph on the page): inserts shift a few hundred bytes
    // where a tree allocates a node each.
    dynamic_array<PackedCorner> m_FreeCorners;
    size_t m_CornerCursor = 0;
    dynamic_array<uint64_t> m_Occupancy;
    uint32_t m_OccupancySide = 0, m_OccupancyStride = 0;
    bool m_OccupancyValid = false, m_OccupancyExact = true;
    // Set when a reset failed: the texture is made again at the clamped size before any packing.
    bool m_TextureNeedsReset = false;

    DynamicFontFace* m_FontFace;
};

// The frame count glyphs are stamped with (0 without a time manager).
int32_t GetFontFrameCount();
} // namespace TextRenderingPrivate

// Drops every cached laid-out text and regenerates every text mesh (nothing while the text module
// is down).
void RebuildAllTextMeshes();
// Told after each rebuild of the text meshes (tests count them).
typedef void (*TextMeshRebuildObserver)();
void SetTextMeshRebuildObserver(TextMeshRebuildObserver observer);

// Called beside the script notification whenever a font's glyph texture was rebuilt.
typedef void (*FontTextureRebuiltListener)(TextRenderingPrivate::Font& font);
void SetFontTextureRebuiltListener(FontTextureRebuiltListener listener);

// Times spent caching glyphs, for measuring; counted only while enabled.
struct FontCacheTimings
{
    bool enabled = false;
    uint64_t renderTicks = 0; // FreeType
    uint64_t packTicks = 0;   // finding a place and copying the bitmap
    uint64_t uploadTicks = 0; // the device uploads
    int32_t rebuilds = 0;     // texture-full rebuilds (counted always)
};
FontCacheTimings& GetFontCacheTimings();

void RegisterClass_Font();
