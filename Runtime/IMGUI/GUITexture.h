// The screen-space textured rectangle (class 131): a GUI element placed by its transform in
// fractions of the camera's pixel size plus a pixel inset, drawn as a nine-slice with fixed-size
// borders and tinted by its colour through its own material of the GUI-texture shader.
#pragma once

#include <memory>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIElement.h"

class Texture;
namespace Velto
{
class Material;
}

class GUITexture : public GUIElement
{
    VELTO_DECLARE_OBJECT_CLASS(GUITexture, 131, GUIElement)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit GUITexture(MemoryLabel label);
    ~GUITexture() override;
    void CleanupOnDestroy() override;

    void Reset() override;
    void Awake(int awakeMode) override;
    void RenderGUIElement(const Rectf& cameraRect) override;
    void RenderGUIElementInRun(const Rectf& cameraRect, GUIPassRun& run) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetColor(const ColorRGBA& color);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetBorders(int left, int right, int top, int bottom);
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }
    // Rebuilds the element's material for its texture.
    void UpdateMaterial();
    Velto::Material* GetMaterial() const { return m_Material; }

private:
    // Everything the drawn grid is computed from, compared bit for bit.
    struct GridInputs
    {
        int32_t placed = 0;
        Vector3f position{0.0f, 0.0f, 0.0f};
        Vector3f scale{0.0f, 0.0f, 0.0f};
        float cameraWidth = 0.0f, cameraHeight = 0.0f;
        Rectf inset{0.0f, 0.0f, 0.0f, 0.0f};
        ColorRGBA color{0.0f, 0.0f, 0.0f, 0.0f};
        int32_t borders[4] = {0, 0, 0, 0};
        int32_t textureWidth = 0, textureHeight = 0;
    };
    struct Grid
    {
        GridInputs inputs;
        GUIVertex vertices[16];
    };

    void ClampStoredValues();
    void ReleaseMaterial();
    Rectf ScreenRectOf(const Vector3f& position, const Vector3f& scale, float cameraWidth, float cameraHeight) const;
    void WriteGrid(const GridInputs& inputs);

    PPtr<Texture> m_Texture;
    ColorRGBA m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    Rectf m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;

    Velto::Material* m_Material = nullptr;
    // What the material hands its pass; only UpdateMaterial writes the material, so elements
    // with equal keys draw alike with one pass.
    GUIPassRun::Key m_PassKey;
    std::unique_ptr<Grid> m_Grid;
    int m_CachedWidth = 0;
    int m_CachedHeight = 0;
    int m_CachedMipLimit = 0;
};

void RegisterClass_GUITexture();
