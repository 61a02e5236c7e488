/*
 * Stores a lens flare's sprites and works out which part of the flare texture an image index
 * covers. GetHalfTexel caches half a texel of the texture, and GetImageRect uses such a value to
 * pull rectangle edges inward. GetImageRect is static, so the caller passes it the layout and the
 * half texel.
 */
#include "Runtime/Lighting/Flare.h"

#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(Flare)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Flare)

void Flare::Reset()
{
    Super::Reset();
    m_FlareTexture = PPtr<FlareTextureReference>();
    m_TextureLayout = 0;
    m_UseFog = true;
    m_Elements.clear();
    m_HalfTexel = Vector2f(-1.0f, -1.0f);
}

Texture* Flare::GetTexture() const
{
    // The pointer is looked up as a plain Object and its class checked at run time, because the
    // cast is valid only for a Texture.
    Object* object = PPtr<Object>(m_FlareTexture.GetInstanceID()).Get();
    return object && object->IsDerivedFrom(Texture::kClassID) ? static_cast<Texture*>(object) : nullptr;
}

const Vector2f& Flare::GetHalfTexel()
{
    // x == -1 marks a value not yet worked out; Reset puts the mark back.
    if (m_HalfTexel.x == -1.0f)
    {
        Texture* texture = GetTexture();
        m_HalfTexel = texture ? Vector2f(texture->GetTexelSizeX() * 0.5f, texture->GetTexelSizeY() * 0.5f) : Vector2f(0, 0);
    }
    return m_HalfTexel;
}

bool Flare::GetImageRect(int layout, int i, const Vector2f& halfTexel, FlareImageRect& rect)
{
    if (layout < 0 || i < 0)
        return false;
    const float w = halfTexel.x, a = halfTexel.y;
    if (layout == 0)
    {
        if (i == 0)
        {
            rect = {w, 1.0f - w, a, 0.5f - a};
            return true;
        }
        // Small images go two to a row, odd indices on the left: i = 3 gives k = 1, the left half
        // from 0.75 down to 1.0, less the inset.
        const int k = (i - 1) >> 1;
        const float top = 0.5f + 0.25f * float(k) + a, bottom = 0.5f + 0.25f * float(k + 1) - a;
        rect = (i & 1) ? FlareImageRect{w, 0.5f - w, top, bottom} : FlareImageRect{0.5f + w, 1.0f - w, top, bottom};
        return true;
    }
    if (layout == 1)
    {
        if (i == 0)
            rect = {0.0f, 1.0f - w, 0.0f, 0.5f - a};
        else if (i == 1)
            rect = {0.0f, 0.5f - w, 0.5f, 0.75f - a};
        else if (i == 2)
            rect = {0.0f, 0.5f - w, 0.75f, 1.0f - a};
        else
        {
            const int m = (i - 3) >> 1;
            const float top = 0.5f + 0.125f * float(m) + a, bottom = 0.5f + 0.125f * float(m + 1) - a;
            rect = (i & 1) ? FlareImageRect{0.5f + w, 0.75f - w, top, bottom} : FlareImageRect{0.75f + w, 1.0f - w, top, bottom};
        }
        return true;
    }
    // layout is at least 2 here, so n is never 0. Layout 4 gives n = 3, and i = 5 lands in column
    // 2, row 1.
    const int n = layout - 1;
    const int col = i % n, row = i / n;
    rect = {float(col) / float(n) + w, float(col + 1) / float(n) - w, float(row) / float(n) + a, float(row + 1) / float(n) - a};
    return true;
}

void RegisterClass_Flare()
{
    Object::RegisterClassCallbacks(Flare::kClassID, &Flare::RegisterClass, nullptr, nullptr, nullptr);
}
