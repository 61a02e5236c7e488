/*
 * Turns a string and its font settings into vertices and preferred sizes, and redoes them when the
 * font's texture changes. Setters compare, store and mark the graphic dirty; a later rebuild calls
 * OnFillVBO, which gathers the settings, has a cached generator lay the glyphs out and copies the
 * result scaled to canvas units. Measuring for layout uses the same settings with a second
 * generator. FontUpdateTracker keeps a list of texts for each font, which OnEnable, OnDisable and
 * set_font maintain, and passes a texture rebuild on to every text in it.
 */
#include "UI/Core/Text.h"

#include <algorithm>

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "UI/EventSystem/UIRegistration.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/UILibrary.h"
#include "UI/UILibraryRegistration.h"
#include "UI/UIVirtual.h"

namespace VeltoEngine
{
namespace UI
{
namespace
{
bool Alive(const Ref<Object>& object) { return !Object::op_Equality(object, Ref<Object>()); }

// Goes through the virtual slot, so FontTextureChanged reaches a derived class's override of
// UpdateGeometry and not just the one here.
auto s_UpdateGeometryOf = UI_VIRTUAL_CALL(Graphic, UpdateGeometry);

// Limits a loaded size: -5 becomes 0 and 500 becomes 300. OnAfterDeserialize is its only user.
int32_t Clamp300(int32_t value) { return std::clamp(value, 0, 300); }

// Null and empty count as the same string. The characters are compared only when both lengths are
// equal and not zero, so a null pointer is never read.
bool StringsEqual(ManagedString* a, ManagedString* b)
{
    if (a == b)
        return true;
    const int32_t la = a ? a->m_Length : 0, lb = b ? b->m_Length : 0;
    if (la != lb)
        return false;
    return la == 0 || std::equal(a->Chars(), a->Chars() + la, b->Chars());
}

// One shared instance, made at the first call, stands for no text, so clearing a text allocates
// nothing new.
Ref<ManagedString> EmptyString()
{
    static Ref<ManagedString> s_Empty;
    if (!s_Empty)
        s_Empty = ManagedStringNew("");
    return s_Empty;
}
} // namespace

// FontData

Ref<FontData> FontData::get_defaultFontData()
{
    // Each call makes a new object. Every Text owns and edits its own settings, so a shared
    // instance would let one text change another.
    Ref<FontData> data = ManagedNew<FontData>();
    data->m_FontSize = 14;
    data->m_LineSpacing = 1.0f;
    data->m_FontStyle = FontStyle::Normal;
    data->m_BestFit = false;
    data->m_MinSize = 10;
    data->m_MaxSize = 40;
    data->m_Alignment = TextAnchor::UpperLeft;
    data->m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    data->m_VerticalOverflow = VerticalWrapMode::Truncate;
    data->m_RichText = true;
    return data;
}

// Loaded values are written to the fields directly, so their ranges are enforced here, after the
// load.
void FontData::OnAfterDeserialize()
{
    m_FontSize = Clamp300(m_FontSize);
    m_MinSize = Clamp300(m_MinSize);
    m_MaxSize = Clamp300(m_MaxSize);
    // Enumerations outside their range load as the defaults, with a warning.
    using EventSystems::CheckStoredEnum;
    // The numbers are the lowest and highest value allowed and the fallback: a stored style of 7
    // lies outside 0 to 3 and becomes 0.
    m_FontStyle = FontStyle(CheckStoredEnum(int32_t(m_FontStyle), 0, 3, 0, "m_FontData.m_FontStyle", nullptr));
    // The range 0 to 8 covers the nine anchors that GetTextAnchorPivot handles.
    m_Alignment = TextAnchor(CheckStoredEnum(int32_t(m_Alignment), 0, 8, 0, "m_FontData.m_Alignment", nullptr));
    m_HorizontalOverflow = HorizontalWrapMode(
        CheckStoredEnum(int32_t(m_HorizontalOverflow), 0, 1, 0, "m_FontData.m_HorizontalOverflow", nullptr));
    m_VerticalOverflow =
        VerticalWrapMode(CheckStoredEnum(int32_t(m_VerticalOverflow), 0, 1, 0, "m_FontData.m_VerticalOverflow", nullptr));
}

// Text

Text::Text() : m_FontData(FontData::get_defaultFontData()), m_Text(EmptyString()) {}

// Makes the generator on first use and keeps it. The text's length is passed as a starting size
// only at that moment; a later, longer text goes through the same generator.
Ref<TextGenerator> Text::get_cachedTextGenerator()
{
    if (!m_TextCache)
    {
        const int32_t length = m_Text ? m_Text->m_Length : 0;
        m_TextCache = length != 0 ? ManagedNew<TextGenerator>(length) : ManagedNew<TextGenerator>();
    }
    return m_TextCache;
}

// Kept apart from the drawing generator because measuring uses other extents; with a single one,
// asking for a preferred size would replace the layout that OnFillVBO drew from.
Ref<TextGenerator> Text::get_cachedTextGeneratorForLayout()
{
    if (!m_TextCacheForLayout)
        m_TextCacheForLayout = ManagedNew<TextGenerator>();
    return m_TextCacheForLayout;
}

Ref<Material> Text::get_defaultMaterial()
{
    // The material is shared by every text through a static, and fetched again if the one held has
    // been destroyed.
    if (!Alive(s_DefaultText))
        s_DefaultText = CastObject<Material>(Canvas::GetDefaultCanvasTextMaterial());
    return s_DefaultText;
}

// The glyphs live in the font's texture, so that comes first. Without one, the texture of the
// graphic's own material is returned as it is, and the base class decides only when there is no
// such material either.
Ref<Texture> Text::get_mainTexture()
{
    Ref<Font> font = get_font();
    if (Alive(font))
    {
        Ref<Material> material = CastObject<Material>(font->get_material());
        if (Alive(material))
        {
            Ref<Texture> texture = material->get_mainTexture();
            if (Alive(texture))
                return texture;
        }
    }
    if (Alive(m_Material))
        return m_Material->get_mainTexture();
    return Graphic::get_mainTexture();
}

void Text::set_font(Ref<Font> value)
{
    if (Object::op_Equality(m_FontData->m_Font, value))
        return;
    // The tracker finds its list by the text's current font, so the order matters: leave the old
    // font's list, assign, then join the new one's. Assigning first would search the new font's
    // list and leave the text in the old one.
    FontUpdateTracker::UntrackText(this);
    m_FontData->m_Font = value;
    FontUpdateTracker::TrackText(this);
    // A new font brings another texture as well as other glyph shapes, so material, vertices and
    // layout are all marked.
    AllDirty(this);
}

void Text::set_text(Ref<ManagedString> value)
{
    // Null is taken as empty and stored as the shared empty string, so this setter never leaves
    // m_Text null. Clearing a text that is already empty marks nothing.
    if (!value || value->m_Length == 0)
    {
        if (!m_Text || m_Text->m_Length == 0)
            return;
        m_Text = EmptyString();
        VerticesDirty(this);
        return;
    }
    // Compares the characters, so a new string object with the same content causes no rebuild.
    if (StringsEqual(m_Text.Get(), value.Get()))
        return;
    m_Text = value;
    VerticesDirty(this);
    LayoutDirty(this);
}

// For settings that move or resize glyphs: both the vertices and the preferred size depend on
// them, while the material does not.
void Text::Changed()
{
    VerticesDirty(this);
    LayoutDirty(this);
}

// Generates a Text setter that writes through to the FontData and marks the graphic only when the
// value differs. The value is stored as given, without a range check.
#define VELTO_TEXT_SETTER(Name, Type, field) \
    void Text::set_##Name(Type value)        \
    {                                        \
        if (m_FontData->field == value)      \
            return;                          \
        m_FontData->field = value;           \
        Changed();                           \
    }
// The arguments are the property name, its type and the FontData field behind it, so this line
// defines set_supportRichText over m_RichText.
VELTO_TEXT_SETTER(supportRichText, bool, m_RichText)
VELTO_TEXT_SETTER(resizeTextForBestFit, bool, m_BestFit)
VELTO_TEXT_SETTER(resizeTextMinSize, int32_t, m_MinSize)
VELTO_TEXT_SETTER(resizeTextMaxSize, int32_t, m_MaxSize)
VELTO_TEXT_SETTER(alignment, TextAnchor, m_Alignment)
VELTO_TEXT_SETTER(fontSize, int32_t, m_FontSize)
VELTO_TEXT_SETTER(horizontalOverflow, HorizontalWrapMode, m_HorizontalOverflow)
VELTO_TEXT_SETTER(verticalOverflow, VerticalWrapMode, m_VerticalOverflow)
VELTO_TEXT_SETTER(lineSpacing, float, m_LineSpacing)
VELTO_TEXT_SETTER(fontStyle, FontStyle, m_FontStyle)
#undef VELTO_TEXT_SETTER

float Text::get_pixelsPerUnit()
{
    Ref<Font> font = get_font();
    const bool hasFont = Alive(font);
    // The dynamic flag is asked only of a living font; the check before it guards the call.
    return PixelsPerUnit(font, hasFont, hasFont && font->get_dynamic());
}

// Gives the generator's pixels per canvas unit. The caller passes in what it already knows about
// the font, so that GetGenerationSettings needn't ask twice.
float Text::PixelsPerUnit(const Ref<Font>& font, bool hasFont, bool dynamic)
{
    Ref<Canvas> canvas = get_canvas();
    if (!Alive(canvas))
        return 1;
    // A font that isn't dynamic has glyphs of one fixed size, so the requested size is reached by
    // scaling: an own size of 32 and a requested 16 give 2, and the vertices are later halved.
    if (hasFont && !dynamic)
    {
        const int32_t own = font->get_fontSize();
        // A size of zero or less has no usable ratio and would divide by zero, so the scale stays
        // 1.
        if (m_FontData->m_FontSize <= 0 || own <= 0)
            return 1;
        return float(own) / float(m_FontData->m_FontSize);
    }
    return canvas->get_scaleFactor();
}

// Collects everything the generator needs. Drawing and measuring both start here and differ only
// in the extents they pass, so a setting added here reaches both.
TextGenerationSettings Text::GetGenerationSettings(Vector2 extents)
{
    TextGenerationSettings settings{};
    Ref<Font> font = get_font();
    // The font's liveness and kind are asked once, as every fill of every text comes here.
    const bool hasFont = Alive(font);
    const bool dynamic = hasFont && font->get_dynamic();
    // Only a dynamic font can be generated at a requested size. For others the size fields keep
    // their initial zero and the scale factor alone carries the size.
    if (dynamic)
    {
        settings.fontSize = m_FontData->m_FontSize;
        settings.resizeTextMinSize = m_FontData->m_MinSize;
        settings.resizeTextMaxSize = m_FontData->m_MaxSize;
    }
    settings.textAnchor = int32_t(m_FontData->m_Alignment);
    // OnFillVBO divides by this value, and the preferred sizes divide by the same figure from
    // get_pixelsPerUnit, so the two have to stay in agreement.
    settings.scaleFactor = PixelsPerUnit(font, hasFont, dynamic);
    settings.color = m_Color;
    settings.font = font;
    settings.pivot = get_rectTransform()->get_pivot();
    settings.richText = m_FontData->m_RichText;
    settings.lineSpacing = m_FontData->m_LineSpacing;
    settings.fontStyle = int32_t(m_FontData->m_FontStyle);
    settings.resizeTextForBestFit = m_FontData->m_BestFit;
    settings.updateBounds = false;
    settings.verticalOverflow = int32_t(m_FontData->m_VerticalOverflow);
    settings.horizontalOverflow = int32_t(m_FontData->m_HorizontalOverflow);
    settings.generationExtents = extents;
    settings.generateOutOfBounds = false;
    return settings;
}

// Gives the anchor as a fraction of the rect, with x from left to right and y from bottom to top;
// upper left is (0, 1). A value outside the enumeration gives the lower left corner.
Vector2 Text::GetTextAnchorPivot(TextAnchor anchor)
{
    switch (anchor)
    {
    case TextAnchor::UpperLeft: return Vector2(0, 1);
    case TextAnchor::UpperCenter: return Vector2(0.5f, 1);
    case TextAnchor::UpperRight: return Vector2(1, 1);
    case TextAnchor::MiddleLeft: return Vector2(0, 0.5f);
    case TextAnchor::MiddleCenter: return Vector2(0.5f, 0.5f);
    case TextAnchor::MiddleRight: return Vector2(1, 0.5f);
    case TextAnchor::LowerLeft: return Vector2(0, 0);
    case TextAnchor::LowerCenter: return Vector2(0.5f, 0);
    case TextAnchor::LowerRight: return Vector2(1, 0);
    }
    return Vector2(0, 0);
}

// Called for each tracked text after its font's texture was rebuilt, when the texture coordinates
// in its generated vertices may no longer match.
void Text::FontTextureChanged()
{
    // The tracker can still hold a text whose object is destroyed; it is dropped here before
    // anything else touches it.
    if (!Object::op_Implicit(Ref<Object>(this)))
    {
        FontUpdateTracker::UntrackText(this);
        return;
    }
    // Set while OnFillVBO populates: generating glyphs can itself rebuild the font texture, and
    // reacting then would start another fill inside the running one.
    if (m_DisableFontTextureRebuiltCallback)
        return;
    // Done before the active check, so an inactive text doesn't keep its old glyph coordinates
    // either.
    get_cachedTextGenerator()->Invalidate();
    if (!IsActiveOf(this))
        return;
    // During a rebuild the registry is already working through its queue, so the geometry is
    // updated at once; at other times marking the text is enough and the next rebuild picks it up.
    if (CanvasUpdateRegistry::IsRebuildingGraphics() || CanvasUpdateRegistry::IsRebuildingLayout())
        s_UpdateGeometryOf(this);
    else
        AllDirty(this);
}

void Text::OnEnable()
{
    MaskableGraphic::OnEnable();
    // While disabled the text was not tracked and may have missed a texture rebuild, so the cached
    // layout can't be relied on.
    get_cachedTextGenerator()->Invalidate();
    FontUpdateTracker::TrackText(this);
}

void Text::OnDisable()
{
    // Leaves the tracker first, the reverse of OnEnable, so no font callback reaches the text
    // while the base class shuts it down.
    FontUpdateTracker::UntrackText(this);
    MaskableGraphic::OnDisable();
}

void Text::UpdateGeometry()
{
    // Without a font there is nothing to generate, so the base update is skipped and the earlier
    // geometry is left alone.
    if (Alive(get_font()))
        Graphic::UpdateGeometry();
}

// Lays the text out for the current rect and appends the vertices to the list. With no living font
// the list is left untouched.
void Text::OnFillVBO(Ref<VertexList> vbo)
{
    if (!Alive(get_font()))
        return;
    // Raised only after the early return above; there is no other return below, so the reset at
    // the end is reached. Left raised, it would make the text ignore later font texture rebuilds.
    m_DisableFontTextureRebuiltCallback = true;
    const Rect rect = get_rectTransform()->get_rect();
    const Vector2 extents(rect.get_width(), rect.get_height());
    const TextGenerationSettings settings = GetGenerationSettings(extents);
    Ref<TextGenerator> generator = get_cachedTextGenerator();
    generator->Populate(m_Text, settings);

    const Vector2 pivot = GetTextAnchorPivot(m_FontData->m_Alignment);
    Vector2 reference;
    // Picks the point of the rect to align to the pixel grid: the right edge for right anchors and
    // the left for all others, the bottom for lower anchors and the top for all others. Centred
    // text therefore uses the left and top edges.
    reference.x = pivot.x == 1 ? rect.get_xMax() : rect.get_xMin();
    reference.y = pivot.y == 0 ? rect.get_yMin() : rect.get_yMax();
    // How far the reference point moves when snapped: if 10.3 snaps to 10, every vertex shifts by
    // -0.3. One shift for all keeps the spacing between glyphs.
    const Vector2 roundingOffset = PixelAdjustPoint(reference) - reference;

    // The settings carry the pixel scale; the vertices are written straight into the list's
    // storage, as this runs for every text on every rebuild.
    const float unitsPerPixel = 1 / settings.scaleFactor;
    // Positions from the generator are in pixels; at a scale factor of 2 a vertex at 40 ends up at
    // 20 units.
    Ref<VertexList> verts = generator->get_verts();
    const int32_t count = verts->get_Count();
    const bool offset = roundingOffset != Vector2(0, 0);
    // Vertices already in the list are kept and the text goes after them.
    const int32_t first = vbo->get_Count();
    if (count > 0)
    {
        // Must come before the output pointer is taken, since growing a list can replace its
        // storage.
        if (vbo->get_Capacity() < first + count)
            vbo->Reserve(first + count);
        const UIVertex* in = verts->_items->Elements();
        UIVertex* out = vbo->_items->Elements() + first;
        for (int32_t i = 0; i < count; ++i)
        {
            // Works on a copy, as the generator keeps its vertices between fills. Scaling them in
            // place would shrink them again each time the cached layout is reused.
            UIVertex vertex = in[i];
            vertex.position = vertex.position * unitsPerPixel;
            if (offset)
            {
                vertex.position.x += roundingOffset.x;
                vertex.position.y += roundingOffset.y;
            }
            out[i] = vertex;
        }
        // Writing to the storage bypasses the list's own Add, so the count has to be set by hand,
        // once the slots are filled.
        vbo->_size = first + count;
        // Records the edit as the list's own methods would, so that code watching the version sees
        // the change.
        ++vbo->_version;
    }
    m_DisableFontTextureRebuiltCallback = false;
}

float Text::get_preferredWidth()
{
    // The width is measured with zero extents, so it doesn't depend on the rect's current size.
    const TextGenerationSettings settings = GetGenerationSettings(Vector2(0, 0));
    // The generator measures in scaled pixels; a result of 90 at 1.5 pixels per unit is a width of
    // 60.
    return get_cachedTextGeneratorForLayout()->GetPreferredWidth(m_Text, settings) / get_pixelsPerUnit();
}

float Text::get_preferredHeight()
{
    // Wrapped lines depend on the width, so the rect's current width is passed in. The result is
    // right only once the width is settled, and has to be asked again after it changes.
    const TextGenerationSettings settings =
        GetGenerationSettings(Vector2(get_rectTransform()->get_rect().get_width(), 0));
    return get_cachedTextGeneratorForLayout()->GetPreferredHeight(m_Text, settings) / get_pixelsPerUnit();
}

// FontUpdateTracker

namespace
{
// Creates the map at first use; code in this file reaches it through here and so needs no null
// check.
Ref<FontUpdateTracker::TrackedMap> Tracked()
{
    if (!FontUpdateTracker::m_Tracked)
        FontUpdateTracker::m_Tracked = ManagedNew<FontUpdateTracker::TrackedMap>();
    return FontUpdateTracker::m_Tracked;
}
} // namespace

// Files the text under its current font. A text without a living font is not tracked, and joins
// when set_font gives it one.
void FontUpdateTracker::TrackText(Ref<Text> t)
{
    Ref<Font> font = t->get_font();
    if (!Alive(font))
        return;
    Ref<TextList> list;
    // The first text of a font creates that font's list; later ones find it and skip this block.
    if (!Tracked()->TryGetValue(font, list))
    {
        list = ManagedNew<TextList>();
        Tracked()->Add(font, list);
        // The method is looked up by its registered name and parameter count, so both must match
        // the registration at the end of the file.
        static const ManagedMethod* s_Rebuild =
            ManagedClassFindMethod(ManagedClassOf<FontUpdateTracker>(), "RebuildForFont", 1);
        Font::add_textureRebuilt(CastObject<Font::TextureRebuiltHandler>(Ref<ManagedObject>(
            ManagedDelegateCreate(ManagedClassOf<Font::TextureRebuiltHandler>(), nullptr, s_Rebuild))));
    }
    // Keeps each text in the list once, however often it is tracked; a second entry would refresh
    // it twice and survive a single UntrackText.
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (Object::op_Equality((*list)[i], t))
            return;
    list->Add(t);
}

// Searches under the font the text has now, so it must run before the font is changed. An
// untracked text or unknown font is ignored.
void FontUpdateTracker::UntrackText(Ref<Text> t)
{
    Ref<Font> font = t->get_font();
    if (!Alive(font))
        return;
    Ref<TextList> list;
    if (!Tracked()->TryGetValue(font, list))
        return;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (Object::op_Equality((*list)[i], t))
        {
            // An emptied list stays in the map, so the next text with this font reuses it.
            list->RemoveAt(i);
            return;
        }
}

// Handler for the font's texture event. A font that no text was ever tracked under has no list and
// is ignored.
void FontUpdateTracker::RebuildForFont(Ref<Font> f)
{
    Ref<TextList> list;
    if (!Tracked()->TryGetValue(f, list))
        return;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        (*list)[i]->FontTextureChanged();
}

// Gives the live list itself, or an empty reference when the font was never tracked, without
// creating an entry.
Ref<FontUpdateTracker::TextList> FontUpdateTracker::TrackedFor(Ref<Font> f)
{
    Ref<TextList> list;
    Tracked()->TryGetValue(f, list);
    return list;
}

namespace
{
// The enumerations are registered in the engine's image, unlike the classes below, which belong to
// the UI image.
ManagedEnumRegistration<FontStyle> s_FontStyle(kManagedEngineImageName, "VeltoEngine", "FontStyle");
ManagedEnumRegistration<TextAnchor> s_TextAnchor(kManagedEngineImageName, "VeltoEngine", "TextAnchor");
ManagedEnumRegistration<HorizontalWrapMode> s_HorizontalWrapMode(kManagedEngineImageName, "VeltoEngine",
                                                                  "HorizontalWrapMode");
ManagedEnumRegistration<VerticalWrapMode> s_VerticalWrapMode(kManagedEngineImageName, "VeltoEngine", "VerticalWrapMode");

ManagedClass* FormerClass() { return ManagedClassOf<FormerlySerializedAsAttribute>(); }

// Describes the settings to the managed runtime and the serializer. The former names let data
// stored under an older key, such as fontSize, still load into m_FontSize, so removing one would
// lose that value.
ManagedClassRegistration<FontData> s_FontData(kUIImageName, kUINamespace, "FontData", [](ManagedClassBuilder<FontData>& c) {
    c.Serializable()
        .Field("m_Font", &FontData::m_Font, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Attribute(FormerClass(), FormerName("font"))
        .Field("m_FontSize", &FontData::m_FontSize, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Attribute(FormerClass(), FormerName("fontSize"))
        .Field("m_FontStyle", &FontData::m_FontStyle, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Attribute(FormerClass(), FormerName("fontStyle"))
        .Field("m_BestFit", &FontData::m_BestFit, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_MinSize", &FontData::m_MinSize, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_MaxSize", &FontData::m_MaxSize, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_Alignment", &FontData::m_Alignment, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Attribute(FormerClass(), FormerName("alignment"))
        .Field("m_RichText", &FontData::m_RichText, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Attribute(FormerClass(), FormerName("richText"))
        .Field("m_HorizontalOverflow", &FontData::m_HorizontalOverflow, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_VerticalOverflow", &FontData::m_VerticalOverflow, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_LineSpacing", &FontData::m_LineSpacing, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Method("get_defaultFontData", &FontData::get_defaultFontData)
        .VirtualMethod(UI_VIRTUAL(FontData, OnBeforeSerialize))
        .VirtualMethod(UI_VIRTUAL(FontData, OnAfterDeserialize))
        .Method("get_font", &FontData::get_font)
        .Method("set_font", &FontData::set_font)
        .Method("get_fontSize", &FontData::get_fontSize)
        .Method("set_fontSize", &FontData::set_fontSize)
        .Method("get_fontStyle", &FontData::get_fontStyle)
        .Method("set_fontStyle", &FontData::set_fontStyle)
        .Method("get_bestFit", &FontData::get_bestFit)
        .Method("set_bestFit", &FontData::set_bestFit)
        .Method("get_minSize", &FontData::get_minSize)
        .Method("set_minSize", &FontData::set_minSize)
        .Method("get_maxSize", &FontData::get_maxSize)
        .Method("set_maxSize", &FontData::set_maxSize)
        .Method("get_alignment", &FontData::get_alignment)
        .Method("set_alignment", &FontData::set_alignment)
        .Method("get_richText", &FontData::get_richText)
        .Method("set_richText", &FontData::set_richText)
        .Method("get_horizontalOverflow", &FontData::get_horizontalOverflow)
        .Method("set_horizontalOverflow", &FontData::set_horizontalOverflow)
        .Method("get_verticalOverflow", &FontData::get_verticalOverflow)
        .Method("set_verticalOverflow", &FontData::set_verticalOverflow)
        .Method("get_lineSpacing", &FontData::get_lineSpacing)
        .Method("set_lineSpacing", &FontData::set_lineSpacing)
        .Implements<ISerializationCallbackReceiver>();
});

// The two generators and the callback flag are marked as not serialized: they are working state,
// made again on demand, and only the font data and the string are stored.
ManagedClassRegistration<Text, MaskableGraphic> s_Text(kUIImageName, kUINamespace, "Text", [](ManagedClassBuilder<Text>& c) {
    c.Field("m_FontData", &Text::m_FontData, kManagedFieldPrivate)
        .Attribute<SerializeField>()
        .Field("m_Text", &Text::m_Text, kManagedFieldFamily)
        .Attribute<SerializeField>()
        .Field("m_TextCache", &Text::m_TextCache, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_TextCacheForLayout", &Text::m_TextCacheForLayout, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .StaticField("s_DefaultText", &Text::s_DefaultText)
        .Field("m_DisableFontTextureRebuiltCallback", &Text::m_DisableFontTextureRebuiltCallback,
               kManagedFieldFamily | kManagedFieldNotSerialized)
        .Method("get_cachedTextGenerator", &Text::get_cachedTextGenerator)
        .Method("get_cachedTextGeneratorForLayout", &Text::get_cachedTextGeneratorForLayout)
        .VirtualMethod(UI_VIRTUAL(Text, get_defaultMaterial))
        .VirtualMethod(UI_VIRTUAL(Text, get_mainTexture))
        .Method("get_font", &Text::get_font)
        .Method("set_font", &Text::set_font)
        .VirtualMethod(UI_VIRTUAL(Text, get_text))
        .VirtualMethod(UI_VIRTUAL(Text, set_text))
        .Method("get_supportRichText", &Text::get_supportRichText)
        .Method("set_supportRichText", &Text::set_supportRichText)
        .Method("get_resizeTextForBestFit", &Text::get_resizeTextForBestFit)
        .Method("set_resizeTextForBestFit", &Text::set_resizeTextForBestFit)
        .Method("get_resizeTextMinSize", &Text::get_resizeTextMinSize)
        .Method("set_resizeTextMinSize", &Text::set_resizeTextMinSize)
        .Method("get_resizeTextMaxSize", &Text::get_resizeTextMaxSize)
        .Method("set_resizeTextMaxSize", &Text::set_resizeTextMaxSize)
        .Method("get_alignment", &Text::get_alignment)
        .Method("set_alignment", &Text::set_alignment)
        .Method("get_fontSize", &Text::get_fontSize)
        .Method("set_fontSize", &Text::set_fontSize)
        .Method("get_horizontalOverflow", &Text::get_horizontalOverflow)
        .Method("set_horizontalOverflow", &Text::set_horizontalOverflow)
        .Method("get_verticalOverflow", &Text::get_verticalOverflow)
        .Method("set_verticalOverflow", &Text::set_verticalOverflow)
        .Method("get_lineSpacing", &Text::get_lineSpacing)
        .Method("set_lineSpacing", &Text::set_lineSpacing)
        .Method("get_fontStyle", &Text::get_fontStyle)
        .Method("set_fontStyle", &Text::set_fontStyle)
        .Method("get_pixelsPerUnit", &Text::get_pixelsPerUnit)
        .Method("FontTextureChanged", &Text::FontTextureChanged)
        .Method("GetGenerationSettings", &Text::GetGenerationSettings)
        .Method("GetTextAnchorPivot", &Text::GetTextAnchorPivot)
        .VirtualMethod(UI_VIRTUAL(Text, OnEnable))
        .VirtualMethod(UI_VIRTUAL(Text, OnDisable))
        .VirtualMethod(UI_VIRTUAL(Text, UpdateGeometry))
        .VirtualMethod(UI_VIRTUAL(Text, OnFillVBO))
        .VirtualMethod(UI_VIRTUAL(Text, CalculateLayoutInputHorizontal))
        .VirtualMethod(UI_VIRTUAL(Text, CalculateLayoutInputVertical))
        .VirtualMethod(UI_VIRTUAL(Text, get_minWidth))
        .VirtualMethod(UI_VIRTUAL(Text, get_preferredWidth))
        .VirtualMethod(UI_VIRTUAL(Text, get_flexibleWidth))
        .VirtualMethod(UI_VIRTUAL(Text, get_minHeight))
        .VirtualMethod(UI_VIRTUAL(Text, get_preferredHeight))
        .VirtualMethod(UI_VIRTUAL(Text, get_flexibleHeight))
        .VirtualMethod(UI_VIRTUAL(Text, get_layoutPriority))
        .Implements<ILayoutElement>();
});

// Registered as abstract, since the class has only static members and is never instantiated.
// RebuildForFont has to stay in this list for TrackText to find it.
ManagedClassRegistration<FontUpdateTracker> s_FontUpdateTracker(
    kUIImageName, kUINamespace, "FontUpdateTracker", [](ManagedClassBuilder<FontUpdateTracker>& c) {
        c.StaticField("m_Tracked", &FontUpdateTracker::m_Tracked)
            .Method("TrackText", &FontUpdateTracker::TrackText)
            .Method("UntrackText", &FontUpdateTracker::UntrackText)
            .Method("RebuildForFont", &FontUpdateTracker::RebuildForFont);
    },
    kManagedClassAbstract);
} // namespace
} // namespace UI
} // namespace VeltoEngine

VELTO_UI_UNIT(Text)
