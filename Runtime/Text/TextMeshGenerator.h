// The cache of laid-out texts that GUI texts, text meshes and the immediate-mode GUI ask for: one
// generator per text and settings, holding the layout as a mesh with one sub-mesh per material,
// the block's bounds and every character's cursor position. Generators not asked for during
// more than five frames are deleted by the per-frame collection. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/IMGUI/Utf16Text.h"

class Mesh;
namespace TextRenderingPrivate
{
class Font;
}

class TextMeshGenerator
{
public:
    // Null only when no font is given and the built-in one cannot be loaded. Anchor 9 matches a
    // generator of any anchor and alignment; alignment 3 takes the anchor's column.
    static TextMeshGenerator* Get(const Utf16Text& text, TextRenderingPrivate::Font* font, int32_t anchor,
                                  int32_t alignment, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                  int32_t fontSize, float wrapWidth, float tabSize, float lineSpacing,
                                  int32_t fontStyle);
    static void GarbageCollect();
    static void FlushAll();
    static size_t GetCachedCount();

    // Where the block's origin goes inside the rectangle, by the anchor.
    Vector2f GetPlacementOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int32_t index) const;
    int32_t GetCursorIndexAtPosition(const Rectf& rect, Vector2f position) const;

    Mesh* GetMesh() const { return m_Mesh; }
    const Rectf& GetBounds() const { return m_Bounds; }
    int32_t GetFontInstanceID() const { return m_Font; }
    int32_t GetAnchor() const { return m_Anchor; }
    int32_t GetAlignment() const { return m_Alignment; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    int32_t GetLastUsedFrame() const { return m_LastUsedFrame; }

    ~TextMeshGenerator();

private:
    TextMeshGenerator() = default;
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;
    void Generate(TextRenderingPrivate::Font& font);

    Mesh* m_Mesh = nullptr;
    int32_t m_MeshID = 0;
    int32_t m_Font = 0;
    Rectf m_Bounds = Rectf(0, 0, 0, 0);
    int32_t m_Anchor = 0;
    bool m_PixelCorrect = false;
    float m_WrapWidth = 0.0f;
    int32_t m_Alignment = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_RichText = true;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color;
    Utf16Text m_Text;
    dynamic_array<Vector2f> m_CursorPositions;
    int32_t m_LastUsedFrame = 0;
    // Its entry in the cache's index.
    uint64_t m_KeyHash = 0;
};

namespace TextRenderingPrivate
{
// The built-in "Arial.ttf", looked up once and remembered by identifier; null when it is missing.
Font* GetDefaultFont();
// Tests and the start-up of programs without the built-in resources name the default font here.
void SetDefaultFont(Font* font);
} // namespace TextRenderingPrivate
