// Rich-text markup: the tags "b", "i", "color", "size", "material" and the image tag "quad" parsed
// out of a UTF-16 text into records ordered by position, and the format stack a layout run (or
// the glyph cache) applies them to. Markup characters stay in the text; markup that is not
// properly nested is dropped as a whole.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"

struct TextFormat
{
    int32_t style = 0; // FontStyle bits: 1 bold, 2 italic
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0.0f, quadY = 0.0f, quadWidth = 1.0f, quadHeight = 1.0f;
};

enum TextFormatKind
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 16,
    kFormatImage = 32,
    kFormatClosing = 0x8000,
};

struct TextFormatTag
{
    int32_t start = 0;  // index of the '<'
    int32_t length = 0; // '<' to '>' inclusive; 0 for the closing record that follows a quad
    TextFormat format;
    int32_t kind = 0;
};

typedef dynamic_array<TextFormatTag> TextFormatTags;

// The records of the text's markup; empty when the markup is not properly nested.
void ParseFormatTags(const uint16_t* text, int32_t length, TextFormatTags& tags);

// The pieces of the parser: tag-table indices 0-9 ("b", "i", "color", "size", "material", "quad",
// "x", "y", "width", "height") or -1; the index moves past what was read.
int MatchTagName(const uint16_t* text, int32_t length, int32_t& index, bool& closing);
int MatchTagAttribute(const uint16_t* text, int32_t length, int32_t& index);
std::string ReadTagValue(const uint16_t* text, int32_t length, int32_t& index, bool stopAtSpace);
ColorRGBA32 ParseColorValue(const std::string& value);
void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& index, TextFormatTag& tag);
bool ValidateTagNesting(const TextFormatTags& tags);

// The formats in effect during a run: the bottom entry is the run's own and is never popped.
class TextFormatStack
{
public:
    explicit TextFormatStack(const TextFormat& base);
    void Apply(const TextFormatTag& tag);
    const TextFormat& Top() const { return m_Formats.back(); }
    size_t Depth() const { return m_Formats.size(); }

private:
    dynamic_array<TextFormat> m_Formats;
};
