// ITextRendering: text layout as the engine outside the text module reaches it, through the
// module-interface slot (GetITextRendering; null while the module is not created).
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

class TextMeshGenerator;
// Declarations are enough here because the interface passes these types only by pointer or
// reference, so callers need not include their definitions.
struct Utf16Text;
namespace TextRenderingPrivate
{
class Font;
}

namespace TextRendering
{
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    virtual TextMeshGenerator* GetTextMeshGenerator(const Utf16Text& text, TextRenderingPrivate::Font* font,
                                                    int32_t anchor, int32_t alignment, bool richText,
                                                    bool pixelCorrect, ColorRGBA32 color, int32_t fontSize,
                                                    float wrapWidth, float tabSize, float lineSpacing,
                                                    int32_t fontStyle) = 0;
    // The inverse of the next method: this one turns a character index into a position, that one a
    // position into an index. Use the same generator and rect for both if the results are to
    // match.
    virtual Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index) = 0;
    virtual int32_t GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect,
                                             Vector2f position) = 0;
    virtual void FlushTextMeshGenerators() = 0;
    // Works from a font and text directly, without a generator; the font is a reference, so a
    // caller must have one.
    virtual int32_t GetCharacterIndexAtWidth(TextRenderingPrivate::Font& font, const Utf16Text& text, int32_t size,
                                             int32_t style, float width) = 0;
};
} // namespace TextRendering
