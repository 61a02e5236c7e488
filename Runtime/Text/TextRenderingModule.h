// The text module's plug: registration with the module table, the implementation of the interface
// the rest of the engine reaches text layout through (Runtime/Modules/ITextRendering.h, slot 6),
// and the per-frame and per-level clean-ups of the laid-out text cache.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/IMGUI/Utf16Text.h"
#include "Runtime/Modules/ITextRendering.h"
#include "Runtime/Text/TextMeshGenerator.h"

class TextRenderingModule : public TextRendering::ITextRendering
{
public:
    static void RegisterModule();
    static void Create();
    static void Destroy();

    TextMeshGenerator* GetTextMeshGenerator(const Utf16Text& text, TextRenderingPrivate::Font* font, int32_t anchor,
                                            int32_t alignment, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                            int32_t fontSize, float wrapWidth, float tabSize, float lineSpacing,
                                            int32_t fontStyle) override;
    Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index) override;
    int32_t GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect, Vector2f position) override;
    void FlushTextMeshGenerators() override;
    int32_t GetCharacterIndexAtWidth(TextRenderingPrivate::Font& font, const Utf16Text& text, int32_t size,
                                     int32_t style, float width) override;
};

// Drops every laid-out text and regenerates every text mesh (a glyph texture was rebuilt).
void RebuildTextMeshesAfterTextureRebuild();

void RegisterModule_TextRendering();
