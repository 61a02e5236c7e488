// The font asset: construction, the stored form with its older layouts, wake-up, the character
// table and the per-character queries.
#include "Runtime/Text/Font.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/DynamicFontFace.h"
#include "Runtime/Text/TextRenderingModule.h"

namespace
{
// Both hooks hold one function at a time: a setter replaces the previous one, and null, the
// starting value, turns the hook off because the callers test it first.
TextMeshRebuildObserver g_TextMeshRebuildObserver = nullptr;
FontTextureRebuiltListener g_TextureRebuiltListener = nullptr;
FontCacheTimings g_Timings;

// One cell advance of a grid font's per-character table: character code and width.
typedef TextRenderingPrivate::StoredPair<int32_t, float> GridCharacterWidth;

// The largest grid an older font may describe: its cells are numbered in 16 bits.
const int64_t kMaxGridCells = 65536;

// False as soon as one of the four numbers is NaN or infinite; reading uses it to drop such
// rectangles.
bool IsFinite(const Rectf& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// The one order of m_CharacterMap: index first, then size, then style, so (65, 0, 1) comes before
// (65, 12, 0). Searches and inserts must both use it, or the binary search misses entries that are
// there.
bool MapKeyLess(const TextRenderingPrivate::CharacterInfo& a, uint32_t index, int size, int style)
{
    if (a.index != index)
        return a.index < index;
    if (a.size != size)
        return a.size < size;
    return a.style < style;
}
} // namespace

void RebuildAllTextMeshes()
{
    // The text meshes and laid-out texts live with the module: nothing to rebuild while it is down.
    if (GetITextRendering() != nullptr)
        RebuildTextMeshesAfterTextureRebuild();
    if (g_TextMeshRebuildObserver)
        g_TextMeshRebuildObserver();
}

void SetTextMeshRebuildObserver(TextMeshRebuildObserver observer)
{
    g_TextMeshRebuildObserver = observer;
}

void SetFontTextureRebuiltListener(FontTextureRebuiltListener listener)
{
    g_TextureRebuiltListener = listener;
}

// Hands out the one shared record itself, so a caller can switch the timing on or clear the counts
// through the reference.
FontCacheTimings& GetFontCacheTimings()
{
    return g_Timings;
}

namespace TextRenderingPrivate
{
int32_t GetFontFrameCount()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->frameCount : 0;
}

template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    // Older entries had no advance of their own: it was the quad's width.
    if (transfer.IsConvertingRead() && !transfer.IsCurrentVersion())
        width = vert.width;
}

VELTO_IMPLEMENT_CLASS(Font)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Font)

Font::Font(MemoryLabel label)
    : NamedObject(label), m_CharacterRects(MemoryLabel::Font), m_FontData(MemoryLabel::Font),
      m_CharacterMap(MemoryLabel::Font), m_PlacedRects(MemoryLabel::Font), m_FreeCorners(MemoryLabel::Font),
      m_Occupancy(MemoryLabel::Font), m_FontFace(VELTO_NEW(DynamicFontFace, MemoryLabel::Font)())
{
    // An empty page starts with a single free corner, its origin, and the cursor on that corner.
    m_FreeCorners.push_back(PackedCorner{0, 0});
    m_CornerCursor = 0;
}

Font::~Font()
{
    VELTO_DELETE(m_FontFace, MemoryLabel::Font);
}

void Font::CleanupOnDestroy()
{
    // Closing a face changes the FreeType library's lists, and fonts that fall back on this one
    // read its faces: both on the main thread, so the faces close here, not where the memory goes.
    m_FontFace->Clear();
    Super::CleanupOnDestroy();
}

void Font::Reset()
{
    Super::Reset();
    // Only these four fields go back to their defaults; size, padding, names and the rest keep
    // their values. A convert case of 0 also makes a dynamic font static, since kDynamicFont is
    // kept in that same field.
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

void Font::SetFontData(const void* bytes, size_t size)
{
    // Must come before the assign, which overwrites or frees the bytes that open faces still read.
    // The cached glyphs are not touched here: Awake is where the font is loaded and its texture
    // reset.
    m_FontFace->Clear();
    m_FontData.assign(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + size);
}

// Turns the grid description of version 3 and older into ordinary character entries. They are
// measured in cells, not pixels, until Awake scales them by the texture's width. Needs
// m_AsciiStartOffset to have been read already.
template<class TransferFunction>
void Font::TransferGridFont(TransferFunction& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    int32_t countX = 0, countY = 0;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    std::vector<GridCharacterWidth> widths;
    transfer.Transfer(widths, "m_PerCharacterKerning");
    // The product is taken in 64 bits, so 70000 by 70000 is refused instead of wrapping to a small
    // number. With both counts positive and the product capped, the 32-bit product below cannot
    // overflow.
    if (countX <= 0 || countY <= 0 || int64_t(countX) * countY > kMaxGridCells)
    {
        ErrorStringObject("Font grid size out of range; its characters are not made", GetInstanceID());
        return;
    }
    // A negative scale marks the entries as still measured in cells and carries the column count
    // to Awake, which needs the texture's width to finish. 16 columns are kept as -16.
    m_PixelScale = -float(countX);
    // The last width given for a cell counts.
    std::unordered_map<int64_t, float> cellWidths;
    // Keys are cell numbers: with a start offset of 32, code 65 sets the width of cell 33. The
    // subtraction is in 64 bits so that no stored offset can wrap it onto another cell.
    for (const GridCharacterWidth& w : widths)
        cellWidths[int64_t(w.first) - m_AsciiStartOffset] = w.second;
    const int32_t cells = countX * countY;
    const float cellWidth = 1.0f / float(countX), cellHeight = 1.0f / float(countY);
    for (int32_t i = 0; i < cells; ++i)
    {
        const int16_t column = int16_t(i % countX), row = int16_t(i / countX);
        const float left = float(column) / float(countX);
        // Row 0 is at the top of the texture, where v is 1. In a 16 by 16 grid, cell 17 is column
        // 1, row 1: left 0.0625, top 0.9375, and a rectangle starting at v 0.875.
        const float top = 1.0f - float(row) / float(countY);
        CharacterInfo info;
        info.index = uint32_t(i);
        // The sizes are differences of the rounded edges, so they can differ from cellWidth and
        // cellHeight in the last bits.
        info.uv = Rectf(left, top - cellHeight, (left + cellWidth) - left, top - (top - cellHeight));
        // One cell wide and one cell down from the top of the line; the height is negative because
        // y points up.
        info.vert = Rectf(0, 0, 1, -1);
        // A cell without a width of its own advances by a whole cell.
        auto found = cellWidths.find(i);
        info.width = found == cellWidths.end() ? 1.0f : found->second;
        m_CharacterRects.push_back(info);
    }
}

// One function serves every kind of transfer, so the order of the calls is the stored layout.
// m_ConvertCase has to come before the character table, because IsDynamic reads it, and
// m_AsciiStartOffset before the grid font.
template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // Taken before the fields are overwritten, so that a refused padding or spacing can be put
    // back at the end.
    const int32_t previousPadding = m_CharacterPadding, previousSpacing = m_CharacterSpacing;
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A dynamic font's table is its run-time cache: written empty, what is read is dropped.
    if (IsDynamic() && (transfer.IsWriting() || transfer.IsReading()))
    {
        dynamic_array<CharacterInfo> none(MemoryLabel::TempAlloc);
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.Transfer(m_KerningValues, "m_KerningValues", 1);
    // Line spacing from version 1 is raised by one: a stored 0.1 becomes 1.1. Awake may divide the
    // result by the grid scale later, so this has to happen during the read.
    if (transfer.IsOldVersion(1))
        m_LineSpacing += 1.0f;
    transfer.Transfer(m_PixelScale, "m_PixelScale", 1);
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(3))
        TransferGridFont(transfer);
    // The faces read the bytes they were opened over.
    if (transfer.IsReading())
        m_FontFace->Clear();
    transfer.Transfer(m_FontData, "m_FontData", 1);
    // Stored as a float but kept as an integer, so a stored 16.7 is read as 16.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", 1);
    // Without the field in the data, the font keeps the size it had.
    if (transfer.IsReading() && transfer.DidReadLastField())
    {
        // Tested before the cast, since converting a float outside the integer's range is
        // undefined. NaN fails both comparisons and is refused too.
        if (fontSize >= 0.0f && fontSize <= float(kMaxStoredFontSize))
            m_FontSize = int32_t(fontSize);
        else
            ErrorStringObject("Font size out of range; the size is not read", GetInstanceID());
    }
    transfer.Transfer(m_Ascent, "m_Ascent", 1);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", 1);
    transfer.Transfer(m_FontNames, "m_FontNames", 1);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
    if (transfer.IsReading())
        RefuseStoredValuesOutOfRange(previousPadding, previousSpacing);
}

void Font::RefuseStoredValuesOutOfRange(int32_t previousPadding, int32_t previousSpacing)
{
    // The two are accepted or put back together: a padding of 300 also discards a valid spacing of
    // 2 read with it.
    if (m_CharacterPadding < 0 || m_CharacterPadding > kMaxCharacterGap || m_CharacterSpacing < 0 ||
        m_CharacterSpacing > kMaxCharacterGap)
    {
        ErrorStringObject("Font character padding or spacing out of range; they are not read", GetInstanceID());
        m_CharacterPadding = previousPadding;
        m_CharacterSpacing = previousSpacing;
    }
    const size_t characters = m_CharacterRects.size();
    // remove_if moves the kept entries forward in their stored order, and erase then cuts off the
    // tail; the size taken before shows whether anything went.
    m_CharacterRects.erase(std::remove_if(m_CharacterRects.begin(), m_CharacterRects.end(),
                                          [](const CharacterInfo& c) {
                                              return !IsFinite(c.uv) || !IsFinite(c.vert) || !std::isfinite(c.width);
                                          }),
                           m_CharacterRects.end());
    if (m_CharacterRects.size() != characters)
        ErrorStringObject("Font character rectangles out of range are dropped", GetInstanceID());
    const size_t pairs = m_KerningValues.size();
    m_KerningValues.erase(std::remove_if(m_KerningValues.begin(), m_KerningValues.end(),
                                         [](const KerningValue& k) { return !std::isfinite(k.second); }),
                          m_KerningValues.end());
    if (m_KerningValues.size() != pairs)
        ErrorStringObject("Font kerning pairs out of range are dropped", GetInstanceID());
    // An id of 0 is left out of the comparison; otherwise a font with that id would lose every
    // fallback reference whose id is 0 as well.
    const int32_t self = GetInstanceID();
    const size_t fallbacks = m_FallbackFonts.size();
    m_FallbackFonts.erase(std::remove_if(m_FallbackFonts.begin(), m_FallbackFonts.end(),
                                         [self](const PPtr<Font>& f) { return self != 0 && f.GetInstanceID() == self; }),
                          m_FallbackFonts.end());
    if (m_FallbackFonts.size() != fallbacks)
        ErrorStringObject("A font cannot be its own fallback font; the reference is dropped", GetInstanceID());
}

Texture* Font::GetTexture() const
{
    if (Texture* texture = m_Texture)
        return texture;
    if (Velto::Material* material = m_DefaultMaterial)
    {
        static const FastPropertyName kMainTex("_MainTex");
        return PPtr<Texture>(material->GetTexture(kMainTex));
    }
    return nullptr;
}

Velto::Material* Font::GetMaterial() const
{
    return m_DefaultMaterial;
}

// The steps depend on their order: grid entries are scaled first, then copied into the lookup. A
// static font is finished there, while a dynamic one goes on to load its faces and remake its
// texture.
void Font::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Finishes what TransferGridFont began. 16 columns on a texture 256 wide give a scale of 16 /
    // 256 = 0.0625, so quads become 16 by -16, an advance of 0.5 becomes 8 and a line spacing of
    // 1.1 becomes 17.6. The scale is positive afterwards, so a second Awake does not scale again.
    if (m_PixelScale < 0.0f)
    {
        const Texture* texture = GetTexture();
        // With no texture, or one of width 0, the scale falls back to 1, which avoids a division
        // by zero and leaves the entries one unit in size.
        const float width = texture ? float(texture->GetDataWidth()) : 0.0f;
        const float scale = width > 0.0f ? -m_PixelScale / width : 1.0f;
        m_PixelScale = scale;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = Rectf(0, 0, 1.0f / scale, -1.0f / scale);
            info.width /= scale;
        }
        m_LineSpacing /= scale;
    }
    // The lookup holds copies of the entries, so it is made only after the scaling has changed
    // them.
    RebuildCharacterLookup();
    if (!IsDynamic())
    {
        // The lowest bit of awakeMode suppresses the mesh rebuild; for a dynamic font it selects
        // the texture notification instead.
        if ((awakeMode & 1) == 0)
            RebuildAllTextMeshes();
        return;
    }
    // Makes sure that at least one name is there before the font is loaded.
    if (m_FontNames.empty())
    {
        ErrorString("Font does not contain font names!");
        m_FontNames.push_back("Arial");
    }
    LoadFontFromMemory(*this);
    ResetCachedTexture();
    if (awakeMode & 1)
        InvokeTextureRebuilt();
    else
        RebuildAllTextMeshes();
}

int32_t Font::CharacterToIndex(uint16_t unit) const
{
    // Mode 2 lowers and mode 1 raises ASCII letters before the offset is taken off: in mode 2 with
    // an offset of 32, 'A' (65) becomes 97 and gives index 65. Other values, kDynamicFont
    // included, leave the case alone.
    if (m_ConvertCase == 2 || m_ConvertCase == 1)
    {
        uint8_t low = uint8_t(unit & 0xFF);
        if (m_ConvertCase == 2 && low >= 'A' && low <= 'Z')
            low = uint8_t(low + 32);
        else if (m_ConvertCase == 1 && low >= 'a' && low <= 'z')
            low = uint8_t(low - 32);
        return int32_t(uint32_t(int32_t(int8_t(low))) - uint32_t(m_AsciiStartOffset));
    }
    // Wrapping, as the index is a 32-bit key: a stored offset may be any value.
    return int32_t(uint32_t(unit) - uint32_t(m_AsciiStartOffset));
}

void Font::NormaliseSizeAndStyle(int& size, int& style) const
{
    // The font's own size and 0 must give the same key: in a font of size 16, requests for 16 and
    // for 0 find one entry. Done first, so that asking a static font for its own size logs
    // nothing.
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorString("Font size and style overrides are only supported for dynamic fonts.");
        size = 0;
        style = 0;
    }
}

const CharacterInfo* Font::FindCharacter(uint32_t index, int size, int style) const
{
    // The slot is returned even if nothing was stored in it; its zero rectangles and zero advance
    // then stand for the missing character. Null can only come from the map.
    if (index < 256 && size == 0 && style == 0)
        return &m_CharacterTable[index];
    // The search changes nothing. FindInMap is not const because HasCharacterInTexture stamps the
    // entry it returns.
    return const_cast<Font*>(this)->FindInMap(index, size, style);
}

CharacterInfo* Font::FindInMap(uint32_t index, int size, int style)
{
    // lower_bound gives the first entry not before the key, which may belong to another character
    // or be the end, hence the full comparison after it.
    CharacterInfo* found = std::lower_bound(m_CharacterMap.begin(), m_CharacterMap.end(), index,
                                            [size, style](const CharacterInfo& c, uint32_t i) { return MapKeyLess(c, i, size, style); });
    if (found != m_CharacterMap.end() && found->index == index && found->size == size && found->style == style)
        return found;
    return nullptr;
}

void Font::GetCharacterRenderInfo(uint16_t unit, int size, int style, Rectf& vert, Rectf& uv, bool& flipped) const
{
    NormaliseSizeAndStyle(size, style);
    const CharacterInfo* info = FindCharacter(uint32_t(CharacterToIndex(unit)), size, style);
    vert = info ? info->vert : Rectf(0, 0, 0, 0);
    uv = info ? info->uv : Rectf(0, 0, 0, 0);
    flipped = info ? info->flipped : false;
}

float Font::GetCharacterAdvance(uint16_t unit, int size, int style) const
{
    NormaliseSizeAndStyle(size, style);
    const CharacterInfo* info = FindCharacter(uint32_t(CharacterToIndex(unit)), size, style);
    // m_Kerning multiplies the advance: a width of 10 with a kerning of 1.5 gives 15.
    return info ? info->width * m_Kerning : 0.0f;
}

const CharacterInfo* Font::GetCharacterInfo(uint16_t unit, int size, int style) const
{
    NormaliseSizeAndStyle(size, style);
    // The entry's width comes without m_Kerning, which GetCharacterAdvance applies. The pointer
    // may lead into m_CharacterMap, so do not hold it while characters are being added.
    return FindCharacter(uint32_t(CharacterToIndex(unit)), size, style);
}

bool Font::HasCharacterInTexture(uint16_t unit, int size, int style)
{
    NormaliseSizeAndStyle(size, style);
    const uint32_t index = uint32_t(CharacterToIndex(unit));
    CharacterInfo* info = nullptr;
    // An advance of zero marks a table slot as unfilled. Such a key goes on to the map, where
    // StoreCharacterInfo never puts it, so the answer is false.
    if (index < 256 && size == 0 && style == 0 && m_CharacterTable[index].width != 0.0f)
        info = &m_CharacterTable[index];
    else
        info = FindInMap(index, size, style);
    if (info == nullptr)
        return false;
    // The stamp goes on the lookup's copy; the entry in m_CharacterRects keeps its old frame.
    info->lastUsedFrame = GetFontFrameCount();
    return true;
}

bool Font::HasCharacter(uint16_t unit)
{
    // A dynamic font claims every code from 32 up without asking its faces; a static one has to
    // have the character in its table.
    if (IsDynamic())
        return unit >= 32;
    return HasCharacterInTexture(unit, 0, 0);
}

void Font::StoreCharacterInfo(const CharacterInfo& info)
{
    // The test must mirror the one in FindCharacter, or entries are stored where they are not
    // looked for.
    if (info.index >= 256 || info.size != 0 || info.style != 0)
    {
        // Characters are mostly cached in code order, so a new one usually goes last.
        CharacterInfo* at = m_CharacterMap.end();
        // The search is needed only when the last key is not before the new one. After a last
        // index of 300, 301 is appended directly, while 299 or a repeated 300 is searched for.
        if (!m_CharacterMap.empty() && !MapKeyLess(m_CharacterMap.back(), info.index, info.size, info.style))
            at = std::lower_bound(m_CharacterMap.begin(), m_CharacterMap.end(), info,
                                  [](const CharacterInfo& c, const CharacterInfo& key) {
                                      return MapKeyLess(c, key.index, key.size, key.style);
                                  });
        if (at != m_CharacterMap.end() && at->index == info.index && at->size == info.size && at->style == info.style)
            return;
        // Shifts the later entries and may move the whole array, so pointers from earlier lookups
        // no longer hold.
        m_CharacterMap.insert(at, info);
        return;
    }
    // In the table the last entry stored for an index wins, whereas the map keeps the first.
    m_CharacterTable[info.index] = info;
}

void Font::RebuildCharacterLookup()
{
    for (CharacterInfo& slot : m_CharacterTable)
        slot = CharacterInfo();
    // Has to be emptied first, as StoreCharacterInfo would otherwise keep old entries under the
    // same keys.
    m_CharacterMap.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // An entry without an index takes its position in the list, so the fourth becomes 3; this
        // is written back to m_CharacterRects.
        if (info.index == kUnsetCharacterIndex)
            info.index = uint32_t(i);
        StoreCharacterInfo(info);
    }
}

void Font::AddCharacterInfo(const Rectf& uv, const Rectf& vert, uint16_t unit, bool flipped, int size, int style,
                            float advance)
{
    CharacterInfo info;
    // The same wrapping subtraction that CharacterToIndex makes for a dynamic font, so a lookup of
    // this unit arrives at this entry.
    info.index = uint32_t(unit) - uint32_t(m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.width = advance;
    // Follows NormaliseSizeAndStyle: the font's own size is recorded as 0, or lookups would miss
    // the glyph.
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedFrame = GetFontFrameCount();
    info.flipped = flipped;
    // Kept in the list as well as the lookup, because RebuildCharacterLookup empties the lookup
    // and refills it from this list.
    m_CharacterRects.push_back(info);
    StoreCharacterInfo(info);
}

void Font::InvokeTextureRebuilt()
{
    // Called ahead of the script steps, which return early without a manager, a method or a script
    // object; the listener is told in those cases too.
    if (g_TextureRebuiltListener)
        g_TextureRebuiltListener(*this);
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingMethodPtr method = manager ? manager->GetCommonClasses().font_InvokeTextureRebuilt_Internal : nullptr;
    if (method == nullptr)
        return;
    ScriptingObjectPtr object = GetScriptingObject(this);
    if (object == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(object);
    invocation.InvokeLocal();
}
} // namespace TextRenderingPrivate

void RegisterClass_Font()
{
    using TextRenderingPrivate::Font;
    Object::RegisterClassCallbacks(Font::kClassID, &Font::RegisterClass, &TextRenderingPrivate::InitFreeType, nullptr,
                                   &Font::CleanupClass);
}
