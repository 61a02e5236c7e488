// Flare (class 121): a lens-flare asset, a row of textured sprites laid out along the line from a
// light's screen point through the screen centre. Its stored form is our own (docs/Flare.md).
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Serialize/MathTransfers.h"

class Texture;

// Stands for any texture class (named apart from the other libraries' own).
struct FlareTextureReference
{
    static const char* GetClassStringStatic() { return "Texture"; }
    static int GetClassIDStatic() { return 27; }
};

struct FlareElement
{
    int32_t m_ImageIndex = 0;
    // 0 at the light, 1 at the screen centre; values outside extrapolate.
    float m_Position = 0.0f;
    float m_Size = 10.0f;
    ColorRGBA m_Color = ColorRGBA(1, 1, 1, 1);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = false;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
        transfer.Align();
    }
};

// The UV rectangle of one image of a flare texture: u0..u1 across, y0..y1 down from the top.
struct FlareImageRect
{
    float u0, u1, y0, y1;
};

class Flare : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Flare, 121, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit Flare(MemoryLabel label) : NamedObject(label) {}

    void Reset() override;

    // The texture when it names one, else null.
    Texture* GetTexture() const;
    // Half a texel of the texture, worked out on first use ((0, 0) without a texture).
    const Vector2f& GetHalfTexel();

    // False for a negative layout or image index: no such image, so that element draws nothing.
    static bool GetImageRect(int layout, int imageIndex, const Vector2f& halfTexel, FlareImageRect& rect);

    PPtr<FlareTextureReference> m_FlareTexture;
    // 0: one large and four small images; 1: one large, two medium, eight small; n >= 2: an
    // (n - 1) x (n - 1) grid.
    int32_t m_TextureLayout = 0;
    bool m_UseFog = true;
    std::vector<FlareElement> m_Elements;

private:
    Vector2f m_HalfTexel = Vector2f(-1.0f, -1.0f);
};

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

void RegisterClass_Flare();
