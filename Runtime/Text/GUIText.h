// The legacy screen-space text (class 132): a GUI element whose transform position, in viewport
// units, says where on the screen its text goes. The text comes from the laid-out text cache; the
// element decides font, material, placement and matrices.
#pragma once

#include <string>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/IMGUI/GUIElement.h"

class TextMeshGenerator;
namespace Velto
{
class Material;
}

namespace TextRenderingPrivate
{
class Font;

class GUIText : public GUIElement
{
    VELTO_DECLARE_OBJECT_CLASS(GUIText, 132, GUIElement)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit GUIText(MemoryLabel label);
    ~GUIText() override;

    void Reset() override;
    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // Either may be null: the element's own, the font's material, then the default font's.
    void GetDefaultFontAndMaterial(Font*& font, Velto::Material*& material);
    Velto::Material* GetMaterial();
    void SetMaterial(PPtr<Velto::Material> material) { m_Material = material; }

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    void SetFont(PPtr<Font> font) { m_Font = font; }
    PPtr<Font> GetFontReference() const { return m_Font; }
    PPtr<Velto::Material> GetMaterialReference() const { return m_Material; }
    void SetAnchor(int anchor) { m_Anchor = int16_t(anchor); }
    int GetAnchor() const { return m_Anchor; }
    void SetAlignment(int alignment) { m_Alignment = int16_t(alignment); }
    int GetAlignment() const { return m_Alignment; }
    void SetPixelOffset(Vector2f offset) { m_PixelOffset = offset; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetTabSize(float size) { m_TabSize = size; }
    float GetTabSize() const { return m_TabSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetRichText(bool rich) { m_RichText = rich; }

private:
    // The cached layout with the block's placement: (ax, ay) of the rectangle (0, 0, -w, 2h).
    TextMeshGenerator* GetGenerator(Font* font, Vector2f& placement);
    void ClampStoredValues();

    std::string m_Text;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_PixelCorrect = true;
    bool m_RichText = true;
    Vector2f m_PixelOffset = Vector2f(0.0f, 0.0f);
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    PPtr<Font> m_Font;
    PPtr<Velto::Material> m_Material;
};

// The default font and its material, looked up on first need; "Couldn't load default font!" or
// "Couldn't load default font material!" is logged once when either is missing.
bool GetGUITextDefaultFont(Font*& font, Velto::Material*& material);
} // namespace TextRenderingPrivate

void RegisterClass_GUIText();
