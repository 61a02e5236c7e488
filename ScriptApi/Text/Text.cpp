// Script API: Font, the UI text generator and its records, CharacterInfo, TextMesh and GUIText.
#include "ScriptApi/Text/Text.h"

#include <cstring>

#include "Platform/Managed/ManagedEngineClasses.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
using System::Collections::Generic::List;

// Each object ties a managed method signature to a typed function pointer. The C++ parameter list
// has to follow the signature in order and width, since the text and the pointer type are not
// compared by the compiler. Managed booleans and enums travel as int32_t, which is why the
// wrappers below test results against 0.
ManagedInternalCall<Object* (*)(Font*)> s_FontGetMaterial("VeltoEngine.Font::get_material()");
ManagedInternalCall<int32_t (*)(Font*, char16_t)> s_FontHasCharacter("VeltoEngine.Font::HasCharacter(System.Char)");
ManagedInternalCall<int32_t (*)(Font*)> s_FontGetDynamic("VeltoEngine.Font::get_dynamic()");
ManagedInternalCall<int32_t (*)(Font*)> s_FontGetFontSize("VeltoEngine.Font::get_fontSize()");

ManagedInternalCall<void (*)(TextGenerator*)> s_Init("VeltoEngine.TextGenerator::Init()");
ManagedInternalCall<void (*)(TextGenerator*)> s_Dispose("VeltoEngine.TextGenerator::Dispose_cpp()");
// Takes 21 arguments, starting with the generator itself. Many neighbours share the type int32_t,
// so two swapped arguments would still compile; the signature text is the reference for their
// order.
ManagedInternalCall<int32_t (*)(TextGenerator*, ManagedString*, Font*, const Color&, int32_t, float, float, int32_t,
                                int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, float, float,
                                float, float, int32_t)>
    s_Populate("VeltoEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(VeltoEngine.TextGenerator,System.String,"
               "VeltoEngine.Font,VeltoEngine.Color&,System.Int32,System.Single,System.Single,VeltoEngine.FontStyle,"
               "System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,"
               "VeltoEngine.TextAnchor,System.Single,System.Single,System.Single,System.Single,System.Boolean)");
// The rectangle comes back through a reference parameter, not as a return value.
ManagedInternalCall<void (*)(TextGenerator*, Rect&)> s_GetRectExtents(
    "VeltoEngine.TextGenerator::INTERNAL_get_rectExtents(VeltoEngine.Rect&)");
ManagedInternalCall<int32_t (*)(TextGenerator*)> s_GetVertexCount("VeltoEngine.TextGenerator::get_vertexCount()");
ManagedInternalCall<int32_t (*)(TextGenerator*)> s_GetCharacterCount("VeltoEngine.TextGenerator::get_characterCount()");
ManagedInternalCall<int32_t (*)(TextGenerator*)> s_GetLineCount("VeltoEngine.TextGenerator::get_lineCount()");
ManagedInternalCall<int32_t (*)(TextGenerator*)> s_GetFontSizeUsedForBestFit(
    "VeltoEngine.TextGenerator::get_fontSizeUsedForBestFit()");
// The three Internal calls take the destination list as a plain System.Object, so the element type
// is not part of their signature. The Array calls further down return their result instead of
// filling a list.
ManagedInternalCall<void (*)(TextGenerator*, ManagedObject*)> s_GetVerticesInternal(
    "VeltoEngine.TextGenerator::GetVerticesInternal(System.Object)");
ManagedInternalCall<void (*)(TextGenerator*, ManagedObject*)> s_GetCharactersInternal(
    "VeltoEngine.TextGenerator::GetCharactersInternal(System.Object)");
ManagedInternalCall<void (*)(TextGenerator*, ManagedObject*)> s_GetLinesInternal(
    "VeltoEngine.TextGenerator::GetLinesInternal(System.Object)");
ManagedInternalCall<ManagedArray* (*)(TextGenerator*)> s_GetVerticesArray("VeltoEngine.TextGenerator::GetVerticesArray()");
ManagedInternalCall<ManagedArray* (*)(TextGenerator*)> s_GetCharactersArray(
    "VeltoEngine.TextGenerator::GetCharactersArray()");
ManagedInternalCall<ManagedArray* (*)(TextGenerator*)> s_GetLinesArray("VeltoEngine.TextGenerator::GetLinesArray()");

ManagedInternalCall<ManagedString* (*)(TextMesh*)> s_TextMeshGetText("VeltoEngine.TextMesh::get_text()");
ManagedInternalCall<void (*)(TextMesh*, ManagedString*)> s_TextMeshSetText("VeltoEngine.TextMesh::set_text(System.String)");
ManagedInternalCall<void (*)(GUIText*, ManagedString*)> s_GUITextSetText("VeltoEngine.GUIText::set_text(System.String)");
ManagedInternalCall<Object* (*)(GUIText*)> s_GUITextGetMaterial("VeltoEngine.GUIText::get_material()");
ManagedInternalCall<void (*)(GUIText*, int32_t)> s_GUITextSetAlignment(
    "VeltoEngine.GUIText::set_alignment(VeltoEngine.TextAlignment)");
ManagedInternalCall<void (*)(GUIText*, int32_t)> s_GUITextSetAnchor("VeltoEngine.GUIText::set_anchor(VeltoEngine.TextAnchor)");

// Ordinal comparison by UTF-16 code unit, without culture or case rules. Two null strings are
// equal, but null and an empty string are not, so Populate treats a change between them as new
// text.
bool StringsEqual(ManagedString* a, ManagedString* b)
{
    if (a == b)
        return true;
    if (!a || !b || a->m_Length != b->m_Length)
        return false;
    // The lengths are known to be equal here, which keeps memcmp inside both buffers. Its size is
    // in bytes, hence the factor sizeof(char16_t).
    return memcmp(a->Chars(), b->Chars(), size_t(a->m_Length) * sizeof(char16_t)) == 0;
}

// Unchanged input is the common case, so exact equality is tried before the conversions.
bool ColorsEqualAs32(const Color& a, const Color& b)
{
    if (a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a)
        return true;
    // Colours that differ by less than a byte step count as equal. For example 0.6 and 0.601 are
    // about 153.0 and 153.3 on a scale of 255 and end up as the same byte, so such a change does
    // not cause the text to be generated again.
    const Color32 x(a), y(b);
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// The exact test runs first because it is cheap and because it settles two equal infinities, whose
// difference would be NaN.
bool FloatsApproximately(float a, float b) { return a == b || Mathf::Approximately(a, b); }

bool Vector2Approximately(const Vector2& a, const Vector2& b)
{
    return FloatsApproximately(a.x, b.x) && FloatsApproximately(a.y, b.y);
}

// The order of the three tests matters. A managed Font can outlive its native object, and
// get_dynamic calls into the native side, so it may run only after the reference is known to be
// non-null and the native object alive.
bool IsLiveDynamicFont(const Ref<Font>& font)
{
    return font && Object::IsNativeObjectAlive(Ref<Object>(font)) && font->get_dynamic();
}
}

// Font

Ref<Object> Font::get_material() { return s_FontGetMaterial(this); }
bool Font::HasCharacter(char16_t c) { return s_FontHasCharacter(this, c) != 0; }
bool Font::get_dynamic() { return s_FontGetDynamic(this) != 0; }
int32_t Font::get_fontSize() { return s_FontGetFontSize(this); }

// The handler list is static and therefore shared by all fonts; subscribers learn which font
// changed from the argument. Subscribing stores the combined delegate back in the field, and the
// cast restores the handler type that the generic combine call does not keep.
void Font::add_textureRebuilt(Ref<TextureRebuiltHandler> handler)
{
    s_TextureRebuilt = CastObject<TextureRebuiltHandler>(
        Ref<ManagedObject>(ManagedDelegateCombine(s_TextureRebuilt.Get(), handler.Get())));
}

// Mirror of add_textureRebuilt: the field is replaced by whatever remains after the removal.
void Font::remove_textureRebuilt(Ref<TextureRebuiltHandler> handler)
{
    s_TextureRebuilt = CastObject<TextureRebuiltHandler>(
        Ref<ManagedObject>(ManagedDelegateRemove(s_TextureRebuilt.Get(), handler.Get())));
}

// Notifies the listeners shared by all fonts first, passing the font, and then the font's own
// callback, which takes no argument. The font must not be null, because its callback field is read
// without a test.
void Font::InvokeTextureRebuilt_Internal(Ref<Font> font)
{
    if (s_TextureRebuilt)
        ManagedDelegateCall(Ref<System::Delegate>(s_TextureRebuilt.Get()), font);
    // The field is read only after the shared handlers have run, so a handler that sets or clears
    // this font's callback affects the same notification.
    if (font->m_FontTextureRebuildCallback)
        ManagedDelegateCall(Ref<System::Delegate>(font->m_FontTextureRebuildCallback.Get()));
}

// UIVertex

void UIVertex::StaticConstructor()
{
    // The default colour and tangent must be assigned before the default vertex, which copies
    // both. In the other order the vertex would keep whatever values the two fields held before.
    s_DefaultColor = Color32(255, 255, 255, 255);
    s_DefaultTangent = Vector4(1, 0, 0, -1);
    // The initializer is positional: position, normal, colour, first and second texture
    // coordinates, tangent. Reordering the members of UIVertex would change its meaning, and could
    // do so without an error where neighbours share a type.
    s_DefaultVertex = UIVertex{Vector3(0, 0, 0), Vector3(0, 0, -1), s_DefaultColor, Vector2(0, 0), Vector2(0, 0),
                               s_DefaultTangent};
}

// TextGenerationSettings

bool TextGenerationSettings::Equals(const TextGenerationSettings& other) const
{
    // Decides whether Populate may reuse its last result. Integers and flags must match exactly,
    // while floats and vectors may differ by rounding noise and colours by less than a byte step.
    // updateBounds takes part, so text generated without bounds is generated again when
    // GetPreferredWidth or GetPreferredHeight asks for them. The font comparison comes last and is
    // skipped once anything else differs.
    return ColorsEqualAs32(color, other.color) && fontSize == other.fontSize &&
           FloatsApproximately(scaleFactor, other.scaleFactor) && FloatsApproximately(lineSpacing, other.lineSpacing) &&
           fontStyle == other.fontStyle && richText == other.richText && textAnchor == other.textAnchor &&
           resizeTextForBestFit == other.resizeTextForBestFit && resizeTextMinSize == other.resizeTextMinSize &&
           resizeTextMaxSize == other.resizeTextMaxSize && updateBounds == other.updateBounds &&
           horizontalOverflow == other.horizontalOverflow && verticalOverflow == other.verticalOverflow &&
           Vector2Approximately(generationExtents, other.generationExtents) && Vector2Approximately(pivot, other.pivot) &&
           Object::CompareBaseObjects(font.Get(), other.font.Get());
}

// TextGenerator

TextGenerator::TextGenerator(int32_t initialCapacity)
{
    // A negative capacity counts as 0. Space is reserved for one character more than requested and
    // for four vertices per character: 10 gives 44 vertices and 11 characters, and -5 gives 4 and
    // 1.
    const int32_t capacity = initialCapacity < 0 ? 0 : initialCapacity;
    m_Verts = ManagedNew<List<UIVertex>>();
    m_Verts->Reserve((capacity + 1) * 4);
    m_Characters = ManagedNew<List<UICharInfo>>();
    m_Characters->Reserve(capacity + 1);
    m_Lines = ManagedNew<List<UILineInfo>>();
    // The line reservation is fixed and does not depend on the requested capacity.
    m_Lines->Reserve(20);
    // Runs last, so the three lists already exist when the native side first receives this object.
    Init();
}

void TextGenerator::Init() { s_Init(this); }
void TextGenerator::Dispose_cpp() { s_Dispose(this); }

// The finalizer takes the base type, and the unchecked cast relies on its being registered for
// TextGenerator alone. It goes through Dispose, so collection and explicit disposal share one
// path.
void TextGenerator::Finalize(ManagedObject* object)
{
    static_cast<TextGenerator*>(object)->Dispose();
}

bool TextGenerator::Populate(Ref<ManagedString> str, TextGenerationSettings settings)
{
    // m_HasGenerated is tested first because a null string would otherwise match the unset
    // m_LastString before anything was generated. A hit returns the earlier result, even if that
    // was false, and leaves the native data and the cached lists untouched.
    if (m_HasGenerated && StringsEqual(str.Get(), m_LastString.Get()) && settings.Equals(m_LastSettings))
        return m_LastValid;
    return PopulateWithoutCache(str, settings);
}

// Returns settings the native generator can honour for the given font. A null font or one whose
// native object is gone is treated like a non-dynamic font. The caller's settings are not changed;
// unsupported overrides are logged and dropped, not raised as errors.
TextGenerationSettings TextGenerator::ValidatedSettings(const TextGenerationSettings& settings)
{
    if (IsLiveDynamicFont(settings.font))
        return settings;
    TextGenerationSettings validated = settings;
    // Zero in both fields means no override, so such settings pass silently. With a non-dynamic
    // font, size 14 and style 0 log one warning and continue with size 0.
    if (validated.fontSize != 0 || validated.fontStyle != 0)
    {
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
        validated.fontSize = 0;
        validated.fontStyle = 0;
    }
    // Independent of the check above, so one call can log both warnings.
    if (validated.resizeTextForBestFit)
    {
        WarningString("BestFit is only supported for dynamic fonts.");
        validated.resizeTextForBestFit = false;
    }
    return validated;
}

// Generates unconditionally and records the input that the next Populate compares against.
// Populate comes here on a miss, and scripts can call it directly to force a new result.
bool TextGenerator::PopulateWithoutCache(Ref<ManagedString> str, TextGenerationSettings settings)
{
    m_LastString = str;
    m_HasGenerated = true;
    // Only marks the lists as stale. Their old contents stay in place until the matching getter
    // fetches again, so results nobody reads cost nothing.
    m_CachedVerts = m_CachedCharacters = m_CachedLines = false;
    // Stores the settings as passed in, before validation, because Populate compares them with the
    // caller's next input. If the validated copy were kept, a non-dynamic font with size 14 would
    // be compared as 14 against 0, miss each time, and generate and warn again on every call.
    m_LastSettings = settings;
    const TextGenerationSettings v = ValidatedSettings(settings);
    // The argument order follows the signature of s_Populate, not the order of the struct: scale
    // factor comes before line spacing, and vertical overflow before horizontal. Booleans widen to
    // int32_t, and the vectors are passed as separate floats.
    m_LastValid = s_Populate(this, str.Get(), v.font.Get(), v.color, v.fontSize, v.scaleFactor, v.lineSpacing,
                             v.fontStyle, v.richText, v.resizeTextForBestFit, v.resizeTextMinSize, v.resizeTextMaxSize,
                             v.verticalOverflow, v.horizontalOverflow, v.updateBounds, v.textAnchor,
                             v.generationExtents.x, v.generationExtents.y, v.pivot.x, v.pivot.y,
                             v.generateOutOfBounds) != 0;
    return m_LastValid;
}

// Measures by generating the text with changed settings. The settings are a by-value copy, so the
// caller's own stay as they were, but the generator's do not: the changed copy becomes the last
// input, and a later Populate with different settings has to generate again.
float TextGenerator::GetPreferredWidth(Ref<ManagedString> str, TextGenerationSettings settings)
{
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    // The rectangle read below comes from this generation, so bounds have to be requested here
    // whatever the caller chose.
    settings.updateBounds = true;
    // The returned success flag is ignored, so the width is read even when generation reports
    // false.
    Populate(str, settings);
    return get_rectExtents().m_Width;
}

// Works like GetPreferredWidth but leaves horizontalOverflow as the caller set it, so the height
// is measured under the caller's horizontal mode. Asking for width and then height of the same
// text therefore generates twice unless that field was already 1.
float TextGenerator::GetPreferredHeight(Ref<ManagedString> str, TextGenerationSettings settings)
{
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    Populate(str, settings);
    return get_rectExtents().m_Height;
}

Rect TextGenerator::get_rectExtents()
{
    // Starts as an empty rectangle that the native call fills in through the reference.
    Rect result(0, 0, 0, 0);
    s_GetRectExtents(this, result);
    return result;
}

// The counts are asked from the native side on each call and describe the latest generation; the
// cached flags play no part in them.
int32_t TextGenerator::get_vertexCount() { return s_GetVertexCount(this); }
int32_t TextGenerator::get_characterCount() { return s_GetCharacterCount(this); }
int32_t TextGenerator::get_lineCount() { return s_GetLineCount(this); }
int32_t TextGenerator::get_fontSizeUsedForBestFit() { return s_GetFontSizeUsedForBestFit(this); }

// Derives the number of visible characters from the vertex count, at four vertices per character
// with one quad left out of the count.
int32_t TextGenerator::get_characterCountVisible()
{
    // Null and empty text answer 0 without a native call.
    if (!m_LastString || m_LastString.Get()->m_Length == 0)
        return 0;
    // For a five-character string, 24 vertices give (24 - 4) / 4 = 5 and 12 vertices give 2. With
    // no vertices the result is -1, which the next line raises to 0.
    const int32_t quads = (get_vertexCount() - 4) / 4;
    const int32_t visible = quads > 0 ? quads : 0;
    // The string length is the upper limit: 40 vertices give 9 quads, but a five-character string
    // still reports 5.
    return m_LastString.Get()->m_Length < visible ? m_LastString.Get()->m_Length : visible;
}

// Fetches on the first read after a generation and then returns the same list object each time. A
// caller that keeps the reference shares it with the generator: it sees the contents change on a
// later fetch, and its own edits show up for other readers until then.
Ref<List<UIVertex>> TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        // Set only after the fetch, so a fetch that raises leaves the flag clear and the next read
        // tries again.
        m_CachedVerts = true;
    }
    return m_Verts;
}

// Same scheme as get_verts with its own flag, so reading vertices does not also fetch characters.
Ref<List<UICharInfo>> TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

// Lines have a third flag. All three are cleared together in PopulateWithoutCache.
Ref<List<UILineInfo>> TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

// Fills a list supplied by the caller and leaves the cached flags alone. The getters above use
// these three methods with the generator's own lists.
void TextGenerator::GetVertices(Ref<List<UIVertex>> vertices) { s_GetVerticesInternal(this, vertices.Get()); }
void TextGenerator::GetCharacters(Ref<List<UICharInfo>> characters) { s_GetCharactersInternal(this, characters.Get()); }
void TextGenerator::GetLines(Ref<List<UILineInfo>> lines) { s_GetLinesInternal(this, lines.Get()); }

// Bypasses the cached list and calls the native side each time. The native call returns an untyped
// array, and the cast to UIVertex elements is unchecked, so it holds only while both sides agree
// on the element layout.
Ref<System::Array<UIVertex>> TextGenerator::GetVerticesArray()
{
    return Ref<System::Array<UIVertex>>(reinterpret_cast<System::Array<UIVertex>*>(s_GetVerticesArray(this)));
}
// The same unchecked cast as in GetVerticesArray, here for UICharInfo elements.
Ref<System::Array<UICharInfo>> TextGenerator::GetCharactersArray()
{
    return Ref<System::Array<UICharInfo>>(reinterpret_cast<System::Array<UICharInfo>*>(s_GetCharactersArray(this)));
}
// As above, for UILineInfo elements.
Ref<System::Array<UILineInfo>> TextGenerator::GetLinesArray()
{
    return Ref<System::Array<UILineInfo>>(reinterpret_cast<System::Array<UILineInfo>*>(s_GetLinesArray(this)));
}

// The components

Ref<ManagedString> TextMesh::get_text() { return s_TextMeshGetText(this); }
void TextMesh::set_text(Ref<ManagedString> value) { s_TextMeshSetText(this, value.Get()); }
void GUIText::set_text(Ref<ManagedString> value) { s_GUITextSetText(this, value.Get()); }
Ref<Object> GUIText::get_material() { return s_GUITextGetMaterial(this); }
// The integer is passed on without a range check; the managed signature declares it as
// TextAlignment, and the one for set_anchor as TextAnchor.
void GUIText::set_alignment(int32_t alignment) { s_GUITextSetAlignment(this, alignment); }
void GUIText::set_anchor(int32_t anchor) { s_GUITextSetAnchor(this, anchor); }

namespace
{
// The slash in the name marks a type nested in Font, as in .NET metadata. The two delegate types
// stay separate because this one is called without arguments and TextureRebuiltHandler with the
// font.
ManagedClassRegistration<Font::FontTextureRebuildCallback, System::MulticastDelegate> s_FontTextureRebuildCallback(
    kManagedEngineImageName, "VeltoEngine", "Font/FontTextureRebuildCallback", nullptr);
ManagedClassRegistration<Font::TextureRebuiltHandler, System::MulticastDelegate> s_TextureRebuiltHandler(
    kManagedEngineImageName, "VeltoEngine", "Font/TextureRebuiltHandler", nullptr);
// The strings are the names seen from the managed side and need not match the C++ members:
// s_TextureRebuilt appears there as textureRebuilt. Renaming a C++ member is harmless, while
// changing a string changes the script-visible name.
ManagedClassRegistration<Font, Object> s_Font(kManagedEngineImageName, "VeltoEngine", "Font", [](ManagedClassBuilder<Font>& c) {
    c.Field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, kManagedFieldPrivate)
        .StaticField("textureRebuilt", &Font::s_TextureRebuilt, kManagedFieldPrivate)
        .Method("get_material", &Font::get_material)
        .Method("HasCharacter", &Font::HasCharacter)
        .Method("get_dynamic", &Font::get_dynamic)
        .Method("get_fontSize", &Font::get_fontSize)
        .Method("add_textureRebuilt", &Font::add_textureRebuilt)
        .Method("remove_textureRebuilt", &Font::remove_textureRebuilt)
        .Method("InvokeTextureRebuilt_Internal", &Font::InvokeTextureRebuilt_Internal);
});

// Registered as a value type, with the static constructor that fills the three defaults. The
// default vertex is exposed as simpleVert without the private flag, unlike the colour and tangent
// it is built from.
ManagedValueTypeRegistration<UIVertex> s_UIVertex(kManagedEngineImageName, "VeltoEngine", "UIVertex",
                                                  [](ManagedClassBuilder<UIVertex>& c) {
                                                      c.Field("position", &UIVertex::position)
                                                          .Field("normal", &UIVertex::normal)
                                                          .Field("color", &UIVertex::color)
                                                          .Field("uv0", &UIVertex::uv0)
                                                          .Field("uv1", &UIVertex::uv1)
                                                          .Field("tangent", &UIVertex::tangent)
                                                          .StaticField("s_DefaultColor", &UIVertex::s_DefaultColor,
                                                                       kManagedFieldPrivate)
                                                          .StaticField("s_DefaultTangent", &UIVertex::s_DefaultTangent,
                                                                       kManagedFieldPrivate)
                                                          .StaticField("simpleVert", &UIVertex::s_DefaultVertex)
                                                          .StaticConstructor(&UIVertex::StaticConstructor);
                                                  });
ManagedValueTypeRegistration<UICharInfo> s_UICharInfo(kManagedEngineImageName, "VeltoEngine", "UICharInfo",
                                                      [](ManagedClassBuilder<UICharInfo>& c) {
                                                          c.Field("cursorPos", &UICharInfo::cursorPos)
                                                              .Field("charWidth", &UICharInfo::charWidth);
                                                      });
ManagedValueTypeRegistration<UILineInfo> s_UILineInfo(kManagedEngineImageName, "VeltoEngine", "UILineInfo",
                                                      [](ManagedClassBuilder<UILineInfo>& c) {
                                                          c.Field("startCharIdx", &UILineInfo::startCharIdx)
                                                              .Field("height", &UILineInfo::height);
                                                      });
// Of the fields only ascent is marked private. The metrics and texture corners are exposed as
// getter methods beside the raw fields.
ManagedValueTypeRegistration<CharacterInfo> s_CharacterInfo(
    kManagedEngineImageName, "VeltoEngine", "CharacterInfo", [](ManagedClassBuilder<CharacterInfo>& c) {
        c.Field("index", &CharacterInfo::index)
            .Field("uv", &CharacterInfo::uv)
            .Field("vert", &CharacterInfo::vert)
            .Field("width", &CharacterInfo::width)
            .Field("size", &CharacterInfo::size)
            .Field("style", &CharacterInfo::style)
            .Field("flipped", &CharacterInfo::flipped)
            .Field("ascent", &CharacterInfo::ascent, kManagedFieldPrivate)
            .Method("get_advance", &CharacterInfo::get_advance)
            .Method("get_glyphWidth", &CharacterInfo::get_glyphWidth)
            .Method("get_glyphHeight", &CharacterInfo::get_glyphHeight)
            .Method("get_bearing", &CharacterInfo::get_bearing)
            .Method("get_minX", &CharacterInfo::get_minX)
            .Method("get_maxX", &CharacterInfo::get_maxX)
            .Method("get_minY", &CharacterInfo::get_minY)
            .Method("get_maxY", &CharacterInfo::get_maxY)
            .Method("get_uvBottomLeftUnflipped", &CharacterInfo::get_uvBottomLeftUnflipped)
            .Method("get_uvBottomRightUnflipped", &CharacterInfo::get_uvBottomRightUnflipped)
            .Method("get_uvTopRightUnflipped", &CharacterInfo::get_uvTopRightUnflipped)
            .Method("get_uvTopLeftUnflipped", &CharacterInfo::get_uvTopLeftUnflipped)
            .Method("get_uvBottomLeft", &CharacterInfo::get_uvBottomLeft)
            .Method("get_uvBottomRight", &CharacterInfo::get_uvBottomRight)
            .Method("get_uvTopRight", &CharacterInfo::get_uvTopRight)
            .Method("get_uvTopLeft", &CharacterInfo::get_uvTopLeft);
    });
// Equals is registered as well, so script code can apply the same tolerant comparison that
// Populate uses.
ManagedValueTypeRegistration<TextGenerationSettings> s_TextGenerationSettings(
    kManagedEngineImageName, "VeltoEngine", "TextGenerationSettings", [](ManagedClassBuilder<TextGenerationSettings>& c) {
        c.Field("font", &TextGenerationSettings::font)
            .Field("color", &TextGenerationSettings::color)
            .Field("fontSize", &TextGenerationSettings::fontSize)
            .Field("lineSpacing", &TextGenerationSettings::lineSpacing)
            .Field("richText", &TextGenerationSettings::richText)
            .Field("scaleFactor", &TextGenerationSettings::scaleFactor)
            .Field("fontStyle", &TextGenerationSettings::fontStyle)
            .Field("textAnchor", &TextGenerationSettings::textAnchor)
            .Field("resizeTextForBestFit", &TextGenerationSettings::resizeTextForBestFit)
            .Field("resizeTextMinSize", &TextGenerationSettings::resizeTextMinSize)
            .Field("resizeTextMaxSize", &TextGenerationSettings::resizeTextMaxSize)
            .Field("updateBounds", &TextGenerationSettings::updateBounds)
            .Field("verticalOverflow", &TextGenerationSettings::verticalOverflow)
            .Field("horizontalOverflow", &TextGenerationSettings::horizontalOverflow)
            .Field("generationExtents", &TextGenerationSettings::generationExtents)
            .Field("pivot", &TextGenerationSettings::pivot)
            .Field("generateOutOfBounds", &TextGenerationSettings::generateOutOfBounds)
            .Method("Equals", &TextGenerationSettings::Equals);
    });
// The cached state is registered as private fields, including the references to the last string,
// the last settings and the three lists. ValidatedSettings is left out and can be reached only
// from C++.
ManagedClassRegistration<TextGenerator> s_TextGenerator(
    kManagedEngineImageName, "VeltoEngine", "TextGenerator", [](ManagedClassBuilder<TextGenerator>& c) {
        c.Field("m_Ptr", &TextGenerator::m_Ptr, kManagedFieldPrivate)
            .Field("m_LastString", &TextGenerator::m_LastString, kManagedFieldPrivate)
            .Field("m_LastSettings", &TextGenerator::m_LastSettings, kManagedFieldPrivate)
            .Field("m_HasGenerated", &TextGenerator::m_HasGenerated, kManagedFieldPrivate)
            .Field("m_LastValid", &TextGenerator::m_LastValid, kManagedFieldPrivate)
            .Field("m_Verts", &TextGenerator::m_Verts, kManagedFieldPrivate)
            .Field("m_Characters", &TextGenerator::m_Characters, kManagedFieldPrivate)
            .Field("m_Lines", &TextGenerator::m_Lines, kManagedFieldPrivate)
            .Field("m_CachedVerts", &TextGenerator::m_CachedVerts, kManagedFieldPrivate)
            .Field("m_CachedCharacters", &TextGenerator::m_CachedCharacters, kManagedFieldPrivate)
            .Field("m_CachedLines", &TextGenerator::m_CachedLines, kManagedFieldPrivate)
            .Method("Init", &TextGenerator::Init)
            .Method("Dispose_cpp", &TextGenerator::Dispose_cpp)
            .Method("Dispose", &TextGenerator::Dispose)
            .Method("Invalidate", &TextGenerator::Invalidate)
            .Method("Populate", &TextGenerator::Populate)
            .Method("PopulateWithoutCache", &TextGenerator::PopulateWithoutCache)
            .Method("GetPreferredWidth", &TextGenerator::GetPreferredWidth)
            .Method("GetPreferredHeight", &TextGenerator::GetPreferredHeight)
            .Method("get_rectExtents", &TextGenerator::get_rectExtents)
            .Method("get_vertexCount", &TextGenerator::get_vertexCount)
            .Method("get_characterCount", &TextGenerator::get_characterCount)
            .Method("get_lineCount", &TextGenerator::get_lineCount)
            .Method("get_fontSizeUsedForBestFit", &TextGenerator::get_fontSizeUsedForBestFit)
            .Method("get_characterCountVisible", &TextGenerator::get_characterCountVisible)
            .Method("get_verts", &TextGenerator::get_verts)
            .Method("get_characters", &TextGenerator::get_characters)
            .Method("get_lines", &TextGenerator::get_lines)
            .Method("GetVertices", &TextGenerator::GetVertices)
            .Method("GetCharacters", &TextGenerator::GetCharacters)
            .Method("GetLines", &TextGenerator::GetLines)
            .Method("GetVerticesArray", &TextGenerator::GetVerticesArray)
            .Method("GetCharactersArray", &TextGenerator::GetCharactersArray)
            .Method("GetLinesArray", &TextGenerator::GetLinesArray)
            .Finalizer<&TextGenerator::Finalize>();
    });

ManagedClassRegistration<TextMesh, Component> s_TextMesh(kManagedEngineImageName, "VeltoEngine", "TextMesh",
                                                         [](ManagedClassBuilder<TextMesh>& c) {
                                                             c.Method("get_text", &TextMesh::get_text)
                                                                 .Method("set_text", &TextMesh::set_text);
                                                         });
// Registers no members of its own and serves as the base named by GUIText. Being defined first in
// this unit, it is also constructed before the GUIText registration.
ManagedClassRegistration<GUIElement, Behaviour> s_GUIElement(kManagedEngineImageName, "VeltoEngine", "GUIElement", nullptr);
ManagedClassRegistration<GUIText, GUIElement> s_GUIText(kManagedEngineImageName, "VeltoEngine", "GUIText",
                                                        [](ManagedClassBuilder<GUIText>& c) {
                                                            c.Method("set_text", &GUIText::set_text)
                                                                .Method("get_material", &GUIText::get_material)
                                                                .Method("set_alignment", &GUIText::set_alignment)
                                                                .Method("set_anchor", &GUIText::set_anchor);
                                                        });
}
}

// Stands at global scope, after both namespaces are closed. The registration objects above are not
// used by name anywhere in this unit; they do their work when they are constructed.
VELTO_SCRIPT_API_UNIT(Text)
