// A graphic that draws any texture (not only a sprite) as one quad over its rect, showing the
// part of the texture its UV rectangle names, or repeating it.
#pragma once

#include "UI/Core/Masking.h"

namespace VeltoEngine
{
namespace UI
{
struct RawImage : MaskableGraphic
{
    Ref<Texture> m_Texture;
    Rect m_UVRect = Rect(0, 0, 1, 1);

    Ref<Texture> get_mainTexture();
    Ref<Texture> get_texture() { return m_Texture; }
    void set_texture(Ref<Texture> value);
    Rect get_uvRect() { return m_UVRect; }
    void set_uvRect(Rect value);
    void SetNativeSize();
    void OnFillVBO(Ref<VertexList> vbo);
};
} // namespace UI
} // namespace VeltoEngine
