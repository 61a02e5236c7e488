// Script API: the text module's script face: Font with its texture-rebuilt notifications, the UI
// text generator with its settings and output records, the glyph record, and the two text
// components. A populate with the same string and equal settings returns the previous result
// without calling the engine; the output lists are copied out only on first use.
#pragma once

#include "Platform/Managed/ManagedDelegate.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/ScriptMath/Color.h"
#include "Runtime/ScriptMath/Geometry.h"
#include "Runtime/ScriptMath/Vector.h"

namespace VeltoEngine
{

// Gives scripts a font with rebuild notifications, a text generator and the two text components,
// as plain data layouts plus calls into the engine. Text settings and a string go into the
// generator's Populate, which leaves its output in the engine's record behind m_Ptr; the counts,
// lists and arrays are then read from there. The generator keeps the last string, settings and
// result to recognise equal input, and one flag per output list to know whether its copy is
// current. The glyph record is separate and derives its metrics from its stored rectangles.
struct Font : Object
{
    struct FontTextureRebuildCallback : System::MulticastDelegate {};
    // The static event's handlers take the font.
    struct TextureRebuiltHandler : System::MulticastDelegate {};

    // This callback belongs to one font and takes no argument, while the static event below is
    // shared by all fonts and passes the font along. A texture rebuild invokes both.
    Ref<FontTextureRebuildCallback> m_FontTextureRebuildCallback;
    static inline Ref<TextureRebuiltHandler> s_TextureRebuilt;

    Ref<Object> get_material();
    bool HasCharacter(char16_t c);
    bool get_dynamic();
    int32_t get_fontSize();
    static void add_textureRebuilt(Ref<TextureRebuiltHandler> handler);
    static void remove_textureRebuilt(Ref<TextureRebuiltHandler> handler);
    // Called by the engine after the font's glyph texture was rebuilt.
    static void InvokeTextureRebuilt_Internal(Ref<Font> font);
};

// Passed to the engine as raw memory, so field order matters as much as size: 12 + 12 + 4 + 8 + 8
// + 16 = 60 bytes.
struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;

    static inline Color32 s_DefaultColor = Color32(255, 255, 255, 255);
    static inline Vector4 s_DefaultTangent = Vector4(1, 0, 0, -1);
    static UIVertex s_DefaultVertex;
    static void StaticConstructor();
};
// Defined outside the struct because UIVertex is still incomplete inside its own body. The braces
// fill fields in declaration order, and swapping two fields of the same type would still compile
// and pass the size check below.
inline UIVertex UIVertex::s_DefaultVertex = {Vector3(0, 0, 0), Vector3(0, 0, -1), Color32(255, 255, 255, 255),
                                             Vector2(0, 0), Vector2(0, 0), Vector4(1, 0, 0, -1)};
static_assert(sizeof(UIVertex) == 60, "UIVertex is the engine's vertex");

struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth;
};

struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
};

struct CharacterInfo
{
    int32_t index;
    Rect uv;
    Rect vert;
    float width;
    int32_t size;
    int32_t style;
    bool flipped;
    int32_t ascent;

    // The conversion truncates toward zero, so a width of 7.9 gives an advance of 7.
    int32_t get_advance() const { return int32_t(width); }
    int32_t get_glyphWidth() const { return int32_t(vert.m_Width); }
    // vert runs downwards with a negative height, hence the sign change: a stored height of -9
    // gives 9.
    int32_t get_glyphHeight() const { return int32_t(-vert.m_Height); }
    int32_t get_bearing() const { return int32_t(vert.m_XMin); }
    int32_t get_minX() const { return int32_t(vert.m_XMin); }
    int32_t get_maxX() const { return int32_t(vert.m_XMin + vert.m_Width); }
    // With ascent 12, top -2 and height -9 the bottom edge is 12 + (-2 - 9) = 1, and get_maxY
    // gives 12 - 2 = 10.
    int32_t get_minY() const { return int32_t(float(ascent) + (vert.m_YMin + vert.m_Height)); }
    int32_t get_maxY() const { return int32_t(float(ascent) + vert.m_YMin); }
    Vector2 get_uvBottomLeftUnflipped() const { return Vector2(uv.m_XMin, uv.m_YMin); }
    Vector2 get_uvBottomRightUnflipped() const { return Vector2(uv.m_XMin + uv.m_Width, uv.m_YMin); }
    Vector2 get_uvTopRightUnflipped() const { return Vector2(uv.m_XMin + uv.m_Width, uv.m_YMin + uv.m_Height); }
    Vector2 get_uvTopLeftUnflipped() const { return Vector2(uv.m_XMin, uv.m_YMin + uv.m_Height); }
    Vector2 get_uvBottomLeft() const { return get_uvBottomLeftUnflipped(); }
    // A flipped glyph swaps its bottom-right and top-left corners; the other two stay where they
    // are.
    Vector2 get_uvBottomRight() const { return flipped ? get_uvTopLeftUnflipped() : get_uvBottomRightUnflipped(); }
    Vector2 get_uvTopRight() const { return get_uvTopRightUnflipped(); }
    Vector2 get_uvTopLeft() const { return flipped ? get_uvBottomRightUnflipped() : get_uvTopLeftUnflipped(); }
};

struct TextGenerationSettings
{
    Ref<Font> font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    int32_t fontStyle;
    int32_t textAnchor;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    bool updateBounds;
    int32_t verticalOverflow;
    int32_t horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds;

    // Colours count as equal when they match in 8 bits per channel, so alpha 1 and alpha 1.5 do
    // not force a new populate.
    bool Equals(const TextGenerationSettings& other) const;
};

struct TextGenerator : ManagedObject
{
    void* m_Ptr = nullptr; // the engine's record; first, so the engine finds it
    Ref<ManagedString> m_LastString;
    TextGenerationSettings m_LastSettings{};
    bool m_HasGenerated = false;
    bool m_LastValid = false;
    Ref<System::Collections::Generic::List<UIVertex>> m_Verts;
    Ref<System::Collections::Generic::List<UICharInfo>> m_Characters;
    Ref<System::Collections::Generic::List<UILineInfo>> m_Lines;
    // Each flag covers one list, so reading the vertices does not copy the characters or lines.
    bool m_CachedVerts = false;
    bool m_CachedCharacters = false;
    bool m_CachedLines = false;

    TextGenerator() : TextGenerator(50) {}
    explicit TextGenerator(int32_t initialCapacity);

    void Init();
    void Dispose_cpp();
    void Dispose() { Dispose_cpp(); }
    static void Finalize(ManagedObject* object);
    // Clears just the flag, which is enough to make the next Populate reach the engine even with
    // equal input. The stored string, settings and lists are left alone.
    void Invalidate() { m_HasGenerated = false; }
    bool Populate(Ref<ManagedString> str, TextGenerationSettings settings);
    bool PopulateWithoutCache(Ref<ManagedString> str, TextGenerationSettings settings);
    TextGenerationSettings ValidatedSettings(const TextGenerationSettings& settings);
    float GetPreferredWidth(Ref<ManagedString> str, TextGenerationSettings settings);
    float GetPreferredHeight(Ref<ManagedString> str, TextGenerationSettings settings);
    Rect get_rectExtents();
    int32_t get_vertexCount();
    int32_t get_characterCount();
    int32_t get_lineCount();
    int32_t get_fontSizeUsedForBestFit();
    // Smaller than get_characterCount by the closing record: "ab" has 3 records and 2 visible
    // characters. Empty text gives 0.
    int32_t get_characterCountVisible();
    Ref<System::Collections::Generic::List<UIVertex>> get_verts();
    Ref<System::Collections::Generic::List<UICharInfo>> get_characters();
    Ref<System::Collections::Generic::List<UILineInfo>> get_lines();
    // Fills the caller's list, and raises an ArgumentException when that list is null.
    void GetVertices(Ref<System::Collections::Generic::List<UIVertex>> vertices);
    void GetCharacters(Ref<System::Collections::Generic::List<UICharInfo>> characters);
    void GetLines(Ref<System::Collections::Generic::List<UILineInfo>> lines);
    Ref<System::Array<UIVertex>> GetVerticesArray();
    Ref<System::Array<UICharInfo>> GetCharactersArray();
    Ref<System::Array<UILineInfo>> GetLinesArray();
};

struct TextMesh : Component
{
    Ref<ManagedString> get_text();
    void set_text(Ref<ManagedString> value);
};

struct GUIElement : Behaviour {};

struct GUIText : GUIElement
{
    void set_text(Ref<ManagedString> value);
    Ref<Object> get_material();
    void set_alignment(int32_t alignment);
    void set_anchor(int32_t anchor);
};
}
