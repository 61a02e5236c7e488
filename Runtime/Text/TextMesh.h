// The text mesh component (class 102): text in the 3D scene. It owns a hidden mesh holding the
// text's quads in the game object's local space and hands it to the game object's mesh renderer.
// The layout comes from the laid-out text cache, scaled by the character size and the font's
// pixel scale and moved by the anchor, alignment and z offset.
#pragma once

#include <string>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Math/Color.h"

class Mesh;

namespace TextRenderingPrivate
{
class Font;

class TextMesh : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(TextMesh, 102, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit TextMesh(MemoryLabel label);
    ~TextMesh() override;

    static void InitializeClass();

    void Awake(int awakeMode) override;
    void Reset() override;
    void CleanupOnDestroy() override;

    Mesh* GetMesh();
    Font* GetFont() const;
    void SetupMeshRenderer();
    void ApplyToMesh();
    // Rebuilds only when the text changed.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_Text; }

    void SetFont(PPtr<Font> font) { m_Font = font; }
    PPtr<Font> GetFontReference() const { return m_Font; }
    void SetOffsetZ(float z) { m_OffsetZ = z; }
    void SetAlignment(int alignment) { m_Alignment = int16_t(alignment); }
    int GetAlignment() const { return m_Alignment; }
    void SetAnchor(int anchor) { m_Anchor = int16_t(anchor); }
    int GetAnchor() const { return m_Anchor; }
    void SetCharacterSize(float size) { m_CharacterSize = size; }
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetTabSize(float size) { m_TabSize = size; }
    float GetTabSize() const { return m_TabSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetRichText(bool rich) { m_RichText = rich; }
    bool GetRichText() const { return m_RichText; }

    // Anchors outside 0-8, alignments outside 0-2 and sizes below 0 cannot be laid out.
    static constexpr int kMaxAnchor = 8;
    static constexpr int kMaxAlignment = 2;

private:
    // After a read: what cannot be laid out is brought into range with a logged error.
    void ClampStoredValues();

    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ = 0.0f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    bool m_RichText = true;
    Mesh* m_Mesh = nullptr;
};
} // namespace TextRenderingPrivate

void RegisterClass_TextMesh();
