// Script API bindings of the text module: GUIText, TextMesh, Font and the UI text generator.
#include <algorithm>
#include <cmath>

#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextMesh.h"

using TextRenderingPrivate::Font;
using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextMesh;

namespace
{
// The script Color: four floats, the same bytes as ColorRGBA.
static_assert(sizeof(ColorRGBA) == 16, "a script Color crosses as four floats");

// Turns a float channel into a byte: clamped to 0..1, scaled by 255 and rounded to nearest, halves
// away from zero. 0.5 gives 127.5 and so 128; 1.7 gives 255; -1 gives 0.
uint8_t ColorChannel(float value)
{
    // value == value fails for NaN alone, which becomes 0. std::clamp would let NaN through, and
    // std::lround has no defined result for it.
    const float clamped = value == value ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    return uint8_t(std::lround(clamped * 255.0f));
}

ColorRGBA32 ToColor32(const ColorRGBA& c)
{
    return ColorRGBA32(ColorChannel(c.r), ColorChannel(c.g), ColorChannel(c.b), ColorChannel(c.a));
}

// The native generator's pointer lives in the script object right after its header, so the script
// class must keep that field first. Returning a reference lets Init and Dispose write into the
// object itself. Nothing is checked here: callers rule out a null self beforehand.
TextGenerator*& GeneratorSlot(ScriptingObjectPtr self)
{
    return *reinterpret_cast<TextGenerator**>(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize);
}

// The pointer to member says which common class is wanted, and the manager is looked up at call
// time. Without a manager the result is null.
ScriptingClassPtr CommonClass(ScriptingClassPtr CommonScriptingClasses::*member)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? manager->GetCommonClasses().*member : nullptr;
}

// GUIText

void GUIText_SetText(ScriptingObjectPtr self, ManagedStringArg text)
{
    ScriptingObjectToNative<GUIText>(self).SetText(text.AsString());
}

// Reading the material can change the text: the material goes through GetInstantiatedMaterial with
// the text's instance ID, and if a different one comes back, the text keeps that from then on.
ScriptingObjectPtr GUIText_GetMaterial(ScriptingObjectPtr self)
{
    GUIText& text = ScriptingObjectToNative<GUIText>(self);
    Velto::Material* material = text.GetMaterial();
    // A text with no material of its own falls back to the built-in one; the script gets null only
    // when that is absent too.
    if (material == nullptr)
        material = GetBuiltinResources().GetResource<Velto::Material>("Font.mat");
    if (material == nullptr)
        return nullptr;
    Velto::Material* instance = Velto::Material::GetInstantiatedMaterial(material, text.GetInstanceID(), true);
    // Stored only when it differs, so a later read starts from this instance and not from the
    // shared material again.
    if (instance != material)
        text.SetMaterial(PPtr<Velto::Material>(instance->GetInstanceID()));
    return GetScriptingObject(instance);
}

void GUIText_SetAlignment(ScriptingObjectPtr self, int32_t alignment)
{
    ScriptingObjectToNative<GUIText>(self).SetAlignment(alignment);
}

void GUIText_SetAnchor(ScriptingObjectPtr self, int32_t anchor)
{
    ScriptingObjectToNative<GUIText>(self).SetAnchor(anchor);
}

// TextMesh

ScriptingStringPtr TextMesh_GetText(ScriptingObjectPtr self)
{
    return ScriptingStringNew(ScriptingObjectToNative<TextMesh>(self).GetText().c_str());
}

void TextMesh_SetText(ScriptingObjectPtr self, ManagedStringArg text)
{
    ScriptingObjectToNative<TextMesh>(self).SetText(text.AsString());
}

// Font

ScriptingObjectPtr Font_GetMaterial(ScriptingObjectPtr self)
{
    // Unlike GUIText_GetMaterial, this makes no instance and stores nothing back: the script gets
    // the very material the font refers to.
    Velto::Material* material = ScriptingObjectToNative<Font>(self).GetMaterialReference();
    return material ? GetScriptingObject(material) : nullptr;
}

ScriptingBool Font_HasCharacter(ScriptingObjectPtr self, uint16_t character)
{
    return ScriptingObjectToNative<Font>(self).HasCharacter(character);
}

ScriptingBool Font_GetDynamic(ScriptingObjectPtr self)
{
    return ScriptingObjectToNative<Font>(self).IsDynamic();
}

int32_t Font_GetFontSize(ScriptingObjectPtr self)
{
    return ScriptingObjectToNative<Font>(self).GetFontSize();
}

// TextGenerator

void TextGenerator_Init(ScriptingObjectPtr self)
{
    // Tested here because GeneratorSlot would form an address from a null self.
    if (self == nullptr)
        RaiseNullException("%s", "GetRef");
    TextGenerator*& slot = GeneratorSlot(self);
    // A repeated Init keeps the generator already in the slot, so none is leaked. The memory label
    // must be the one Dispose deletes with.
    if (slot == nullptr)
        slot = VELTO_NEW(TextGenerator, MemoryLabel::Font)();
}

// A null object or an empty slot is accepted silently, so Dispose may come before Init or more
// than once.
void TextGenerator_Dispose(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    TextGenerator*& slot = GeneratorSlot(self);
    if (slot == nullptr)
        return;
    VELTO_DELETE(slot, MemoryLabel::Font);
    // Cleared so that a second Dispose finds nothing to delete and a later Init makes a new
    // generator.
    slot = nullptr;
}

// Gathers the flat argument list into TextGenerationParams and has TextGeneratorOps lay the text
// out into the generator. The results stay there for the getters below, and the return value is
// the generator's hasGenerated flag. Many neighbouring arguments share a type, such as the two
// overflow modes or minSize and maxSize, so swapping them would still compile.
ScriptingBool TextGenerator_Populate(ScriptingObjectPtr self, ManagedStringArg text, ScriptingObjectPtr font,
                                     const ColorRGBA& color, int32_t fontSize, float scaleFactor, float lineSpacing,
                                     int32_t style, ScriptingBool richText, ScriptingBool bestFit, int32_t minSize,
                                     int32_t maxSize, int32_t verticalOverflow, int32_t horizontalOverflow,
                                     ScriptingBool updateBounds, int32_t anchor, float extentsX, float extentsY,
                                     float pivotX, float pivotY, ScriptingBool generateOutOfBounds)
{
    TextGenerator& generator = ScriptingHandleToNative<TextGenerator>(self);
    TextGenerationParams params;
    params.fontSize = fontSize;
    params.scaleFactor = scaleFactor;
    params.lineSpacing = lineSpacing;
    params.fontStyle = style;
    params.richText = richText != 0;
    params.bestFit = bestFit != 0;
    params.bestFitMinSize = minSize;
    params.bestFitMaxSize = maxSize;
    params.verticalOverflow = verticalOverflow;
    params.horizontalOverflow = horizontalOverflow;
    params.updateBounds = updateBounds != 0;
    params.anchor = anchor;
    params.extents = Vector2f(extentsX, extentsY);
    params.pivot = Vector2f(pivotX, pivotY);
    params.keepOverflow = generateOutOfBounds != 0;
    // A missing font is passed on as a null pointer, and the float color is narrowed to bytes on
    // the way.
    TextGeneratorOps::Populate(generator, text.AsString(), ScriptingObjectToNativeOrNull<Font>(font), ToColor32(color),
                               params);
    return generator.hasGenerated;
}

void TextGenerator_GetRectExtents(ScriptingObjectPtr self, Rectf& result)
{
    const TextGenerator& generator = ScriptingHandleToNative<TextGenerator>(self);
    result = Rectf(0.0f, 0.0f, generator.extentsWidth, generator.extentsHeight);
}

int32_t TextGenerator_GetVertexCount(ScriptingObjectPtr self)
{
    const TextGenerator& generator = ScriptingHandleToNative<TextGenerator>(self);
    // Zero until a text has been generated. Vertices have a count field of their own, while
    // characters and lines are counted by the length of their lists.
    return generator.hasGenerated ? generator.vertexCount : 0;
}

int32_t TextGenerator_GetCharacterCount(ScriptingObjectPtr self)
{
    const TextGenerator& generator = ScriptingHandleToNative<TextGenerator>(self);
    return generator.hasGenerated ? int32_t(generator.characters.size()) : 0;
}

int32_t TextGenerator_GetLineCount(ScriptingObjectPtr self)
{
    const TextGenerator& generator = ScriptingHandleToNative<TextGenerator>(self);
    return generator.hasGenerated ? int32_t(generator.lines.size()) : 0;
}

int32_t TextGenerator_GetFontSizeUsedForBestFit(ScriptingObjectPtr self)
{
    return ScriptingHandleToNative<TextGenerator>(self).fontSizeUsedForBestFit;
}

// Copies one of the generator's record lists into a list the script supplies. Record is deduced
// from the pointer to member, so the element size follows by itself, for example 12 bytes for
// UICharInfo. The element class is paired by hand and must describe the same layout.
template<class Record>
void FillList(ScriptingObjectPtr self, ScriptingObjectPtr list, const dynamic_array<Record> TextGenerator::*records,
              ScriptingClassPtr CommonScriptingClasses::*elementClass)
{
    if (list == nullptr)
        RaiseArgumentException("%s", "The results list cannot be null");
    const TextGenerator& generator = ScriptingHandleToNative<TextGenerator>(self);
    const dynamic_array<Record>& values = generator.*records;
    FillScriptingValueList(list, values.data(), values.size(), int32_t(sizeof(Record)), CommonClass(elementClass));
}

// Counterpart of FillList that makes a new script array instead of filling one the caller owns.
template<class Record>
ScriptingArrayPtr MakeArray(ScriptingObjectPtr self, const dynamic_array<Record> TextGenerator::*records,
                            ScriptingClassPtr CommonScriptingClasses::*elementClass)
{
    const TextGenerator& generator = ScriptingHandleToNative<TextGenerator>(self);
    const dynamic_array<Record>& values = generator.*records;
    // Without a successful generation the count is 0, whatever the list still holds, in step with
    // the count getters.
    const uint64_t count = generator.hasGenerated ? values.size() : 0;
    return MakeScriptingValueArray(values.data(), count, int32_t(sizeof(Record)), CommonClass(elementClass));
}

// The compiler checks that both arguments are members of the right classes, but not that uIVertex
// describes the records in vertices; that pairing has to be kept by hand, here and in the wrappers
// below.
void TextGenerator_GetVertices(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillList(self, list, &TextGenerator::vertices, &CommonScriptingClasses::uIVertex);
}

void TextGenerator_GetCharacters(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillList(self, list, &TextGenerator::characters, &CommonScriptingClasses::uICharInfo);
}

void TextGenerator_GetLines(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillList(self, list, &TextGenerator::lines, &CommonScriptingClasses::uILineInfo);
}

ScriptingArrayPtr TextGenerator_GetVerticesArray(ScriptingObjectPtr self)
{
    return MakeArray(self, &TextGenerator::vertices, &CommonScriptingClasses::uIVertex);
}

ScriptingArrayPtr TextGenerator_GetCharactersArray(ScriptingObjectPtr self)
{
    return MakeArray(self, &TextGenerator::characters, &CommonScriptingClasses::uICharInfo);
}

ScriptingArrayPtr TextGenerator_GetLinesArray(ScriptingObjectPtr self)
{
    return MakeArray(self, &TextGenerator::lines, &CommonScriptingClasses::uILineInfo);
}
} // namespace

// Ties each script method name to its native function. The strings must match the script
// declarations exactly, and some differ from the function's name: Dispose_cpp runs
// TextGenerator_Dispose. Each kind of result has two entries, one ending in Internal that fills a
// given list and one ending in Array that returns a new array.
void RegisterBindings_TextRendering()
{
    const InternalCallEntry kCalls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.GUIText::set_text", &GUIText_SetText),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIText::get_material", &GUIText_GetMaterial),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIText::set_alignment", &GUIText_SetAlignment),
        VELTO_INTERNAL_CALL("VeltoEngine.GUIText::set_anchor", &GUIText_SetAnchor),
        VELTO_INTERNAL_CALL("VeltoEngine.TextMesh::get_text", &TextMesh_GetText),
        VELTO_INTERNAL_CALL("VeltoEngine.TextMesh::set_text", &TextMesh_SetText),
        VELTO_INTERNAL_CALL("VeltoEngine.Font::get_material", &Font_GetMaterial),
        VELTO_INTERNAL_CALL("VeltoEngine.Font::HasCharacter", &Font_HasCharacter),
        VELTO_INTERNAL_CALL("VeltoEngine.Font::get_dynamic", &Font_GetDynamic),
        VELTO_INTERNAL_CALL("VeltoEngine.Font::get_fontSize", &Font_GetFontSize),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::Init", &TextGenerator_Init),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::Dispose_cpp", &TextGenerator_Dispose),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &TextGenerator_Populate),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::INTERNAL_get_rectExtents", &TextGenerator_GetRectExtents),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::get_vertexCount", &TextGenerator_GetVertexCount),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::GetVerticesInternal", &TextGenerator_GetVertices),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::GetVerticesArray", &TextGenerator_GetVerticesArray),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::get_characterCount", &TextGenerator_GetCharacterCount),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::GetCharactersInternal", &TextGenerator_GetCharacters),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::GetCharactersArray", &TextGenerator_GetCharactersArray),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::get_lineCount", &TextGenerator_GetLineCount),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::GetLinesInternal", &TextGenerator_GetLines),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::GetLinesArray", &TextGenerator_GetLinesArray),
        VELTO_INTERNAL_CALL("VeltoEngine.TextGenerator::get_fontSizeUsedForBestFit",
                            &TextGenerator_GetFontSizeUsedForBestFit),
    };
    RegisterInternalCallList(kCalls);
}
