// The text graphic: a string laid out by the engine's text generator, its glyph quads handed to
// the graphic rebuild, its preferred size answered to the layout, and rebuilt when a dynamic
// font's glyph texture changes. FontData holds the font settings; FontUpdateTracker maps fonts to
// the texts that use them.
#pragma once

#include "ScriptApi/Text/Text.h"
#include "UI/Core/Masking.h"

namespace VeltoEngine
{
enum class FontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};
enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int32_t { Truncate = 0, Overflow = 1 };

namespace UI
{
struct FontData : ManagedObject
{
    Ref<Font> m_Font;
    int32_t m_FontSize = 0;
    FontStyle m_FontStyle = FontStyle::Normal;
    bool m_BestFit = false;
    int32_t m_MinSize = 0;
    int32_t m_MaxSize = 0;
    TextAnchor m_Alignment = TextAnchor::UpperLeft;
    bool m_RichText = false;
    HorizontalWrapMode m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_VerticalOverflow = VerticalWrapMode::Truncate;
    float m_LineSpacing = 0;

    static Ref<FontData> get_defaultFontData();
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();

    Ref<Font> get_font() { return m_Font; }
    void set_font(Ref<Font> value) { m_Font = value; }
    int32_t get_fontSize() { return m_FontSize; }
    void set_fontSize(int32_t value) { m_FontSize = value; }
    FontStyle get_fontStyle() { return m_FontStyle; }
    void set_fontStyle(FontStyle value) { m_FontStyle = value; }
    bool get_bestFit() { return m_BestFit; }
    void set_bestFit(bool value) { m_BestFit = value; }
    int32_t get_minSize() { return m_MinSize; }
    void set_minSize(int32_t value) { m_MinSize = value; }
    int32_t get_maxSize() { return m_MaxSize; }
    void set_maxSize(int32_t value) { m_MaxSize = value; }
    TextAnchor get_alignment() { return m_Alignment; }
    void set_alignment(TextAnchor value) { m_Alignment = value; }
    bool get_richText() { return m_RichText; }
    void set_richText(bool value) { m_RichText = value; }
    HorizontalWrapMode get_horizontalOverflow() { return m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalWrapMode value) { m_HorizontalOverflow = value; }
    VerticalWrapMode get_verticalOverflow() { return m_VerticalOverflow; }
    void set_verticalOverflow(VerticalWrapMode value) { m_VerticalOverflow = value; }
    float get_lineSpacing() { return m_LineSpacing; }
    void set_lineSpacing(float value) { m_LineSpacing = value; }
};

struct Text : MaskableGraphic
{
    Ref<FontData> m_FontData;
    Ref<ManagedString> m_Text;
    Ref<TextGenerator> m_TextCache;
    Ref<TextGenerator> m_TextCacheForLayout;
    bool m_DisableFontTextureRebuiltCallback = false;

    static inline Ref<Material> s_DefaultText;

    Text();

    Ref<TextGenerator> get_cachedTextGenerator();
    Ref<TextGenerator> get_cachedTextGeneratorForLayout();
    Ref<Material> get_defaultMaterial();
    Ref<Texture> get_mainTexture();
    Ref<Font> get_font() { return m_FontData->m_Font; }
    void set_font(Ref<Font> value);
    Ref<ManagedString> get_text() { return m_Text; }
    void set_text(Ref<ManagedString> value);

    bool get_supportRichText() { return m_FontData->m_RichText; }
    void set_supportRichText(bool value);
    bool get_resizeTextForBestFit() { return m_FontData->m_BestFit; }
    void set_resizeTextForBestFit(bool value);
    int32_t get_resizeTextMinSize() { return m_FontData->m_MinSize; }
    void set_resizeTextMinSize(int32_t value);
    int32_t get_resizeTextMaxSize() { return m_FontData->m_MaxSize; }
    void set_resizeTextMaxSize(int32_t value);
    TextAnchor get_alignment() { return m_FontData->m_Alignment; }
    void set_alignment(TextAnchor value);
    int32_t get_fontSize() { return m_FontData->m_FontSize; }
    void set_fontSize(int32_t value);
    HorizontalWrapMode get_horizontalOverflow() { return m_FontData->m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalWrapMode value);
    VerticalWrapMode get_verticalOverflow() { return m_FontData->m_VerticalOverflow; }
    void set_verticalOverflow(VerticalWrapMode value);
    float get_lineSpacing() { return m_FontData->m_LineSpacing; }
    void set_lineSpacing(float value);
    FontStyle get_fontStyle() { return m_FontData->m_FontStyle; }
    void set_fontStyle(FontStyle value);

    float get_pixelsPerUnit();
    void FontTextureChanged();
    TextGenerationSettings GetGenerationSettings(Vector2 extents);
    static Vector2 GetTextAnchorPivot(TextAnchor anchor);

    void OnEnable();
    void OnDisable();
    void UpdateGeometry();
    void OnFillVBO(Ref<VertexList> vbo);

    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0; }
    float get_preferredWidth();
    float get_flexibleWidth() { return -1; }
    float get_minHeight() { return 0; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1; }
    int32_t get_layoutPriority() { return 0; }

private:
    void Changed();
    float PixelsPerUnit(const Ref<Font>& font, bool hasFont, bool dynamic);
};

struct FontUpdateTracker : ManagedObject
{
    typedef System::Collections::Generic::List<Ref<Text>> TextList;
    typedef System::Collections::Generic::Dictionary<Ref<Font>, Ref<TextList>> TrackedMap;

    static inline Ref<TrackedMap> m_Tracked;

    static void TrackText(Ref<Text> t);
    static void UntrackText(Ref<Text> t);
    static void RebuildForFont(Ref<Font> f);
    // The texts tracked under the font (null when it has no list), for tests.
    static Ref<TextList> TrackedFor(Ref<Font> f);
};
} // namespace UI
} // namespace VeltoEngine
